// Opening, the version checks, the settings keys derived from the version,
// closing, and the monitor thread.

#include "CardTestSupport.h"

#include <QFile>

#include <thread>

using Connection = CardFixture;

TEST_F(Connection, OpenDrainsTheChannelsThenSendsTheFirstCommandsNumbered)
{
    // Profile 0x60 is the default of Open; a return of 0 means the card opened.
    ASSERT_EQ(Open(0x60), 0);
    // MyCommands leaves out the monitor thread's keep-alives, so the first four entries are the
    // opening sequence and nothing else.
    const std::vector<SimCardCommand> cmds = MyCommands();
    ASSERT_GE(cmds.size(), 4u);
    struct Expected {
        uint16_t raw;
        uint32_t p1, p2;
    };
    // A numbered command carries its running number in the top nibble above the plain code. For
    // example, 0x2052 is code 0x52 (82) sent as number 2, and 0x3055 is code 0x55 (85) sent as
    // number 3.
    const Expected expected[] = {
        {0x0052, 0, 0x4000}, // the link is open
        {0x1051, 0, 0},      // hardware version
        {0x2052, 0, 0x20},   // a host is attached
        {0x3055, 0, 0},      // status, for the synchronisation
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(cmds[i].rawCode, expected[i].raw) << i;
        EXPECT_EQ(cmds[i].p1, expected[i].p1) << i;
        EXPECT_EQ(cmds[i].p2, expected[i].p2) << i;
    }
    const SimCardStats stats = Sim().stats();
    EXPECT_EQ(stats.opens, 1u);
    EXPECT_EQ(stats.lastDevice, 0u);
    // The drain probes the reply and bulk-in channels 100 times each; every
    // exchange then probes the reply channel once more.
    EXPECT_EQ(stats.probes[4], 100u);
    // With the four opening commands as the only exchanges, this comes to 100 + 4 = 104 probes.
    EXPECT_EQ(stats.probes[3], 100u + stats.commands);
    EXPECT_EQ(Sim().ViolationCount(), 0);
    EXPECT_EQ(Sim().IsOnline(), 1);
}

TEST_F(Connection, CardWithPlainCommandsIsNumberedOnlyUntilItsVersionIsKnown)
{
    // Profile 0x35 is a card generation without numbered commands, as the key table in the next
    // test also shows.
    ASSERT_EQ(Open(0x35), 0);
    const std::vector<SimCardCommand> cmds = MyCommands();
    ASSERT_GE(cmds.size(), 4u);
    // The first two commands are numbered anyway, because the generation is not known until the
    // hardware version (0x1051) has been answered.
    EXPECT_EQ(cmds[0].rawCode, 0x0052);
    EXPECT_EQ(cmds[1].rawCode, 0x1051);
    EXPECT_EQ(cmds[2].rawCode, 82) << "plain from now on";
    // A sequence of -1 marks a command sent without a number.
    EXPECT_EQ(cmds[2].sequence, -1);
    EXPECT_EQ(cmds[3].rawCode, 85);
    EXPECT_EQ(Sim().ViolationCount(), 0);
}

TEST_F(Connection, FirstOpenWritesTheVersionDerivedKeysAndKeepsOthers)
{
    struct Row {
        int profile;
        int nor, numbered, newBox, checkType;
    };
    // Each row gives a profile and the keys its version must produce: 0x60 sets everything with
    // check type 2, 0x50 check type 1, 0x46 keeps the old box calibration, and 0x35 sets none of
    // the flags.
    const Row rows[] = {{0x60, 1, 1, 1, 2}, {0x50, 1, 1, 1, 1}, {0x46, 1, 1, 0, 0}, {0x35, 0, 0, 0, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.profile);
        // Each row needs FreshCard, or the keys written for the previous row would be compared
        // against this generation and refuse the open.
        FreshCard();
        Env().SetKey("UI", "Owner", "base library");
        ASSERT_EQ(Open(row.profile), 0);
        EXPECT_EQ(Env().Key("Main", "bJustM25p64").toInt(), row.nor);
        EXPECT_EQ(Env().Key("Main", "bCmdWithNum").toInt(), row.numbered);
        EXPECT_EQ(Env().Key("Main", "bNewBoxCali").toInt(), row.newBox);
        EXPECT_EQ(Env().Key("Main", "nBufDataCheckType").toInt(), row.checkType);
        EXPECT_EQ(Env().Key("Main", "bConfiguration").toInt(), 1);
        // The unrelated UI key checks that the first open adds keys to the settings rather than
        // rewriting the file.
        EXPECT_EQ(Env().Key("UI", "Owner").toString(), "base library");
        EXPECT_EQ(Env().Key("Main", "CardVertion").toInt(), 6);
        // Starting at 9 means a value left unwritten by TQ_GetBoxType would fail the check against
        // 0 or 1.
        unsigned int type = 9;
        TQ_GetBoxType(&type);
        EXPECT_EQ(type, static_cast<unsigned>(row.newBox));
    }
}

