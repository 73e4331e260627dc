// Old-generation cards: the box file gives the field, the calibration module
// of libCalvero the correction tables the card keeps in flash, and vectors
// reach the card in 16-bit field units.

#include "BoxFileText.h"
#include "EngineTestSupport.h"

#include <QFileInfo>

#include <cstring>

namespace {

// One image spans 130 pages of 2048 bytes, 266,240 bytes in all. That holds one 264,196-byte table
// of 257 by 257 four-byte nodes, plus a 2,044-byte tail.
constexpr int kImagePages = 130;
constexpr size_t kTableBytes = 257 * 257 * 4;
// The second parameter that TablesTakenOver looks for in a command 83 whose first parameter is 4.
constexpr uint32_t kTakeTablesOver = 0x10000002;

// One table node: the X and Y field units, each from 0 to 65,535.
struct Node {
    uint16_t x, y;
};

class OldBox : public EngineFixture
{
protected:
    // An ASSERT here only leaves this helper, so a failed write does not stop the calling test by
    // itself.
    void WriteBox(const BoxFileText& file)
    {
        ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/Default.box"), QByteArray::fromStdString(file.Text())));
    }

    // One table image as the card holds it: NOR at 0 and 0x50000 on a NOR
    // card, NAND pages 116,224 and 117,248 on a NAND one.
    std::vector<uint8_t> Image(int profile, bool red)
    {
        // Every profile other than 0x35 is read as NOR; the red image starts 0x50000 bytes in.
        if (profile != 0x35)
            return Sim().nor(red ? 0x50000 : 0, kImagePages * 2048);
        std::vector<uint8_t> image;
        // The NAND image is 130 consecutive pages joined in order. The callers check the total
        // size, which catches a page of the wrong length.
        for (uint32_t page = 0; page < kImagePages; ++page) {
            const std::vector<uint8_t> p = Sim().nandPage((red ? 117248 : 116224) + page);
            image.insert(image.end(), p.begin(), p.end());
        }
        return image;
    }

    // Node (i, j) sits at byte 4 * (257 * i + j); for the centre (128, 128) that is byte 132,096.
    // The first 16-bit half in memory is Y and the second is X, so the pair is swapped on return.
    static Node NodeOf(const std::vector<uint8_t>& image, int i, int j)
    {
        uint16_t yx[2];
        std::memcpy(yx, image.data() + 4 * (257 * i + j), 4);
        return {yx[1], yx[0]};
    }

    // Counts the NOR and NAND program operations among the recorded flash operations; each match
    // adds the bool as 0 or 1.
    int TableWrites()
    {
        int n = 0;
        for (const SimCardFlashOp& op : Sim().flashOps())
            n += op.kind == SIMCARD_FLASH_NOR_PROGRAM || op.kind == SIMCARD_FLASH_NAND_PROGRAM;
        return n;
    }

    // True once any recorded command 83 carries 4 and kTakeTablesOver. Callers clear the records
    // first, so the check covers only the call under test.
    bool TablesTakenOver()
    {
        for (const SimCardCommand& c : Sim().commandsNumbered(83))
            if (c.p1 == 4 && c.p2 == kTakeTablesOver)
                return true;
        return false;
    }

    // The X field units of an immediate move to x mm (command 4).
    uint32_t MovedX(double x)
    {
        // Only commands recorded after this count are looked at, so moves from earlier calls are
        // ignored.
        const int first = Sim().CommandCount();
        EXPECT_EQ(TQ_MicMoveScan(x, 0, 0), 0);
        const std::vector<SimCardCommand> moves = Sim().commandsNumbered(4, first);
        // Keeps the low 16 bits of the second parameter of the last command 4. 0xFFFFFFFF lies
        // outside that range and so marks that no move was sent.
        return moves.empty() ? 0xFFFFFFFF : moves.back().p2 & 0xFFFF;
    }
};

} // namespace

