/*
 * Drives the card's flash through task 2 commands. FlashParameter packs each operation into a
 * 4-bit opcode and a 28-bit argument, and page data moves through card-side page buffers: 0 for
 * NAND pages and the ID, 1 for NOR. NAND access goes through m_nCursor, which m_bbt moves past bad
 * blocks. A page that fails to program marks its block bad, and the block's pages written so far
 * are rewritten into the next good block from m_blockCopy. NOR pages are addressed by byte and
 * verified by reading them back.
 */
#include "CBrokenBlock.h"

#include "engine/YLog.h"
#include "services/AfxMessage.h"
#include "services/CardHelpers.h"
#include "services/CardTask.h"
#include "services/LibPaths.h"
#include "services/MessageTable.h"
#include "services/MyException.h"

#include "WholeFile.h"

#include <QIODevice>
#include <QLoggingCategory>
#include <QString>

#include <cstring>

CBrokenBlock g_brokenBlock;

namespace {

constexpr uint32_t kOpErase = 0x1;
constexpr uint32_t kOpFillBuffer = 0x2;
constexpr uint32_t kOpProgram = 0x3;
constexpr uint32_t kOpRead = 0x4;
constexpr uint32_t kOpSendBuffer = 0x5;
constexpr uint32_t kOpReadId = 0x6;
constexpr uint32_t kOpStream = 0x8;
constexpr uint32_t kOpNor = 0xE;
constexpr uint32_t kNorProgram = 0;
constexpr uint32_t kNorRead = 1;
constexpr uint32_t kNorErase = 2;
constexpr int kReadAttempts = 3;

uint32_t FlashParameter(uint32_t operation, uint32_t argument)
{
    // For example, FlashParameter(kOpRead, 5) gives 0x40000005; argument bits above the low 28 are
    // dropped.
    return (operation << 28) | (argument & 0x0FFFFFFF);
}

uint32_t NorArgument(uint32_t address, uint32_t nibble)
{
    // The low 4 bits select program, read or erase, so address 0x1000 with kNorErase gives
    // 0x10002. The address keeps all its bits through FlashParameter only while it fits in 24
    // bits.
    return address * 16 + nibble;
}

void CheckNorAddress(uint32_t address)
{
    // The address must be page-aligned, and the whole page must lie below kNorBytes.
    if (address % kFlashPage != 0 || address + kFlashPage > kNorBytes) {
        LogBoth("CheckNorAddress", std_string_format("NOR address out of range %x", address));
        throw MyException(true, 2);
    }
}

// A page dump is 512 lines, and the simulated card's flash starts erased, so
// every start of the program would dump whole pages on the console: the dumps
// are there for whoever looks into a flash fault and switches them on
// ("orbisk.card.flash.debug=true").
Q_LOGGING_CATEGORY(lcCardFlash, "orbisk.card.flash", QtInfoMsg)

void DumpPageDifference(const char* prefix, const uint8_t* wanted, const uint8_t* found)
{
    if (!lcCardFlash().isDebugEnabled())
        return;
    for (int i = 0; i < kFlashPage / 4; ++i) {
        uint32_t a = 0;
        uint32_t b = 0;
        std::memcpy(&a, wanted + i * 4, 4);
        std::memcpy(&b, found + i * 4, 4);
        // Each line shows one 32-bit word from each page in host byte order; an "x" marks the
        // words that differ.
        qCDebug(lcCardFlash, "%s %08x %08x %s", prefix, a, b, a != b ? "x" : "");
    }
}

} // namespace

// There is one page-sized slot per page of a block, so WritePagesBBT can rewrite every page of the
// current block up to the failed one.
CBrokenBlock::CBrokenBlock() : m_blockCopy(kNandPagesPerBlock * kFlashPage, 0) {}

uint32_t CBrokenBlock::FlashTask(uint32_t operation, uint32_t argument)
{
    tagCMD reply{};
    StartRaskAndWait(2, FlashParameter(operation, argument), &reply);
    // Only the low 16 bits of the reply's p2 are status. Callers test the 1 flag after an erase or
    // program and the 0xAA bits after a read.
    return reply.p2 & 0xFFFF;
}

void CBrokenBlock::FillPageBuffer(uint32_t buffer, const uint8_t* data)
{
    g_Driver.SendFastCmd(83, 2, FlashParameter(kOpFillBuffer, buffer));
    g_Driver.SendBuffData(data, kFlashPage);
    // Waiting for the card here makes sure the buffer is filled before the program task that
    // follows.
    WaitCardIdle();
}

void CBrokenBlock::ReadPageBuffer(uint32_t buffer, uint8_t* data)
{
    g_Driver.ReadFlash(83, 2, FlashParameter(kOpSendBuffer, buffer), data, kFlashPage);
}

