// The field-correction record and its checks.

#include "CardTestSupport.h"
#include "FullDisk.h"
#include "calibration/CScan.h"
#include "calibration/CCaliLink.h"
#include "services/MyException.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include <QDir>

using Calibration = CardFixture;

// The shipped CaliPara.cl is exactly 2048 bytes and byte-for-byte the default record. Box9Y reads
// row 1, column 2 of the 3-wide table.
TEST_F(Calibration, ShippedRecordHoldsTheDefaults)
{
    SetBoxParaDefault();
    const QByteArray file = Env().Dir().readFile(QStringLiteral("ini/CaliPara.cl"));
    ASSERT_EQ(file.size(), 2048);
    EXPECT_EQ(std::memcmp(file.constData(), &g_boxParaS, 2048), 0);
    EXPECT_EQ(g_boxParaS.nTestBoxSize, 25000);
    EXPECT_EQ(Box9Y(g_boxParaS, 1, 2), 60.0);
}

TEST_F(Calibration, RecordVersionsAreChecked)
{
    struct Row {
        int version, subVersion;
        bool accepted;
        const char* fileText;
    };
    // One row below, one within and one above the accepted versions. The message each refused row
    // must produce is given as text.
    const Row rows[] = {{0, 1, false, "box文件版本较低，Box参数无效，请重新输入box参数保存"},
                        {1, 3, true, ""},
                        {3, 4, false, "box文件版本较高，Box参数无效"}};
    for (const Row& row : rows) {
        // Traces version × 10 + subversion, for example 13 for 1.3.
        SCOPED_TRACE(row.version * 10 + row.subVersion);
        SetBoxParaDefault();
        SBoxPara candidate = g_boxParaS;
        candidate.nVersion = row.version;
        candidate.nSubVersion = row.subVersion;
        candidate.dbOffX = 4.5;
        // On acceptance the check installs the candidate, so g_boxParaS takes its dbOffX of 4.5.
        // On refusal the default 0 stays.
        EXPECT_EQ(CheckBoxParaVer(&candidate, true, false), row.accepted);
        EXPECT_EQ(g_boxParaS.dbOffX, row.accepted ? 4.5 : 0.0);
        if (row.accepted)
            continue;
        Messages::Reset();
        try {
            // With the last argument true, a refusal shows its message and then throws code 2,
            // with m_bShow false so the catcher does not show it a second time.
            CheckBoxParaVer(&candidate, true, true);
            ADD_FAILURE() << "a reported refusal raises";
        } catch (const MyException& e) {
            EXPECT_EQ(e.m_nCode, 2);
            EXPECT_FALSE(e.m_bShow) << "already shown";
        }
        EXPECT_TRUE(Messages::Contains(row.fileText));
    }
}

TEST_F(Calibration, RecordWithANumberThatIsNoNumberIsRefusedAndTheFileKept)
{
    SetBoxParaDefault();
    const QByteArray before = Env().Dir().readFile(QStringLiteral("ini/CaliPara.cl"));
    struct Row {
        size_t offset;
        bool accepted;
    };
    // Offsets of double fields spread over the record. The reserved bytes are accepted because
    // they are never read as a number.
    const Row rows[] = {{offsetof(SBoxPara, dbLightOffsetX), false},
                        {offsetof(SBoxPara, dbTrape2), false},
                        {offsetof(SBoxPara, dbBox9X), false},
                        {offsetof(SBoxPara, nCaliFlags) - sizeof(double), false}, // last 25-point value
                        {offsetof(SBoxPara, dbLightAngle), false},
                        {offsetof(SBoxPara, reserved), true}}; // carried, never read as a number
    for (const Row& row : rows) {
        // Each field is tried with both NaN and infinity.
        for (const double bad : {std::nan(""), HUGE_VAL}) {
            SCOPED_TRACE(row.offset);
            SBoxPara candidate = g_boxParaS;
            // memcpy writes the raw double at a byte offset without needing the field's type or
            // alignment.
            std::memcpy(reinterpret_cast<char*>(&candidate) + row.offset, &bad, sizeof bad);
            EXPECT_EQ(CheckBoxParaVer(&candidate, true, false), row.accepted);
            if (row.accepted) {
                // The accepted candidate was installed with bad reserved bytes, so the defaults
                // are restored to keep the later comparisons with the file's contents valid.
                SetBoxParaDefault();
                continue;
            }
            Messages::Reset();
            // A save of a refused record returns 2 and leaves both the file and the record in
            // memory as they were.
            EXPECT_EQ(TQ_SaveCaliPara(&candidate), 2);
            EXPECT_TRUE(Messages::Contains("上位机软件box参数含无效数值，Box参数无效"));
            EXPECT_EQ(Env().Dir().readFile(QStringLiteral("ini/CaliPara.cl")), before);
            EXPECT_EQ(std::memcmp(&g_boxParaS, before.constData(), 2048), 0) << "the current record stays";
        }
    }
}

