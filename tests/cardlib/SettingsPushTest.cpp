// The settings push: the initialisation-command page, the calibration
// tables, the axis parameters, and the refusals.

#include "CardTestSupport.h"

#include <cstring>
#include <functional>
#include <map>

namespace {

// One 16-byte record of the initialisation-command page as InitCommandPage reads it: code from
// bytes 6–7, p1 from bytes 8–11 and p2 from bytes 12–15, all in host byte order. Bytes 4–5 are not
// read.
struct StoredCommand {
    uint16_t code;
    uint32_t p1, p2;
};

// Reads the 2048-byte page at NOR offset 0x120000 and collects records from offset 0 in steps of
// 16, stopping at the first one that does not start with the 0xA5A5A5A5 mark. Because the loop
// needs at + 16 <= 2047, the last record it can read starts at 2016, so the final 16 bytes, which
// hold the page's trailing 0xA5, are never taken as a record.
std::vector<StoredCommand> InitCommandPage(SimCardControl& sim)
{
    const std::vector<uint8_t> page = sim.nor(0x120000, 2048);
    std::vector<StoredCommand> out;
    for (size_t at = 0; at + 16 <= 2047; at += 16) {
        uint32_t mark = 0;
        std::memcpy(&mark, &page[at], 4);
        if (mark != 0xA5A5A5A5u)
            break;
        StoredCommand c{};
        std::memcpy(&c.code, &page[at + 6], 2);
        std::memcpy(&c.p1, &page[at + 8], 4);
        std::memcpy(&c.p2, &page[at + 12], 4);
        out.push_back(c);
    }
    return out;
}

// Reads four bytes at offset at in host byte order; the caller must keep at + 4 within bytes.
uint32_t U32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, &bytes[at], 4);
    return v;
}

// Counts recorded flash operations of one kind; each comparison adds 1 on a match and 0 otherwise.
int CountOps(SimCardControl& sim, int kind)
{
    int n = 0;
    for (const SimCardFlashOp& op : sim.flashOps())
        n += op.kind == kind;
    return n;
}

// Returns the addresses of the reload operations in the order the simulator recorded them, so a
// test can compare the exact sequence.
std::vector<uint32_t> Reloads(SimCardControl& sim)
{
    std::vector<uint32_t> out;
    for (const SimCardFlashOp& op : sim.flashOps())
        if (op.kind == SIMCARD_FLASH_RELOAD)
            out.push_back(op.address);
    return out;
}

} // namespace

using SettingsPush = CardFixture;

