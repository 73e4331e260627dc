#pragma once

#include "CCDBufdata.h"
#include "HSXCmd.h"
#include "HSXServer.h"
#include "LayerData.h"
#include "LayerParamEx.h"
#include "QueuedHandOver.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QThread>
#include <QVector>
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class QRulerView;

// The host's own runs: one pass of a document over its marking loop, started
// by a host command or an offset run. The document and a copy of its layers
// are taken on the GUI thread before the worker starts; the worker holds the
// document by a guarded pointer and never calls the main window, so a
// document that vanished ends the run as failed.
class ExternalMarkingThread : public QThread
{
    Q_OBJECT
public:
    ExternalMarkingThread();
    ~ExternalMarkingThread() override;

    // What the next run marks and whom it answers. GUI thread, while idle.
    void SetRun(QRulerView* doc, const LayerParamEx& layers, int markType, bool loop);
    void SetReply(bool reply, const HSXCmd& cmd = HSXCmd(), int port = HSXServer::NoConnection);

    // Starts the run unless one is under way; false when one was.
    bool RunTrigger();
    // Stops the run and returns at once: the card goes idle, the tower light
    // yellow and the window unlocked; the worker ends by itself.
    void StopTrigger();
    // Sets the stop flag of a run under way and tells the card nothing.
    void RaiseStopFlag();
    // Waits for the worker; on the GUI thread events go on meanwhile.
    void Wait();
    bool GetResult() const { return m_bResult.load(); }
    // The text that tells the last run's result: "文档执行成功",
    // "文档执行失败", or the document a text step could not save.
    QString GetResultText() const;
    bool IsTriggered() const { return m_bTrigger.load(); }

signals:
    void EnableMarkAction(bool enable);
    void MarkFinish();
    void MarkStart();

protected:
    void run() override;

private:
    std::atomic<bool> m_bTrigger{false};
    // Set by a stop: a run not yet on the card marks nothing.
    std::atomic<bool> m_bStop{false};
    bool m_bLoop = false;
    int m_nMarkType = 0;
    bool m_bReply = false;
    HSXCmd m_cmd;
    int m_nPort = HSXServer::NoConnection;
    std::atomic<bool> m_bResult{false};
    mutable std::mutex m_mutexText;
    QString m_strResultText;
    QPointer<QRulerView> m_doc;
    LayerParamEx m_layers;
};

// Carries out what a host asks over the HSX link (runs, stops, the current
// document, documents sent as text, box calibration) and what the scribe
// port asks (offset runs, a layer's values, stops). Every reply is the
// request with its parameters replaced by "0" or "1" and a text.
//
// One rule binds every source: nothing starts, switches, syncs or closes a
// document while any run worker is active (the run box, a job, the host run,
// a calibration or offset task), whatever the card's status says. Nor is a
// document switched, synced or closed while the operator has a dialog, box
// or menu open: those requests are refused. Runs of the current document,
// stops and queries go on meanwhile.
class GuiCalls;

class ExternalResponse : public QObject
{
    Q_OBJECT
public:
    static ExternalResponse* Instance();
    // Shutdown: stops every run, then waits, processing events, for the host
    // run and the tasks of this executor to end. Refuses new work from then
    // on. Does nothing when the executor was never created.
    static void EndAll();
    // Takes the HSX server's commands in central control outside system
    // mode; a server built again later is taken on again (GUI thread).
    void ConnectHostServer();

    // Stops every run of the system, whoever started it.
    void TQMarkStop();
    // Stops the runs that cannot be paused (a calibration marking, the
    // job's current document, this executor's run); the run box's run is
    // left to be paused.
    void StopRunsWithoutPause();
    bool SetCurDoc(const std::vector<QString>& params, QString& msg);
    bool SyncFile(const std::vector<QString>& params, QString& msg);
    // Layer `layer` (0 to 19) of the open document `docIndex`; false for a
    // document or layer that is not there. GUI thread.
    bool TQGetLayerParas(int docIndex, int layer, LayerData& data);

    // Offset runs: the document by index or by name, its correction buffer
    // replaced by `records` when there are any, then one work run. The forms
    // with a message wait for the run (from a worker thread) and give its
    // result; the others start it and report only a refusal, by MarkFinish.
    bool TQSetOffset(int docIndex, const QVector<CCDBufdata>& records, QString& msg);
    bool TQSetOffset(const QString& name, const QVector<CCDBufdata>& records, QString& msg);
    void TQSetOffset(int docIndex, const QVector<CCDBufdata>& records);
    void TQSetOffset(const QString& name, const QVector<CCDBufdata>& records);

    // Appends the last run's data; false ("当前文档为空") without a document.
    bool TQGetSendRunData(QString& text);
    // Milliseconds as "hh:mm:ss.zzz", the hours counting on past 24.
    static QString FormatHHMMSS3(long long ms);

