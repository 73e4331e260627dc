#pragma once

#include <atomic>

// The library's marking-task state: -2 no task, -1 a start under way or
// failed, 0 started and empty, 1 data buffered.
extern std::atomic<int> g_nMarkState_n1_Start_0_Obj_1;
