#pragma once

#include <functional>

class QThreadPool;

// Starts work on a thread pool (Qt's global one unless another is named).
//
// A pool hands a task to a thread that is already running under a lock of
// its own, a futex-based lock of the system's Qt that the thread checker
// cannot see: what the caller wrote before the start (the task's own
// captures, the settings the work reads) looked to it like a race with the
// work. The task carries a flag of ours, raised once the task stands where
// the pool will run it and read before the work: the order the pool's lock
// gives is then one the checker sees as well.
void StartOnPool(std::function<void()> work, QThreadPool* pool = nullptr);
