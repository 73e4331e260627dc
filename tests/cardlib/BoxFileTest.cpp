// The old-box calibration file: what the field converter takes from it, and
// what a file that cannot be read leaves alone.

#include "BoxFileText.h"
#include "CardTestSupport.h"
#include "calibration/CCalibrate.h"
#include "services/MessageTable.h"

#include <cmath>
#include <limits>

namespace {

// The mark area as GetMarkRect reports it: width, height and Z.
struct Field {
    double x, y, z;
};

Field FieldOf(const CCalibrate& cali)
{
    Field f{};
    cali.GetMarkRect(&f.x, &f.y, &f.z);
    return f;
}

// Each Create writes the text to ini/Test.box and loads it into the same converter, so a failed
// load can be checked against the last good one.
class BoxFile : public CardFixture
{
protected:
    // Creates the converter from the text (written to the ini folder).
    int Create(const std::string& text)
    {
        EXPECT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/Test.box"), QByteArray::fromStdString(text)));
        return m_cali.Create(Env().Path(QStringLiteral("ini/Test.box")).toStdString());
    }
    int Create(const BoxFileText& file) { return Create(file.Text()); }

    CCalibrate m_cali;
};

} // namespace

TEST_F(BoxFile, GridFileGivesTheFieldAndEitherZSource)
{
    struct Row {
        uint32_t zFromPost;
        double expectedZ;
    };
    // Only flag value 1 takes Z from post0 (30); 0 and 7 both take c3d[2] (25). grid[0] sets both
    // sides of the square field and grid[9] the scale.
    for (const Row row : {Row{0, 25.0}, Row{1, 30.0}, Row{7, 25.0}}) {
        SCOPED_TRACE(row.zFromPost);
        BoxFileText file = BoxFileText::Field(80.0);
        file.zFromPostObjective = row.zFromPost;
        file.c3d[2] = 25.0;
        file.post0 = 30.0;
        file.grid[9] = 1.25;
        ASSERT_EQ(Create(file), 0);
        const Field f = FieldOf(m_cali);
        EXPECT_EQ(f.x, 80.0);
        EXPECT_EQ(f.y, 80.0);
        EXPECT_EQ(f.z, row.expectedZ);
        EXPECT_EQ(m_cali.GetScale(), 1.25);
    }
    // Version 0 has no Z-source flag: the 3-D record gives Z.
    BoxFileText old = BoxFileText::Field(60.0);
    // Version 0 leaves the four header values out of the text, so the reader must not expect them.
    old.version = 0;
    old.c3d[2] = 12.0;
    ASSERT_EQ(Create(old), 0);
    EXPECT_EQ(FieldOf(m_cali).z, 12.0);
    // The conversions work on that field.
    int bx = 0, by = 0, bz = 0;
    // On the 60 mm field, x 0 is the centre and maps to 32767, and y −30 is the edge and maps to
    // 0.
    m_cali.MmToBit(0.0, -30.0, 0.0, bx, by, bz);
    EXPECT_EQ(bx, 32767);
    EXPECT_EQ(by, 0);
}

