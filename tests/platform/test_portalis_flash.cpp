// The simulated card's flash: NOR and NAND programming rules, the page
// buffers, reads back over the bulk channel, the bad-block page, injected
// faults, and the parameter-area reloads.

#include "PortalisHost.h"

#include <functional>
#include <numeric>

namespace {

// Page of 2048 bytes where byte i is seed + 7i modulo 256, so pages built from different seeds
// differ at every byte.
std::vector<uint8_t> pattern(uint8_t seed)
{
    std::vector<uint8_t> page(2048);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>(seed + i * 7);
    return page;
}

class PortalisFlash : public PortalisTest
{
protected:
    // Card task 2 with an operation and its argument; the flash status comes
    // back in the low half of the status word's second word.
    uint32_t flash(uint32_t operation, uint32_t argument)
    {
        // The operation goes in the top four bits and the argument in the low 28; for example
        // nor(0x130000, 2) sends 0xE1300002.
        EXPECT_TRUE(command(83, 2, operation << 28 | argument).ok());
        return status().r2 & 0xFFFF;
    }
    void fill(int buffer, const std::vector<uint8_t>& page)
    {
        // Operation 2 loads the page buffer named in the low bits; the card then waits for the
        // page to arrive over the bulk channel.
        ASSERT_TRUE(command(83, 2, 0x20000000u | static_cast<uint32_t>(buffer)).ok());
        EXPECT_EQ(2u, status().r1 & 7) << "busy until the page has arrived";
        ASSERT_EQ(0, sendBlocks(page));
        EXPECT_EQ(0u, status().r1 & 7);
    }
    std::vector<uint8_t> readBuffer(int buffer)
    {
        // Sent without waiting for a command reply, since the card answers a buffer read with four
        // 512-byte blocks instead.
        EXPECT_EQ(0, command(83, 2, 0x50000000u | static_cast<uint32_t>(buffer), false).sent);
        return receiveBlocks(4);
    }
    // The NOR address is shifted up four bits with an operation nibble below it; in these tests 2
    // erases, 0 programs and 1 reads into buffer 1.
    uint32_t nor(uint32_t address, uint32_t nibble) { return flash(0xE, address << 4 | nibble); }
};

TEST_F(PortalisFlash, NorPageWrittenAfterEraseReadsBack)
{
    open(0x60);
    const std::vector<uint8_t> page = pattern(3);
    fill(1, page);
    EXPECT_EQ(0u, nor(0x130000, 2));
    EXPECT_EQ(0u, nor(0x130000, 0));
    EXPECT_EQ(0u, nor(0x130000, 1));
    EXPECT_EQ(page, readBuffer(1));
    EXPECT_EQ(page, sim.nor(0x130000, 2048));
    EXPECT_EQ(0u, sim.commandsNumbered(83).back().replied) << "a buffer read gets no command reply";
    EXPECT_TRUE(sim.violations().empty());
}

TEST_F(PortalisFlash, NorWriteWithoutEraseIsCaughtAndOnlyClearsBits)
{
    open(0x60);
    fill(1, std::vector<uint8_t>(2048, 0x0F));
    nor(0x130800, 0);
    fill(1, std::vector<uint8_t>(2048, 0xF0));
    nor(0x130800, 0);
    // Programming 0x0F and then 0xF0 with no erase between leaves 0x0F & 0xF0 = 0x00, and only the
    // second program is logged as a violation.
    EXPECT_EQ(std::vector<uint8_t>(2048, 0x00), sim.nor(0x130800, 2048));
    const auto violations = sim.violations();
    ASSERT_EQ(1u, violations.size());
    EXPECT_EQ(SIMCARD_VIOLATION_FLASH_PROGRAM, violations[0].kind);
    const auto ops = sim.flashOps();
    EXPECT_EQ(1, ops.back().violation);

    // An erase clears the 64 KB sector it addresses, nothing beyond it.
    fill(1, std::vector<uint8_t>(2048, 0x11));
    nor(0x140000, 0);
    // 0x13F000 lies in the sector starting at 0x130000, so 0x130800 returns to 0xFF while
    // 0x140000, in the next sector, keeps 0x11.
    nor(0x13F000, 2);
    EXPECT_EQ(std::vector<uint8_t>(2048, 0xFF), sim.nor(0x130800, 2048));
    EXPECT_EQ(std::vector<uint8_t>(2048, 0x11), sim.nor(0x140000, 2048));
}

TEST_F(PortalisFlash, BadBlockPageIsPreformattedOnBothKinds)
{
    // Both the NOR-only profile 0x60 and the NAND profile 0x35 carry the same page at NOR
    // 0x100000, zero except its last byte.
    for (int profile : {0x60, 0x35}) {
        sim.Reset();
        open(profile);
        std::vector<uint8_t> expected(2048, 0);
        expected[2047] = 0xA5;
        EXPECT_EQ(expected, sim.nor(0x100000, 2048)) << std::hex << profile;
        nor(0x100000, 1);
        EXPECT_EQ(expected, readBuffer(1));
        portalis().closeDriver();
    }
}

TEST_F(PortalisFlash, NandBlockEraseProgramAndRead)
{
    open(0x35);
    const std::vector<uint8_t> page = pattern(9);
    // First page of block 5, with 64 pages per block: 5 * 64 = 320.
    const uint32_t block5 = 5 * 64;
    EXPECT_EQ(0u, flash(0x1, block5));
    fill(0, page);
    // Operation 1 erases a block, 3 programs buffer 0 to a page and 4 reads a page into buffer 0;
    // zeroing the buffer first makes the read-back prove the copy.
    EXPECT_EQ(0u, flash(0x3, block5 + 3));
    EXPECT_EQ(page, sim.nandPage(block5 + 3));
    fill(0, std::vector<uint8_t>(2048, 0));
    EXPECT_EQ(0u, flash(0x4, block5 + 3));
    EXPECT_EQ(page, readBuffer(0));

    // Programming the page again without an erase is a violation.
    fill(0, std::vector<uint8_t>(2048, 0xFF));
    flash(0x3, block5 + 3);
    EXPECT_EQ(SIMCARD_VIOLATION_FLASH_PROGRAM, sim.violations().back().kind);

    // Erasing the block clears all 64 pages of it and no other.
    fill(0, page);
    // Page 384 is the first page of block 6, which the erase of block 5 must leave intact.
    flash(0x3, block5 + 64);
    flash(0x1, block5);
    EXPECT_EQ(std::vector<uint8_t>(2048, 0xFF), sim.nandPage(block5 + 3));
    EXPECT_EQ(page, sim.nandPage(block5 + 64));
}

TEST_F(PortalisFlash, NandIdentificationOnlyOnCardsWithNand)
{
    open(0x35);
    // Operation 6 puts the identification bytes in buffer 0; a card without NAND leaves 0xFF there
    // instead.
    flash(0x6, 0);
    std::vector<uint8_t> id = readBuffer(0);
    ASSERT_EQ(2048u, id.size());
    EXPECT_EQ(0xEC, id[1]);
    EXPECT_EQ(0xDA, id[2]);
    portalis().closeDriver();

    sim.Reset();
    open(0x60);
    flash(0x6, 0);
    id = readBuffer(0);
    EXPECT_EQ(0xFF, id[1]);
}

TEST_F(PortalisFlash, PageStreamRunsUntilTheNextCommand)
{
    open(0x35);
    for (uint32_t p = 0; p < 3; ++p)
        sim.WriteNandRaw(12288 + p, pattern(static_cast<uint8_t>(p)).data());
    // Operation 8 streams successive NAND pages starting at page 12288 until another command
    // arrives; twelve 512-byte blocks hold three pages.
    EXPECT_EQ(0, command(83, 2, 0x80000000u | 12288, false).sent);
    const std::vector<uint8_t> stream = receiveBlocks(12);
    ASSERT_EQ(3u * 2048, stream.size());
    for (uint32_t p = 0; p < 3; ++p)
        EXPECT_TRUE(std::equal(stream.begin() + 2048 * p, stream.begin() + 2048 * (p + 1),
                               pattern(static_cast<uint8_t>(p)).begin()));
    // Channel 4 keeps reporting data while the stream runs and goes quiet once command 81
    // interrupts it.
    EXPECT_TRUE(ready(4));
    command(81);
    EXPECT_FALSE(ready(4));

    EXPECT_EQ(0, command(83, 2, 0x80000000u | 12288, false).sent);
    // After the injected bulk failure only one 512-byte block of the four requested arrives.
    sim.FailBulkRecv(2);
    EXPECT_EQ(512u, receiveBlocks(4).size());
}

// One injected fault: the card profile, the fault kind, the flash operation, the address the fault
// is armed on, the argument sent and the expected flash status.
struct FlashFaultCase {
    const char* name;
    int profile;
    int fault;
    uint32_t operation;
    uint32_t address; // what the fault is keyed on (page or NOR address)
    uint32_t argument;
    uint32_t status;
};

class PortalisFlashFaults : public PortalisFlash, public ::testing::WithParamInterface<FlashFaultCase>
{
};

TEST_P(PortalisFlashFaults, InjectedFaultShowsInTheStatusOnce)
{
    const FlashFaultCase& c = GetParam();
    open(c.profile);
    fill(c.operation == 0xE ? 1 : 0, pattern(1));
    sim.SetFlashFault(c.fault, c.address, 1);
    EXPECT_EQ(c.status, flash(c.operation, c.argument));
    EXPECT_EQ(0u, flash(c.operation, c.argument)) << "the fault was for one operation";
}

// Worked: NAND page 128 is the first page of block 2, and the NOR arguments are 0x120000 shifted
// left four bits with nibble 2 for erase or 0 for program; erase and program failures report 1, a
// read failure 2.
INSTANTIATE_TEST_SUITE_P(
    Faults, PortalisFlashFaults,
    ::testing::Values(FlashFaultCase{"nandErase", 0x35, SIMCARD_FAULT_ERASE, 0x1, 128, 128, 0x01},
                      FlashFaultCase{"nandProgram", 0x35, SIMCARD_FAULT_PROGRAM, 0x3, 130, 130, 0x01},
                      FlashFaultCase{"nandRead", 0x35, SIMCARD_FAULT_READ, 0x4, 130, 130, 0x02},
                      FlashFaultCase{"norErase", 0x60, SIMCARD_FAULT_ERASE, 0xE, 0x120000, 0x1200002, 0x01},
                      FlashFaultCase{"norProgram", 0x60, SIMCARD_FAULT_PROGRAM, 0xE, 0x120000, 0x1200000, 0x01}),
    [](const ::testing::TestParamInfo<FlashFaultCase>& info) { return std::string(info.param.name); });

TEST_F(PortalisFlash, VerifyFaultReturnsChangedDataWithAGoodStatus)
{
    open(0x60);
    const std::vector<uint8_t> page = pattern(4);
    fill(1, page);
    nor(0x120000, 2);
    nor(0x120000, 0);
    sim.SetFlashFault(SIMCARD_FAULT_VERIFY, 0x120000, 1);
    EXPECT_EQ(0u, nor(0x120000, 1));
    const std::vector<uint8_t> first = readBuffer(1);
    EXPECT_NE(page, first);
    // Counts differing bytes by adding 1 for each mismatched position: the verify fault changes
    // exactly one byte, and the next read is clean.
    EXPECT_EQ(1, std::inner_product(page.begin(), page.end(), first.begin(), 0, std::plus<>(),
                                    [](uint8_t a, uint8_t b) { return a != b ? 1 : 0; }));
    nor(0x120000, 1);
    EXPECT_EQ(page, readBuffer(1));
}

TEST_F(PortalisFlash, BadNandBlockRefusesEraseAndProgram)
{
    open(0x35);
    // Block 3 covers pages 192 to 255, so page 192 refuses erase and program with status 1 and
    // stays erased, while page 256 in block 4 works.
    sim.SetNandBadBlock(3, 1);
    fill(0, pattern(2));
    EXPECT_EQ(1u, flash(0x1, 192));
    EXPECT_EQ(1u, flash(0x3, 192));
    EXPECT_EQ(std::vector<uint8_t>(2048, 0xFF), sim.nandPage(192));
    EXPECT_EQ(0u, flash(0x1, 256));
    EXPECT_EQ(0u, flash(0x3, 256));
}

TEST_F(PortalisFlash, ReloadSetsTheUpdateErrorBitsOfFailingAreas)
{
    open();
    sim.SetUpdateErrorAreas(1u << 4);
    command(83, 4, 0x20000004); // initialisation commands: area 4
    // The update error for area n shows in status bit 14 + n, so area 4 gives bit 18; the mask
    // 0x7F << 14 covers bits 14 to 20.
    EXPECT_EQ(1u << 18, status().r1 & (1u << 18));
    command(83, 4, 0x10000002); // calibration tables: areas 2 and 3
    EXPECT_EQ(1u << 18, status().r1 & (0x7Fu << 14)) << "other areas reload fine";
    sim.SetUpdateErrorAreas(0);
    // Reloading every area with no failures armed clears all the error bits, and the reload is
    // logged with its full argument.
    command(83, 4, 0xF00000FF);
    EXPECT_EQ(0u, status().r1 & (0x7Fu << 14));
    EXPECT_EQ(static_cast<int>(SIMCARD_FLASH_RELOAD), sim.flashOps().back().kind);
    EXPECT_EQ(0xF00000FFu, sim.flashOps().back().address);
}

TEST_F(PortalisFlash, InterruptedBufferFillStaysUntilTheHostDropsIt)
{
    open();
    command(83, 2, 0x20000000);
    ASSERT_EQ(0, sendBlocks(std::vector<uint8_t>(1024, 0x33))); // half a page, then the host died
    portalis().closeDriver();
    open();
    CardReply s = status();
    // The half-filled buffer survives the close and reopen, with task 2 still shown busy.
    EXPECT_EQ(2u, s.r1 & 7);
    EXPECT_EQ(2u, (s.r2 >> 16) & 0x1F) << "sub-event: the page buffer fill";
    // Control bit 0x20000 drops the task 2 fill, as in the leftover-task test; the next block then
    // has no fill to join and is counted as stray.
    command(82, 0, 0x20000);
    EXPECT_EQ(0u, status().r1 & 7);
    ASSERT_EQ(0, sendBlocks(std::vector<uint8_t>(512, 0x33)));
    EXPECT_EQ(1, sim.StrayBlockCount()) << "the fill is gone";
}

TEST_F(PortalisFlash, CardTasksStayBusyForTheInjectedPolls)
{
    open();
    sim.SetTaskBusyPolls(3);
    command(83, 4, 1);
    EXPECT_EQ(4u, status().r1 & 7);
    EXPECT_EQ(4u, status().r1 & 7);
    EXPECT_EQ(4u, status().r1 & 7);
    EXPECT_EQ(0u, status().r1 & 7);
    EXPECT_TRUE(sim.TaskRunning() == 0);

    // A negative poll count keeps the task busy, so fifty polls in a row all see task 2.
    sim.SetTaskBusyPolls(-1);
    nor(0x130000, 1);
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(2u, status().r1 & 7);
}

} // namespace
