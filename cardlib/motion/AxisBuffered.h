#pragma once

#include "engine/MarkUnit.h"

#include <cstdint>

// Axis words inside the marking stream: the buffered axis start of the
// marking exports and the axis-1 runs and position waits of scroll marking.

void MarkMotorStart(int en1, double pos1, double vel1, double acc1, int en2, double pos2, double vel2,
                    double acc2, int en3, double pos3, double vel3, double acc3, int en4, double pos4,
                    double vel4, double acc4);
// Appends to out from the cursor t and advances it.
void MarkAxisRun(int64_t& t, MarkVec& out, double vel, double acc, double pos, bool start, bool wait);
void WaitPos(int64_t& t, MarkVec& out, int axis, double pos);