    // The standard box test figure on the card list opened before; executed
    // and waited for (worker thread).
    void MarkBoxRect(double size, int layer);
    // The calibration dialogs' actions in the host commands' format.
    void SendStandardBoxCalibMsg(int cmd, int laser, int layer, double speed, double jumpSpeed);
    void SendManualBoxCalibMsg(int cmd, int light, int layer, double speed, double jumpSpeed, double size);
    void SendManualHighBoxCalibMsg(int sub, int flag, int gridIndex, double value, QVector<QPointF> points,
                                   int layer, double speed, double jumpSpeed);

    // A run worker of any source is active, or the card is not idle.
    bool IsBusy() const;
    // Why a request that selects, closes or replaces documents is refused
    // now (a run, or the operator's open dialog); empty when it may go on.
    // GUI thread.
    QString DocumentsRefusal() const;
    // A host run, offset run or calibration task of this executor is active.
    bool HasActiveWork() const;

signals:
    void EnableMarkAction(bool enable);
    void MarkFinish(bool result, QString msg);
    void RunManualStart(HSXCmd cmd, int port);
    void StandardBoxCalib(HSXCmd cmd, int port);
    void ManualBoxCalib(HSXCmd cmd, int port);
    void ManualHighBoxCalib(HSXCmd cmd, int port);
    void SendStandardBoxCalibMsg(QVector<QString> params);
    void SendManualBoxCalibMsg(QVector<QString> params);
    void SendManualHighBoxCalibMsg(QVector<QString> params);

public slots:
    void OnEnableMarkAction(bool enable);
    void OnMarkFinish();
    void OnMarkStart();
    void OnSignalsHandle(HSXCmd cmd, int port);
    void OnRunManualStart(HSXCmd cmd, int port);
    void OnStandardBoxCalib(HSXCmd cmd, int port);
    void OnManualBoxCalib(HSXCmd cmd, int port);
    void OnManualHighBoxCalib(HSXCmd cmd, int port);

private:
    ExternalResponse();
    ~ExternalResponse() override;

    static void Reply(HSXCmd cmd, int port, bool ok, const QString& text);
    // The card's mark status is idle (or there is no card).
    static bool CardIdleNow();
    void OnThreadFinished();
    // The scribe port's offset runs queued behind a stopped one never start.
    static void DropQueuedOffsets();
    // GUI thread: the checks and the start of an offset run; the text of a
    // refusal, empty when the run started.
    QString StartOffsetRun(const std::function<bool()>& select, const QString& selectRefusal,
                           const QVector<CCDBufdata>& records);
    bool TQSetOffsetSync(const std::function<bool()>& select, const QString& selectRefusal,
                         const QVector<CCDBufdata>& records, QString& msg);
    void TQSetOffsetAsync(const std::function<bool()>& select, const QString& selectRefusal,
                          const QVector<CCDBufdata>& records);
    // GUI thread: the current document with a copy of its layers for the run.
    bool StartHostRun(int markType, bool loop, bool reply, const HSXCmd& cmd, int port);
    // The checks every box command makes first (busy, its kind's flags, the
    // sub-command); false when the command was answered and ends here.
    bool TakeBoxCommand(const HSXCmd& cmd, int port, bool kindBusy, const char* busyText, bool stopCommand,
                        int& sub);
    // "ManualHighBoxCalib" sub-commands 0 to 3.
    void HighPrecisionSwitch(const HSXCmd& cmd, int port);
    void HighPrecisionResetList(const HSXCmd& cmd, int port);
    void HighPrecisionMark(const HSXCmd& cmd, int port);
    void HighPrecisionTable(const HSXCmd& cmd, int port);
    // Runs `job` on the global thread pool, `done` afterwards on the GUI thread.
    void RunTask(std::function<void()> job, std::function<void()> done);

    ExternalMarkingThread m_thread;
    // Offset calls from the host's worker threads reach the GUI thread here.
    GuiCalls* m_pGui;
    // What a finished pool task has the GUI thread do.
    QueuedHandOver<std::function<void()>> m_taskDone{
        this, [](std::function<void()>& done) { done(); }, QueuedHandOver<std::function<void()>>::Pace::OnePerWake};
    QMetaObject::Connection m_serverConnection;
    QPointer<QObject> m_server;
    // RunManualStop replies waiting for the host run to end (GUI thread).
    QVector<QPair<HSXCmd, int>> m_stopReplies;
    // Accepted offset runs and calibration tasks, until their completion.
    std::atomic<int> m_nBusy{0};
    // Offset calls and pool tasks in progress, which shutdown waits for.
    std::atomic<int> m_nWorkers{0};
    std::atomic<bool> m_bClosing{false};
};