bool CBrokenBlock::WritePage(uint32_t page, const uint8_t* data)
{
    // Writing a block's first page erases the whole block first. The block's other pages are
    // programmed without an erase, so a block is written from its first page on.
    if (page % kNandPagesPerBlock == 0) {
        logInfo.w("WritePage", YLog::Info, "Flash addr::%u k", page * 2);
        const uint32_t status = FlashTask(kOpErase, page);
        if (status & 1) {
            LogBoth("WritePage", std_string_format("erease err %x", status));
            return false;
        }
    }
    FillPageBuffer(0, data);
    const uint32_t status = FlashTask(kOpProgram, page);
    if (status & 1) {
        LogBoth("WritePage", std_string_format("write err %x", status));
        return false;
    }
    uint8_t check[kFlashPage];
    // The program counts as good only if one of three read-backs matches byte for byte; a failed
    // or differing read tries again.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (ReadPageOnce(page, check) && std::memcmp(check, data, kFlashPage) == 0)
            return true;
    }
    return false;
}

bool CBrokenBlock::ReadPageOnce(uint32_t page, uint8_t* data)
{
    const uint32_t status = FlashTask(kOpRead, page);
    // Any of the 0xAA bits fails this attempt. Other nonzero low bits are only logged, and the
    // data is still fetched.
    if (status & 0xAA)
        return false;
    if (status & 0xFF)
        logErr.w("ReadPage", YLog::Error, "Read %d", static_cast<int>(status));
    ReadPageBuffer(0, data);
    return true;
}

bool CBrokenBlock::ReadPage(uint32_t page, uint8_t* data)
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (ReadPageOnce(page, data))
            return true;
    }
    return false;
}

void CBrokenBlock::WritePageBBT(const uint8_t* data)
{
    // The slot comes from the cursor before the bad-block skip. That skip moves whole blocks and
    // keeps the offset, so the slot matches the page finally written.
    std::memcpy(&m_blockCopy[(m_nCursor % kNandPagesPerBlock) * kFlashPage], data, kFlashPage);
    m_bbt.checkGoodPageWithBBT(m_nCursor);
    if (!WritePage(m_nCursor, data)) {
        LogBoth("WritePageBBT", "err::bad Flash !!! ");
        // The block is marked and the table stored before relocation. The cursor then moves on
        // from wherever WritePagesBBT left it.
        m_bbt.MarkBad(m_nCursor / kNandPagesPerBlock);
        m_bbt.WriteBBT();
        WritePagesBBT();
    }
    ++m_nCursor;
}

void CBrokenBlock::WritePagesBBT()
{
    // The page failed: the whole block so far moves to the next good block.
    const uint32_t offset = m_nCursor % kNandPagesPerBlock;
    // The search starts one block after the failed one.
    uint32_t block = m_nCursor / kNandPagesPerBlock + 1;
    // The loop ends only on success or a lost link. On a lost link the cursor stays on the failed
    // page, and the caller still advances it.
    while (g_Driver_Conn) {
        uint32_t start = block * kNandPagesPerBlock;
        m_bbt.checkGoodPageWithBBT(start);
        block = start / kNandPagesPerBlock;
        bool written = true;
        // Slots 0 through offset are rewritten, including the page that failed: a failure at
        // offset 3 rewrites four pages. start is a block start, so the first WritePage erases the
        // block.
        for (uint32_t slot = 0; slot <= offset && written; ++slot)
            written = WritePage(start + slot, &m_blockCopy[slot * kFlashPage]);
        if (written) {
            m_nCursor = start + offset;
            return;
        }
        LogBoth("WritePagesBBT", "err::bad Flash !!! ");
        m_bbt.MarkBad(block);
        m_bbt.WriteBBT();
        ++block;
    }
}

void CBrokenBlock::WritePageM25P64(uint32_t address, const uint8_t* data)
{
    CheckNorAddress(address);
    // Only a write to a sector's first page erases the sector. A write to any other page programs
    // over that page's current contents.
    if (address % kNorSector == 0)
        FlashTask(kOpNor, NorArgument(address, kNorErase));
    FillPageBuffer(1, data);
    FlashTask(kOpNor, NorArgument(address, kNorProgram));
    uint8_t check[kFlashPage];
    ReadPageM25P64(address, check);
    if (std::memcmp(check, data, kFlashPage) != 0) {
        DumpPageDifference("nor rd", data, check);
        // A read-back that differs throws after the debug dump.
        throw MyException(true, TQ_ERR_FLASH_WRITE);
    }
}

void CBrokenBlock::ReadPageM25P64(uint32_t address, uint8_t* data)
{
    CheckNorAddress(address);
    FlashTask(kOpNor, NorArgument(address, kNorRead));
    ReadPageBuffer(1, data);
}