TEST_F(SettingsPush, WritesTheCommandPageAndTablesOnceAndSendsTheAxes)
{
    OpenAndLoad();

    const std::vector<StoredCommand> stored = InitCommandPage(Sim());
    std::vector<uint16_t> codes;
    for (const StoredCommand& c : stored)
        codes.push_back(c.code);
    // Codes are listed in page order, and repeats (37 twice, 82 four times, 10 twice) are separate
    // records, so the comparison also fixes the record count at 23.
    const std::vector<uint16_t> expectedCodes = {1,  8,  6,  5,  2,  49, 113, 36, 40, 37, 37, 82,
                                                 82, 82, 82, 84, 91, 97, 98,  99, 9,  10, 10};
    EXPECT_EQ(codes, expectedCodes);
    ASSERT_GE(stored.size(), 5u);
    // Record 4 (code 2) carries the field scale in both parameters; with the default settings both
    // are 5368627.
    EXPECT_EQ(stored[4].p1, 5368627u);
    EXPECT_EQ(stored[4].p2, 5368627u);
    // Only the low 16 bits of the first record's p2 are checked.
    EXPECT_EQ(stored[0].p2 & 0xFFFF, 10u) << "micro-move speed";
    // The page ends in 0xA5 at byte 2047, which lies outside every record InitCommandPage reads.
    EXPECT_EQ(Sim().nor(0x120000, 2048).back(), 0xA5);

    // Laser and red tables, 17 pages each; the identity correction puts the
    // centre node in the middle of the box.
    for (uint32_t base : {0u, 0x50000u}) {
        // Each table spans 17 pages of 2048 bytes (34816 bytes) and is read whole, from base 0 and
        // from base 0x50000.
        const std::vector<uint8_t> image = Sim().nor(base, 17 * 2048);
        ASSERT_EQ(image.size(), 17u * 2048u);
        EXPECT_EQ(image.back(), 0xA5);
        // Nodes are 8 bytes (two u32) in rows of 65. Node (32, 32) therefore starts at 8 × (65 ×
        // 32 + 32) = 16896, and both of its coordinates equal 2097152, which is 1 << 21.
        const size_t centre = 8 * (65 * 32 + 32);
        EXPECT_EQ(U32(image, centre), 2097152u);
        EXPECT_EQ(U32(image, centre + 4), 2097152u);
        EXPECT_EQ(U32(image, 0), 0u) << "node (0, 0) is the box corner";
        // 65 × 65 nodes × 8 bytes = 33800, so this is the first byte after the table.
        EXPECT_EQ(U32(image, 33800), 0u) << "zeros after the table";
    }
    double range = 0;
    TQ_GetBoxRange(&range);
    EXPECT_DOUBLE_EQ(range, 160.0);

    // The card is told which areas are rewritten and reloads them.
    std::vector<uint32_t> areas;
    // Each command numbered 0x10000 names a rewritten area in p1 as a single bit; bits 2, 3 and 4
    // must each appear at least once.
    for (const SimCardCommand& c : Sim().controls(0x10000))
        areas.push_back(c.p1);
    EXPECT_NE(std::find(areas.begin(), areas.end(), 1u << 2), areas.end());
    EXPECT_NE(std::find(areas.begin(), areas.end(), 1u << 3), areas.end());
    EXPECT_NE(std::find(areas.begin(), areas.end(), 1u << 4), areas.end());
    const std::vector<uint32_t> reloads = Reloads(Sim());
    // find is used, so other reloads may also occur; only these two must be present.
    EXPECT_NE(std::find(reloads.begin(), reloads.end(), 0x10000002u), reloads.end());
    EXPECT_NE(std::find(reloads.begin(), reloads.end(), 0x20000004u), reloads.end());

    // Three axes from the axis file's defaults, then the shared settings.
    std::map<unsigned, int> axisCommands;
    // Only command numbers 0x120–0x135 are counted. Because the maps are compared whole, any
    // number in that range that is absent from expectedAxis must not be sent at all.
    for (const SimCardCommand& c : MyCommands())
        if (c.number >= 0x120 && c.number <= 0x135)
            ++axisCommands[c.number];
    // Eight numbers are sent once per axis (three times each) and four are sent once.
    const std::map<unsigned, int> expectedAxis = {
        {0x12F, 3}, {0x127, 3}, {0x12C, 3}, {0x122, 3}, {0x124, 3}, {0x123, 3},
        {0x130, 3}, {0x131, 3}, {0x12B, 1}, {0x12E, 1}, {0x133, 1}, {0x134, 1}};
    EXPECT_EQ(axisCommands, expectedAxis);

    // The same settings again: flash is only read.
    Sim().ClearRecords();
    // With unchanged settings the push must still read flash to compare, yet program, erase,
    // reload and area commands all stay at zero.
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    EXPECT_EQ(CountOps(Sim(), SIMCARD_FLASH_NOR_PROGRAM), 0);
    EXPECT_EQ(CountOps(Sim(), SIMCARD_FLASH_NOR_ERASE), 0);
    EXPECT_TRUE(Reloads(Sim()).empty());
    EXPECT_GT(CountOps(Sim(), SIMCARD_FLASH_NOR_READ), 0);
    EXPECT_TRUE(Sim().controls(0x10000).empty());
    EXPECT_EQ(Sim().ViolationCount(), 0);
}

