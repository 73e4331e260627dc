/*
 * Carries out host and scribe-port commands. OnSignalsHandle picks a handler by a substring of the
 * command name. Runs go through StartHostRun into ExternalMarkingThread, which sets the card to
 * marking before its worker starts. The worker's MarkStart and MarkFinish reach the executor on
 * the GUI thread, which sets the tower light and the window lock. A stop raises every run's stop
 * flag before the card is told. Offset calls from other threads do their checks on the GUI thread,
 * and m_nBusy and m_nWorkers report them to ActiveRuns and to EndAll.
 */
#include "ExternalResponse.h"

#include "ActiveRuns.h"
#include "CalibrationHandOff.h"
#include "CalibrationMarking.h"
#include "Form_Marking.h"
#include "GuiCall.h"
#include "HostResponseTcp.h"
#include "IMarkCardBase.h"
#include "IOOutputSet.h"
#include "MainWindow.h"
#include "MarkCardInstance.h"
#include "MarkShapeContainer.h"
#include "MarkingMParam_TQ.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "RunDataGather.h"
#include "RunWindows.h"
#include "SystemParam.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace {

// Central control: a host computer commands the machine.
const int kWorkModeCentralControl = 3;

// The literals are UTF-8, so they are converted explicitly.
QString Text(const char* source)
{
    return QString::fromUtf8(source);
}

IMarkCardBase* Card()
{
    return MarkCardInstance::Instance();
}

void SetCardStatus(MarkStatus status)
{
    if (IMarkCardBase* card = Card())
        card->SetMarkStaus(status);
}

// No card counts as idle.
bool CardIdle()
{
    IMarkCardBase* card = Card();
    return !card || card->GetMarkStatus() == MarkStatus_Stop;
}

// No main window counts as free of alarms; otherwise CheckAlarmStatus decides.
bool AlarmFree()
{
    MainWindow* window = MainWindow::Instance();
    return !window || window->CheckAlarmStatus();
}

void SetWindowBusy(bool busy)
{
    if (MainWindow* window = MainWindow::Instance())
        window->SetMarkStatus(busy);
}

// Before an application exists, every thread counts as the GUI thread.
bool OnGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// For card types 0, 3 and 4 this gives true, and TQGetSendRunData then multiplies the layer's
// MarkHz by 1000.
bool CardStoresKilohertz()
{
    switch (MarkingMParam_TQ::Instance()->GetMarkCardType()) {
    case 0:
    case 3:
    case 4:
        return true;
    default:
        return false;
    }
}

}

// ---------------------------------------------------------------------------
// The host's run

ExternalMarkingThread::ExternalMarkingThread() = default;

// Stops and then joins, so the QThread is never destroyed while its worker still runs.
ExternalMarkingThread::~ExternalMarkingThread()
{
    StopTrigger();
    Wait();
}

void ExternalMarkingThread::SetRun(QRulerView* doc, const LayerParamEx& layers, int markType, bool loop)
{
    m_doc = doc;
    m_layers = layers;
    m_nMarkType = markType;
    m_bLoop = loop;
}

void ExternalMarkingThread::SetReply(bool reply, const HSXCmd& cmd, int port)
{
    m_bReply = reply;
    m_cmd = cmd;
    m_nPort = port;
}

bool ExternalMarkingThread::RunTrigger()
{
    if (isRunning())
        return false;
    // Clearing the flag keeps an earlier stop from cancelling this run.
    m_bTrigger = true;
    m_bStop = false;
    // Marking from here on: no other source starts before the worker runs.
    SetCardStatus(MarkStatus_Marking);
    start(QThread::InheritPriority);
    return true;
}

void ExternalMarkingThread::StopTrigger()
{
    // With no worker running, the card is not touched.
    if (!isRunning())
        return;
    RaiseStopFlag();
    SetCardStatus(MarkStatus_Stop);
    if (IMarkCardBase* card = Card())
        card->StopMark();
    // The light and the window are only touched on the GUI thread. From any other thread they are
    // left to OnMarkFinish, which the worker's MarkFinish reaches on the GUI thread.
    if (OnGuiThread()) {
        IOOutputSet::Instance()->SetYellow(Card());
        SetWindowBusy(false);
    }
}