TEST_F(OldBox, TablesFollowTheFieldAndItsTransformation)
{
    struct Row {
        const char* name;
        double orgX;
        int coordType;
        int i, j;
        Node expected;
    };
    // A 100 mm field spans -50 to 50 mm, so node 128 is 0 mm, or 32,767. An ORG_X of 10 mm gives
    // the centre node (10 + 50) / 100 of 65,535, which is 39,321. COORD_TYPE 1 mirrors X, so the
    // first node reads 65,535.
    const Row rows[] = {
        {"first node", 0, 0, 0, 0, {0, 0}},
        {"centre", 0, 0, 128, 128, {32767, 32767}},
        {"last node", 0, 0, 256, 256, {65535, 65535}},
        {"field offset 10 mm", 10, 0, 128, 128, {39321, 32767}},
        {"X reversed", 0, 1, 0, 0, {65535, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshCard();
        Env().SetKey("HARDWARE", "ORG_X", row.orgX);
        Env().SetKey("HARDWARE", "COORD_TYPE", row.coordType);
        WriteBox(BoxFileText::Field(100.0));
        // Profile 0x46 is read through the NOR branch of Image.
        OpenAndLoad(0x46);
        const Node node = NodeOf(Image(0x46, false), row.i, row.j);
        EXPECT_EQ(node.x, row.expected.x);
        EXPECT_EQ(node.y, row.expected.y);
    }
}

TEST_F(OldBox, PushWritesBothImagesOnceAndTheCardTakesThemOver)
{
    // 0x46 exercises the NOR image layout and 0x35 the NAND one.
    for (const int profile : {0x46, 0x35}) {
        SCOPED_TRACE(profile);
        FreshCard();
        WriteBox(BoxFileText::Field(100.0));
        OpenAndLoad(profile);
        EXPECT_TRUE(TablesTakenOver());
        for (const bool red : {false, true}) {
            const QString file = Env().Path(red ? QStringLiteral("BoxR.xls") : QStringLiteral("Box.xls"));
            const QByteArray table = Env().Dir().readFile(QFileInfo(file).fileName());
            // The host copy of each table, Box.xls or BoxR.xls, must be exactly one table long
            // before it is compared with the card image.
            ASSERT_EQ(table.size(), static_cast<int>(kTableBytes));
            const std::vector<uint8_t> image = Image(profile, red);
            ASSERT_EQ(image.size(), kImagePages * 2048u);
            EXPECT_EQ(std::memcmp(image.data(), table.constData(), kTableBytes), 0) << "the table first";
            // The 2,044-byte tail is 2,043 zero bytes followed by a final 0xA5.
            EXPECT_TRUE(std::all_of(image.begin() + kTableBytes, image.end() - 1, [](uint8_t b) { return b == 0; }));
            EXPECT_EQ(image.back(), 0xA5);
        }
        // With the records cleared, only the settings reload is seen. Tables the card already
        // holds must be neither programmed again nor taken over again.
        Sim().ClearRecords();
        ASSERT_EQ(TQ_SetCardParaFile(""), 0);
        EXPECT_EQ(TableWrites(), 0) << "the card holds these tables already";
        EXPECT_FALSE(TablesTakenOver());
    }
}

TEST_F(OldBox, ReloadTakesAFixedFileOrANewScale)
{
    WriteBox(BoxFileText::Field(100.0));
    OpenAndLoad(0x46);
    const std::vector<uint8_t> identity = Image(0x46, false);

    Sim().ClearRecords();
    // A reload with no change to the box file or the scale must leave flash untouched.
    EXPECT_EQ(TQ_SetCaliParaFile(), 0);
    EXPECT_EQ(TableWrites(), 0) << "nothing changed";

    // With an X scale of 0.5 the -50 mm corner lands at -25 mm. (-25 + 50) / 100 of 65,535 is
    // 16,383, and this must hold in both images.
    Env().Calvero()->SetScale(0.5, 1.0);
    EXPECT_EQ(TQ_SetCaliParaFile(), 0);
    EXPECT_TRUE(TablesTakenOver());
    EXPECT_EQ(NodeOf(Image(0x46, false), 0, 0).x, 16383) << "-50 mm scaled to -25 mm";
    EXPECT_EQ(NodeOf(Image(0x46, true), 0, 0).x, 16383);

    // A file that could not be read is read again once it is fixed.
    Env().Calvero()->SetScale(1.0, 1.0);
    WriteBox(BoxFileText::Field(100.0));
    // Half of a valid box file makes the reload fail with 9. Once the full file is written back,
    // the scale is the same as before, yet the reload must take the tables over again and restore
    // the identity image. So a read that failed is not remembered as done.
    std::string broken = BoxFileText::Field(100.0).Text();
    broken.resize(broken.size() / 2);
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/Default.box"), QByteArray::fromStdString(broken)));
    EXPECT_EQ(TQ_SetCaliParaFile(), 9);
    WriteBox(BoxFileText::Field(100.0));
    Sim().ClearRecords();
    EXPECT_EQ(TQ_SetCaliParaFile(), 0);
    EXPECT_TRUE(TablesTakenOver());
    EXPECT_EQ(Image(0x46, false), identity);
}

TEST_F(OldBox, BoxFileThatCannotBeReadLeavesFieldAndCardTables)
{
    // The rows are a missing file, the file cut 40 bytes short, a difference count of 4 beyond the
    // data, and the field size replaced by a word.
    const BoxFileText good = BoxFileText::Field(150.0);
    std::string cut = good.Text();
    cut.resize(cut.size() - 40);
    BoxFileText beyond = good;
    beyond.diffCount = 4;
    std::string word = good.Text();
    word.replace(word.find("150.000000"), 10, "wide");
    struct Row {
        const char* name;
        const char* text; // null: no file
    };
    const std::string beyondText = beyond.Text();
    const Row rows[] = {{"missing", nullptr},
                        {"cut short", cut.c_str()},
                        {"count beyond the file", beyondText.c_str()},
                        {"word for a number", word.c_str()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshCard();
        WriteBox(good);
        OpenAndLoad(0x46);
        // A 150 mm field spans -75 to 75 mm, so 10 mm is 85 / 150 of 65,535. That is 37,136.5,
        // sent as 37,136.
        const uint32_t x = MovedX(10.0);
        EXPECT_EQ(x, 37136u) << "(10 + 75) / 150 of the field";
        Messages::Reset();
        Sim().ClearRecords();
        if (row.text)
            ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/Default.box"), row.text));
        else
            ASSERT_TRUE(QFile::remove(Env().Path(QStringLiteral("ini/Default.box"))));
        // Each unreadable file still returns 0, shows only the box-file message, writes and takes
        // over nothing, and leaves later moves on the old 150 mm field.
        EXPECT_EQ(TQ_SetCardParaFile(""), 0);
        EXPECT_EQ(Messages::Texts(), std::vector<std::string>{"Can't Open Box File"});
        EXPECT_EQ(TableWrites(), 0);
        EXPECT_FALSE(TablesTakenOver());
        EXPECT_EQ(MovedX(10.0), x) << "the field stays";
    }
}

TEST_F(OldBox, VectorsReachTheCardInFieldUnits)
{
    // A 200 mm field spans -100 to 100 mm.
    WriteBox(BoxFileText::Field(200.0));
    OpenForMarking(0x46);
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    DOT3 line[] = {{0, 0, 0}, {50, 0, 0}};
    ASSERT_EQ(TQ_MarkVector(line, 2, 0), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    const std::vector<uint32_t> stream = Sim().taskStream();
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(stream.front(), 0x5110A55Au);
    std::vector<EngineWord> words = TaskWords(Sim());
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).endReport, 0x100u);
    EXPECT_TRUE(WordsMatching(words, 0xFF000000, 0x04000000).empty()) << "no table select on an old card";
    // The line ends at (50, 0): (50 + 100) / 200 and half of 65,535.
    const int end = FindWord(words, 0x0100BFFF);
    ASSERT_GE(end, 0);
    EXPECT_EQ(words[static_cast<size_t>(end) + 1].word, 0x01017FFFu);
    EXPECT_FALSE(WordsMatching(words, 0xFFFE0000, 0x01080000).empty()) << "park moves in the laser form";

    // A task started with 1 instead of 0 must drop every laser-form step and use the 0x0104,
    // 0x0105, 0x010C and 0x010D forms instead.
    ASSERT_EQ(TQ_MarkStart(1, 0, 0), 0);
    ASSERT_EQ(TQ_MarkVector(line, 2, 0), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    words = TaskWords(Sim());
    EXPECT_TRUE(WordsMatching(words, 0xFFFE0000, 0x01000000).empty()) << "no laser-form steps";
    EXPECT_FALSE(WordsMatching(words, 0xFFFF0000, 0x01040000).empty());
    EXPECT_FALSE(WordsMatching(words, 0xFFFF0000, 0x01050000).empty());
    EXPECT_FALSE(WordsMatching(words, 0xFFFF0000, 0x010C0000).empty());
    EXPECT_FALSE(WordsMatching(words, 0xFFFF0000, 0x010D0000).empty());

    // 10 mm in a 200 mm field is (10 + 100) / 200 of 65,535, which is 36,044 or 0x8CCC, in the low
    // half of p2. The high half holds 0x7FFF, the value for 0 mm.
    const int first = Sim().CommandCount();
    ASSERT_EQ(TQ_MicMoveScan(10, 0, 0), 0);
    const std::vector<SimCardCommand> moves = Sim().commandsNumbered(4, first);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].p1, 0x7FFFu);
    EXPECT_EQ(moves[0].p2, 0x7FFF8CCCu);
}
