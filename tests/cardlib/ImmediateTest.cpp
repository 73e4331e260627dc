// Immediate commands and queries, and the immediate axis interface.

#include "CardTestSupport.h"

#include <atomic>
#include <thread>

using Immediate = CardFixture;

namespace {

// True once the homing of the axes has been started on the card, so a
// stop or a lost link from another thread meets the homing wait itself.
bool HomingStarted(SimCardControl& sim, int timeoutMs = 5000)
{
    // Returns false if no such command shows up within timeoutMs. The default of 5000 ms is used
    // by every caller.
    return SimCardControl::waitUntil(
        [&sim] {
            for (const SimCardCommand& c : sim.commandsNumbered(0x125))
                if (c.p1 == 0x1000000u && c.p2 == 1u)
                    return true;
            return false;
        },
        timeoutMs);
}

} // namespace

TEST_F(Immediate, FreeCommandCodesAreRewrittenOnlyWhenTheyAreExtendedCodes)
{
    struct Row {
        int profile;
        unsigned short code;
        unsigned number; // as the card parses it
        int sequenced;
    };
    const Row rows[] = {
        {0x60, 0x2155, 0x121, 1}, // plain form of extended code 0x21
        {0x60, 0x0155, 0x101, 1},
        {0x60, 0x0055, 0x055, 1}, // the status query itself, not an extended code
        {0x60, 0x1F75, 0x175, 1}, // holds the bits of 0x55 but is no extended code
        {0x35, 0x2155, 0x121, 0}, // a plain card gets it as it stands
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        FreshCard();
        ASSERT_EQ(Open(row.profile), 0);
        // Counting commands first lets MyCommands and commandsNumbered see only what the call
        // under test sent.
        const int first = Sim().CommandCount();
        unsigned int r1 = 0, r2 = 0;
        EXPECT_EQ(TQ_SendCtrlCmd(row.code, 7, 9, &r1, &r2), 0);
        const std::vector<SimCardCommand> sent = MyCommands(first);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].number, row.number);
        EXPECT_EQ(sent[0].p1, 7u);
        EXPECT_EQ(sent[0].p2, 9u);
        // The sequenced column says whether the card is expected to get a sequence number, that is
        // sequence >= 0.
        EXPECT_EQ(sent[0].sequence >= 0, row.sequenced != 0);
        EXPECT_EQ(r1, sent[0].r1);
        EXPECT_EQ(r2, sent[0].r2);
    }
}

TEST_F(Immediate, ACommandSentWithoutReplyWordsStillReachesTheCard)
{
    ASSERT_EQ(Open(), 0);
    const int first = Sim().CommandCount();
    // Both reply pointers are null. The command must still be sent with its two parameters.
    EXPECT_EQ(TQ_SendCtrlCmd(81, 3, 4, nullptr, nullptr), 0);
    const std::vector<SimCardCommand> sent = MyCommands(first);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].p1, 3u);
    EXPECT_EQ(sent[0].p2, 4u);
}

TEST_F(Immediate, RecordEntriesAreDecodedByKind)
{
    ASSERT_EQ(Open(), 0);
    struct Row {
        uint32_t r1;
        unsigned short kind;
        unsigned int value;
    };
    const Row rows[] = {{0xA5B00010, 1, 96}, {0xAC000123, 2, 0x123}, {0xA9000005, 4, 5},
                        {0x12345678, 0, 4242}};
    for (const Row& row : rows) {
        Sim().PushRecordEntry(row.r1, 77);
        // Kind and value are preset to 9 and 4242 so that an overwrite is visible. The last row
        // expects kind 0 and value still 4242, so an unrecognised entry leaves the value
        // untouched.
        unsigned short kind = 9;
        unsigned int value = 4242, extra = 0;
        EXPECT_EQ(get_debug(&kind, &value, &extra), 0);
        EXPECT_EQ(kind, row.kind) << std::hex << row.r1;
        EXPECT_EQ(value, row.value) << std::hex << row.r1;
        EXPECT_EQ(extra, 77u);
    }
}

TEST_F(Immediate, UniqueIdBytesComeFromBothReplyWords)
{
    // The expected bytes take the four bytes of the second word, lowest first, then the three low
    // bytes of the first word. 0x00CCBBAA contributes AA, BB, CC.
    Sim().SetUniqueId(0x00CCBBAA, 0x44332211);
    ASSERT_EQ(Open(), 0);
    unsigned char id[7] = {};
    EXPECT_EQ(TQ_GetUniqueID(id), 0);
    const unsigned char expected[7] = {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC};
    EXPECT_EQ(std::vector<unsigned char>(id, id + 7), std::vector<unsigned char>(expected, expected + 7));
}

