#include "MarkingThread.h"

#include "GuiCall.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "MarkShapeContainer.h"
#include "QRulerView.h"
#include "ShowDebugInfo.h"
#include "SystemParam.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace {
void SetCardStatus(MarkStatus status)
{
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->SetMarkStaus(status);
}

QString Now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz"));
}
}

MarkingThread::MarkingThread(QObject* gui) : m_pGui(new GuiCalls(gui))
{
    connect(this, &MarkingThread::workerEnded, this, &MarkingThread::OnWorkerEnded, Qt::QueuedConnection);
}

MarkingThread::~MarkingThread()
{
    EndAndJoin();
}

void MarkingThread::Start(const Request& request)
{
    m_pending.reset();
    if (m_bClosed)
        return;
    m_bPause = false;
    m_bStop = false;
    m_bEnding = false;
    m_bSelected = request.selectedOnly;
    m_bLoop = request.loop;
    m_nDelay = request.delayMs;
    m_type = request.type;
    m_EnableTriggerWhenRedLoop = request.trigger;
    ++m_nRun;
    start(QThread::InheritPriority);
}

void MarkingThread::Pause()
{
    SetCardStatus(MarkStatus_Pause);
    emit markpause();
    m_bPause = true;
}

void MarkingThread::Resume()
{
    SetCardStatus(MarkStatus_Marking);
    emit markRestart();
    m_bPause = false;
}

void MarkingThread::RunTriger(bool selectedOnly, bool loop, int delayMs, MarkType type)
{
    if (m_bClosed)
        return;
    const Request request{selectedOnly, loop, delayMs, type, false};
    if (!isRunning() && EndTaken())
        Start(request);
    else if (!isRunning() || Ending())
        m_pending = request;
    else if (m_bPause)
        Resume();
    else
        Pause();
}

void MarkingThread::RunTrigerOnly(bool selectedOnly, bool loop, int delayMs, MarkType type, bool trigger)
{
    if (m_bClosed)
        return;
    const Request request{selectedOnly, loop, delayMs, type, trigger};
    if (!isRunning() && EndTaken())
        Start(request);
    else if (!isRunning() || Ending())
        // Carried out once this worker has ended and its end has been taken
        // here; the latest request wins.
        m_pending = request;
    else if (m_bPause)
        Resume();
}

void MarkingThread::PauseTriger()
{
    m_pending.reset();
    if (isRunning() && !Ending() && !m_bPause)
        Pause();
}

void MarkingThread::ReStartTriger()
{
    if (!m_bClosed && isRunning() && !Ending() && m_bPause)
        Resume();
}

void MarkingThread::StopTriger()
{
    m_pending.reset();
    RaiseStopFlag();
    if (!isRunning())
        return;
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (card)
        card->StopMark();
    SetCardStatus(MarkStatus_Stop);
    if (card)
        card->StopMark();
}

void MarkingThread::RaiseStopFlag()
{
    // Both before the card is told: the pass its stop releases ends the run.
    m_EnableTriggerWhenRedLoop = false;
    m_bStop = true;
}

void MarkingThread::SetEnableTriggerWhenRedLoop(bool on)
{
    m_EnableTriggerWhenRedLoop = on;
    Debug(QStringLiteral("m_EnableTriggerWhenRedLoop:") + QString::number(on ? 1 : 0));
}

void MarkingThread::Close()
{
    m_bClosed = true;
    m_pending.reset();
}

