// The flash classes on the simulated card, the bad-block table, the command
// channel watch, and the settings push without the box-calibration library.

#include "CardTestSupport.h"
#include "services/CBBT.h"
#include "services/CardTask.h"
#include "services/CBrokenBlock.h"
#include "services/CMonitorThread.h"
#include "services/Crc.h"
#include "services/FlashMap.h"
#include "services/OffLine.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>

namespace {

// Byte i is seed XOR (i × 13) cut to 8 bits; seed 1 gives 1, 12, 27 for i = 0, 1, 2. Two different
// seeds give pages that differ in every byte.
std::vector<uint8_t> Page(uint8_t seed)
{
    std::vector<uint8_t> page(2048);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(seed ^ (i * 13));
    return page;
}

// Each comparison adds 1 when it holds, so the result is how often the simulated flash saw this
// kind of operation at this address.
int Count(SimCardControl& sim, int kind, uint32_t address)
{
    int n = 0;
    for (const SimCardFlashOp& op : sim.flashOps())
        n += op.kind == kind && op.address == address;
    return n;
}

} // namespace

TEST(BadBlockTable, PageFormatAndValidity)
{
    // Blocks 3, 8 and 2039 are marked bad. Block 2039 sits in bit 7 of byte 1792 + 2039 / 8 =
    // 2046, right before the tail byte.
    std::array<uint8_t, kNandBlocks> flags{};
    flags[3] = flags[8] = flags[2039] = 1;
    uint8_t page[2048];
    CBBT::Pack(flags, page);
    // Flags start at byte 1792, one bit per block: block 3 is bit 3 of byte 1792 and block 8 is
    // bit 0 of byte 1793.
    EXPECT_EQ(page[1792], 1u << 3);
    EXPECT_EQ(page[1793], 1u);
    // Pack stamps 0xA5 into the last byte, the same byte that holds the flags of blocks 2040 to
    // 2047.
    EXPECT_EQ(page[2047], 0xA5);
    bool run = true;
    EXPECT_TRUE(CBBT::PageValid(page, run));
    // run reports whether the page looked like a stretch of consecutive bad blocks; a plain valid
    // page leaves it false.
    EXPECT_FALSE(run);
    std::array<uint8_t, kNandBlocks> back{};
    CBBT::Unpack(page, back);
    EXPECT_EQ(back[3], 1);
    EXPECT_EQ(back[2039], 1);
    // The tail marker doubles as flags of the last eight blocks.
    EXPECT_EQ(back[2040], 1);
    // 0xA5 is binary 10100101, so bits 0, 2, 5 and 7 unpack as bad blocks 2040, 2042, 2045 and
    // 2047, while 2041 stays good.
    EXPECT_EQ(back[2041], 0);
    EXPECT_EQ(back[2042], 1);
    EXPECT_EQ(back[2047], 1);

    // Byte 1800 covers blocks 64 to 71. All eight marked bad makes the page invalid with run set.
    // A missing tail byte makes it invalid with run cleared.
    page[1800] = 0xFF;
    EXPECT_FALSE(CBBT::PageValid(page, run));
    EXPECT_TRUE(run);
    page[1800] = 0;
    page[2047] = 0;
    EXPECT_FALSE(CBBT::PageValid(page, run));
    EXPECT_FALSE(run);
}

using FlashParts = CardFixture;