TEST_F(Immediate, ScannerMovePacksTheRedBitByGeneration)
{
    struct Row {
        int profile;
        int mode;
        uint32_t p1, p2;
    };
    // New box (half box 80 mm): the centre is drive position 1048576.
    // Old box (field 100 mm): the centre is field value 32767.
    const Row rows[] = {
        {0x60, 0, 1024u | (32767u << 12), 0x100000u},
        {0x60, 1, 1024u | (32767u << 12) | (1u << 28), 0x100000u},
        {0x46, 0, 0x7FFFu, 32767u | (32767u << 16)},
        {0x46, 3, 0x7FFFu | (1u << 16), 32767u | (32767u << 16)},
    };
    for (const Row& row : rows) {
        // Profile and mode are combined into one trace number, e.g. 0x60 with mode 1 gives 961.
        SCOPED_TRACE(row.profile * 10 + row.mode);
        FreshCard();
        OpenAndLoad(row.profile);
        const int first = Sim().CommandCount();
        EXPECT_EQ(TQ_MicMoveScan(0.0, 0.0, row.mode), 0);
        const std::vector<SimCardCommand> moves = Sim().commandsNumbered(4, first);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].p1, row.p1);
        EXPECT_EQ(moves[0].p2, row.p2);
    }
}

TEST_F(Immediate, ScannerThatKeepsMovingIsWaitedFor)
{
    OpenAndLoad();
    // Five busy replies and then one idle reply mean at least six polls, counted as commands
    // numbered 6 with p1 0.
    Sim().SetScannerBusyPolls(5);
    const int first = Sim().CommandCount();
    EXPECT_EQ(TQ_MicMoveScan(1.0, 2.0, 0), 0);
    int polls = 0;
    for (const SimCardCommand& c : Sim().commandsNumbered(6, first))
        polls += c.p1 == 0;
    EXPECT_GE(polls, 6);
}

TEST_F(Immediate, ClearAlarmMakesARisingEdge)
{
    OpenAndLoad();
    Sim().SetErrorBits(1u << 24);
    EXPECT_EQ(TQ_ClearAlarm(), 0);
    // The clear must send control 0x400 twice, first with 0 and then with 1. Query 85 then shows
    // bit 24 cleared.
    const std::vector<SimCardCommand> clears = Sim().controls(0x400);
    ASSERT_EQ(clears.size(), 2u);
    EXPECT_EQ(clears[0].p1, 0u);
    EXPECT_EQ(clears[1].p1, 1u);
    unsigned int a = 0, b = 0;
    TQ_SendCtrlCmd(85, 0, 0, &a, &b);
    EXPECT_EQ(a & (1u << 24), 0u) << "the card cleared its error";
}

TEST_F(Immediate, AxisNumbersAreChecked)
{
    OpenAndLoad();
    const int first = Sim().CommandCount();
    unsigned int status = 0;
    double position = 0;
    // Axes 0, 4 and 9 are refused with 14 and the message, and no command reaches the card. Axis 3
    // is accepted.
    EXPECT_EQ(TQ_VOR_GetAxisSts(0, &status), 14);
    EXPECT_EQ(TQ_VOR_GetAxisSts(4, &status), 14);
    EXPECT_EQ(TQ_VOR_GetAxisPos(9, &position), 14);
    EXPECT_EQ(TQ_VOR_AxisMove(4, 100, 100, 10, 5), 14);
    EXPECT_TRUE(Messages::Contains("Ext Axis number Over..."));
    EXPECT_TRUE(MyCommands(first).empty());
    EXPECT_EQ(TQ_VOR_GetAxisSts(3, &status), 0);
}

TEST_F(Immediate, JogAndMoveTargets)
{
    OpenAndLoad();
    struct Row {
        std::function<int()> call;
        uint32_t target;
        uint32_t p2;
    };
    // Default axis: 100 pulses per mm (1000 pulses per 10 mm turn).
    const Row rows[] = {
        {[] { return TQ_VOR_AxisMoveJOG(1, 0, 100, 100, 10); }, 1, 2},
        {[] { return TQ_VOR_AxisMoveJOG(1, 1, 100, 100, 10); }, 0xFFFFFE, 2},
        {[] { return TQ_VOR_AxisMove(2, 100, 100, 10, 0.0); }, 0x7FFFFF, 0},
        {[] { return TQ_VOR_AxisMove(2, 100, 100, 10, 1.5); }, 0x7FFFFF + 150, 0},
        {[] { return TQ_VOR_AxisMove(2, 100, 100, 10, -1e6); }, 1, 0},
    };
    // Jogs expect targets 1 and 0xFFFFFE by direction with p2 2. Moves expect centre 0x7FFFFF plus
    // 100 pulses per mm, so 1.5 mm gives +150, with p2 0. A far negative move expects target 1.
    for (const Row& row : rows) {
        const int first = Sim().CommandCount();
        ASSERT_EQ(row.call(), 0);
        const std::vector<SimCardCommand> moves = Sim().commandsNumbered(0x125, first);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0].p1 & 0xFFFFFF, row.target);
        EXPECT_EQ(moves[0].p1 & 0x1000000, 0x1000000u);
        EXPECT_EQ(moves[0].p2, row.p2);
    }
    // Speed 0 gives a period out of range: refused before the move.
    const int first = Sim().CommandCount();
    // The refusal returns 28, and no 0x125 move is sent.
    EXPECT_EQ(TQ_VOR_AxisMove(1, 100, 100, 0.0, 5), 28);
    EXPECT_TRUE(Sim().commandsNumbered(0x125, first).empty());
}