TEST_F(SettingsPush, ChangedSettingRewritesOnlyTheCommandPage)
{
    OpenAndLoad();
    Sim().ClearRecords();
    // nScanStepLimit lands in p1 of record 1 (code 8). The push then reloads only 0x20000004, one
    // of the two reloads the first push issued.
    Env().SetKey("SCAN", "nScanStepLimit", 777);
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    EXPECT_EQ(InitCommandPage(Sim())[1].p1, 777u);
    EXPECT_EQ(Reloads(Sim()), std::vector<uint32_t>({0x20000004u}));
}

TEST_F(SettingsPush, FieldScaleWrittenWithDecimalsIsReadAsANumber)
{
    // Values with decimals are cut, not rounded: 5368627.9 gives 5368627 where rounding would give
    // 5368628, and 5300000.25 gives 5300000.
    Env().SetKey("Calibration", "TQU1000_NO0_CaliKx", "5368627.9");
    Env().SetKey("Calibration", "TQU1000_NO0_CaliKy", "5300000.25");
    OpenAndLoad();
    const std::vector<StoredCommand> stored = InitCommandPage(Sim());
    ASSERT_GE(stored.size(), 5u);
    EXPECT_EQ(stored[4].p1, 5368627u);
    EXPECT_EQ(stored[4].p2, 5300000u);
}

TEST_F(SettingsPush, WithoutUpdateOnOpenCardFlashIsLeftAlone)
{
    // With this key at 0, opening performs no flash operation of any kind, not even a read.
    Env().SetKey("Main", "bUpdateParaInCardWhenOpen", 0);
    OpenAndLoad();
    EXPECT_EQ(Sim().FlashOpCount(), 0);
}

TEST_F(SettingsPush, RefusedPushReturnsNonZeroAndLeavesTheLibraryUninitialised)
{
    // Each row sets up one refusal. before runs ahead of opening; profile is applied only when
    // positive, so −1 keeps the default; afterOpen alters the card after TQ_InitCard succeeds;
    // message is the text the refusal must log.
    struct Row {
        const char* name;
        int profile;
        std::function<void(CardEnvironment&, SimCardControl&)> before;
        std::function<void(SimCardControl&)> afterOpen;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"settings of another generation", 0x60,
         [](CardEnvironment& e, SimCardControl&) { e.SetKey("Main", "CardVertion", 5); }, nullptr,
         "配置文件不是V6版本，请重新打补丁"},
        {"library too old for the card", 0x60,
         [](CardEnvironment&, SimCardControl& s) { s.SetRequiredVersions(0x4000, 0); }, nullptr,
         "库版本 (3489) 过低，不兼容当前TQU1000卡版本"},
        {"fibre laser on an old card", -1,
         [](CardEnvironment&, SimCardControl& s) { s.SetHardwareWord(0x114); }, nullptr,
         "Fiber卡版本过低，不兼容，请使用旧补丁，或升级板卡！"},
        {"card in update mode", 0x60, nullptr,
         [](SimCardControl& s) { s.SetHardwareWord((33u << 20) | 0x300u); },
         "板卡处于升级模式，无法打开"},
        {"beam-split card set up for another laser", 0x60,
         [](CardEnvironment& e, SimCardControl& s) {
             e.SetKey("LASER", "VKN_TYPE", 1);
             s.SetVkn(1, 0, (1u << 28) | (1u << 26) | (10u << 20), 0);
         },
         nullptr, "分光卡配置为YLS，软件未配置为YLS，请确认使用"},
        {"beam-split card of the faulty version", 0x60,
         [](CardEnvironment& e, SimCardControl& s) {
             e.SetKey("LASER", "VKN_TYPE", 2);
             s.SetVkn(1, 0, (1u << 28) | (9u << 20), 0);
         },
         nullptr, "该分光卡版本09存在设计错误，请联系供应商升级"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // FreshCard gives each row its own card and settings, so one row's keys do not carry into
        // the next.
        FreshCard();
        if (row.before)
            row.before(Env(), Sim());
        if (row.profile > 0)
            Sim().SetProfile(row.profile);
        // Opening succeeds in every row; the refusal comes from the settings push, which returns
        // 2.
        ASSERT_EQ(TQ_InitCard(), 0);
        if (row.afterOpen)
            row.afterOpen(Sim());
        EXPECT_EQ(TQ_SetCardParaFile(""), 2);
        // On failure, the stream prints how many messages were logged.
        EXPECT_TRUE(Messages::Contains(row.message)) << Messages::Texts().size();
        // Events that need the settings loaded are refused afterwards.
        Messages::Reset();
        const unsigned char data[4] = {1, 2, 3, 4};
        // Rows that change the card after opening skip the flash-write check.
        if (!row.afterOpen) {
            EXPECT_EQ(TQ_FlashWrite(data, 4), 2);
            EXPECT_TRUE(Messages::Contains("Page Down... fail,for system not initialized"));
        }
    }
}

