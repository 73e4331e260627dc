#pragma once

#include <atomic>

// The library's two background threads, the card monitor and the record
// thread, started together the first time the settings are read.
extern std::atomic<int> bRecordThreadRunning;
extern std::atomic<int> bMonitorThreadRunning;
extern std::atomic<int> toOverRecordThread;

// Starts both threads unless the record thread runs.
void ConfigRecordThread();
// Asks both threads to end and waits at most timeoutMs; true when both ended.
bool StopLibraryThreads(int timeoutMs);
