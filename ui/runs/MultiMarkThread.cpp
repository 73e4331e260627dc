#include "MultiMarkThread.h"

#include "GuiCall.h"
#include "IMarkCardBase.h"
#include "LayerParamEx.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "MarkShapeContainer.h"
#include "MultiDocJob.h"
#include "QRulerView.h"

#include <QCoreApplication>

namespace {
// How long an idle worker waits for a document before it looks at its running flag again.
const int kIdlePollMs = 50;

void SetCardStatus(MarkStatus status)
{
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->SetMarkStaus(status);
}
}

MultiMarkThread::MultiMarkThread(QObject* gui) : m_pGui(new GuiCalls(gui)) {}

MultiMarkThread::~MultiMarkThread()
{
    EndAndJoin();
}

bool MultiMarkThread::AddMarkFile(QRulerView* doc)
{
    if (!doc || m_bClosed)
        return false;
    const QString name = doc->GetFileName();
    std::unique_lock<std::mutex> locker(m_mutexQueue);
    if (name == m_strCurrent)
        return false;
    for (const Queued& queued : m_queue)
        if (queued.name == name)
            return false;
    m_queue.append({doc, name});
    m_queueChanged.notify_all();
    return true;
}

void MultiMarkThread::ClearMarkFile()
{
    std::unique_lock<std::mutex> locker(m_mutexQueue);
    m_queue.clear();
}

QStringList MultiMarkThread::QueuedNames() const
{
    std::unique_lock<std::mutex> locker(m_mutexQueue);
    QStringList names;
    for (const Queued& queued : m_queue)
        names << queued.name;
    return names;
}

QStringList MultiMarkThread::Pending() const
{
    std::unique_lock<std::mutex> locker(m_mutexQueue);
    QStringList names;
    if (!m_strCurrent.isEmpty())
        names << m_strCurrent;
    for (const Queued& queued : m_queue)
        names << queued.name;
    return names;
}

QString MultiMarkThread::CurrentName() const
{
    std::unique_lock<std::mutex> locker(m_mutexQueue);
    return m_strCurrent;
}

void MultiMarkThread::StartJob()
{
    if (isRunning() || m_bClosed)
        return;
    // Set here, not in the worker: an end asked before the worker runs must count.
    m_bRunning = true;
    start(QThread::InheritPriority);
}

void MultiMarkThread::StopMark()
{
    // An idle job has nothing on the card; another run's task is left alone.
    if (!isRunning())
        return;
    // The document learns of the stop before the card is told: one still on
    // its way to the card finds the card idle, and its stop ends nothing.
    RaiseStopFlag();
    if (IMarkCardBase* card = MarkCardInstance::Instance())
        card->StopMark();
    SetCardStatus(MarkStatus_Stop);
}

void MultiMarkThread::RaiseStopFlag()
{
    // Under the queue's lock, as a document is taken: the stop is for the
    // document current at this moment, not for one taken after it.
    std::unique_lock<std::mutex> locker(m_mutexQueue);
    m_bStopDoc = true;
}

void MultiMarkThread::EndThread()
{
    {
        std::unique_lock<std::mutex> locker(m_mutexQueue);
        m_bRunning = false;
        m_queueChanged.notify_all();
    }
    StopMark();
}

void MultiMarkThread::Close()
{
    m_bClosed = true;
    ClearMarkFile();
}

void MultiMarkThread::EndAndJoin()
{
    Close();
    EndThread();
    while (!wait(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::lock_guard<std::mutex> joined(m_mutexQueue);
}

bool MultiMarkThread::TakeNext(Queued& next)
{
    std::unique_lock<std::mutex> locker(m_mutexQueue);
    if (m_queue.isEmpty() && m_bRunning)
        m_queueChanged.wait_for(locker, std::chrono::milliseconds(kIdlePollMs));
    if (m_queue.isEmpty())
        return false;
    next = m_queue.takeFirst();
    m_strCurrent = next.name;
    m_bStopDoc = false;
    return true;
}

bool MultiMarkThread::MarkFile(const Queued& entry)
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card)
        return false;
    card->SetMarkType(static_cast<MarkType>(m_type.load()));
    LayerParamEx layers;
    MarkShapeContainer* tools = nullptr;
    m_pGui->Call([&] {
        if (!entry.doc)
            return;
        layers = *entry.doc->GetLayerParams();
        tools = entry.doc->GetMarkTools();
    });
    if (!tools) {
        ++m_nFailed;
        MarkLog::Instance()->ShowNode(NoteType::Other, QStringLiteral("MultDocMark File Closed:") + entry.name);
        return false;
    }
    // A stop may have come while the GUI thread copied the layers,
    if (Stopped())
        return false;
    card->DownLayerPara(&layers, LayerParamEx::LayerCount);
    // or while the layer table went to the card, before this document was on it.
    if (Stopped())
        return false;
    const bool marked = tools->StartMark(false, false, &layers);
    // After the document's text steps have saved.
    const QString unsaved = tools->TakeSaveFailure();
    if (!unsaved.isEmpty())
        EndForUnsaved(unsaved);
    return marked;
}

void MultiMarkThread::EndForUnsaved(const QString& document)
{
    std::unique_lock<std::mutex> locker(m_mutexQueue);
    m_strUnsaved = document;
    m_bRunning = false;
    m_queue.clear();
    m_queueChanged.notify_all();
}

QString MultiMarkThread::TakeUnsavedDocument()
{
    std::unique_lock<std::mutex> locker(m_mutexQueue);
    QString name;
    std::swap(name, m_strUnsaved);
    return name;
}

void MultiMarkThread::run()
{
    emit markstatusChange(MultiMark_Waiting, QString());
    for (;;) {
        Queued next;
        if (!TakeNext(next)) {
            if (!m_bRunning)
                break;
            continue;
        }
        emit markstatusChange(MultiMark_Marking, next.name);
        SetCardStatus(MarkStatus_Marking);
        // The result is not used: a refused or stopped document is followed by the next one.
        MarkFile(next);
        {
            std::unique_lock<std::mutex> locker(m_mutexQueue);
            m_strCurrent.clear();
        }
        SetCardStatus(MarkStatus_Stop);
        emit markstatusChange(MultiMark_Waiting, QString());
        if (!m_bRunning)
            break;
    }
    emit markstatusChange(MultiMark_Idle, QString());
    // The last step: EndAndJoin takes this lock after wait(), so the thread
    // checker sees the end (wait() learns of it inside the toolkit's locks).
    std::lock_guard<std::mutex> ended(m_mutexQueue);
}
