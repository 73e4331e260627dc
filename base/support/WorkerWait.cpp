#include "WorkerWait.h"

#include <QEventLoop>
#include <QMetaObject>
#include <thread>

namespace WorkerWait {

void Run(const std::function<void()>& job)
{
    QEventLoop loop;
    // The quit is posted to the loop, so an end before exec() starts is not lost.
    std::thread worker([&job, &loop] {
        job();
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // Only the program's own end leaves the loop early; the job is then
    // waited for here, as the program cannot end before it.
    worker.join();
}

}
