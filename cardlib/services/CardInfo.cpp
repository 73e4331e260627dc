/*
 * Turns the two reply words of status command 85 into an SCardInfo and judges that record for
 * errors. GetCardBusyInfo sends the command and passes the words to Decode, whose layout depends
 * on bCmdWithNum; InError then tests the kept status bits and the alarm code.
 */
#include "CardInfo.h"

#include "services/CPortalis.h"
#include "services/SystemPara.h"

namespace {
// Status bits the card reports with numbered commands.
constexpr uint32_t kReportedBits = 0xFFFFFC71u; // 0, 4-6, 10-31
constexpr uint32_t kPlainBits = (1u << 0) | (1u << 10) | (1u << 11);
constexpr uint32_t kErrorBits = (1u << 4) | (1u << 5) | (1u << 6) | (0x1FFFu << 10) | (1u << 24) |
                                (1u << 28) | (1u << 29) | (1u << 30) | (1u << 31);
} // namespace

bool SCardInfo::InError() const
{
    return (statusBits & kErrorBits) != 0 || alarmCode != 0;
}

SCardInfo SCardInfo::Decode(uint32_t status, uint32_t second, bool numberedCommands)
{
    SCardInfo info;
    info.valid = 1;
    info.cardTask = status & 7;
    if (!numberedCommands) {
        // Plain cards leave event, subEvent, offLine and alarmCode at zero, so InError only sees
        // bits 10 and 11.
        info.statusBits = status & kPlainBits;
        return info;
    }
    info.event = (second >> 21) & 0x1F;
    info.subEvent = (second >> 16) & 0x1F;
    info.offLine = (second >> 26) & 1;
    info.statusBits = status & kReportedBits;
    // The top five bits of the second word, shifted up one, with status bit 7 as bit 0: a second
    // word of 0x40000000 with bit 7 set gives (8 << 1) | 1 = 17.
    info.alarmCode = ((second >> 27) << 1) | ((status >> 7) & 1);
    return info;
}

SCardInfo GetCardBusyInfo()
{
    if (!g_Driver_Conn)
        return {};
    tagCMD reply{};
    g_Driver.SendFastCmd(85, 0, 0, &reply);
    return SCardInfo::Decode(reply.p1, reply.p2, g_Sys.bCmdWithNum != 0);
}
