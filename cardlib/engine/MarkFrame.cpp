/*
 * Prepares the stream for a buffered command. It flushes what is ready and closes any pending
 * vector line. Unless a laser is still on, it then marks the command's start with a task marker
 * word.
 */
#include "MarkFrame.h"

#include "engine/CFifoData.h"
#include "engine/CLineStorage.h"
#include "engine/ClaserFun.h"
#include "engine/MarkLevels.h"

int MarkBufferBefore(MARK_TASK task)
{
    if (MarkHalted())
        return 0;
    g_nMarkState_n1_Start_0_Obj_1 = 1;
    Flush(false, false);
    if (task == TASK_VECTOR)
        return 0;
    // A command of another kind does not join the vectors before it.
    if (g_lineSave.HasPoints())
        g_lineSave.DealPartLine(0, true);
    if (g_laser[0].m_bLaserOn || g_laser[1].m_bLaserOn)
        return 0;
    PushMarkData(1, 1, kTaskMarkerWord | static_cast<uint32_t>(task));
    return 0;
}

void FlushHeldWaits()
{
    g_fifo.m_nStartRequest = 1;
    Flush(true, true);
}
