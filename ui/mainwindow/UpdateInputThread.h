#pragma once

#include "WindowWorkerThread.h"

// The IO polling thread: every 30 ms it asks the window for one supervision
// cycle, which runs in the GUI thread (the request is a queued signal).
class UpdateInputThread : public WindowWorkerThread
{
public:
    static const int kPeriodMs = 30;

    using WindowWorkerThread::WindowWorkerThread;

protected:
    void run() override;
};
