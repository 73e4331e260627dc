// Card flash through the exports: NOR and NAND pages written, read back and
// verified, bad blocks skipped, off-line documents and the header.

#include "CardTestSupport.h"

#include <QDir>
#include <QFile>

#include <cstring>

namespace {

// Byte i is seed + 7i cut to 8 bits, so seed 1 gives 1, 8, 15.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> data(size);
    for (size_t i = 0; i < size; ++i)
        data[i] = static_cast<uint8_t>(seed + i * 7);
    return data;
}

// Keeps only the recorded flash operations of one kind, in the order they happened.
std::vector<SimCardFlashOp> OpsOf(SimCardControl& sim, int kind)
{
    std::vector<SimCardFlashOp> out;
    for (const SimCardFlashOp& op : sim.flashOps())
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

// The bad-block page with the given blocks marked (the card's format).
std::vector<uint8_t> BadBlockPage(std::initializer_list<int> blocks)
{
    std::vector<uint8_t> page(2048, 0);
    for (int block : blocks)
        page[1792 + block / 8] |= static_cast<uint8_t>(1u << (block % 8));
    page[2047] = 0xA5;
    return page;
}

} // namespace

using Flash = CardFixture;

TEST_F(Flash, NorPagesAreWrittenVerifiedAndReadBack)
{
    OpenAndLoad(0x60);
    // Records from the open and load are dropped so that only the writes below are counted.
    Sim().ClearRecords();
    const std::vector<uint8_t> first = Pattern(2048, 1);
    const std::vector<uint8_t> second = Pattern(2048, 2);
    // 0x130000 and 0x130800 are consecutive 2048-byte pages. The single erase expected shows the
    // second page lies in the sector the first one erased.
    EXPECT_EQ(TQ_FlashWriteAddr(0x130000, first.data(), 2048), 0);
    EXPECT_EQ(TQ_FlashWriteAddr(0x130800, second.data(), 2048), 0);
    const std::vector<SimCardFlashOp> erases = OpsOf(Sim(), SIMCARD_FLASH_NOR_ERASE);
    ASSERT_EQ(erases.size(), 1u) << "only a sector start erases";
    EXPECT_EQ(erases[0].address, 0x130000u);
    EXPECT_EQ(Sim().nor(0x130000, 2048), first);
    EXPECT_EQ(Sim().nor(0x130800, 2048), second);
    std::vector<uint8_t> back(2048);
    EXPECT_EQ(TQ_FlashReadAddr(0x130800, back.data(), 2048), 0);
    EXPECT_EQ(back, second);
    EXPECT_EQ(Sim().ViolationCount(), 0);

    // The user page takes up to a page, padded with zeros.
    const std::vector<uint8_t> small = Pattern(100, 9);
    // TQ_FlashWrite targets the page at 0x130000, replacing the pattern written there above.
    EXPECT_EQ(TQ_FlashWrite(small.data(), 100), 0);
    const std::vector<uint8_t> page = Sim().nor(0x130000, 2048);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), page.begin()));
    EXPECT_TRUE(std::all_of(page.begin() + 100, page.end(), [](uint8_t b) { return b == 0; }));
    std::vector<uint8_t> read(100);
    EXPECT_EQ(TQ_FlashRead(read.data(), 100), 0);
    EXPECT_EQ(read, small);
}

TEST_F(Flash, OversizedPageAndFailedVerifyAreReported)
{
    OpenAndLoad(0x60);
    const std::vector<uint8_t> big = Pattern(3000, 3);
    // 3000 bytes exceed the 2048-byte page, so the write is refused with 2.
    EXPECT_EQ(TQ_FlashWrite(big.data(), 3000), 2);
    EXPECT_TRUE(Messages::Contains("Error"));
    // One verify fault at 0x130000 makes the next write fail with 23. The fault is then used up,
    // so the repeat goes through; both writes pass only the first 2048 of the 3000 bytes.
    Sim().SetFlashFault(SIMCARD_FAULT_VERIFY, 0x130000, 1);
    EXPECT_EQ(TQ_FlashWriteAddr(0x130000, big.data(), 2048), 23);
    EXPECT_TRUE(Messages::Contains("flash写入异常！"));
    EXPECT_EQ(TQ_FlashWriteAddr(0x130000, big.data(), 2048), 0) << "the next write goes through";
}