void ExternalMarkingThread::RaiseStopFlag()
{
    // A flag raised while idle would be cleared by the next RunTrigger anyway.
    if (isRunning())
        m_bStop = true;
}

void ExternalMarkingThread::Wait()
{
    if (!OnGuiThread()) {
        wait();
        return;
    }
    // A box the run raises is shown on this thread.
    while (!wait(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void ExternalMarkingThread::run()
{
    // Reset first, so GetResult reads false for the whole run.
    m_bResult = false;
    emit MarkStart();
    IMarkCardBase* card = Card();
    bool result = false;
    QString unsaved;
    if (card && !m_bStop) {
        // Mark type 1 gives a red-light run and 2 a border run; any other value, 0 included, gives
        // a work run.
        card->SetMarkType(m_nMarkType == 1 ? MarkType_RedLight : m_nMarkType == 2 ? MarkType_Border : MarkType_Work);
        if (QRulerView* doc = m_doc.data()) {
            // The layers come from the copy taken in SetRun, not from the live document.
            card->DownLayerPara(&m_layers, LayerParamEx::LayerCount);
            // The flag is checked again because a stop may have come during the download.
            if (!m_bStop)
                result = doc->GetMarkTools()->StartMark(false, m_bLoop, &m_layers);
            // After the text steps of the run have saved: a document that
            // could not be saved fails the run, and the host learns which.
            unsaved = doc->GetMarkTools()->TakeSaveFailure();
        }
    }
    // A mark that succeeded but left "a.mkf" unsaved gives false and the text "保存失败:a.mkf".
    result = result && unsaved.isEmpty();
    {
        std::lock_guard<std::mutex> locker(m_mutexText);
        m_strResultText = result ? Text("文档执行成功")
                          : unsaved.isEmpty() ? Text("文档执行失败")
                                              : Text("保存失败") + QLatin1Char(':') + unsaved;
    }
    m_bResult = result;
    // The card is set idle before MarkFinish, so the GUI handlers already see it idle.
    SetCardStatus(MarkStatus_Stop);
    emit MarkFinish();
    m_bTrigger = false;
    if (m_bReply) {
        // The reply is the request with its parameters replaced by "0" or "1" and the result text.
        HSXCmd reply = m_cmd;
        reply.params = QStringList{result ? Text("0") : Text("1"), GetResultText()};
        HSXServer::WriteTcpMsg(reply, m_nPort);
    }
}

QString ExternalMarkingThread::GetResultText() const
{
    std::lock_guard<std::mutex> locker(m_mutexText);
    return m_strResultText;
}

// ---------------------------------------------------------------------------
// The executor

namespace {
ExternalResponse* g_pExternalResponse = nullptr;
}

// Created on the first call and not deleted here, so every later call gets the same executor.
ExternalResponse* ExternalResponse::Instance()
{
    if (!g_pExternalResponse)
        g_pExternalResponse = new ExternalResponse();
    return g_pExternalResponse;
}

ExternalResponse::ExternalResponse() : m_pGui(new GuiCalls(this))
{
    HSXCmd::RegisterMetaType();
    connect(&m_thread, &ExternalMarkingThread::EnableMarkAction, this, &ExternalResponse::OnEnableMarkAction);
    connect(&m_thread, &ExternalMarkingThread::MarkFinish, this, &ExternalResponse::OnMarkFinish);
    connect(&m_thread, &ExternalMarkingThread::MarkStart, this, &ExternalResponse::OnMarkStart);
    // Queued, so OnThreadFinished runs on the GUI thread after the worker has fully ended. Waiting
    // stop replies thus follow the run's own reply.
    connect(&m_thread, &QThread::finished, this, &ExternalResponse::OnThreadFinished, Qt::QueuedConnection);
    ConnectHostServer();
    // Direct connections: each handler runs at once, on the thread that emits.
    connect(this, &ExternalResponse::RunManualStart, this, &ExternalResponse::OnRunManualStart, Qt::DirectConnection);
    connect(this, &ExternalResponse::StandardBoxCalib, this, &ExternalResponse::OnStandardBoxCalib,
            Qt::DirectConnection);
    connect(this, &ExternalResponse::ManualBoxCalib, this, &ExternalResponse::OnManualBoxCalib, Qt::DirectConnection);
    connect(this, &ExternalResponse::ManualHighBoxCalib, this, &ExternalResponse::OnManualHighBoxCalib,
            Qt::DirectConnection);
    // The calibration dialogs' hand-offs in system mode leave through here.
    CalibrationHandOff* handOff = CalibrationHandOff::Instance();
    // Each hand-off list is turned into a QVector and emitted again on the executor, through the
    // given signal overload.
    const auto forward = [](void (ExternalResponse::*signal)(QVector<QString>)) {
        return [signal](const QStringList& list) { emit(Instance()->*signal)(list.toVector()); };
    };
    connect(handOff, &CalibrationHandOff::StandardBoxCalibMsg, this,
            forward(QOverload<QVector<QString>>::of(&ExternalResponse::SendStandardBoxCalibMsg)));
    connect(handOff, &CalibrationHandOff::ManualBoxCalibMsg, this,
            forward(QOverload<QVector<QString>>::of(&ExternalResponse::SendManualBoxCalibMsg)));
    connect(handOff, &CalibrationHandOff::ManualHighBoxCalibMsg, this,
            forward(QOverload<QVector<QString>>::of(&ExternalResponse::SendManualHighBoxCalibMsg)));
    // The executor counts as active to every other source while its thread runs or m_nBusy is
    // above zero.
    ActiveRuns::Register(this, [this] { return HasActiveWork(); });
}

ExternalResponse::~ExternalResponse()
{
    ActiveRuns::Unregister(this);
}

void ExternalResponse::ConnectHostServer()
{
    m_bClosing = false;
    const SystemParam* settings = SystemParam::Instance();
    // Connects only when GetSysMode is false and the work mode is central control.
    if (!settings || settings->GetSysMode() || settings->GetWorkMode() != kWorkModeCentralControl)
        return;
    HSXServer* server = HSXServer::Instance();
    // The same server is not connected twice; a rebuilt server replaces the old connection.
    if (!server || server == m_server)
        return;
    disconnect(m_serverConnection);
    m_server = server;
    // The server emits on this thread: each command is handled as it comes.
    m_serverConnection = connect(server, &HSXServer::SendSignals, this, &ExternalResponse::OnSignalsHandle);
}

void ExternalResponse::EndAll()
{
    ExternalResponse* executor = g_pExternalResponse;
    if (!executor)
        return;
    // Set first, so any start asked for during the wait below is refused.
    executor->m_bClosing = true;
    executor->TQMarkStop();
    // Events keep flowing so that GUI-thread calls made by workers can finish and let m_nWorkers
    // fall to zero.
    while (executor->m_thread.isRunning() || executor->m_nWorkers.load() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // Joins the thread that has already stopped running.
    executor->m_thread.wait();
    // Their host is gone with the server.
    executor->m_stopReplies.clear();
}

bool ExternalResponse::HasActiveWork() const
{
    // m_nBusy covers accepted offset runs and calibration tasks until their result is taken.
    return m_thread.isRunning() || m_nBusy.load() > 0;
}

bool ExternalResponse::CardIdleNow()
{
    return CardIdle();
}

bool ExternalResponse::IsBusy() const
{
    // ActiveRuns includes this executor through its own registration, so its host run makes it
    // busy.
    return !CardIdle() || ActiveRuns::AnyActive();
}

QString ExternalResponse::DocumentsRefusal() const
{
    if (IsBusy())
        return Text("文档正在运行中");
    // The operator has a dialog, box or menu open, and with it maybe a
    // document or one of its objects in hand. The request is refused at once
    // rather than kept until the dialog closes: the host learns now that it
    // must ask again, and what the operator has just edited is never
    // replaced by a request that has grown old meanwhile.
    if (ModalSeam::OperatorIsEditing())
        return Text("操作员正在编辑");
    return QString();
}

void ExternalResponse::Reply(HSXCmd cmd, int port, bool ok, const QString& text)
{
    cmd.params = QStringList{ok ? Text("0") : Text("1"), text};
    HSXServer::WriteTcpMsg(cmd, port);
}

// ---------------------------------------------------------------------------
// Dispatch and the document commands

void ExternalResponse::OnSignalsHandle(HSXCmd cmd, int port)
{
    const QString& name = cmd.name;
    // Names are matched by substring, and the first match wins.
    if (name.contains(Text("RunManualStart"))) {
        emit RunManualStart(cmd, port);
    } else if (name.contains(Text("RunManualStop"))) {
        // The stop always happens; only the timing of its reply depends on the run.
        TQMarkStop();
        // The run's own end-of-run reply comes first.
        if (m_thread.isRunning())
            m_stopReplies.append({cmd, port});
        else
            Reply(cmd, port, true, Text("终止运行成功"));
    } else if (name.contains(Text("SetCurDoc")) || name.contains(Text("SyncFile"))) {
        // Any name without "SetCurDoc" that reached this branch is a sync.
        const bool sync = !name.contains(Text("SetCurDoc"));
        const std::vector<QString> params(cmd.params.begin(), cmd.params.end());
        QString msg = DocumentsRefusal();
        // A refusal leaves the window as the run or the dialog has it.
        if (!msg.isEmpty()) {
            Reply(cmd, port, false, msg);
            return;
        }
        // The window stays locked while documents are switched or synced, and unlocked after the
        // reply.
        SetWindowBusy(true);
        const bool ok = sync ? SyncFile(params, msg) : SetCurDoc(params, msg);
        Reply(cmd, port, ok, msg);
        SetWindowBusy(false);
    } else if (name.contains(Text("StandrdBoxCalib"))) {
        emit StandardBoxCalib(cmd, port);
    } else if (name.contains(Text("ManualBoxCalib"))) {
        emit ManualBoxCalib(cmd, port);
    } else if (name.contains(Text("ManualHighBoxCalib"))) {
        emit ManualHighBoxCalib(cmd, port);
    }
}

void ExternalResponse::OnRunManualStart(HSXCmd cmd, int port)
{
    // The mark type and the loop flag are both required.
    if (cmd.params.size() < 2) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return;
    }
    if (!AlarmFree()) {
        Reply(cmd, port, false, Text("安全报警"));
        return;
    }
    if (m_bClosing || IsBusy()) {
        Reply(cmd, port, false, Text("文档正在运行中"));
        return;
    }
    MainWindow* window = MainWindow::Instance();
    QRulerView* doc = window ? window->GetCurDoc() : nullptr;
    if (!doc) {
        Reply(cmd, port, false, Text("无打开的文档"));
        return;
    }
    if (doc->GetMarkTools()->GetMarkTools().isEmpty()) {
        Reply(cmd, port, false, Text("流程为空"));
        return;
    }
    // A mark type that is no number means a work run.
    const int markType = cmd.params[0].toInt();
    // Only "1" loops; anything else gives a single pass.
    const bool loop = cmd.params[1].toInt() == 1;
    // Fails only when the document is gone or a worker already runs.
    if (!StartHostRun(markType, loop, true, cmd, port))
        Reply(cmd, port, false, Text("文档正在运行中"));
}

bool ExternalResponse::StartHostRun(int markType, bool loop, bool reply, const HSXCmd& cmd, int port)
{
    MainWindow* window = MainWindow::Instance();
    QRulerView* doc = window ? window->GetCurDoc() : nullptr;
    // Without a document, or with a worker still running, nothing changes.
    if (!doc || m_thread.isRunning())
        return false;
    // The layers are copied now, on the GUI thread, so the worker never reads the live document's
    // layers.
    m_thread.SetRun(doc, *doc->GetLayerParams(), markType, loop);
    m_thread.SetReply(reply, cmd, port);
    return m_thread.RunTrigger();
}

void ExternalResponse::OnThreadFinished()
{
    // Copied, then cleared, so the list is empty again before any reply is sent.
    const QVector<QPair<HSXCmd, int>> replies = m_stopReplies;
    m_stopReplies.clear();
    for (const auto& entry : replies)
        Reply(entry.first, entry.second, true, Text("终止运行成功"));
}

void ExternalResponse::TQMarkStop()
{
    // Every run learns of the stop before the card is told: a grid position,
    // a pass or a queued document that the card's stop releases finds its
    // run stopped and starts nothing more. What the card receives keeps its
    // order.
    CalibrationMarking::RaiseStopFlags();
    RunWindows::RaiseStopFlags();
    m_thread.RaiseStopFlag();
    // Queued offset runs are dropped before the card stop releases the one under way.
    DropQueuedOffsets();
    SetCardStatus(MarkStatus_Stop);
    if (IMarkCardBase* card = Card())
        card->StopMark();
    // The run box, the job and the host run are told in turn, then every calibration marking.
    if (Form_Marking* box = Form_Marking::Instance())
        box->StopMark();
    RunWindows::StopJob();
    m_thread.StopTrigger();
    CalibrationMarking::StopAll();
}

void ExternalResponse::DropQueuedOffsets()
{
    if (HostResponseTcp* scribe = HostResponseTcp::Instance())
        scribe->DropQueuedOffsets();
}

// Unlike TQMarkStop, this neither sets the card status nor stops the card or the run box. Only
// job-run flags are raised, through RaiseJobStopFlags.
void ExternalResponse::StopRunsWithoutPause()
{
    // As above, every such run learns of the stop before the card is told.
    CalibrationMarking::RaiseStopFlags();
    RunWindows::RaiseJobStopFlags();
    m_thread.RaiseStopFlag();
    DropQueuedOffsets();
    RunWindows::StopJob();
    m_thread.StopTrigger();
    CalibrationMarking::StopAll();
}

bool ExternalResponse::SetCurDoc(const std::vector<QString>& params, QString& msg)
{
    // The refusal is checked again here, so this method keeps the rule even when it is not reached
    // through OnSignalsHandle.
    msg = DocumentsRefusal();
    if (!msg.isEmpty())
        return false;
    if (params.empty() || params[0].isEmpty()) {
        msg = Text("接收消息列表为空");
        return false;
    }
    MainWindow* window = MainWindow::Instance();
    // The name as stored, never a lower-cased copy.
    if (window && window->SetCurDoc(params[0])) {
        msg = Text("文档切换成功");
        return true;
    }
    msg = Text("切换文档失败");
    return false;
}

bool ExternalResponse::SyncFile(const std::vector<QString>& params, QString& msg)
{
    msg = DocumentsRefusal();
    if (!msg.isEmpty())
        return false;
    MainWindow* window = MainWindow::Instance();
    // No parameters closes every document and counts as success.
    if (params.empty()) {
        if (window)
            window->CloseAllFile();
        return true;
    }
    // Parameters come in pairs: four give pairs (0,1) and (2,3); three are refused with the count
    // 3.
    if (params.size() % 2 != 0) {
        msg = Text("接收消息列表个数错误,个数为") + QString::number(params.size());
        return false;
    }
    if (!window) {
        msg = params[1] + Text("文档同步失败");
        return false;
    }
    // Everything is closed before the first pair. A failed pair leaves the earlier pairs synced
    // and the later ones absent.
    window->CloseAllFile();
    for (size_t k = 0; k + 1 < params.size(); k += 2) {
        // The main window refuses names that are no plain file name.
        if (!window->SyncFileData(params[k], params[k + 1])) {
            msg = params[k + 1] + Text("文档同步失败");
            return false;
        }
    }
    msg = Text("文档同步成功");
    return true;
}

bool ExternalResponse::TQGetLayerParas(int docIndex, int layer, LayerData& data)
{
    MainWindow* window = MainWindow::Instance();
    // IsLayerNumber bounds the layer before it indexes the layer data.
    if (!window || !LayerParamEx::IsLayerNumber(layer))
        return false;
    const QVector<QRulerView*> docs = window->GetDocs();
    if (docIndex < 0 || docIndex >= docs.size())
        return false;
    data = docs[docIndex]->GetLayerParams()->GetLayerData()[layer];
    return true;
}

// ---------------------------------------------------------------------------
// Offset runs

namespace {
// The document selection of an offset run, with the text of its refusal.
struct Selection {
    // Run later, on the GUI thread, inside StartOffsetRun; false gives the refusal text.
    std::function<bool()> select;
    QString refusal;
};

Selection ByIndex(int docIndex)
{
    return {[docIndex] {
                MainWindow* window = MainWindow::Instance();
                return window && window->SetCurDoc(docIndex);
            },
            QString::fromUtf8("文档号超出范围")};
}

Selection ByName(const QString& name)
{
    // The name as stored, never a lower-cased copy.
    return {[name] {
                MainWindow* window = MainWindow::Instance();
                return window && window->SetCurDoc(name);
            },
            QString::fromUtf8("该文档不存在")};
}
}

QString ExternalResponse::StartOffsetRun(const std::function<bool()>& select, const QString& selectRefusal,
                                         const QVector<CCDBufdata>& records)
{
    // Once EndAll has begun, a new run is refused.
    if (m_bClosing)
        return Text("文档执行失败");
    if (!AlarmFree())
        return Text("安全报警");
    // The run selects its document, which makes it the current one.
    const QString refusal = DocumentsRefusal();
    if (!refusal.isEmpty())
        return refusal;
    if (!select())
        return selectRefusal;
    // An empty list keeps the buffer that is already loaded.
    if (!records.isEmpty()) {
        MarkShapeContainer::ClearCCDBuf();
        for (const CCDBufdata& record : records)
            MarkShapeContainer::AddCCDBuf(record);
    }
    // A single work run with no reply of its own; the caller reports the result.
    if (!StartHostRun(0, false, false, HSXCmd(), HSXServer::NoConnection))
        return Text("文档执行失败");
    return QString();
}

bool ExternalResponse::TQSetOffsetSync(const std::function<bool()>& select, const QString& selectRefusal,
                                       const QVector<CCDBufdata>& records, QString& msg)
{
    // Counted before anything else, so EndAll waits for this call to end.
    ++m_nWorkers;
    QString refusal = Text("文档执行失败");
    if (!m_bClosing) {
        // The checks and the start happen on the GUI thread through m_pGui. When closing has begun
        // they are skipped and refusal keeps its failure text.
        m_pGui->Call([&] {
            refusal = StartOffsetRun(select, selectRefusal, records);
            // Busy until the result is read: no other run starts meanwhile.
            if (refusal.isEmpty())
                ++m_nBusy;
        });
    }
    bool ok = false;
    if (refusal.isEmpty()) {
        // Blocks this thread until the worker ends; m_nBusy drops only after the result and its
        // text are read.
        m_thread.Wait();
        ok = m_thread.GetResult();
        msg = m_thread.GetResultText();
        --m_nBusy;
    } else {
        msg = refusal;
    }
    --m_nWorkers;
    return ok;
}

void ExternalResponse::TQSetOffsetAsync(const std::function<bool()>& select, const QString& selectRefusal,
                                        const QVector<CCDBufdata>& records)
{
    // A successful start reports nothing here; only a refusal is reported, through
    // MarkFinish(false, text).
    m_pGui->Call([&] {
        const QString refusal = StartOffsetRun(select, selectRefusal, records);
        if (!refusal.isEmpty())
            emit MarkFinish(false, refusal);
    });
}

bool ExternalResponse::TQSetOffset(int docIndex, const QVector<CCDBufdata>& records, QString& msg)
{
    const Selection selection = ByIndex(docIndex);
    return TQSetOffsetSync(selection.select, selection.refusal, records, msg);
}

bool ExternalResponse::TQSetOffset(const QString& name, const QVector<CCDBufdata>& records, QString& msg)
{
    const Selection selection = ByName(name);
    return TQSetOffsetSync(selection.select, selection.refusal, records, msg);
}

void ExternalResponse::TQSetOffset(int docIndex, const QVector<CCDBufdata>& records)
{
    const Selection selection = ByIndex(docIndex);
    TQSetOffsetAsync(selection.select, selection.refusal, records);
}

void ExternalResponse::TQSetOffset(const QString& name, const QVector<CCDBufdata>& records)
{
    const Selection selection = ByName(name);
    TQSetOffsetAsync(selection.select, selection.refusal, records);
}

// ---------------------------------------------------------------------------
// Run data

bool ExternalResponse::TQGetSendRunData(QString& text)
{
    MainWindow* window = MainWindow::Instance();
    if (!window || !window->GetActiveView()) {
        text = Text("当前文档为空");
        return false;
    }
    RunDataGather* data = RunDataGather::Instance();
    // The text begins with "0," after a successful run and "1," otherwise.
    text += (data->GetRunResult() ? Text("0") : Text("1")) + QLatin1Char(',');
    const QVector<LayerData> layers = data->GetLayerList();
    if (layers.isEmpty())
        return true;
    const LayerData& last = layers.last();
    // A MarkHz of 20 on a kilohertz card gives 20000, and a QpulseWidth of 50 then gives 1/20000 ×
    // 1e6 × 50/100 = 25. The fields follow in the order power, frequency, pulse width, velocity,
    // run time.
    const double frequency = CardStoresKilohertz() ? last.MarkHz * 1000 : last.MarkHz;
    const double pulseWidth = 1.0 / frequency * 1000000.0 * last.QpulseWidth / 100.0;
    text += QStringList{QString::number(last.Powers, 'f', 3), QString::number(frequency, 'g', 6),
                        QString::number(pulseWidth, 'f', 3), QString::number(last.Vel, 'f', 3),
                        QString::number(data->GetRunTime())}
                .join(QLatin1Char(','));
    return true;
}

QString ExternalResponse::FormatHHMMSS3(long long ms)
{
    const long long day = 86400000LL;
    // 90061001 ms is one whole day plus 3661001 ms, so the hours are 1 + 24 = 25 and the result is
    // "25:01:01.001".
    const long long hours = (ms % day) / 3600000LL + 24 * (ms / day);
    const long long minutes = (ms % 3600000LL) / 60000LL;
    const long long seconds = (ms % 60000LL) / 1000LL;
    const long long millis = ms % 1000LL;
    return QStringLiteral("%1:%2:%3.%4")
        .arg(hours, 2, 10, QLatin1Char('0'))
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(millis, 3, 10, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------
// Run start and end on the GUI thread

void ExternalResponse::OnEnableMarkAction(bool enable)
{
    emit EnableMarkAction(enable);
}

// Disables the mark actions, turns the red view off, sets the tower light green and locks the
// window.
void ExternalResponse::OnMarkStart()
{
    emit EnableMarkAction(false);
    if (MainWindow* window = MainWindow::Instance())
        window->SetRedVie(false);
    IOOutputSet::Instance()->SetGreen(Card());
    SetWindowBusy(true);
}

void ExternalResponse::OnMarkFinish()
{
    emit EnableMarkAction(true);
    IOOutputSet::Instance()->SetYellow(Card());
    SetWindowBusy(false);
}

// ---------------------------------------------------------------------------
// The calibration dialogs' messages

void ExternalResponse::SendStandardBoxCalibMsg(int cmd, int laser, int layer, double speed, double jumpSpeed)
{
    // Emits the signal of the same name with the list form of these values.
    emit SendStandardBoxCalibMsg(
        CalibrationHandOff::StandardBoxCalibList(cmd, laser, layer, speed, jumpSpeed).toVector());
}

void ExternalResponse::SendManualBoxCalibMsg(int cmd, int light, int layer, double speed, double jumpSpeed,
                                             double size)
{
    emit SendManualBoxCalibMsg(
        CalibrationHandOff::ManualBoxCalibList(cmd, light, layer, speed, jumpSpeed, size).toVector());
}

void ExternalResponse::SendManualHighBoxCalibMsg(int sub, int flag, int gridIndex, double value,
                                                 QVector<QPointF> points, int layer, double speed,
                                                 double jumpSpeed)
{
    emit SendManualHighBoxCalibMsg(
        CalibrationHandOff::ManualHighBoxCalibList(sub, flag, gridIndex, value, points, layer, speed, jumpSpeed)
            .toVector());
}