TEST_F(SettingsPush, AxisFileValuesReachTheCard)
{
    // The axis file the settings choose (ini/Card1AxisPara.ini).
    Env().Dir().writeFile(QStringLiteral("ini/Card1AxisPara.ini"),
                          "[AXIS1]\nScrew=5\nPulsePreScrew=1000\nReduce=1\nHomeMode=5\n"
                          "[SYSTEM]\nMaxVel=100\n");
    OpenAndLoad();
    // HomeMode 5 is not a mode the card knows: code 14 in the axis's nibble.
    const std::vector<SimCardCommand> modes = Sim().commandsNumbered(0x12B);
    ASSERT_EQ(modes.size(), 1u);
    // Only the low nibble of p1, the part for axis 1, is checked.
    EXPECT_EQ(modes[0].p1 & 0xF, 14u);
    EXPECT_EQ(modes[0].p2, 0xFFFFu) << "no homing order after a load";
    // 200 pulses per mm: soft home 0 is the position word 0x7FFFFF.
    const std::vector<SimCardCommand> soft = Sim().commandsNumbered(0x12F);
    ASSERT_FALSE(soft.empty());
    EXPECT_EQ(soft[0].p2, 0x7FFFFFu);
    // A homing request for axis 1 is then refused with 2 and logs its message.
    EXPECT_EQ(TQ_VOR_SearchHome(1), 2);
    EXPECT_TRUE(Messages::Contains("回零方式不支持"));
}

TEST_F(SettingsPush, WobbleSettlingTimeIsKeptInTheOffLineHeader)
{
    Env().SetKey("Main", "wob", 1);
    Env().SetKey("HARDWARE", "nWobDocNoStableTmUs", 4000);
    OpenAndLoad(0x35);
    // Rereads the NAND page on each call so it reports the latest write; the value sits unaligned
    // at 1488 + 3, hence memcpy.
    const auto settling = [this] {
        const std::vector<uint8_t> page = Sim().nandPage(114688);
        uint32_t v = 0;
        std::memcpy(&v, &page[1488 + 3], 4);
        return v;
    };
    EXPECT_EQ(settling(), 4000u);
    // The header page ends in 0xA5 at byte 2047.
    EXPECT_EQ(Sim().nandPage(114688)[2047], 0xA5);
    Sim().ClearRecords();
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    // The records were cleared, so this counts only NAND programming done by the second push.
    EXPECT_EQ(CountOps(Sim(), SIMCARD_FLASH_NAND_PROGRAM), 0) << "unchanged header is not rewritten";

    // Turning on bTquVKN overrides the configured 4000 and the header is rewritten with 2000.
    Env().SetKey("Main", "bTquVKN", 1);
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    EXPECT_EQ(settling(), 2000u) << "a beam-split card wants 2000 us";
}
