#pragma once

#include "LayerParamEx.h"
#include "MarkCardTypes.h"

#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class GuiCalls;
class QRulerView;

// The run box's worker: one run of passes over the current document, each
// handed to the document's marking loop, which blocks until the card has
// finished. Started, paused, resumed and stopped from the GUI thread.
//
// The worker never reaches for the main window: at each pass start it asks
// the GUI thread for the document (the document source) and a copy of its
// layers, and holds the document by a guarded pointer.
class MarkingThread : public QThread
{
    Q_OBJECT
public:
    // Called on the GUI thread at every pass start.
    using DocumentSource = std::function<QRulerView*()>;

    // `gui` lives in the GUI thread; the document is fetched through it.
    explicit MarkingThread(QObject* gui);
    ~MarkingThread() override;

    void SetDocumentSource(DocumentSource source) { m_source = std::move(source); }

    // The Start button's toggle: starts, pauses or resumes.
    void RunTriger(bool selectedOnly, bool loop, int delayMs, MarkType type);
    // Starts or resumes, never pauses.
    void RunTrigerOnly(bool selectedOnly, bool loop, int delayMs, MarkType type, bool trigger);
    void PauseTriger();
    void ReStartTriger();
    // The worker's stop flag goes up before the card is told, so the pass
    // that the card's stop releases starts no other.
    void StopTriger();
    // Sets the stop flag and tells the card nothing: a pass that a later
    // stop of the card releases starts no other, and a work run that
    // interrupted a red-light loop leads back into no preview. Also while
    // no worker runs: its end may still be on its way to the GUI thread.
    void RaiseStopFlag();
    void SetEnableTriggerWhenRedLoop(bool on);
    bool GetEnableTriggerWhenRedLoop() const { return m_EnableTriggerWhenRedLoop.load(); }
    bool IsPaused() const { return m_bPause.load(); }
    // A stop was asked since the last start: nothing that run leads to may
    // start another.
    bool StopAsked() const { return m_bStop.load(); }
    // What the worker runs now (or ran last).
    MarkType RunType() const { return static_cast<MarkType>(m_type.load()); }
    bool Loops() const { return m_bLoop.load(); }
    // A start is waiting for the ending worker.
    bool HasPendingStart() const { return m_pending.has_value(); }
    // The owner is ending: no start of any kind is taken from now on, and a
    // start kept for the ending worker is dropped. The run goes on until it
    // is stopped.
    void Close();
    bool IsClosed() const { return m_bClosed; }
    // Closes, stops the run and waits for the worker while the GUI thread
    // goes on processing events (the worker may be asking it for a
    // document); a start asked for meanwhile is refused, so the wait is
    // bounded by this stop.
    void EndAndJoin();

    // The wait between passes; time spent paused does not count, and a delay
    // of 0 or less lasts until the run is stopped.
    void WaitTime(int delayMs);

    // The document whose file could not be written during the last pass (a
    // text object saves it after each step of its text), or nothing; the
    // note is cleared.
    QString TakeUnsavedDocument();

signals:
    void markstart();
    void markRestart();
    void markfinish(bool bLoopMark, QDateTime dt);
    void markFinishUI();
    void markpause();
    void markrunspecial();
    // Last act of a run, carrying its number (internal hand-over).
    void workerEnded(quint64 run);

protected:
    void run() override;

private:
    struct Request {
        bool selectedOnly;
        bool loop;
        int delayMs;
        MarkType type;
        bool trigger;
    };
    struct Pass {
        QPointer<QRulerView> doc;
        LayerParamEx layers;
        bool nothingSelected = false;
    };

    bool MarkFile();
    // GUI thread: the document of the pass and a copy of its layers.
    Pass FetchPass();
    void Start(const Request& request);
    void Pause();
    void Resume();
    // The worker may not take a new start: stopped, or past its last pass.
    bool Ending() const { return m_bStop.load() || m_bEnding.load(); }
    // The last run's end has reached the GUI thread. Until then its last
    // signals are still queued: a run started before them would take the
    // end of the last one (the card set idle, the window unlocked) for its own.
    bool EndTaken() const { return m_nEndTaken == m_nRun; }
    void OnWorkerEnded(quint64 run);
    // The owner's step after wait(): takes the lock the worker released last.
    void Joined();
    void Debug(const QString& text);

    // A child of `gui`: it goes with the window, after the worker is joined.
    GuiCalls* m_pGui;
    DocumentSource m_source;
    std::atomic<bool> m_bPause{false};
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bEnding{false};
    std::atomic<bool> m_bSelected{false};
    std::atomic<bool> m_bLoop{false};
    std::atomic<int> m_nDelay{50};
    std::atomic<int> m_type{MarkType_Work};
    std::atomic<bool> m_EnableTriggerWhenRedLoop{false};
    // GUI thread only.
    std::optional<Request> m_pending;
    bool m_bClosed = false;
    // QThread::wait() learns of the worker's end inside the toolkit's own
    // locks, which the thread checker cannot see; the worker releases this
    // lock as its last step and the owner takes it after wait().
    std::mutex m_endMutex;
    quint64 m_nRun = 0;
    // GUI thread: the run whose end was taken last.
    quint64 m_nEndTaken = 0;
    std::mutex m_unsavedMutex;
    QString m_strUnsavedDocument;
    // Worker only: the last pass could not save its document.
    bool m_bPassUnsaved = false;
};