TEST_F(FlashParts, InvalidTableOnTheCardIsReplacedByTheOneInMemory)
{
    struct Row {
        uint8_t at1800;
        uint8_t tail;
        bool message;
    };
    // An all-zero page lacks the tail marker and is replaced with no message. A page whose byte
    // 1800 is all bad blocks is replaced and shows the consecutive-bad-block message.
    const Row rows[] = {{0x00, 0x00, false}, {0xFF, 0xA5, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        FreshCard();
        Sim().SetProfile(0x35);
        std::vector<uint8_t> table(2048, 0);
        table[1800] = row.at1800;
        table[2047] = row.tail;
        // The table is planted raw at NOR 0x100000 before the open, so the open reads it as the
        // card's own table.
        ASSERT_EQ(Sim().WriteNorRaw(0x100000, table.data(), 2048), 0);
        ASSERT_EQ(Open(0x35), 0);
        uint32_t cursor = 0;
        // The check starts from cursor 0 and must write a valid table back: byte 1800 cleared,
        // tail marker set, and exactly one reload at the address counted below.
        g_brokenBlock.Table().checkGoodPageWithBBT(cursor);
        EXPECT_EQ(Messages::Contains("当前记录中存在连续坏块，可能有异常！已被清理。"), row.message);
        const std::vector<uint8_t> written = Sim().nor(0x100000, 2048);
        EXPECT_EQ(written[1800], 0);
        EXPECT_EQ(written[2047], 0xA5);
        EXPECT_EQ(Count(Sim(), SIMCARD_FLASH_RELOAD, 0xF00000FF), 1);
    }
}

TEST_F(FlashParts, NandEraseOnlyAtBlockStartsAndVerifiedReads)
{
    ASSERT_EQ(Open(0x35), 0);
    const std::vector<uint8_t> a = Page(1);
    const std::vector<uint8_t> b = Page(2);
    // Page 640 is the first page of block 10 at 64 pages per block, and 645 lies inside the same
    // block.
    g_brokenBlock.SetCursor(64 * 10);
    g_brokenBlock.WritePageBBT(a.data());
    g_brokenBlock.SetCursor(64 * 10 + 5);
    g_brokenBlock.WritePageBBT(b.data());
    // Only the write at a block start erases; erasing again for page 645 would also wipe page 640.
    EXPECT_EQ(Count(Sim(), SIMCARD_FLASH_NAND_ERASE, 640), 1);
    EXPECT_EQ(Count(Sim(), SIMCARD_FLASH_NAND_ERASE, 645), 0);
    // After a write the cursor points one page past the page just written.
    EXPECT_EQ(g_brokenBlock.Cursor(), 646u);
    EXPECT_EQ(Sim().nandPage(645), b);

    // Reads retry an uncorrectable page up to three times.
    std::vector<uint8_t> out(2048);
    // Two faults are absorbed by the retries, while three use them all up and ReadPage reports
    // failure.
    Sim().SetFlashFault(SIMCARD_FAULT_READ, 640, 2);
    EXPECT_TRUE(g_brokenBlock.ReadPage(640, out.data()));
    EXPECT_EQ(out, a);
    Sim().SetFlashFault(SIMCARD_FAULT_READ, 640, 3);
    EXPECT_FALSE(g_brokenBlock.ReadPage(640, out.data()));

    // A page that never reads back is given up after three reads in all,
    // not three retried reads each.
    Sim().SetFlashFault(SIMCARD_FAULT_READ, 646, -1);
    Sim().ClearRecords();
    EXPECT_FALSE(g_brokenBlock.WritePage(646, b.data()));
    EXPECT_EQ(Count(Sim(), SIMCARD_FLASH_NAND_READ, 646), 3);
    Sim().SetFlashFault(SIMCARD_FAULT_READ, 646, 0);
}

TEST_F(FlashParts, EqualDataIsOnlyRead)
{
    struct Row {
        int profile;
        uint32_t address;
    };
    // Two rows cover the two profiles: 64 * 20 is page 1280, the start of block 20, and 0x130000
    // is the NOR address used elsewhere. Each row gets two pages of data.
    for (const Row& row : {Row{0x35, 64 * 20}, Row{0x60, 0x130000}}) {
        SCOPED_TRACE(row.profile);
        FreshCard();
        ASSERT_EQ(Open(row.profile), 0);
        std::vector<uint8_t> data = Page(3);
        const std::vector<uint8_t> second = Page(4);
        data.insert(data.end(), second.begin(), second.end());
        // The first call finds flash that differs and writes, so it returns true. The second finds
        // the same data and must return false after reading only.
        EXPECT_TRUE(g_brokenBlock.ConformTheDataOnFlashAddr(data.data(), 2, row.address));
        Sim().ClearRecords();
        EXPECT_FALSE(g_brokenBlock.ConformTheDataOnFlashAddr(data.data(), 2, row.address));
        for (const SimCardFlashOp& op : Sim().flashOps()) {
            EXPECT_NE(op.kind, SIMCARD_FLASH_NAND_PROGRAM);
            EXPECT_NE(op.kind, SIMCARD_FLASH_NOR_PROGRAM);
        }
        // Flipping a single bit in the second page must be enough to make the compare write again.
        data[2048 + 7] ^= 1;
        EXPECT_TRUE(g_brokenBlock.ConformTheDataOnFlashAddr(data.data(), 2, row.address));
        EXPECT_EQ(Sim().ViolationCount(), 0);
    }
}

// The simulated card's flash starts erased, so the compare finds a difference
// at every start: its page dump must not reach the console unless asked for.
TEST_F(FlashParts, ADifferingPageIsDumpedOnlyWhenItsCategoryIsOn)
{
    ASSERT_EQ(Open(0x60), 0);
    std::vector<uint8_t> data = Page(5);
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        // The bit is flipped on each pass so the page differs from what the previous pass wrote,
        // and a dump can happen both times.
        data[7] ^= 1;
        // Built inside the loop, so each pass counts only its own output.
        const DebugOutput debug;
        if (on)
            QLoggingCategory::setFilterRules(QStringLiteral("orbisk.card.flash.debug=true"));
        EXPECT_TRUE(g_brokenBlock.ConformTheDataOnFlashAddr(data.data(), 1, 0x130000));
        // With the rule off, no line starting with "rd " may appear at all.
        EXPECT_EQ(debug.CountStartingWith("rd "), on ? 512 : 0);
    }
}

