#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>

// A message box that any thread may show: the box is shown in the GUI thread
// and the caller waits, processing its own events, until it is closed.
class msgBox : public QObject
{
    Q_OBJECT
public:
    explicit msgBox(QObject* parent);
    msgBox(const QString& title, const QString& text, int type);

    // type 1 information, 2 critical (one button "ok", returns 0), 3 question
    // (returns QMessageBox::Yes or No); any other type shows nothing and returns 0.
    static int show(const QString& title, const QString& text, int type);

    void readyShow();

    // The question text kept for the host's status reply in central-control mode.
    static QString GetAlarmMsg();
    static void SetAlarmMsg(QString text);
    // Returns the pending text and clears it in one step, so a text set
    // meanwhile is neither lost nor reported twice.
    static QString TakeAlarmMsg();

public slots:
    void onShow();

private:
    // The waiting caller's answer, written in the GUI thread and read by the
    // caller once its loop has ended, both under its lock; it outlives the box.
    struct ResultSlot {
        std::mutex lock;
        int value = 0;
    };

    // The box is made in the calling thread and shown in the GUI thread; the
    // toolkit's queued call between them synchronises through locks the
    // thread checker cannot see, so the fields pass under this lock.
    std::mutex m_fieldsLock;
    QString m_title;
    QString m_text;
    int m_type = 0;
    int m_result = 0;
    std::atomic<bool> m_finished{false};
    ResultSlot* m_resultSlot = nullptr;

    static std::mutex g_alarmMutex;
    static QString m_AlarmMsg;
};