TEST_F(Flash, NandSkipsBadBlocksOfTheTable)
{
    const std::vector<uint8_t> table = BadBlockPage({3});
    Sim().SetProfile(0x35);
    ASSERT_EQ(Sim().WriteNorRaw(0x100000, table.data(), 2048), 0);
    // The planted table marks block 3, and the 0xA5 in byte 2047 also marks blocks 2040, 2042,
    // 2045 and 2047. That is why BBT.txt lists five blocks.
    OpenAndLoad(0x35);
    EXPECT_EQ(Env().Dir().readFile(QStringLiteral("BBT.txt")),
              QByteArray("3\r\n2040\r\n2042\r\n2045\r\n2047\r\n"));

    const std::vector<uint8_t> data = Pattern(2048, 4);
    // Page 192 is page 0 of block 3. With block 3 bad, the data lands on page 0 of block 4, which
    // is page 256.
    EXPECT_EQ(TQ_FlashWriteAddr(192, data.data(), 2048), 0);
    EXPECT_EQ(Sim().nandPage(256), data) << "block 3 is skipped";
    const std::vector<uint8_t> other = Pattern(2048, 5);
    // In the same way, page 200 (block 3, page 8) is read from page 264 of block 4, so the raw
    // page planted there is what comes back.
    ASSERT_EQ(Sim().WriteNandRaw(264, other.data()), 0);
    std::vector<uint8_t> back(2048);
    EXPECT_EQ(TQ_FlashReadAddr(200, back.data(), 2048), 0);
    EXPECT_EQ(back, other);
    EXPECT_EQ(Sim().ViolationCount(), 0);
}

TEST_F(Flash, NandBlockThatFailsIsMarkedAndTheDataMoves)
{
    OpenAndLoad(0x35);
    // Block 5 fails, so the write to its first page moves to page 384 of block 6. Block 5's bit,
    // bit 5 of byte 1792, is then set in the table on the card.
    Sim().SetNandBadBlock(5, 1);
    const std::vector<uint8_t> data = Pattern(2048, 6);
    EXPECT_EQ(TQ_FlashWriteAddr(5 * 64, data.data(), 2048), 0);
    EXPECT_EQ(Sim().nandPage(6 * 64), data);
    const std::vector<uint8_t> table = Sim().nor(0x100000, 2048);
    EXPECT_EQ(table[1792] & (1u << 5), 1u << 5) << "block 5 recorded as bad on the card";
    EXPECT_EQ(table[2047], 0xA5);
    EXPECT_TRUE(Env().ErrorLog().contains("err::bad Flash !!! "));
    // Later writes to that block go past it at once.
    const std::vector<uint8_t> later = Pattern(2048, 7);
    EXPECT_EQ(TQ_FlashWriteAddr(5 * 64, later.data(), 2048), 0);
    EXPECT_EQ(Sim().nandPage(6 * 64), later);
}

TEST_F(Flash, OffLineDocumentIsDownloadedInWholePagesAndReadBack)
{
    OpenAndLoad(0x35);
    // 5000 bytes are two whole 2048-byte pages plus a 904-byte tail.
    const std::vector<uint8_t> doc = Pattern(5000, 8);
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("doc.bin"),
                                      QByteArray(reinterpret_cast<const char*>(doc.data()), 5000)));
    const QString path = Env().Path(QStringLiteral("doc.bin"));
    // Slot 3 starts at NAND page 12288 on this card.
    EXPECT_EQ(TQ_DownLoadOffFile(path.toUtf8().constData(), 3), 0);
    EXPECT_EQ(Sim().nandPage(12288), std::vector<uint8_t>(doc.begin(), doc.begin() + 2048));
    EXPECT_EQ(Sim().nandPage(12289), std::vector<uint8_t>(doc.begin() + 2048, doc.begin() + 4096));
    EXPECT_EQ(Sim().nandPage(12290), std::vector<uint8_t>(2048, 0xFF)) << "the short tail is dropped";

    // The first read-back takes 2 pages from 12288. The second asks for 131070 + 16 = 131086
    // pages, past page 131072, which the last test shows is refused.
    unsigned int r1 = 0, r2 = 0;
    EXPECT_EQ(TQ_SendCtrlCmd(0x100, 12288, 2, &r1, &r2), 0);
    const QByteArray readBack = Env().Dir().readFile(QStringLiteral("OffDocReadBack.tmp"));
    EXPECT_EQ(readBack, QByteArray(reinterpret_cast<const char*>(doc.data()), 4096));
    // Pages beyond the flash are refused, not read.
    EXPECT_EQ(TQ_SendCtrlCmd(0x100, 131070, 16, &r1, &r2), 2);

    EXPECT_EQ(TQ_DownLoadOffFile(Env().Path("missing.bin").toUtf8().constData(), 2), 8);
    EXPECT_TRUE(Messages::Contains("Can't Open OffLine File"));
    EXPECT_EQ(TQ_DownLoadOffFile(path.toUtf8().constData(), 17), 0) << "no such slot: nothing written";
}

TEST_F(Flash, ReadBackThatLosesTheLinkKeepsThePreviousFile)
{
    OpenAndLoad(0x35);
    const QByteArray previous("an earlier read-back");
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("OffDocReadBack.tmp"), previous));
    // Three failed bulk receives break the link during the read-back, so the export returns 1.
    Sim().FailBulkRecv(3);
    unsigned int r1 = 0, r2 = 0;
    EXPECT_EQ(TQ_SendCtrlCmd(0x100, 12288, 2, &r1, &r2), 1);
    // The earlier file must survive, and no other read-back file may remain beside it.
    EXPECT_EQ(Env().Dir().readFile(QStringLiteral("OffDocReadBack.tmp")), previous);
    const QStringList left = QDir(Env().Path(QString())).entryList({QStringLiteral("OffDocReadBack*")});
    EXPECT_EQ(left, QStringList{QStringLiteral("OffDocReadBack.tmp")}) << "no partial file stays behind";
}

