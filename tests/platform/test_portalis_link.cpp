// The simulated card's driver link: opening, command echo and numbering, link
// faults, and the immediate commands the card library relies on.

#include "PortalisHost.h"

#include <chrono>
#include <thread>

namespace {

// Built without a handle, the control finds the library already in the process; the matching
// thread tag shows both controls reach the same instance.
TEST_F(PortalisTest, WrapperFindsTheLibraryAlreadyLoaded)
{
    SimCardControl byName; // no handle given: looks among loaded libraries
    ASSERT_TRUE(byName.isValid());
    EXPECT_EQ(sim.ThreadTag(), byName.ThreadTag());
}

TEST_F(PortalisTest, OpensOnlyTheCardThatIsThereAndTransfersNeedAnOpenCard)
{
    EXPECT_EQ(0, portalis().closeDriver()) << "closing before any open is tolerated";
    EXPECT_NE(0, exchangeRaw(81, 0, 0).sent);
    // Only device 0 exists; the failed open of device 1 is still recorded as the last device
    // tried.
    EXPECT_NE(0, portalis().openDriver(1));
    EXPECT_EQ(1u, sim.stats().lastDevice);

    // One injected open failure: the first open of device 0 fails and the retry succeeds.
    sim.FailOpen(1);
    EXPECT_NE(0, portalis().openDriver(0));
    EXPECT_EQ(0, portalis().openDriver(0));
    EXPECT_TRUE(sim.IsOpen());

    unsigned short a = 9, b = 9;
    portalis().getCardsNo(&a, &b, 88);
    EXPECT_EQ(1, a);
    EXPECT_EQ(0, b);

    portalis().closeDriver();
    EXPECT_FALSE(sim.IsOpen());
    const SimCardStats stats = sim.stats();
    EXPECT_EQ(1u, stats.opens);
    // Two open failures, device 1 and the injected one, against one successful open.
    EXPECT_EQ(2u, stats.openFailures);
}

TEST_F(PortalisTest, RepliesEchoNumberedCodesAndTheCardChecksTheSequence)
{
    open();
    // Seventeen commands show the sequence counting 0 to 15 and wrapping back to 0.
    for (int i = 0; i < 17; ++i) {
        const uint16_t code = codeFor(81);
        const CardReply reply = exchangeRaw(code, 0, 0);
        ASSERT_TRUE(reply.ok());
        EXPECT_EQ(code, reply.code);
        EXPECT_EQ(SIMCARD_HW_V60, reply.r1);
    }
    const auto commands = sim.commands();
    ASSERT_EQ(17u, commands.size());
    EXPECT_EQ(0, commands[0].sequence);
    EXPECT_EQ(15, commands[15].sequence);
    EXPECT_EQ(0, commands[16].sequence);
    EXPECT_EQ(81, commands[16].number);
    EXPECT_TRUE(sim.violations().empty());

    // Worked: after 17 commands the card expects sequence 1; drawing code 1 without sending it
    // makes the next command carry 2.
    codeFor(81); // the host skips a number
    ASSERT_TRUE(command(81).ok());
    const auto violations = sim.violations();
    ASSERT_EQ(1u, violations.size());
    EXPECT_EQ(SIMCARD_VIOLATION_SEQUENCE, violations[0].kind);
    EXPECT_EQ(1u, violations[0].expected);
    EXPECT_EQ(2u, violations[0].found);
}

TEST_F(PortalisTest, EveryOpenRestartsTheNumbering)
{
    open();
    command(82, 0, 0x4000);
    command(81);
    portalis().closeDriver();
    open();
    command(82, 0, 0x4000);
    EXPECT_TRUE(sim.violations().empty());
    // After the reopen the first command again carries sequence 0, and nothing is logged as out of
    // order.
    EXPECT_EQ(0, sim.commands().back().sequence);
}

TEST_F(PortalisTest, CardWithoutNumberedCommandsTakesPlainCodesOnceItToldItsVersion)
{
    open(0x35);
    // Control 0x4000 and the version query come first; once the card has told its version it takes
    // codes with no sequence, logged with sequence -1.
    command(82, 0, 0x4000);
    const CardReply version = command(81);
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(SIMCARD_HW_V35, version.r1);
    versionKnown(false);

    const CardReply axis = exchangeRaw(0x2655, 0, 0); // plain form of 0x126
    ASSERT_TRUE(axis.ok());
    EXPECT_EQ(0x2655, axis.code);
    EXPECT_EQ(0x126, sim.commands().back().number);
    EXPECT_EQ(-1, sim.commands().back().sequence);
    EXPECT_TRUE(sim.violations().empty());

    // 0x3000 | 81 carries sequence bits, which a plain-code card logs as a violation.
    exchangeRaw(0x3000 | 81, 0, 0); // sequence bits on a plain card
    ASSERT_EQ(1u, sim.violations().size());
    EXPECT_EQ(SIMCARD_VIOLATION_PLAIN_EXPECTED, sim.violations()[0].kind);
}

struct ProfileCase {
    int profile;
    uint32_t hardwareWord;
    bool hasNand;
    uint32_t requiredWord; // second reply word of command 81
};

class PortalisProfiles : public PortalisTest, public ::testing::WithParamInterface<ProfileCase>
{
};

TEST_P(PortalisProfiles, VersionQueryAnswersTheProfile)
{
    const ProfileCase& c = GetParam();
    open(c.profile);
    const CardReply reply = command(81);
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(c.hardwareWord, reply.r1);
    // Worked: 0x300 >> 3 = 0x60, masked to 0x60, or 0x300 & 0x1F = 0 gives 0x60; 0x115 gives 0x20
    // | 0x15 = 0x35.
    const uint32_t versionByte = ((reply.r1 >> 3) & 0xE0) | (reply.r1 & 0x1F);
    EXPECT_EQ(static_cast<uint32_t>(c.profile), versionByte);
    EXPECT_EQ(c.requiredWord, reply.r2);
    EXPECT_EQ(c.hasNand ? 1 : 0, sim.HasNand());
}

// Only profile 0x35 has NAND and answers 0 in the second word; the others answer 0x000A3300.
INSTANTIATE_TEST_SUITE_P(Profiles, PortalisProfiles,
                         ::testing::Values(ProfileCase{0x60, 0x300, false, 0x000A3300},
                                           ProfileCase{0x50, 0x210, false, 0x000A3300},
                                           ProfileCase{0x46, 0x206, false, 0x000A3300},
                                           ProfileCase{0x35, 0x115, true, 0}));

TEST_F(PortalisTest, InjectedEchoAndReceiveFaultsFailJustTheCommandsNamed)
{
    open();
    // Only the second command sent gets a wrong echo; the first is echoed as sent.
    sim.FailCommand(2, SIMCARD_FAIL_WRONG_ECHO);
    const uint16_t first = codeFor(81);
    EXPECT_EQ(first, exchangeRaw(first, 0, 0).code);
    const uint16_t second = codeFor(81);
    const CardReply wrong = exchangeRaw(second, 0, 0);
    ASSERT_TRUE(wrong.ok());
    EXPECT_EQ(second ^ 0x1000, wrong.code) << "only the sequence bits differ";

    // The send succeeds but fetching the reply fails, so sent is 0 while received is not.
    sim.FailCommand(1, SIMCARD_FAIL_CMD_RECV);
    const CardReply lost = command(81);
    EXPECT_EQ(0, lost.sent);
    EXPECT_NE(0, lost.received);
    EXPECT_TRUE(ready(3)) << "the reply the driver could not fetch stays for the next drain";

    sim.FailCommand(1, SIMCARD_FAIL_CMD_SEND);
    EXPECT_NE(0, command(81).sent);

    // Keyed on the command number, other traffic in between does not count.
    open();
    sim.FailCommandNumbered(85, 2, SIMCARD_FAIL_CMD_SEND);
    EXPECT_TRUE(command(85).ok());
    EXPECT_TRUE(command(81).ok());
    EXPECT_TRUE(command(81).ok());
    EXPECT_NE(0, command(85).sent);
    EXPECT_TRUE(sim.violations().empty());
}

TEST_F(PortalisTest, DroppedLinkFailsEveryTransferUntilTheNextOpen)
{
    open();
    // After DropLink the command, bulk send, bulk receive and reply fetch all fail until open is
    // called again.
    sim.DropLink();
    EXPECT_NE(0, command(81).sent);
    const std::vector<uint8_t> block(512, 0);
    EXPECT_NE(0, portalis().bufSend(block.data(), 512));
    uint8_t in[512];
    EXPECT_NE(0, portalis().bufRecv(in, 512));
    for (unsigned channel = 1; channel <= 4; ++channel)
        EXPECT_TRUE(ready(channel)) << "a dead link answers at once instead of hanging a readiness wait";
    EXPECT_NE(0, portalis().cmdRecv(in, 10));

    open();
    EXPECT_TRUE(command(81).ok());
}

TEST_F(PortalisTest, StuckChannelNeverReportsReadyAndProbesAreCounted)
{
    open();
    sim.SetChannelStuck(2, 1);
    EXPECT_FALSE(ready(2));
    sim.SetChannelStuck(2, 0);
    EXPECT_TRUE(ready(2));
    EXPECT_TRUE(ready(1));
    EXPECT_FALSE(ready(3));
    EXPECT_FALSE(ready(4));
    const SimCardStats stats = sim.stats();
    // Every readiness call counts as a probe of its channel: channel 2 was probed twice and
    // channel 3 once.
    EXPECT_EQ(2u, stats.probes[2]);
    EXPECT_EQ(1u, stats.probes[3]);
}

TEST_F(PortalisTest, DelayedReplyDoesNotBlockOtherThreads)
{
    open();
    // Holds back the reply to one command by 300 ms, while other threads keep being served.
    sim.SetReplyDelay(300, 1);
    const uint16_t slowCode = codeFor(81);
    const auto start = std::chrono::steady_clock::now();
    CardReply slow;
    std::thread slowThread([&] { slow = exchangeRaw(slowCode, 0, 0); });
    // The other thread's traffic is served while the first waits for its reply.
    ASSERT_TRUE(SimCardControl::waitUntil([&] { return sim.CommandCount() == 1; }, 2000));
    EXPECT_TRUE(ready(1));
    slowThread.join();
    EXPECT_TRUE(slow.ok());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    // The slow command is logged under the helper thread's tag, not the test thread's.
    EXPECT_NE(sim.ThreadTag(), sim.commands()[0].thread);
}

TEST_F(PortalisTest, StatusCarriesAnnouncedEventAlarmAndOffLineMode)
{
    open();
    EXPECT_EQ(0u, status().r1 & 7) << "no card task";
    EXPECT_TRUE(status().r2 & (1u << 26)) << "a card without host works off-line";
    // Bit 26 of r2 is the off-line flag, cleared by control 0x20.
    command(82, 0, 0x20);
    EXPECT_FALSE(status().r2 & (1u << 26));

    // Control 0x8000 announces the event given in the second argument, read back in r2 bits 21 to
    // 25; announcing 0 clears it.
    command(82, 6, 0x8000);
    EXPECT_EQ(6u, (status().r2 >> 21) & 0x1F);
    command(82, 0, 0x8000);
    EXPECT_EQ(0u, (status().r2 >> 21) & 0x1F);

    sim.SetErrorBits((1u << 4) | (1u << 24));
    sim.SetAlarmCode(17); // bit 0 -> status bit 7, the rest -> r2 bits 27-31
    CardReply s = status();
    EXPECT_EQ((1u << 4) | (1u << 24) | (1u << 7), s.r1);
    // Worked: alarm 17 is binary 10001, so bit 0 sets status bit 7 and 17 >> 1 = 8 lands in r2
    // bits 27 to 31.
    EXPECT_EQ(8u, s.r2 >> 27);

    // A rising edge of control 0x400, from 0 to 1, clears the error bits and the alarm.
    command(82, 0, 0x400);
    command(82, 1, 0x400);
    s = status();
    EXPECT_EQ(0u, s.r1);
    EXPECT_EQ(0u, s.r2 >> 27);

    sim.SetErrorBits(1u << 28);
    command(82, 1, 0x400); // the level is 1 already: no edge
    EXPECT_EQ(1u << 28, status().r1);
    command(82, 0, 0x400);
    command(82, 1, 0x400);
    EXPECT_EQ(0u, status().r1);
}

TEST_F(PortalisTest, LeftoverTaskClearsOnTheMatchingControlUnlessSticky)
{
    struct Case {
        uint32_t task;
        uint32_t clearBit;
    };
    // Each task pairs with its clear bit: task 1 with 0x4, task 2 with 0x20000 and task 4 with
    // 0x80000.
    for (const Case& c : {Case{1, 0x4}, Case{2, 0x20000}, Case{4, 0x80000}}) {
        open();
        // Leftover event 9 for the task with sub-event 2, not sticky; the sticky form below
        // survives its clear bit.
        sim.SetLeftover(9, c.task, 2, 0);
        CardReply s = status();
        EXPECT_EQ(c.task, s.r1 & 7);
        EXPECT_EQ(9u, (s.r2 >> 21) & 0x1F);
        EXPECT_EQ(2u, (s.r2 >> 16) & 0x1F);
        command(82, 0, c.clearBit);
        EXPECT_EQ(0u, status().r1 & 7) << "task " << c.task;

        sim.SetLeftover(9, c.task, 2, 1);
        command(82, 0, c.clearBit);
        EXPECT_EQ(c.task, status().r1 & 7) << "sticky task " << c.task;
        portalis().closeDriver();
        sim.Reset();
    }
}

TEST_F(PortalisTest, ImmediateInputsOutputsAndAnalogValues)
{
    open();
    EXPECT_EQ(0x00800000u, command(33).r1) << "the default inputs show no laser alarm";
    sim.SetInputs(0x5);
    sim.SetMotorInputs(0x30);
    CardReply in = command(33);
    EXPECT_EQ(0x5u, in.r1);
    EXPECT_EQ(0x30u, in.r2);

    // Command 34 takes a mask and then values: both bits are set, then bit 0 alone is cleared,
    // leaving 0x40000000.
    command(34, 0x40000001, 0x40000001);
    command(34, 0x1, 0x0);
    EXPECT_EQ(0x40000000u, command(34).r1);
    EXPECT_EQ(0x40000000u, sim.Outputs());

    // Analog output 2048 set by command 35 comes back in r2 bits 8 to 19 of command 39; the analog
    // input sits in the low 12 bits of r1.
    command(35, 0, 2048);
    sim.SetAnalogInput(0xABC);
    const CardReply analog = command(39);
    EXPECT_EQ(0xABCu, analog.r1 & 0xFFF);
    EXPECT_EQ(2048u, (analog.r2 >> 8) & 0xFFF);
}

TEST_F(PortalisTest, QueuedEntriesAreServedInOrderThenTheEmptyAnswer)
{
    open();
    // Entries are served first in, first out; an empty record queue answers 0 and an empty
    // position queue 0x200.
    sim.PushRecordEntry(0xA5B00010, 7);
    sim.PushRecordEntry(0xAC000123, 8);
    EXPECT_EQ(0xA5B00010u, command(87).r1);
    const CardReply second = command(87);
    EXPECT_EQ(0xAC000123u, second.r1);
    EXPECT_EQ(8u, second.r2);
    EXPECT_EQ(0u, command(87).r1);

    sim.PushPositionEntry(1, 1234);
    const CardReply entry = command(102);
    EXPECT_EQ(1u, entry.r1);
    EXPECT_EQ(1234u, entry.r2);
    EXPECT_EQ(0x200u, command(102).r1) << "no entry";
}

TEST_F(PortalisTest, EncoderAndCountProgress)
{
    open();
    // Command 100 shows in r2 the value set by command 101, then the injected encoder value, -3 as
    // 0xFFFFFFFD.
    command(101, 0, 5000);
    EXPECT_EQ(5000u, command(100).r2);
    sim.SetEncoder(-3);
    EXPECT_EQ(static_cast<uint32_t>(-3), command(100).r2);
    EXPECT_EQ(0u, command(100).r1 & 0xFFFF);
}

TEST_F(PortalisTest, ScannerMovesInBothPackings)
{
    open(0x60); // new box: drive units, 21 bits
    const uint32_t x = 0x100000, y = 0x0C0000, z = 0x7FFF;
    // New packing: the first word holds y bits 10 to 20 in bits 0 to 10, z from bit 12 and the red
    // flag at bit 28; the second holds x in 21 bits and the low 10 bits of y from bit 22.
    command(4, ((y >> 10) & 0x7FF) | (z << 12) | (1u << 28), (x & 0x1FFFFF) | (y << 22));
    SimCardScanner scanner{};
    sim.GetScanner(&scanner);
    EXPECT_EQ(x, scanner.x);
    EXPECT_EQ(y, scanner.y);
    EXPECT_EQ(z, scanner.z);
    EXPECT_EQ(1, scanner.red);
    // Worked: 0x100000 >> 5 = 0x8000 and 0x0C0000 >> 5 = 0x6000, giving 0x60008000.
    EXPECT_EQ((x >> 5) | ((y >> 5) << 16), command(6, 2).r2) << "position word in field units";

    // Two motion queries report bit 0 busy and the third reports idle.
    sim.SetScannerBusyPolls(2);
    command(4, 0, 0);
    EXPECT_EQ(1u, command(6, 0).r1 & 1);
    EXPECT_EQ(1u, command(6, 0).r1 & 1);
    EXPECT_EQ(0u, command(6, 0).r1 & 1);
    portalis().closeDriver();

    sim.Reset();
    open(0x46); // old box: 16-bit field units
    // Old packing: z in the low 16 bits and red at bit 16 of the first word; x and y as the low
    // and high halves of the second.
    command(4, (1u << 16) | 0x7FFF, 0x1234 | (0x5678u << 16));
    sim.GetScanner(&scanner);
    EXPECT_EQ(0x1234u, scanner.x);
    EXPECT_EQ(0x5678u, scanner.y);
    EXPECT_EQ(1, scanner.red);
    EXPECT_EQ(0x56781234u, command(6, 0).r2);

    // A scanner that lags: the position query reports it off its target.
    sim.SetPositionOffset(1, -2);
    // Worked: x 0x1234 + 1 = 0x1235 and y 0x5678 - 2 = 0x5676.
    EXPECT_EQ(0x56761235u, command(6, 2).r2);
    EXPECT_EQ(0x56781234u, command(6, 0).r2) << "the motion query is not affected";
}

TEST_F(PortalisTest, LaserSerialLinkWithHandshakeAnswersTheScriptedQuery)
{
    open(0x60);
    // One handshaked byte: bit 8 is the strobe, and command 115 reports nonzero only while the
    // strobe is up.
    auto sendByte = [&](uint8_t b) {
        command(114, 0, b);
        ASSERT_EQ(0u, command(115).r2);
        command(114, 0, b | 0x100u);
        ASSERT_NE(0u, command(115).r2) << "strobe taken";
        command(114, 0, b);
        ASSERT_EQ(0u, command(115).r2);
    };
    for (char ch : std::string("QS\r\n"))
        sendByte(static_cast<uint8_t>(ch));
    EXPECT_EQ("QS\r\n", sim.laserBytes());

    std::string reply;
    for (int i = 0; i < 3; ++i) {
        // Command 116 with 1 asks for a byte, r2 bit 0 flagging one present; with 0 it releases
        // the request.
        const CardReply r = command(116, 0, 1);
        ASSERT_TRUE(r.r2 & 1) << "byte " << i;
        reply.push_back(static_cast<char>(r.r1 & 0xFF));
        EXPECT_EQ(0u, command(116, 0, 0).r2);
    }
    EXPECT_EQ("0\r\n", reply);
    EXPECT_EQ(2u, command(116, 0, 1).r2) << "acknowledged, no byte";

    // A stuck serial link never takes the strobe.
    sim.SetUartStuck(1);
    command(114, 0, 'X');
    command(114, 0, 'X' | 0x100u);
    EXPECT_EQ(0u, command(115).r2);
}

TEST_F(PortalisTest, LaserSerialLinkOfOlderCardsTakesEveryByte)
{
    open(0x46);
    sim.SetLaserReply("QI", "5,27\r\n");
    // Older cards take a byte for each command 114 with no strobe, command 115 reading 0 before
    // each; the reply is read until r2 bit 0 clears.
    for (char ch : std::string("QI\r\n")) {
        ASSERT_EQ(0u, command(115).r2);
        command(114, 0, static_cast<uint8_t>(ch));
    }
    std::string reply;
    for (CardReply r = command(116); r.r2 & 1; r = command(116))
        reply.push_back(static_cast<char>(r.r1));
    EXPECT_EQ("5,27\r\n", reply);
}

TEST_F(PortalisTest, AxesMoveHomeJogAndStopInBothCodeForms)
{
    open(0x60);
    const uint32_t axis2 = 1u << 28;
    // Axis number from bit 28; with bit 24 set the low 24 bits go in as a target, which a query
    // without that bit reads back.
    command(0x125, axis2 | 0x1000000 | 0x800000, 0);
    EXPECT_EQ(0x800000u, command(0x125, axis2, 0).r1);
    EXPECT_EQ(0x2222u, command(0x125, 0, 0).r2 & 0xFFFF) << "raw home states";
    EXPECT_EQ(0x400u, command(0x126, axis2).r1) << "idle: bit 10 set, bit 4 clear";

    sim.SetAxisBusyPolls(1);
    command(0x135, axis2, 0x7FFF00);
    command(0x125, axis2 | 0x1000000 | 0x7FFFFF, 0);
    // With one busy poll the axis status shows bit 4 once, then idle.
    EXPECT_EQ(0x410u, command(0x126, axis2).r1);
    EXPECT_EQ(0x400u, command(0x126, axis2).r1);

    command(0x125, axis2 | 0x1000000 | 0xFFFFFE, 2); // jog
    EXPECT_EQ(0x410u, command(0x126, axis2).r1);
    // Command 0x12D stops the jog, and the stop is counted in the axis record.
    command(0x12D, 0x2);
    EXPECT_EQ(0x400u, command(0x126, axis2).r1);

    command(0x12B, 0, 0xFFF1); // homing order: axis 2 only
    command(0x125, 0x1000000, 1);
    // Homing leaves the axis at 0x7FFFFF, and the axis record counts one homing and the one stop.
    EXPECT_EQ(0x7FFFFFu, command(0x125, axis2, 0).r1);
    SimCardAxis rec{};
    ASSERT_EQ(0, sim.GetAxis(2, &rec));
    EXPECT_EQ(1u, rec.homings);
    EXPECT_EQ(1u, rec.stops);

    portalis().closeDriver();
    sim.Reset();
    open(0x35);
    command(81);
    versionKnown(false);
    exchangeRaw(0x3555, 0, 0x123456); // plain form of 0x135
    EXPECT_EQ(0x123456u, exchangeRaw(0x2555, 0, 0).r1);
}

TEST_F(PortalisTest, BeamSplitCardAnswersOnlyWhenConfigured)
{
    open();
    // Bit 28 of r2 shows whether a beam-split card is configured; after SetVkn the configured
    // words come back.
    EXPECT_EQ(0u, command(0x149).r2 & (1u << 28));
    sim.SetVkn(1, 1u << 27, (12u << 20) | (1u << 26), 0x00603400);
    const CardReply state = command(0x149);
    EXPECT_TRUE(state.r2 & (1u << 28));
    EXPECT_EQ(12u, (state.r2 >> 20) & 0x3F);
    EXPECT_TRUE(state.r1 & (1u << 27));
    EXPECT_EQ(0x00603400u, command(0x14E).r2);
}

TEST_F(PortalisTest, SerialPassThroughCommands)
{
    open();
    uint8_t reply[4] = {};
    sim.SetSerialVersion(0x0305);
    ASSERT_EQ(0, portalis().sendComCmd(0, 220, nullptr, 0, reply, 4));
    // The serial version 0x0305 comes back low byte first.
    EXPECT_EQ(0x05, reply[0]);
    EXPECT_EQ(0x03, reply[1]);
    ASSERT_EQ(0, portalis().sendComCmd(0, 223, nullptr, 0, reply, 4));
    EXPECT_EQ(1, reply[1] & 1);
    // The command log marks commands that went through the serial pass-through.
    EXPECT_EQ(1, sim.commands().back().viaSerial);
}

} // namespace