TEST_F(Immediate, HomeOrderListFillsSlotsByOrder)
{
    OpenAndLoad();
    const int first = Sim().CommandCount();
    EXPECT_EQ(TQ_VOR_SetHomeMode(1, 0, 6, 7, 2, 0, 0, 9), 0);
    const std::vector<SimCardCommand> sent = Sim().commandsNumbered(0x12B, first);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].p1, 0x7601u);
    EXPECT_EQ(sent[0].p2, 0xF021u);
}

TEST_F(Immediate, HomingWaitEndsOnAStopFromAnotherThread)
{
    OpenAndLoad();
    Sim().SetAxisStatus(1, 0x10); // moving, never idle
    std::atomic<bool> done{false};
    std::atomic<bool> stoppedInTime{false};
    // The stopper stops axis 1 once homing has started, then waits up to 5 s for SearchHome to
    // return. If it does not, it sets status 0x400 so the test can end.
    std::thread stopper([&] {
        if (HomingStarted(Sim()))
            TQ_VOR_StopAxis(1, 0, 0, 0);
        stoppedInTime = SimCardControl::waitUntil([&] { return done.load(); }, 5000);
        if (!stoppedInTime)
            Sim().SetAxisStatus(1, 0x400); // let a hung test end
    });
    EXPECT_EQ(TQ_VOR_SearchHome(1), 0);
    done = true;
    stopper.join();
    EXPECT_TRUE(stoppedInTime) << "the stop ended the wait";
    EXPECT_FALSE(Sim().commandsNumbered(0x12D).empty());
}

TEST_F(Immediate, OnlyAHomingThatCameToRestIsFollowedByTheBackOffMove)
{
    // The second pass raises error bit 24 once homing has started. It then expects a new error-log
    // line and no back-off move. A back-off move is a 0x125 command with bit 24 set and p2 0.
    for (const bool cardError : {false, true}) {
        SCOPED_TRACE(cardError);
        FreshCard();
        OpenAndLoad();
        if (cardError)
            Sim().SetAxisStatus(1, 0x10); // moving, never idle; the position reads 0
        std::thread failing([&] {
            if (cardError && HomingStarted(Sim()))
                Sim().SetErrorBits(1u << 24); // the platform ran into a limit
        });
        const QString errorEnd = QStringLiteral("axis wait ended by a card error");
        const int errorEndsBefore = Env().ErrorLog().count(errorEnd);
        const int first = Sim().CommandCount();
        EXPECT_EQ(TQ_VOR_SearchHome(1), 0);
        failing.join();
        std::vector<uint32_t> moves;
        for (const SimCardCommand& c : Sim().commandsNumbered(0x125, first))
            if ((c.p1 & 0x1000000u) && c.p2 == 0)
                moves.push_back(c.p1 & 0xFFFFFF);
        EXPECT_EQ(Env().ErrorLog().count(errorEnd) > errorEndsBefore, cardError);
        if (cardError) {
            EXPECT_TRUE(moves.empty()) << "no back-off move after the error";
        } else {
            ASSERT_EQ(moves.size(), 1u);
            // The back-off target must lie below the centre 0x7FFFFF.
            EXPECT_LT(moves[0], 0x7FFFFFu) << "home mode 1 backs off the negative way";
        }
    }
}

TEST_F(Immediate, HomingWaitEndsWhenTheLinkIsLost)
{
    OpenAndLoad();
    Sim().SetAxisStatus(1, 0x10);
    std::thread dropper([&] {
        HomingStarted(Sim());
        Sim().DropLink();
    });
    // Losing the link while homing ends the wait with 1, not 0.
    EXPECT_EQ(TQ_VOR_SearchHome(1), 1);
    dropper.join();
}

TEST_F(Immediate, OffLineDocumentNumbersOutsideTheSlotsStartNothing)
{
    OpenAndLoad();
    const int first = Sim().CommandCount();
    // Document 16 sends no command 83. Document 2 sends exactly one, with p1 1 and p2 0x102.
    EXPECT_EQ(TQ_MarkOffDoc(16), 0);
    EXPECT_TRUE(Sim().commandsNumbered(83, first).empty());
    EXPECT_EQ(TQ_MarkOffDoc(2), 0);
    const std::vector<SimCardCommand> starts = Sim().commandsNumbered(83, first);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].p1, 1u);
    EXPECT_EQ(starts[0].p2, 0x102u);
}