bool CBrokenBlock::ReadOnePageWithBBT(uint32_t address, uint8_t* data)
{
    // On NOR the address is a byte address and the result is always true. On NAND it is a page
    // number moved past bad blocks, and the cursor ends one past the page read.
    if (FlashIsNor()) {
        ReadPageM25P64(address, data);
        return true;
    }
    m_nCursor = address;
    m_bbt.checkGoodPageWithBBT(m_nCursor);
    const bool read = ReadPage(m_nCursor, data);
    ++m_nCursor;
    return read;
}

int CBrokenBlock::NorArea(uint32_t address) const
{
    // The start addresses of the known NOR areas map to the number given to NoticeCardInvalidPara;
    // any other address gives -1 and no notice.
    if (address == PAEG_CALI_LASER)
        return 2;
    if (address == PAEG_CALI_RED)
        return 3;
    if (address == PAEG_INIT_CMD)
        return 4;
    if (address == PAEG_INIT_BUF_BASE + PAEG_INIT_BUF_STEP)
        return 5;
    return -1;
}

bool CBrokenBlock::ConformTheDataOnFlashAddr(const uint8_t* data, int count, uint32_t address)
{
    uint8_t page[kFlashPage];
    if (FlashIsNor()) {
        int differing = -1;
        // The compare stops at the first differing page and keeps its index, so that page alone is
        // dumped.
        for (int i = 0; i < count && differing < 0; ++i) {
            ReadPageM25P64(address + static_cast<uint32_t>(i) * kFlashPage, page);
            if (std::memcmp(page, data + i * kFlashPage, kFlashPage) != 0)
                differing = i;
        }
        if (differing < 0)
            return false;
        DumpPageDifference("rd", data + differing * kFlashPage, page);
        const int area = NorArea(address);
        if (area >= 0)
            NoticeCardInvalidPara(area);
        // Once any page differs, all count pages are rewritten, after the card has been told the
        // area is invalid.
        for (int i = 0; i < count; ++i)
            WritePageM25P64(address + static_cast<uint32_t>(i) * kFlashPage, data + i * kFlashPage);
        return true;
    }
    m_nCursor = address;
    bool same = true;
    for (int i = 0; i < count && same; ++i) {
        m_bbt.checkGoodPageWithBBT(m_nCursor);
        // A failed read counts as a difference, so an unreadable page gets rewritten.
        same = ReadPage(m_nCursor, page) && std::memcmp(page, data + i * kFlashPage, kFlashPage) == 0;
        ++m_nCursor;
    }
    if (same)
        return false;
    // The cursor goes back to the start, so the writes follow the same bad-block skips as the
    // compare.
    m_nCursor = address;
    for (int i = 0; i < count; ++i)
        WritePageBBT(data + i * kFlashPage);
    return true;
}

void CBrokenBlock::ReadOffDoc(uint32_t page, uint32_t count)
{
    // The count is checked against the pages left after page, so page + count is never formed and
    // cannot overflow.
    if (page >= kNandPages || count > kNandPages - page) {
        LogBoth("ReadOffDoc", std_string_format("flash pages out of range %u %u", page, count));
        throw MyException(true, 2);
    }
    // The file replaces the last one only once the whole read arrived: a
    // link lost on the way leaves the previous read-back as it was.
    const auto read = [page, count](QIODevice& file) {
        bool written = true;
        // Streamed in slices so that a long read needs no buffer of its size.
        constexpr int kSliceBytes = 256 * kFlashPage;
        // The stream command carries the start page, and count pages arrive in slices of 256
        // pages. After a failed file write, later slices are still read from the card but not
        // stored. The lambda then returns false, which keeps the previous file.
        g_Driver.ReadFlashStream(83, 2, FlashParameter(kOpStream, page),
                                 static_cast<uint64_t>(count) * kFlashPage, kSliceBytes,
                                 [&file, &written](const uint8_t* data, int bytes) {
                                     written = written
                                         && file.write(reinterpret_cast<const char*>(data), bytes) == bytes;
                                 });
        return written;
    };
    QString failure;
    if (!WholeFile::Replace(QString::fromStdString(GetExePath() + "OffDocReadBack.tmp"), read,
                            WholeFile::Durability::Renamed, &failure)) {
        LogBoth("ReadOffDoc", "Can't write OffDocReadBack.tmp: " + failure.toStdString());
        throw MyException(true, 2);
    }
}

void CBrokenBlock::ReadID(uint8_t* buffer)
{
    // The ID arrives in buffer 0, and a whole kFlashPage is fetched, so buffer must hold a full
    // page.
    FlashTask(kOpReadId, 0);
    ReadPageBuffer(0, buffer);
}
