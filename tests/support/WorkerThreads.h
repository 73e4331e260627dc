#pragma once

#include <functional>
#include <vector>

// Runs each function in its own worker thread while this (GUI) thread keeps
// processing events, as the program's GUI thread does, and joins them all.
// A worker still running after timeoutMs ends the test program with a clear
// message rather than hanging it.
void RunInWorkers(const std::vector<std::function<void()>>& work, int timeoutMs = 20000);
void RunInWorker(const std::function<void()>& work, int timeoutMs = 20000);
