#pragma once

#include "MarkCardTypes.h"

#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <atomic>
#include <condition_variable>
#include <mutex>

class GuiCalls;
class QRulerView;

// The job window's worker: it marks the queued documents one after the
// other, each through the document's marking loop, which blocks until the
// card has finished, and waits for more while the job runs.
//
// The worker never reaches for the main window: the GUI thread queues the
// documents, the worker holds them by guarded pointers and asks the GUI
// thread for a copy of each one's layers when its turn comes. A document
// closed before its turn is not marked and counts as failed.
class MultiMarkThread : public QThread
{
    Q_OBJECT
public:
    // `gui` lives in the GUI thread; the layers are copied through it.
    explicit MultiMarkThread(QObject* gui);
    ~MultiMarkThread() override;

    // GUI thread. Queues a document unless one of its name waits already or
    // is being marked; false when it was dropped.
    bool AddMarkFile(QRulerView* doc);
    void ClearMarkFile();
    void SetMarkType(MarkType type) { m_type = type; }
    // Starts the job (GUI thread, worker not running).
    void StartJob();
    // Stops the document being marked; the job goes on.
    void StopMark();
    // The document being marked, if any, goes no further towards the card;
    // the card itself is not told. Documents taken later are marked.
    void RaiseStopFlag();
    // Ends the job: the current document stops and the worker ends.
    void EndThread();
    bool GetRunning() const { return m_bRunning.load(); }
    // The owner is ending (GUI thread): the queue is emptied and neither a
    // job nor a document is taken from now on.
    void Close();
    bool IsClosed() const { return m_bClosed; }
    // Closes, ends the job and waits for the worker while the GUI thread
    // goes on processing events (the worker may be asking it for layers).
    void EndAndJoin();

    QStringList QueuedNames() const;
    QString CurrentName() const;
    // The document being marked, if any, then the queued ones, seen at one moment.
    QStringList Pending() const;
    // Documents that were taken but could not be marked (closed meanwhile).
    int FailedCount() const { return m_nFailed.load(); }
    // The document whose file could not be written while it was marked (a
    // text object saves it after each step), which ended the job; the note
    // is cleared.
    QString TakeUnsavedDocument();

signals:
    void markstatusChange(int status, QString strMarkFile);

protected:
    void run() override;

private:
    struct Queued {
        QPointer<QRulerView> doc;
        QString name;
    };

    // Takes the next document and makes it the current one, in one step.
    bool TakeNext(Queued& next);
    bool MarkFile(const Queued& entry);
    bool Stopped() const { return !m_bRunning.load() || m_bStopDoc.load(); }
    // Ends the job from the worker: what comes next would be marked with
    // numbers its file does not hold.
    void EndForUnsaved(const QString& document);

    // A child of `gui`: it goes with the window, after the worker is joined.
    GuiCalls* m_pGui;
    std::atomic<int> m_type{MarkType_Work};
    std::atomic<bool> m_bRunning{false};
    // Raised by a stop for the current document; lowered as the next is taken.
    std::atomic<bool> m_bStopDoc{false};
    std::atomic<int> m_nFailed{0};
    mutable std::mutex m_mutexQueue;
    std::condition_variable m_queueChanged;
    QVector<Queued> m_queue;
    QString m_strCurrent;
    QString m_strUnsaved;
    // GUI thread only.
    bool m_bClosed = false;
};
