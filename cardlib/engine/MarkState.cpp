/*
 * Defines the marking-task state, which starts at -2: no task.
 */
#include "MarkState.h"

std::atomic<int> g_nMarkState_n1_Start_0_Obj_1{-2};