TEST_F(Flash, DocumentThatDoesNotFitIsRefused)
{
    OpenAndLoad(0x35);
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("doc.bin"), QByteArray(3 * 1024, 'a')));
    const QByteArray path = Env().Path(QStringLiteral("doc.bin")).toUtf8();
    EXPECT_EQ(TQ_DownLoadOffFile(path.constData(), 99), 12);
    EXPECT_TRUE(Messages::Contains("OffLineFile is too Big"));
}

TEST_F(Flash, CardWithoutOffLineFunctionSaysSo)
{
    OpenAndLoad(0x60); // above version 68 and without a flash check type
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("doc.bin"), QByteArray(4096, 'a')));
    // 27 is the refusal for a card without the off-line function.
    EXPECT_EQ(TQ_DownLoadOffFile(Env().Path("doc.bin").toUtf8().constData(), 1), 27);
    EXPECT_TRUE(Messages::Contains("当前板卡无脱机功能"));
}

TEST_F(Flash, HeaderEntriesAreBoundToAnyCard)
{
    OpenAndLoad(0x35);
    // Byte 0 holds the count 2. The 16 entries of 33 bytes follow from byte 7, so they end at byte
    // 7 + 16 × 33 = 535.
    std::vector<uint8_t> header(TQ_FLASH_HEAD_SIZE, 0);
    header[0] = 2;
    for (int k = 0; k < 16; ++k) {
        uint8_t* entry = &header[7 + 33 * k];
        entry[0] = 0x11;
        // Each entry carries 0x11 in byte 0, 0x1234 little-endian in bytes 21–22 and 0x5678 in
        // bytes 23–24.
        entry[21] = 0x34;
        entry[22] = 0x12;
        entry[23] = 0x78;
        entry[24] = 0x56;
    }
    // The export rewrites the caller's buffer in place: both words become 0x8000 and byte 0
    // becomes 0xFF in every entry. The card then returns exactly that rewritten header.
    EXPECT_EQ(TQ_SetOffFileHead(header.data()), 0);
    for (int k = 0; k < 16; ++k) {
        const uint8_t* entry = &header[7 + 33 * k];
        EXPECT_EQ(entry[21] | entry[22] << 8, 0x8000);
        EXPECT_EQ(entry[23] | entry[24] << 8, 0x8000);
        EXPECT_EQ(entry[0], 0xFF);
    }
    std::vector<uint8_t> back(TQ_FLASH_HEAD_SIZE, 0);
    unsigned char* out = back.data();
    EXPECT_EQ(TQ_GetOffFileHead(&out), 0);
    EXPECT_EQ(back, header);
}

TEST_F(Flash, ResetWritesTheResetBufferOfTheCheckType)
{
    OpenAndLoad(0x60);
    EXPECT_EQ(TQ_ResetCardFlash(), 0);
    const std::vector<uint8_t> page = Sim().nor(0x160000, 2048);
    const auto word = [&page](size_t i) {
        uint32_t v = 0;
        std::memcpy(&v, &page[4 * i], 4);
        return v;
    };
    EXPECT_EQ(word(0), 0x50000000u);
    EXPECT_EQ(word(1), 0x57000001u);
    EXPECT_EQ(word(2), 0x51100001u);
    // Only 15 blocks are checked. On a little-endian host the top byte of block 15's last word is
    // byte 2047, which holds the 0xA5 page marker instead of 0x5A.
    for (size_t block = 0; block < 15; ++block)
        EXPECT_EQ(word(block * 32 + 31) >> 24, 0x5Au) << block;
    EXPECT_EQ(page[2047], 0xA5);
    bool reloaded = false;
    for (const SimCardFlashOp& op : OpsOf(Sim(), SIMCARD_FLASH_RELOAD))
        reloaded |= op.address == 0x30000008u;
    EXPECT_TRUE(reloaded);
}

TEST_F(Flash, AddressesOutsideTheFlashAreRefused)
{
    struct Row {
        int profile;
        unsigned int address;
    };
    // The rows are NOR address 0x1000000, NOR address one byte past 0x130000, and NAND page
    // 131072. Each must be refused with 2 for both the write and the read.
    for (const Row& row : {Row{0x60, 0x1000000}, Row{0x60, 0x130001}, Row{0x35, 131072}}) {
        SCOPED_TRACE(row.address);
        FreshCard();
        OpenAndLoad(row.profile);
        std::vector<uint8_t> page(2048, 0x5A);
        EXPECT_EQ(TQ_FlashWriteAddr(row.address, page.data(), 2048), 2);
        EXPECT_EQ(TQ_FlashReadAddr(row.address, page.data(), 2048), 2);
        EXPECT_EQ(Sim().ViolationCount(), 0) << "nothing outside the chip was touched";
    }
}
