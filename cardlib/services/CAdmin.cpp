/*
 * Brings the host's view of the card's busy state into line with what the card reports.
 * Synchronise reads the card's busy info once. It then accepts an idle card, hands a running
 * marking to stopMarkIfRunning, or tries to recover an event the card left unfinished. Recovery
 * sends fast commands with code 82 through g_Driver and, in two cases, rereads the busy info to
 * see whether the card took the command. SynSystemWithCard stores the outcome in the atomic
 * bSynchronised so that other threads see it.
 */
#include "CAdmin.h"

#include "services/AfxMessage.h"
#include "services/BusyState.h"
#include "services/CPortalis.h"
#include "services/CardHelpers.h"
#include "services/CardInfo.h"
#include "services/CardStatus.h"
#include "services/SystemPara.h"

CAdmin g_admin;

namespace {

const char* kSyn = "SynSystemWithCard_";

void Report(const std::string& text)
{
    ReportAndShow(kSyn, text);
}

// Only a card whose task word has the 4 flag set is handled here; any other unknown event fails at
// once. The card gets two seconds before its busy info is read again, and success needs both a
// valid read and the 4 flag cleared.
bool RecoverUnknownEvent(const SCardInfo& info)
{
    if (!(info.cardTask & 4))
        return false;
    g_Driver.SendFastCmd(82, 0, 0x80000);
    Sleep(2000);
    const SCardInfo again = GetCardBusyInfo();
    if (again.valid && !(again.cardTask & 4)) {
        Report("板卡处于初始化状态，已中止");
        g_Driver.SendFastCmd(82, 0, 0x8000);
        return true;
    }
    Report("板卡初始化无法完成");
    return false;
}

// There are three cases by task word. A task word of 0 is settled by one command and told to the
// user as recovered. The 2 flag with sub-event 2 counts as recovered only if the task word reads 0
// after the first command. Anything else is reported with the sub-event detail that GetSubEvent
// appends, and returns false.
bool RecoverKnownEvent(const SCardInfo& info)
{
    const char* name = EventCondition(static_cast<int>(info.event)).name;
    if (info.cardTask == 0) {
        g_Driver.SendFastCmd(82, 0, 0x8000);
        AfxMessageBox(std_string_format("软件未正常关闭，板卡处于%s状态未完成，现已恢复！", name), 8);
        return true;
    }
    if ((info.cardTask & 2) && info.subEvent == 2) {
        g_Driver.SendFastCmd(82, 0, 0x20000);
        const SCardInfo again = GetCardBusyInfo();
        if (again.cardTask != 0) {
            Report(std_string_format("软件未正常关闭，板卡处于%s状态写flash未完成，无法恢复！", name));
            return false;
        }
        g_Driver.SendFastCmd(82, 0, 0x8000);
        Report(std_string_format("软件未正常关闭，板卡处于%s状态写flash未完成，现已恢复！", name));
        return true;
    }
    std::string text = std_string_format("软件未正常关闭，板卡处于%s状态未完成，无法恢复！", name);
    GetSubEvent(info.cardTask, info.subEvent, text);
    Report(text);
    return false;
}

bool Synchronise()
{
    const SCardInfo info = GetCardBusyInfo();
    if (!info.valid)
        return false;
    if (info.event == 0 && info.cardTask == 0)
        return true;
    // When commands are not numbered, any leftover event is treated like events 1 and 2, the
    // markings, and the outcome is whatever stopMarkIfRunning returns.
    if (!g_Sys.bCmdWithNum || info.event == 1 || info.event == 2) {
        LogBoth(kSyn, "Card event Marking");
        return stopMarkIfRunning(info);
    }
    if (!EventKnown(static_cast<int>(info.event)))
        return RecoverUnknownEvent(info);
    return RecoverKnownEvent(info);
}

} // namespace

bool CAdmin::SynSystemWithCard()
{
    const bool synchronised = Synchronise();
    // The outcome is stored even when false, so a failed sync clears an earlier success.
    bSynchronised = synchronised;
    return synchronised;
}