void MarkingThread::EndAndJoin()
{
    Close();
    StopTriger();
    while (!wait(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    Joined();
}

void MarkingThread::Joined()
{
    std::lock_guard<std::mutex> ended(m_endMutex);
}

void MarkingThread::OnWorkerEnded(quint64 run)
{
    // A start taken meanwhile has its own run; this news is stale.
    if (run != m_nRun)
        return;
    // The worker has sent its last signal and returns from run() now.
    wait();
    Joined();
    m_nEndTaken = run;
    if (m_pending) {
        const Request request = *m_pending;
        Start(request);
    }
}

void MarkingThread::Debug(const QString& text)
{
    ShowDebugInfo::Instance()->AddShowText(text, DebugInfoDebug);
}

void MarkingThread::WaitTime(int delayMs)
{
    qint64 elapsed = 0;
    QElapsedTimer segment;
    segment.start();
    for (;;) {
        elapsed += segment.elapsed();
        while (m_bPause && !m_bStop)
            msleep(1);
        segment.restart();
        if (m_bStop)
            return;
        msleep(1);
        if (delayMs > 0 && elapsed >= delayMs)
            return;
    }
}

MarkingThread::Pass MarkingThread::FetchPass()
{
    Pass pass;
    QRulerView* doc = m_source ? m_source() : nullptr;
    if (!doc)
        return pass;
    pass.doc = doc;
    pass.layers = *doc->GetLayerParams();
    pass.nothingSelected = doc->GetMarkTools()->GetSelectedToolCnt() <= 0;
    return pass;
}

bool MarkingThread::MarkFile()
{
    m_bPassUnsaved = false;
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card)
        return false;
    card->SetMarkType(static_cast<MarkType>(m_type.load()));
    if (m_bStop)
        return false;
    Pass pass;
    m_pGui->Call([this, &pass] { pass = FetchPass(); });
    // A stop may have come while the GUI thread fetched the document.
    if (!pass.doc || m_bStop)
        return false;
    card->DownLayerPara(&pass.layers, LayerParamEx::LayerCount);
    // Or while the layer table went to the card: the card's stop may have
    // come before this pass was on it.
    if (m_bStop)
        return false;
    const bool selectedOnly = m_bSelected;
    if (selectedOnly && pass.nothingSelected)
        return false;
    MarkShapeContainer* tools = pass.doc->GetMarkTools();
    const bool marked = tools->StartMark(selectedOnly, m_bLoop, &pass.layers);
    // After the steps of the pass have saved: a text step whose save failed
    // ends the run, whether or not the marking reported it.
    const QString unsaved = tools->TakeSaveFailure();
    if (unsaved.isEmpty())
        return marked;
    std::lock_guard<std::mutex> note(m_unsavedMutex);
    m_strUnsavedDocument = unsaved;
    m_bPassUnsaved = true;
    return false;
}

QString MarkingThread::TakeUnsavedDocument()
{
    std::lock_guard<std::mutex> note(m_unsavedMutex);
    QString name;
    std::swap(name, m_strUnsavedDocument);
    return name;
}

void MarkingThread::run()
{
    const quint64 runNumber = m_nRun;
    if (SystemParam* settings = SystemParam::Instance())
        settings->LoopMarkDelay(m_nDelay.load());
    const bool bufferedLoop = SystemParam::Instance() && SystemParam::Instance()->UsedBufLoop();
    if (m_EnableTriggerWhenRedLoop) {
        SetCardStatus(MarkStatus_Marking);
        IMarkCardBase* card = MarkCardInstance::Instance();
        Debug(Now() + QString::fromUtf8(":红光循环时触发运行开始")
              + QString::number(card ? int(card->GetMarkStatus()) : int(MarkStatus_Stop)));
    }
    bool result = false;
    for (;;) {
        SetCardStatus(MarkStatus_Marking);
        emit markstart();
        if (m_EnableTriggerWhenRedLoop)
            Debug(Now());
        result = MarkFile();
        if (m_EnableTriggerWhenRedLoop)
            Debug(Now());
        emit markfinish(true, QDateTime::currentDateTime());
        // A document the pass could not save ends the run at once, not
        // after the wait, which a delay of 0 never ends.
        if (!m_bLoop || m_bPassUnsaved)
            break;
        if (!bufferedLoop) {
            WaitTime(m_nDelay);
            if (m_bStop)
                break;
        }
        if (!result || bufferedLoop)
            break;
    }
    // From here a start waits for this worker to end.
    m_bEnding = true;
    SetCardStatus(MarkStatus_Stop);
    if (m_EnableTriggerWhenRedLoop) {
        Debug(QStringList{QString::number(m_type.load()), QString::number(m_bLoop ? 1 : 0),
                          QString::number(result ? 1 : 0), QString::number(m_bStop ? 1 : 0)}
                  .join(QLatin1Char(',')));
        m_EnableTriggerWhenRedLoop = false;
        emit markrunspecial();
    } else {
        emit markFinishUI();
    }
    emit workerEnded(runNumber);
    { std::lock_guard<std::mutex> ended(m_endMutex); }
}
