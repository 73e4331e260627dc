#pragma once

#include "engine/AutoLockMarkFunction.h"
#include "engine/MarkState.h"
#include "engine/MarkTask.h"
#include "engine/YLog.h"
#include "services/AfxMessage.h"
#include "services/CPortalis.h"
#include "services/MessageTable.h"
#include "services/MyException.h"

#include <exception>
#include <new>
#include <type_traits>

// Task numbers of the buffered commands; they reach the card in the marker
// word 0x51200000 | task.
enum MARK_TASK {
    TASK_VECTOR = 1,
    TASK_DOT = 2,
    TASK_SCAN_POS = 3,
    TASK_OUTPUT = 4,
    TASK_WAIT = 5,
    TASK_DELAY = 6,
    TASK_LASER = 7,
    TASK_CAMERA = 8,
    TASK_FLOW = 9,
    TASK_END = 10,
    TASK_FLY = 11,
    TASK_ENCODER = 12,
    TASK_FLY_POS = 13,
    TASK_AXIS = 14,
    TASK_LAYER = 15,
};

constexpr int kErrConcurrent = 15;
constexpr int kErrNotStarted = 16;
constexpr int kErrTaskDead = 19;

// The preparation of a buffered command: flushes what is ready and marks
// the command's start in the stream. Always 0.
int MarkBufferBefore(MARK_TASK task);
// After a wait: everything buffered goes to the card and the card starts
// executing. A wait held back with the host's last buffered time would let
// the product or trigger it waits for pass before the card waits.
void FlushHeldWaits();

namespace markframe_detail {

// A refusal the operator is told about.
inline int Refused(const char* name, int code)
{
    ReportCode(name, code);
    return code;
}

// The body's result; 0 for a body that returns nothing.
template <class Body>
int ResultOf(Body& body)
{
    if constexpr (std::is_same_v<decltype(body()), void>) {
        body();
        return 0;
    } else {
        return body();
    }
}

template <class Body>
int RunGuarded(const char* name, Body&& body)
{
    try {
        return ResultOf(body);
    } catch (const MyException& e) {
        return e.Show();
    } catch (const std::bad_alloc&) {
        return Refused(name, TQ_ERR_NO_MEMORY);
    } catch (const std::exception& e) {
        LogBoth(name, std::string("unexpected failure: ") + e.what());
        return TQ_ERR_GENERAL;
    }
}

// The result once the call's work is done: a lost link is 1, and the task
// that lost it ends.
inline int Finish(int result)
{
    if (g_Driver_Conn)
        return result;
    EndTaskOfLostLink();
    return TQ_ERR_NOT_CONNECTED;
}

// Not connected at entry: a task left running by a lost link ends.
inline int NotConnected()
{
    AutoLockMarkFunction guard;
    if (guard.Owner())
        EndTaskOfLostLink();
    return TQ_ERR_NOT_CONNECTED;
}

} // namespace markframe_detail

// Runs the body under the marking-call guard without the task checks
// (task start, layer tables, flows).
template <class Body>
int MarkGuardFrame(const char* name, Body&& body)
{
    if (!g_Driver_Conn)
        return markframe_detail::NotConnected();
    AutoLockMarkFunction guard;
    if (!guard.Owner())
        return markframe_detail::Refused(name, kErrConcurrent);
    return markframe_detail::Finish(markframe_detail::RunGuarded(name, body));
}

// The frame of a buffered export: one marking call at a time, a started and
// living task, the preparation step, then the body.
template <class Body>
int BufferedFrame(const char* name, MARK_TASK task, Body&& body)
{
    return MarkGuardFrame(name, [&]() -> int {
        const int state = g_nMarkState_n1_Start_0_Obj_1;
        if (state == -2)
            return markframe_detail::Refused(name, kErrNotStarted);
        if (state == -1)
            return kErrTaskDead;
        MarkBufferBefore(task);
        if (MarkHalted())
            return kErrTaskDead;
        return markframe_detail::ResultOf(body);
    });
}
