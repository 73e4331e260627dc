#pragma once

#include <functional>

// Runs a long job (unpacking, compressing, copying, checking a large file) on
// a thread of its own while the calling thread, normally the GUI thread,
// waits in a local event loop that takes no user input: timers, supervision
// and repaints go on, clicks and keys wait until the job has ended. Returns
// once the job has ended and its thread is joined.
namespace WorkerWait {

void Run(const std::function<void()>& job);

}
