/*
 * Keeps one process-wide registry, under a mutex, of the calibration markings under way, each with
 * an optional flag-raising function and a stop function, together with the installed run query and
 * busy handler. A Guard adds its entry when it is built and removes it when it is destroyed;
 * IsBusy, StopAll and StopAndWait read that map. The stop functions are copied out and called
 * outside the lock, so a stop that ends a marking can unregister it. Busy states from worker
 * threads reach the GUI thread through a queued hand-over, created when the handler is installed
 * on the GUI thread.
 */
#include "CalibrationMarking.h"

#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MarkCardInstance.h"
#include "ModalSeam.h"
#include "PoolStart.h"
#include "QueuedHandOver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The longest slice of event processing in each wait step after the program's loops have been
// left.
const int kEventSliceMs = 100;
// How often a marking's end is looked for while events are processed.
const int kPollMs = 1;
// How long the program's end waits for a stopped marking.
const int kEndWaitMs = 10000;

struct Marking {
    CalibrationMarking::StopFunction raiseFlag;
    CalibrationMarking::StopFunction stop;
};

struct Registry {
    std::mutex lock;
    std::map<int, Marking> running;
    // Ids only rise, so each Guard's destructor erases just its own entry.
    int nextId = 1;
    std::function<bool()> runsActive;
    std::function<void(bool)> busyHandler;
    // Takes busy states from workers to the GUI thread under a lock of its
    // own, so the thread checker sees each hand-over; it goes with the
    // application object.
    QPointer<QueuedHandOver<bool>> busyPost;
};

Registry& Reg()
{
    static Registry registry;
    return registry;
}

}

CalibrationMarking::Guard::Guard() : Guard(nullptr, nullptr) {}

CalibrationMarking::Guard::Guard(StopFunction stop) : Guard(nullptr, std::move(stop)) {}

CalibrationMarking::Guard::Guard(StopFunction raiseFlag, StopFunction stop)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> locker(r.lock);
    m_id = r.nextId++;
    r.running[m_id] = Marking{std::move(raiseFlag), std::move(stop)};
}

CalibrationMarking::Guard::~Guard()
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> locker(r.lock);
    r.running.erase(m_id);
}

bool CalibrationMarking::GoesOnInOpenList(IMarkCardBase* card, bool stopped)
{
    if (!stopped)
        return true;
    // Stopping and then starting closes the list that was just opened, so the card is not left
    // with an open list.
    card->StopMark();
    card->StartMark();
    return false;
}

void CalibrationMarking::RunOnPool(std::function<void()> job)
{
    // The flag is shared, so the pool job can still set it after this function has returned from
    // its bounded wait.
    auto done = std::make_shared<std::atomic<bool>>(false);
    StartOnPool([job = std::move(job), done] {
        job();
        done->store(true);
    });
    // An event loop of its own, which the program's end leaves at once.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done->load())
            loop.quit();
    });
    poll.start(kPollMs);
    // Returns when the poll sees the job done, or earlier when the program's quit leaves the event
    // loops.
    loop.exec();
    poll.stop();
    if (done->load())
        return;
    // The program ends while the marking runs: the marking ends with it
    // rather than keep the program's end waiting.
    StopAll();
    const QDeadlineTimer deadline(kEndWaitMs);
    // Events keep being processed so that work the job hands to this thread can run; after
    // kEndWaitMs the function returns even if the job is still running.
    while (!done->load() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, kEventSliceMs);
        QThread::msleep(1);
    }
}

bool CalibrationMarking::IsBusy()
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> locker(r.lock);
    return !r.running.empty();
}

namespace {
std::vector<Marking> Running()
{
    std::vector<Marking> markings;
    Registry& r = Reg();
    std::lock_guard<std::mutex> locker(r.lock);
    for (const auto& entry : r.running)
        markings.push_back(entry.second);
    return markings;
}

void RaiseFlags(const std::vector<Marking>& markings)
{
    for (const Marking& marking : markings)
        if (marking.raiseFlag)
            marking.raiseFlag();
}
}

void CalibrationMarking::RaiseStopFlags()
{
    RaiseFlags(Running());
}

void CalibrationMarking::StopAll()
{
    const std::vector<Marking> markings = Running();
    // One marking's stop of the card releases every other marking waiting on
    // it. Outside the lock: a stop may end a marking, which then unregisters.
    RaiseFlags(markings);
    for (const Marking& marking : markings)
        if (marking.stop)
            marking.stop();
}

// False when a marking is still registered at the deadline; a Guard destroyed in the meantime
// counts as ended.
bool CalibrationMarking::StopAndWait(int timeoutMs)
{
    StopAll();
    QDeadlineTimer deadline(timeoutMs);
    while (IsBusy() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return !IsBusy();
}

bool CalibrationMarking::MayStart()
{
    // The query is copied under the lock and called outside it, so a query that reaches this
    // registry again cannot deadlock on the mutex, which is not recursive.
    std::function<bool()> runsActive;
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> locker(r.lock);
        runsActive = r.runsActive;
    }
    IMarkCardBase* card = MarkCardInstance::Instance();
    // A missing card counts as idle; all three checks must pass, otherwise the operator is told
    // and false is returned.
    const bool idle = !card || card->GetMarkStatus() == MarkStatus_Stop;
    if (idle && !IsBusy() && !(runsActive && runsActive()))
        return true;
    ModalSeam::Inform(LanguageManager::GetLanText("提示"), LanguageManager::GetLanText("文档正在运行中"));
    return false;
}

void CalibrationMarking::SetRunsActiveQuery(std::function<bool()> query)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> locker(r.lock);
    r.runsActive = std::move(query);
}

namespace {
std::function<void(bool)> BusyHandler()
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> locker(r.lock);
    return r.busyHandler;
}
}

void CalibrationMarking::SetMainWindowBusyHandler(std::function<void(bool)> handler)
{
    Registry& r = Reg();
    std::lock_guard<std::mutex> locker(r.lock);
    r.busyHandler = std::move(handler);
    QCoreApplication* app = QCoreApplication::instance();
    // The hand-over is made only once, only on the GUI thread and only when an application exists;
    // as a child of the application it is destroyed with it, and the QPointer then reads null.
    if (!r.busyPost && app && QThread::currentThread() == app->thread()) {
        r.busyPost = new QueuedHandOver<bool>(
            app,
            [](bool& busy) {
                // The handler is read again at delivery, so a handler replaced after a post still
                // receives the state.
                if (const std::function<void(bool)> handler = BusyHandler())
                    handler(busy);
            },
            QueuedHandOver<bool>::Pace::OnePerWake);
    }
}

void CalibrationMarking::SetMainWindowBusy(bool busy)
{
    std::function<void(bool)> handler;
    QPointer<QueuedHandOver<bool>> post;
    {
        Registry& r = Reg();
        std::lock_guard<std::mutex> locker(r.lock);
        handler = r.busyHandler;
        post = r.busyPost;
    }
    // Without a handler the state is dropped, on any thread.
    if (!handler)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    // On the GUI thread, or before an application exists, the handler runs at once; from a worker
    // the state is posted, and it is dropped when no hand-over exists.
    if (!app || QThread::currentThread() == app->thread())
        handler(busy);
    else if (post)
        post->Post(busy);
}
