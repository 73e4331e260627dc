// A failure on any channel of the driver link closes the connection: the
// call and every later export return 1 until the card is opened again, and
// no wait outlives its bound.

#include "CardTestSupport.h"

#include <chrono>
#include <functional>

namespace {

// Reads the hardware version into a word that is thrown away, so callers see only the return code.
// The command-channel rows use it as their trigger.
int HardwareVersion()
{
    unsigned int word = 0;
    return TQ_GetHdVer(&word);
}

// Writes a 16-byte page whose first three bytes are 1, 2 and 3 and whose rest is zero. The two
// bulk-channel rows use it as their trigger.
int WriteUserPage()
{
    const unsigned char data[16] = {1, 2, 3};
    return TQ_FlashWrite(data, sizeof data);
}

} // namespace

using LinkFailure = CardFixture;

TEST_F(LinkFailure, AnyChannelFailureGivesOneUntilTheNextOpen)
{
    struct Row {
        const char* name;
        std::function<void(SimCardControl&)> inject;
        std::function<int()> trigger;
        // Names the channel the row left stuck, freed after the trigger so that the calls which
        // follow would reach the card if the library still sent them. 0 means there is nothing to
        // free.
        int channelToFree;
        // A page-buffer fill cut short stays pending on the simulated card,
        // which then reports an unfinished flash write at the next open.
        bool fillLeftPending = false;
    };
    const std::vector<Row> rows = {
        {"command send", [](SimCardControl& s) { s.FailCommand(1, SIMCARD_FAIL_CMD_SEND); },
         HardwareVersion, 0},
        {"command receive", [](SimCardControl& s) { s.FailCommand(1, SIMCARD_FAIL_CMD_RECV); },
         HardwareVersion, 0},
        {"wrong echo", [](SimCardControl& s) { s.FailCommand(1, SIMCARD_FAIL_WRONG_ECHO); },
         HardwareVersion, 0},
        {"bulk send", [](SimCardControl& s) { s.FailBulkSend(1); }, WriteUserPage, 0, true},
        {"dropped link", [](SimCardControl& s) { s.DropLink(); }, HardwareVersion, 0},
        {"command channel never ready", [](SimCardControl& s) { s.SetChannelStuck(2, 1); },
         HardwareVersion, 2},
        {"reply never ready", [](SimCardControl& s) { s.SetChannelStuck(3, 1); }, HardwareVersion, 3},
        {"bulk channel never ready", [](SimCardControl& s) { s.SetChannelStuck(1, 1); },
         WriteUserPage, 1, true},
    };
    // Each row starts from a fresh, opened card, so a failure injected by one row cannot carry
    // into the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshCard();
        OpenAndLoad();
        // A fatal failure inside OpenAndLoad only leaves that helper, so the test stops here
        // rather than injecting into a card that never opened.
        if (HasFatalFailure())
            return;
        row.inject(Sim());
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(row.trigger(), 1);
        // The 10 s bound catches a wait on a stuck channel that never gives up.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        if (row.channelToFree)
            Sim().SetChannelStuck(row.channelToFree, 0);

        // This count must stay the same across all seven calls below, which shows the closed
        // connection answers them with 1 without sending anything.
        const int before = Sim().CommandCount();
        unsigned int a = 0, b = 0;
        char text[1024] = {};
        EXPECT_EQ(HardwareVersion(), 1);
        EXPECT_EQ(TQ_SendCtrlCmd(85, 0, 0, &a, &b), 1);
        EXPECT_EQ(TQ_ClearAlarm(), 1);
        EXPECT_EQ(TQ_GetWaitInfo(text), 1);
        EXPECT_EQ(WriteUserPage(), 1);
        EXPECT_EQ(TQ_SetCardParaFile(""), 1);
        EXPECT_EQ(TQ_VOR_GetAxisSts(1, &a), 1);
        EXPECT_EQ(Sim().CommandCount(), before) << "nothing reaches the card";

        // These rows cut a page-buffer fill short, so the first reopen fails with 1 and the
        // unfinished-write message. Only after the simulated card is reset can a reopen succeed.
        if (row.fillLeftPending) {
            EXPECT_EQ(TQ_InitCard(), 1);
            EXPECT_TRUE(Messages::Contains("写flash未完成，无法恢复！"));
            Sim().Reset();
        }
        EXPECT_EQ(TQ_InitCard(), 0) << "a new open brings the card back";
        EXPECT_EQ(HardwareVersion(), 0);
    }
}

// A wrong echo must leave two entries in the error log: the bad return code and the disconnection
// it causes.
TEST_F(LinkFailure, WrongEchoIsLogged)
{
    OpenAndLoad();
    Sim().FailCommand(1, SIMCARD_FAIL_WRONG_ECHO);
    EXPECT_EQ(HardwareVersion(), 1);
    EXPECT_TRUE(Env().ErrorLog().contains("USB Return err: code"));
    EXPECT_TRUE(Env().ErrorLog().contains("Card is not connected"));
}
