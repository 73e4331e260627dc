// One of our thread objects is destroyed while another thread that waited for
// its end still uses it: the waiter notes on the object that it saw the end,
// the destructor reads the note, and nothing orders the two. The flags
// between the threads are relaxed, so they keep the order in time (nothing is
// used after it is freed) without ordering anything for the thread checker.
#include <QThread>
#include <atomic>
#include <thread>

namespace {
std::atomic<bool> g_bWaiting{false};
std::atomic<bool> g_bNoted{false};
int g_nUnnoted = 0;
}

class WaitedThread : public QThread
{
public:
    ~WaitedThread() override;
    bool m_bEndSeen = false;

protected:
    // Ends once the other thread is about to wait for it.
    void run() override
    {
        while (!g_bWaiting.load(std::memory_order_relaxed))
            std::this_thread::yield();
    }
};

WaitedThread::~WaitedThread()
{
    wait();
    if (!m_bEndSeen)
        ++g_nUnnoted;
}

int main()
{
    auto* thread = new WaitedThread;
    thread->start();
    std::thread waiter([thread] {
        g_bWaiting.store(true, std::memory_order_relaxed);
        thread->wait();
        thread->m_bEndSeen = true;
        g_bNoted.store(true, std::memory_order_relaxed);
    });
    while (!g_bNoted.load(std::memory_order_relaxed))
        std::this_thread::yield();
    delete thread;
    waiter.join();
    return g_nUnnoted;
}