TEST(ResetBuffer, PageFollowsThePackCheckType)
{
    uint8_t page[2048];
    // Reads 32-bit word i of the page, bytes 4i to 4i + 3, in host byte order.
    const auto word = [&page](int i) {
        uint32_t v = 0;
        std::memcpy(&v, page + 4 * i, 4);
        return v;
    };
    // Check types 0 and 2 give the same first word, and type 1 gives a different one.
    BuildResetBufferPage(page, 0);
    EXPECT_EQ(word(0), 0x50000000u);
    EXPECT_EQ(word(4), 0x50000000u);
    EXPECT_EQ(word(5), 0u);
    BuildResetBufferPage(page, 1);
    EXPECT_EQ(word(0), 0x5110A55Au);
    BuildResetBufferPage(page, 2);
    EXPECT_EQ(word(0), 0x50000000u);
    // Each of the 16 blocks of 128 bytes ends in a word with 0x5A as its top byte. Its low 16 bits
    // are the CRC-16-CCITT of the block's first 124 bytes, seeded with the block number.
    for (int block = 0; block < 16; ++block) {
        const uint16_t crc = crc16Ccitt(page + 128 * block, 124, static_cast<uint16_t>(block));
        EXPECT_EQ(word(block * 32 + 31), 0x5A000000u | crc) << block;
    }
}