TEST_F(Calibration, ARecordTheDiskRefusesIsReportedAndNotTakenIntoUse)
{
    SetBoxParaDefault();
    const QByteArray before = Env().Dir().readFile(QStringLiteral("ini/CaliPara.cl"));
    SBoxPara candidate = g_boxParaS;
    candidate.dbOffX = 3.25;
    {
        const FullDisk disk(Env().Path(QStringLiteral("ini")));
        Messages::Reset();
        // When the file cannot be written, the save returns 9 and the old record stays in use.
        EXPECT_EQ(TQ_SaveCaliPara(&candidate), 9);
    }
    EXPECT_TRUE(Messages::Contains("Can't Open Box File"));
    EXPECT_EQ(Env().Dir().readFile(QStringLiteral("ini/CaliPara.cl")), before);
    SBoxPara inUse{};
    ASSERT_EQ(TQ_GetCaliPara(&inUse), 0);
    EXPECT_EQ(inUse.dbOffX, 0.0) << "the record in use is the one the file holds";

    ASSERT_EQ(TQ_SaveCaliPara(&candidate), 0);
    ASSERT_EQ(TQ_GetCaliPara(&inUse), 0);
    EXPECT_EQ(inUse.dbOffX, 3.25);
}

TEST_F(Calibration, ATableDumpThatCannotBeWrittenIsLogged)
{
    // The card must be open because the error log is only written while it is.
    ASSERT_EQ(Open(), 0) << "the open card keeps the error log";
    // A folder where the dump goes: no file can take its place.
    ASSERT_TRUE(QDir().mkpath(Env().Path(QStringLiteral("BoxR.xls/keep"))));
    // 130 tables of 2048 bytes each.
    std::vector<uint8_t> image(2048 * 130);
    g_scan.GetBoxData(true, image.data(), 130);
    EXPECT_TRUE(Env().ErrorLog().contains("BoxR.xls not written")) << Env().ErrorLog().toStdString();
    EXPECT_EQ(image.back(), 0xA5) << "the image is made all the same";
    // Removed so that later tests can write the dump.
    QDir(Env().Path(QStringLiteral("BoxR.xls"))).removeRecursively();
}

TEST_F(Calibration, ShortRecordFileCountsAsMissing)
{
    SetBoxParaDefault();
    SBoxPara record = g_boxParaS;
    record.dbOffX = 9.0;
    QByteArray bytes(reinterpret_cast<const char*>(&record), 2048);
    // One byte short of the 2048-byte record: it is read as a missing file, with the message shown
    // and the defaults kept.
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/CaliPara.cl"), bytes.left(2047)));
    g_caliLink.ReadPara(false);
    EXPECT_TRUE(Messages::Contains("Can't Open Box File"));
    EXPECT_EQ(g_boxParaS.dbOffX, 0.0);
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/CaliPara.cl"), bytes));
    g_caliLink.ReadPara(false);
    EXPECT_EQ(g_boxParaS.dbOffX, 9.0);
}

// Laser: x = (3 + 1) × 2 = 8, and y = 4 − 2 = 2, negated by bInvMirror2. Red: the quarter turn
// maps (3, 4) to (−4, 3), then x = (−4 + 1 + 0.5) × 2 = −5 and y = −((3 − 2) × 3) = −3.
TEST_F(Calibration, PointsAreTranslatedForLaserAndRed)
{
    SetBoxParaDefault();
    g_boxParaS.dbOffX = 1.0;
    g_boxParaS.dbOffY = -2.0;
    g_boxParaS.dbScaleX = 2.0;
    g_boxParaS.dbLightOffsetX = 0.5;
    g_boxParaS.dbLightScaleY = 3.0;
    g_boxParaS.bInvMirror2 = 1;
    g_caliLink.dbLaserSin = 0.0;
    g_caliLink.dbLaserCos = 1.0;
    g_caliLink.dbRedSin = 1.0; // a quarter turn for the red pointer
    g_caliLink.dbRedCos = 0.0;
    const double in[2] = {3.0, 4.0};
    double out[2];
    g_caliLink.Translate(in, out, false);
    EXPECT_DOUBLE_EQ(out[0], (3.0 + 1.0) * 2.0);
    EXPECT_DOUBLE_EQ(out[1], -(4.0 - 2.0));
    g_caliLink.Translate(in, out, true);
    EXPECT_DOUBLE_EQ(out[0], (-4.0 + 1.0 + 0.5) * 2.0);
    EXPECT_DOUBLE_EQ(out[1], -((3.0 - 2.0) * 3.0));
    // With the axes swapped and no mirroring, the laser result (8, 2) comes out as (2, 8).
    g_boxParaS.bSwapXY = 1;
    g_boxParaS.bInvMirror2 = 0;
    g_caliLink.Translate(in, out, false);
    EXPECT_DOUBLE_EQ(out[0], 2.0);
    EXPECT_DOUBLE_EQ(out[1], 8.0);
    // g_boxParaS is global, so it is reset for the tests that follow.
    SetBoxParaDefault();
}

TEST_F(Calibration, TableUnitsRoundHalfAwayFromZero)
{
    const double previous = g_caliLink.dbHalfSize;
    g_caliLink.dbHalfSize = 10.0;
    // Over a half size of 10, −10 to 10 mm maps linearly to 0 to 2^22, so 0 mm gives 2^21.
    EXPECT_EQ(g_caliLink.mmPos2PulsePos(0.0), 2097152u);
    EXPECT_EQ(g_caliLink.mmPos2PulsePos(-10.0), 0u);
    EXPECT_EQ(g_caliLink.mmPos2PulsePos(10.0), 4194304u);
    // −11 mm gives (−1 / 20) × 4194304 = −209715.2, which rounds to −209715 and is returned
    // wrapped into the unsigned type.
    EXPECT_EQ(static_cast<int32_t>(g_caliLink.mmPos2PulsePos(-11.0)), -209715) << "not clamped";
    EXPECT_EQ(CCaliLink::PulsePosWithoutTail(96.0), 2u) << "1.5 rounds up";
    // The global half size is put back for later tests.
    g_caliLink.dbHalfSize = previous;
}