TEST_F(Connection, StoredKeysFromAnotherCardGenerationRefuseTheOpen)
{
    // bConfiguration = 1 makes the stored keys count as already written, so they are compared
    // instead of derived.
    Env().SetKey("Main", "bConfiguration", 1);
    Env().SetKey("Main", "bJustM25p64", 1);
    Env().SetKey("Main", "bCmdWithNum", 0);
    Env().SetKey("Main", "bNewBoxCali", 0);
    Env().SetKey("Main", "nBufDataCheckType", 0);
    EXPECT_EQ(Open(0x46), 1); // version 70 wants numbered commands
    EXPECT_TRUE(Messages::Contains("软件记录的卡版本与当前卡版本不匹配，请重新打V6补丁或重装软件"));
    EXPECT_EQ(Env().Key("Main", "bCmdWithNum").toInt(), 0) << "nothing is written on a mismatch";
    unsigned int word = 0;
    // TQ_GetHdVer returning 1 is how the test sees that the card was left closed.
    EXPECT_EQ(TQ_GetHdVer(&word), 1) << "a refused open leaves the card closed";
    EXPECT_EQ(Sim().IsOpen(), 0) << "and the driver released";
}

TEST_F(Connection, CardsBelowVersion48AreRefused)
{
    // The hardware words 0x10F and 0x110 sit on either side of the accepted boundary, 47 versus
    // 48.
    Sim().SetHardwareWord(0x10F); // version byte 47
    EXPECT_EQ(TQ_InitCard(), 1);
    EXPECT_TRUE(Messages::Contains("补丁为V3版本，卡不是V3版本，请配套使用"));
    EXPECT_EQ(Sim().IsOpen(), 0) << "the refused card's driver is released";

    // FreshCard closes the state left by the refusal, so the second open starts clean.
    FreshCard();
    Sim().SetHardwareWord(0x110); // 48
    EXPECT_EQ(TQ_InitCard(), 0);
    EXPECT_TRUE(Messages::All().empty());
}

TEST_F(Connection, AnotherCardNumberIsRememberedAndLogged)
{
    // The stored 32769 differs from the simulated card's number, 32768, which forces the change
    // branch.
    Env().SetKey("HARDWARE", "PID_pre", 32769);
    ASSERT_EQ(Open(), 0);
    EXPECT_EQ(Env().Key("HARDWARE", "PID_pre").toInt(), 32768);
    EXPECT_TRUE(Env().ErrorLog().contains("CardNo Change to 32768"));
}

TEST_F(Connection, FailedOpenIsLoggedAndTheNextOneWorks)
{
    // Only the next open fails, so the second call shows that a failure leaves nothing behind that
    // would block a retry.
    Sim().FailOpen(1);
    EXPECT_EQ(Open(), 1);
    EXPECT_TRUE(Env().ErrorLog().contains(QString::fromUtf8("打开卡 32768 失败")));
    EXPECT_EQ(Open(), 0);
}

TEST_F(Connection, DebugOpenStopsAfterTheVersion)
{
    // The debug switch cuts the open short after the version query, and the close that follows
    // then sends no host control either.
    debug_OpenCard2GetMsg(1);
    ASSERT_EQ(Open(), 0);
    EXPECT_TRUE(Sim().controls(0x20).empty()) << "no host announcement";
    EXPECT_TRUE(Sim().commandsNumbered(85).empty()) << "no synchronisation";
    EXPECT_EQ(TQ_CloseCard(), 0);
    EXPECT_TRUE(Sim().controls(0x20).empty()) << "closing tells the card nothing";
    EXPECT_EQ(Sim().IsOpen(), 0);
}

TEST_F(Connection, CloseLeavesTheCardStandAloneAndStopsTheMonitor)
{
    OpenAndLoad();
    // Waiting for a keep-alive first makes sure the monitor thread is running, so the silence
    // after the close really shows that it stopped.
    ASSERT_TRUE(MonitorKeepsAlive());
    // Clearing the records keeps only what the close itself sends.
    Sim().ClearRecords();
    EXPECT_EQ(TQ_CloseCard(), 0);
    bool offLineSwitch = false;
    for (const SimCardFlashOp& op : Sim().flashOps())
        offLineSwitch |= op.kind == SIMCARD_FLASH_RELOAD && op.address == 0xF00000FF;
    EXPECT_TRUE(offLineSwitch);
    const std::vector<SimCardCommand> hostControls = Sim().controls(0x20);
    ASSERT_FALSE(hostControls.empty());
    EXPECT_EQ(hostControls.back().p1, 1u) << "the card works on its own";
    EXPECT_EQ(Sim().IsOnline(), 0);
    EXPECT_EQ(Sim().IsOpen(), 0);
    // After a close, the command count must stay fixed for 200 ms; any keep-alive would raise it.
    const int after = Sim().CommandCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(Sim().CommandCount(), after) << "no keep-alive after the close";
    EXPECT_EQ(TQ_CloseCard(), 1) << "closed already";
}

TEST_F(Connection, ReopenAfterCloseRestartsTheMonitor)
{
    OpenAndLoad();
    ASSERT_EQ(TQ_CloseCard(), 0);
    Sim().ClearRecords();
    OpenAndLoad();
    EXPECT_TRUE(MonitorKeepsAlive());
}

TEST_F(Connection, CardEnumeration)
{
    unsigned short a = 0, b = 9;
    // b starts at 9 so the write of 0 can be seen; the simulator reports one card, and the call
    // reaches it exactly once.
    EXPECT_EQ(TQ_GetCardsNo(&a, &b), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(Sim().stats().getCardsNo, 1u);
}
