#pragma once

#include "WindowWorkerThread.h"

// The disk keeper: once a minute it purges the logs when the day has changed
// since the last purge and cleans up when the disk runs short. A stop request
// ends its wait at once.
class KeepDiskAliveThread : public WindowWorkerThread
{
public:
    static const int kPeriodMs = 60000;

    using WindowWorkerThread::WindowWorkerThread;

protected:
    void run() override;
};