TEST_F(BoxFile, SizesThatGiveNoFieldTakeTheConstructedOnes)
{
    struct Row {
        const char* name;
        uint32_t type;
        double grid1, sizeX, sizeY, z;
        Field expected;
        int messages;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Unusable sizes keep the converter's own values, 100 by 100 with Z 17. A grid of 0 or a NaN
    // super size logs the error twice. A 0.05 super width keeps only X, takes Y as 80 and logs
    // once. A Z of 0 or infinity falls back to 17 without a message.
    const Row rows[] = {
        {"grid of 0", 0, 0.0, 0, 0, 20.0, {100.0, 100.0, 20.0}, 2},
        {"super 0.05 by 80", 1, 100.0, 0.05, 80.0, 20.0, {100.0, 80.0, 20.0}, 1},
        {"super of no number", 1, 100.0, nan, 0.1, 20.0, {100.0, 100.0, 20.0}, 2},
        {"Z of 0", 0, 70.0, 0, 0, 0.0, {70.0, 70.0, 17.0}, 0},
        {"infinite Z", 0, 70.0, 0, 0, std::numeric_limits<double>::infinity(), {70.0, 70.0, 17.0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoxFileText file = BoxFileText::Field(row.grid1);
        file.type = row.type;
        file.sizeX = row.sizeX;
        file.sizeY = row.sizeY;
        file.c3d[2] = row.z;
        // Made per row so the message count covers only this row's load.
        const DebugOutput debug;
        ASSERT_EQ(Create(file), 0);
        const Field f = FieldOf(m_cali);
        EXPECT_EQ(f.x, row.expected.x);
        EXPECT_EQ(f.y, row.expected.y);
        EXPECT_EQ(f.z, row.expected.z);
        EXPECT_EQ(debug.Count("SUPER DATA ERR!"), row.messages);
    }
}

TEST_F(BoxFile, SuperGridIsReadForAnyNodeCount)
{
    BoxFileText file;
    file.type = 1;
    // With superN of 1, Text writes none of the five values, yet the model still ends with 100 as
    // the first.
    file.superN = 1; // without its five values
    file.rows = 2;
    file.columns = 3;
    file.sizeX = 90.0;
    file.sizeY = 45.0;
    // 2 rows by 3 columns, two values per node, gives 12 values.
    file.superGrid.assign(12, 0.5);
    file.post0 = 33.0; // read after the grid, so the grid was read whole
    file.zFromPostObjective = 1;
    ASSERT_EQ(Create(file), 0);
    const Field f = FieldOf(m_cali);
    EXPECT_EQ(f.x, 90.0);
    EXPECT_EQ(f.y, 45.0);
    EXPECT_EQ(f.z, 33.0);
    EXPECT_EQ(m_cali.Model().superGrid.size(), 12u);
    EXPECT_EQ(m_cali.Model().superValues[0], 100.0);
}

TEST_F(BoxFile, PostObjectiveCountBelowZeroReadsNoPairs)
{
    BoxFileText file = BoxFileText::Field(50.0);
    // A negative count reads no pairs and consumes nothing, so the nine post values after it still
    // line up and post[8] reads 7.5.
    file.postCount = -3;
    file.post[8] = 7.5;
    ASSERT_EQ(Create(file), 0);
    EXPECT_TRUE(m_cali.Model().postA.empty());
    EXPECT_EQ(m_cali.Model().post[8], 7.5);

    file.postCount = 2;
    // Pairs alternate between A and B: 1 and 3 go to A, 2 and 4 to B.
    file.postPairs = {1.0, 2.0, 3.0, 4.0};
    ASSERT_EQ(Create(file), 0);
    EXPECT_EQ(m_cali.Model().postA, (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(m_cali.Model().postB, (std::vector<double>{2.0, 4.0}));
}

TEST_F(BoxFile, FilesThatCannotBeReadLeaveModelAndField)
{
    BoxFileText good = BoxFileText::Field(120.0);
    good.diffEnable = 1;
    good.diffCount = 1;
    good.diffEntries = {1, 2, 3, 4, 5};
    const std::string text = good.Text();

    // Each variant breaks one thing in an otherwise readable file.
    BoxFileText beyond = good;
    beyond.diffCount = 3; // three entries announced, one written
    BoxFileText negativeGrid = good;
    negativeGrid.type = 1;
    negativeGrid.rows = -1;
    BoxFileText negativeDiff = good;
    negativeDiff.diffCount = -1;
    negativeDiff.diffEntries.clear();
    std::string word = text;
    // %f writes 120 as 120.000000, which is the text replaced here.
    word.replace(word.find("120.000000"), 10, "abc");
    std::string decimalType = text;
    // The text starts "1 0" (version, type); replacing it puts 1.5 where the type integer is read.
    decimalType.replace(0, 3, "1 1.5");
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"cut short", text.substr(0, text.size() / 2)},
        {"count beyond the file", beyond.Text()},
        {"negative grid dimension", negativeGrid.Text()},
        {"negative difference count", negativeDiff.Text()},
        {"word for a number", word},
        {"decimal for an integer", decimalType},
        {"empty", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A good 150 mm load before each bad one sets the values that must survive.
        ASSERT_EQ(Create(BoxFileText::Field(150.0)), 0);
        EXPECT_EQ(Create(row.text), TQ_ERR_BOX_FILE);
        EXPECT_EQ(FieldOf(m_cali).x, 150.0);
        EXPECT_EQ(m_cali.Model().grid.db[0], 150.0);
    }
    // A missing file fails the same way and keeps the field.
    EXPECT_EQ(m_cali.Create(Env().Path(QStringLiteral("ini/Missing.box")).toStdString()), TQ_ERR_BOX_FILE);
    EXPECT_EQ(FieldOf(m_cali).x, 150.0);
}

TEST_F(BoxFile, BoxTypeOtherThanGridOrSuperGridIs10)
{
    ASSERT_EQ(Create(BoxFileText::Field(150.0)), 0);
    BoxFileText file = BoxFileText::Field(90.0);
    file.type = 2;
    // Type 2 is neither grid (0) nor super grid (1); the model's type stays 0 from the last good
    // load.
    EXPECT_EQ(Create(file), TQ_ERR_CALI_TYPE);
    EXPECT_EQ(FieldOf(m_cali).x, 150.0);
    EXPECT_EQ(m_cali.Model().nType, 0u);
}

TEST_F(BoxFile, CoordinateTypesAndTheirInverses)
{
    // Type 5 turns (1,2) into (−2,1) and RevCoord undoes it; type 9 leaves the point as it is.
    m_cali.SetCoord(5);
    double x = 1, y = 2;
    m_cali.Coord(x, y);
    EXPECT_EQ(x, -2);
    EXPECT_EQ(y, 1);
    m_cali.RevCoord(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    m_cali.SetCoord(9);
    m_cali.Coord(x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    // The high-precision offsets follow the coordinate type.
    std::vector<double> table(257 * 257 * 2, 0.0);
    table[0] = 1.0;
    table[1] = 2.0;
    m_cali.SetCoord(1);
    m_cali.HighPrecisionCaliTableRevCoord(reinterpret_cast<double(*)[2]>(table.data()));
    EXPECT_EQ(table[0], -1.0);
    EXPECT_EQ(table[1], 2.0);
}

// Without libCalvero the old-box set-up reads the box file but builds no
// table: the card keeps the correction it holds.
TEST_F(BoxFile, WithoutTheModuleTheCardKeepsItsTables)
{
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/Default.box"),
                                      QByteArray::fromStdString(BoxFileText::Field(100.0).Text())));
    // Only a box file is present; the checks below cover every NOR program and every command 83
    // issued during this load.
    OpenAndLoad(0x46);
    const QString log = Env().InfoLog();
    EXPECT_EQ(log.count(QStringLiteral("box calibration module not loaded")), 1);
    for (const SimCardFlashOp& op : Sim().flashOps())
        EXPECT_FALSE(op.kind == SIMCARD_FLASH_NOR_PROGRAM && op.address < 0x50000 + 130 * 2048) << op.address;
    for (const SimCardCommand& c : Sim().commandsNumbered(83))
        EXPECT_FALSE(c.p1 == 4 && c.p2 == 0x10000002) << "the card was told to take tables over";
}