TEST(CommandChannelWatch, ReportsOncePerStuckEpisode)
{
    CUsbStuckWatch watch;
    std::string text;
    uint64_t now = 1000;
    EXPECT_FALSE(watch.Check(now, 5, 4, text)); // a new command
    int reports = 0;
    int reportAt = -1;
    // Checks come 2000 ms apart. The one report arrives on the ninth check, 18000 ms after the
    // command was first seen, and later checks in the same episode stay silent.
    for (int check = 1; check <= 20; ++check) {
        now += 2000;
        if (watch.Check(now, 5, 4, text)) {
            ++reports;
            reportAt = check;
        }
    }
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reportAt, 9);
    EXPECT_EQ(text.rfind("立即指令卡死 ", 0), 0u);
    // Progress starts a new episode.
    EXPECT_FALSE(watch.Check(now, 6, 6, text));
    // The first check that sees 7 is itself the new command, so these nine checks give no report
    // and the tenth one does.
    for (int check = 1; check <= 9; ++check)
        reports += watch.Check(now += 2000, 7, 6, text);
    EXPECT_EQ(reports, 1) << "the new command starts the count again";
    EXPECT_TRUE(watch.Check(now += 2000, 7, 6, text));
    // Checks within 1500 ms of progress never count.
    CUsbStuckWatch quick;
    // These fifty checks span only 49 ms with unchanged counts, so none of them may report.
    for (int check = 0; check < 50; ++check)
        EXPECT_FALSE(quick.Check(1000 + check, 1, 0, text));
}

TEST_F(FlashParts, WithoutTheCalibrationLibraryTheCardKeepsItsTables)
{
    // The load reports the missing library both to the display and to the error log.
    OpenAndLoad(0x60);
    EXPECT_TRUE(Messages::Contains("初始化Calvera.dll失败!\r\n"));
    EXPECT_TRUE(Env().ErrorLog().contains("libCalvero not loaded"));
    for (const SimCardFlashOp& op : Sim().flashOps()) {
        if (op.kind != SIMCARD_FLASH_NOR_PROGRAM)
            continue;
        // No NOR program may land in the first 17 pages (0 up to 0x8800) or in the 17 pages from
        // 0x50000.
        EXPECT_FALSE(op.address < 17 * 2048) << "laser table written";
        EXPECT_FALSE(op.address >= 0x50000 && op.address < 0x50000 + 17 * 2048) << "red table written";
    }
    EXPECT_EQ(Sim().nor(0x120000, 2048).back(), 0xA5) << "the command page is still written";
}

TEST_F(FlashParts, CardTaskThatNeverEndsRunsOutWithTaskOverTime)
{
    OpenAndLoad(0x60);
    const int previous = g_nCardTaskTimeoutMs;
    // A 200 ms timeout keeps this test short. The checks are all EXPECTs, which never return
    // early, so the old value is always restored below.
    g_nCardTaskTimeoutMs = 200;
    // With -1 the card stays busy on every poll, so the task can only end by timing out with 36,
    // the code of "Task_Over_Time!" in the error table.
    Sim().SetTaskBusyPolls(-1);
    const std::vector<uint8_t> page = Page(9);
    EXPECT_EQ(TQ_FlashWriteAddr(0x130000, page.data(), 2048), 36);
    EXPECT_TRUE(Messages::Contains("Task_Over_Time!"));
    EXPECT_TRUE(Messages::Contains("task fail,for Card is not finished"));
    g_nCardTaskTimeoutMs = previous;
    Sim().SetTaskBusyPolls(0);
    // Starts at 1 so the check shows the status call cleared it.
    unsigned int busy = 1;
    TQ_GetMarkStatus(&busy);
    EXPECT_EQ(busy, 0u) << "the event ended all the same";
}

TEST(DriverLinkDeathTest, MissingDriverLibraryFailsTheOpenWithoutACall)
{
    // The threadsafe style starts the child by running the test program again, instead of using a
    // copy of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: the link has never been bound there.
    EXPECT_EXIT(
        {
            QTemporaryDir empty;
            QDir::setCurrent(empty.path());
            TQ_SetFuncMessageDisp(&Messages::Display);
            const bool refused = TQ_InitCard() == 1;
            unsigned int word = 0;
            const bool closed = TQ_GetHdVer(&word) == 1;
            std::exit(refused && closed && Messages::Contains("初始化Portalis.dll失败!\r\n") ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}
