/*
 * Runs card-side tasks and checks their outcome. StartRaskAndWait sends command 83, then polls
 * status command 85 through isCardBusy until the task ends or g_nCardTaskTimeoutMs passes;
 * FlushAndSuccess adds a check of the update-error bits.
 */
#include "CardTask.h"

#include "engine/YLog.h"
#include "services/CardHelpers.h"
#include "services/MessageTable.h"
#include "services/MyException.h"
#include "services/SystemPara.h"

#include <chrono>

int g_nCardTaskTimeoutMs = 10000;

bool isCardBusy()
{
    tagCMD reply{};
    g_Driver.SendFastCmd(85, 0, 0, &reply);
    return (reply.p1 & 7) != 0;
}

void WaitCardIdle()
{
    // No pause between polls: the command channel's turnaround paces them.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(g_nCardTaskTimeoutMs);
    // A dropped link ends the wait without raising.
    while (g_Driver_Conn && isCardBusy()) {
        if (std::chrono::steady_clock::now() > deadline) {
            logErr.text("WaitCardIdle", YLog::Error, MsgText(TQ_ERR_TASK_TIMEOUT));
            throw MyException(true, TQ_ERR_TASK_TIMEOUT);
        }
    }
}

void StartRaskAndWait(uint32_t task, uint32_t parameter, tagCMD* reply)
{
    g_Driver.SendFastCmd(83, task, parameter);
    WaitCardIdle();
    if (reply)
        g_Driver.SendFastCmd(85, 0, 0, reply);
}

bool UsbOkAndFlushError(int n)
{
    tagCMD reply{};
    g_Driver.SendFastCmd(85, 0, 0, &reply);
    // The status is read even when the answer is false; n = 2 tests bit 16.
    if (g_Sys.bCmdWithNum != 1)
        return false;
    return (reply.p1 >> (n + 14)) & 1;
}

void NoticeCardInvalidPara(int n)
{
    logInfo.w("NoticeCardInvalidPara", YLog::Info, "数据更新：%d", n);
    // Area n is sent as a one-hot first word: n = 3 sends 8 with flag 0x10000.
    g_Driver.SendFastCmd(82, 1u << n, 0x10000);
}

void FlushAndSuccess(uint32_t task, uint32_t parameter, uint32_t bitA, uint32_t bitB)
{
    StartRaskAndWait(task, parameter);
    // Short-circuit: bitB is read only when bitA is clear and bitB is not kNoBit.
    if (UsbOkAndFlushError(static_cast<int>(bitA)) ||
        (bitB != kNoBit && UsbOkAndFlushError(static_cast<int>(bitB))))
        throw MyException(true, TQ_ERR_PARA_UPDATE);
    logInfo.text("FlushAndSuccess", YLog::Info, "数据更新成功");
}
