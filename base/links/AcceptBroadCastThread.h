#pragma once

#include "LinkThread.h"
#include <atomic>

// Answers the discovery question "HSX Query TQU5000 Server" on UDP port 10451
// with "TQServerIP:" and the controller's address, so hosts can find
// controllers by broadcasting. When the port cannot be set up it says so on
// the error output and does not run; the other links go on without it.
class AcceptBroadCastThread : public LinkThread
{
    Q_OBJECT
public:
    AcceptBroadCastThread() = default;
    ~AcceptBroadCastThread() override;

    // Sets up the port before the thread starts, so no question sent after
    // the start is lost; false (with the reason on the error output) when it fails.
    bool Open();
    void StopThread() { m_bStop.store(true); }

protected:
    void Loop() override;

private:
    int m_fd = -1;
    std::atomic<bool> m_bStop{false};
};
