/*
 * Guards the card with one busy flag. ConformSysIdleAndSetItBusy checks under LockSysState that
 * nothing is running and that the event's conditions from kEvents hold, and then records the
 * event. ReleaseSystem2Idle runs the end check and clears the flag. Message boxes and operator
 * questions come only after the lock is released, so a waiting operator does not block other
 * callers. A VKN alarm that the operator clears makes the attempt repeat.
 */
#include "BusyState.h"

#include "engine/YLog.h"
#include "services/AfxMessage.h"
#include "services/CAdmin.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/CardInfo.h"
#include "services/CardStatus.h"
#include "services/MessageTable.h"
#include "services/MyException.h"

#include <mutex>
#include <new>
#include <vector>

std::atomic<int> g_bRunning{0};
std::atomic<int> g_nEventBigNo{0};

namespace {

std::mutex LockSysState;

// The index is the event number, and entry 0 is the blank fallback for unknown events.
const SConditionNeed kEvents[] = {
    {"", false, false, false, false, false},
    {"OnLine Marking...", true, false, true, true, true},
    {"OffLine Marking...", true, false, true, true, true},
    {"Card Opening...", false, false, false, false, false},
    {"Card Closing...", false, false, false, false, false},
    {"GetCardsNo...", false, false, false, false, false},
    {"Card Initializing...", true, true, false, true, false},
    {"OffLineMode going...", true, false, false, true, false},
    {"BoxFile Saving...", true, false, false, true, true},
    {"Page Down...", true, false, false, true, true},
    {"Page Up...", true, false, false, true, true},
    {"FileHeader Down...", true, false, false, true, true},
    {"FileHeader Up...", true, false, false, true, true},
    {"File Down...", true, false, false, true, true},
    {"Card Flash Reset...", true, false, false, true, true},
    {"testSpeed...", true, false, false, true, true},
};
// Sixteen entries, so events 1 to 15 are known.
constexpr int kEventCount = static_cast<int>(sizeof kEvents / sizeof kEvents[0]);

// Messages of a start check: logged at once, shown once the lock is released.
struct StartCheck {
    std::vector<std::string> boxes;
    CardErrorState question = CardErrorState::Clean;
    std::string errorText;

    void Report(const char* function, const std::string& text, bool quiet)
    {
        if (quiet) {
            logInfo.text(function, YLog::Info, text);
            return;
        }
        LogBoth(function, text);
        boxes.push_back(text);
    }
};

// Every refusal returns 2 and success returns 0. The quiet flag mutes only the idle-card refusals;
// sync and initialisation refusals are always shown, and an invalid error state refuses silently.
int RaskStartConditionCheck(int event, StartCheck& check)
{
    const SConditionNeed& need = EventCondition(event);
    const SCardInfo info = GetCardBusyInfo();
    const char* fn = "RaskStartConditionCheck";
    if (need.needsIdleCard) {
        if (!info.valid) {
            check.Report(fn, std_string_format("%s fail,for Usb not connected", need.name), need.quiet);
            return 2;
        }
        if (info.cardTask != 0 || info.event != 0) {
            check.Report(fn, std_string_format("%s fail,for Card is Busy", need.name), need.quiet);
            return 2;
        }
    }
    if (need.needsSynchronised && !g_admin.bSynchronised) {
        check.Report(fn, std_string_format("%s fail,for Card is Unsyn", need.name), false);
        return 2;
    }
    if (need.needsInitialised && !g_admin.bInitialised) {
        check.Report(fn, std_string_format("%s fail,for system not initialized", need.name), false);
        return 2;
    }
    if (need.needsNoErrors) {
        const CardErrorState state = EvaluateCardErrors(info, check.errorText);
        if (state == CardErrorState::Invalid)
            return 2;
        if (state == CardErrorState::Error) {
            LogBoth("isSysErrAndDeal", check.errorText);
            check.question = state;
            return 2;
        }
        if (state == CardErrorState::VknAlarm) {
            LogBoth("isSysErrAndDeal", "Vkn卡报警，时间同步失败");
            check.question = state;
            return 2;
        }
    }
    // Only idle-card events send command 82 with the event number at start.
    if (need.needsIdleCard)
        g_Driver.SendFastCmd(82, static_cast<uint32_t>(event), 0x8000);
    return 0;
}

// One attempt under the lock; true when the operator's answer asks for another.
bool TryTakeBusyState(int event, int& result)
{
    StartCheck check;
    {
        std::lock_guard<std::mutex> lock(LockSysState);
        if (g_bRunning) {
            check.Report("ConformSysIdleAndSetItBusy",
                         std_string_format("%s failed,  System is %s", EventCondition(event).name,
                                           EventCondition(g_nEventBigNo).name),
                         false);
            result = 2;
        } else {
            result = RaskStartConditionCheck(event, check);
            if (result == 0) {
                g_bRunning = 1;
                g_nEventBigNo = event;
                logInfo.text("ConformSysIdleAndSetItBusy", YLog::Info, EventCondition(event).name);
            }
        }
    }
    for (const std::string& box : check.boxes)
        AfxMessageBox(box);
    // Card errors are offered for clearing, but the attempt is not repeated and the result stays
    // 2.
    if (check.question == CardErrorState::Error)
        AskClearCardErrors(check.errorText);
    // The answer decides the start: a cleared alarm is checked again under the lock.
    return check.question == CardErrorState::VknAlarm && AskClearVknAlarm();
}

void RaskEndConditionCheck()
{
    // Uses the event stored at start, since no event is passed at the end.
    const SConditionNeed& need = EventCondition(g_nEventBigNo);
    const char* fn = "RaskEndConditionCheck";
    if (need.needsIdleCard) {
        SCardInfo info;
        try {
            g_Driver.SendFastCmd(82, 0, 0x8000);
            info = GetCardBusyInfo();
        } catch (const MyException&) {
            info = SCardInfo{};
        }
        std::string text;
        if (!info.valid)
            text = "task fail,for Usb not connected";
        else if (info.cardTask != 0 || info.event != 0)
            text = "task fail,for Card is not finished";
        if (!text.empty()) {
            if (need.quiet)
                logInfo.text(fn, YLog::Info, text);
            else
                ReportAndShow(fn, text);
        }
    }
    if (need.needsNoErrors)
        isSysErrAndDeal(GetCardBusyInfo());
}

} // namespace

bool EventKnown(int event)
{
    // Zero, negative numbers and numbers from 16 up are unknown.
    return event > 0 && event < kEventCount;
}

const SConditionNeed& EventCondition(int event)
{
    return EventKnown(event) ? kEvents[event] : kEvents[0];
}

int ConformSysIdleAndSetItBusy(int event)
{
    try {
        // Preset to 2 so that a refusal keeps it; the loop repeats only after a cleared VKN alarm.
        int result = 2;
        while (TryTakeBusyState(event, result)) {
        }
        return result;
    } catch (const MyException& e) {
        return e.Show();
    } catch (const std::bad_alloc&) {
        ReportCode("ConformSysIdleAndSetItBusy", TQ_ERR_NO_MEMORY);
        return TQ_ERR_NO_MEMORY;
    }
}

void ReleaseSystem2Idle()
{
    try {
        RaskEndConditionCheck();
    } catch (const MyException& e) {
        e.Show();
    } catch (const std::exception&) {
        LogBoth("ReleaseSystem2Idle", "end check failed");
    }
    logInfo.text("ReleaseSystem2Idle", YLog::Info, "..........任务结束...............");
    // Cleared last, even after a failed end check, so a new start cannot begin during the check.
    g_bRunning = 0;
}
