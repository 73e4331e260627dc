// The new-box calibration through its exports, with the box-calibration
// stand-in: what libCalvero receives, and the tables it leads to in flash.

#include "CardTestSupport.h"

#include <cmath>
#include <cstring>

namespace {

// Reads channel 0 or 1 of node (i, j) from a table of 65 by 65 nodes at base, 8 bytes per node.
// For example, node (64, 64) channel 1 sits at base + 8·4224 + 4.
uint32_t ImageEntry(SimCardControl& sim, uint32_t base, int i, int j, int channel)
{
    const std::vector<uint8_t> bytes = sim.nor(base + 8 * (65 * i + j) + 4 * channel, 4);
    uint32_t v = 0;
    std::memcpy(&v, bytes.data(), 4);
    return v;
}

// Maps mm on −half..half to 0..4194304 table units, rounded: 0 mm gives 2097152 and −half gives 0.
uint32_t TableUnits(double mm, double half)
{
    return static_cast<uint32_t>(static_cast<int64_t>(std::round((half + mm) / (2 * half) * 4194304.0)));
}

SBoxPara CurrentRecord()
{
    SBoxPara record{};
    TQ_GetCaliPara(&record);
    return record;
}

} // namespace

using CalibrationExport = CardFixture;

TEST_F(CalibrationExport, BoxValuesAreRearrangedOnlyWithTheMarkedFlag)
{
    OpenAndLoad();
    SBoxPara record = CurrentRecord();
    record.bInvMirror1 = 1;
    record.bSwapXY = 1;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            record.dbBox9X[r][c] = 10 * r + c;
            record.dbBox9Y[r][c] = 100 + 10 * r + c;
        }
    struct Row {
        uint32_t flags;
        bool rearranged;
    };
    // Only the first flag word leads to rearrangement; with the other, libCalvero sees the values
    // as set.
    for (const Row& row : {Row{0xA5000001u, true}, Row{0x5A000001u, false}}) {
        SCOPED_TRACE(row.flags);
        record.nCaliFlags = row.flags;
        ASSERT_EQ(TQ_SetCaliPara(&record), 0);
        SBoxPara seen{};
        ASSERT_EQ(Env().Calvero()->LastRecord(&seen), 0);
        EXPECT_EQ(Env().Calvero()->LastMode(), 1);
        // Y[0][2] is 102; reversing Y's columns puts it at column 0 before it moves into X.
        if (row.rearranged) {
            // Rows of X exchanged first, then X and Y swapped.
            EXPECT_EQ(Box9Y(seen, 0, 0), 10.0);
            EXPECT_EQ(Box9Y(seen, 1, 2), 2.0);
            // Columns of Y reversed, then moved into X.
            EXPECT_EQ(Box9X(seen, 0, 0), 102.0);
        } else {
            // Unchanged: X[0][0] stays 0 and Y[1][2] stays 100 + 10 + 2.
            EXPECT_EQ(Box9X(seen, 0, 0), 0.0);
            EXPECT_EQ(Box9Y(seen, 1, 2), 112.0);
        }
    }
    // A record handed out and back again loses the flags word for good.
    SBoxPara out = CurrentRecord();
    // The record read back carries flags 0, and storing it again writes 0 into the file, so the
    // marked flags survive no round trip.
    EXPECT_EQ(out.nCaliFlags, 0u);
    ASSERT_EQ(TQ_SetCaliPara(&out), 0);
    SBoxPara stored;
    // The stored record is taken from the first 2048 bytes of the file.
    std::memcpy(&stored, Env().Dir().readFile("ini/CaliPara.cl").constData(), 2048);
    EXPECT_EQ(stored.nCaliFlags, 0u);
}

TEST_F(CalibrationExport, RedPointerTakesTheExtraAngleWhenAsked)
{
    OpenAndLoad();
    SBoxPara record = CurrentRecord();
    record.dbAngle = 2.0;
    record.dbLightAngle = 1.5;
    // This flag word has the red pointer add dbLightAngle, so red is turned by 3.5° while the
    // laser is turned by 2°.
    record.nCaliFlags = 0xA5000002u;
    record.dbMaxArea = 110.0;
    ASSERT_EQ(TQ_SetCaliPara(&record), 0);
    double range = 0;
    TQ_GetBoxRange(&range);
    ASSERT_DOUBLE_EQ(range, 110.0);
    const double h = 55.0;
    // Node (64, 64) is the corner (h, h) of the 110 mm box; rotated by −degrees, it gives the
    // expected x and y in mm.
    const auto rotated = [h](double degrees) {
        const double a = -degrees * M_PI / 180.0;
        return std::make_pair(std::cos(a) * h - std::sin(a) * h, std::cos(a) * h + std::sin(a) * h);
    };
    const auto laser = rotated(2.0);
    const auto red = rotated(3.5);
    EXPECT_EQ(ImageEntry(Sim(), 0, 64, 64, 0), TableUnits(laser.first, h));
    EXPECT_EQ(ImageEntry(Sim(), 0, 64, 64, 1), TableUnits(laser.second, h));
    EXPECT_EQ(ImageEntry(Sim(), 0x50000, 64, 64, 0), TableUnits(red.first, h));
    EXPECT_EQ(ImageEntry(Sim(), 0x50000, 64, 64, 1), TableUnits(red.second, h));
}

TEST_F(CalibrationExport, RecordOfTheWrongGenerationIsRefused)
{
    // Under the first load setting the new-box call is refused with 2; under the second, the
    // old-box file call is.
    OpenAndLoad(0x46);
    SBoxPara record = CurrentRecord();
    EXPECT_EQ(TQ_SetCaliPara(&record), 2);
    EXPECT_TRUE(Messages::Contains("当前系统不支持新Box方法"));
    FreshCard();
    OpenAndLoad(0x60);
    EXPECT_EQ(TQ_SetCaliParaFile(), 2);
    EXPECT_TRUE(Messages::Contains("当前系统不支持旧Box方法"));
}

TEST_F(CalibrationExport, HighPrecisionOffsetsShiftTheNodes)
{
    Env().SetKey("HARDWARE", "bHighPrecisionCali", 1);
    // 257 by 257 entries of two doubles, 16 bytes each.
    QByteArray offsets(257 * 257 * 16, '\0');
    // Entry (128, 128), the field centre, moves by (+1, -2) mm.
    const double d[2] = {1.0, -2.0};
    offsets.replace((128 * 257 + 128) * 16, 16, QByteArray(reinterpret_cast<const char*>(d), 16));
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/HighPrecisionCali.cl"), offsets));
    OpenAndLoad();
    const double h = 80.0;
    // Offset entry (128, 128) matches image node (32, 32), since the 257 grid takes four steps per
    // 65-grid node. The centre's plain position is 0, so the entry is just the offset.
    EXPECT_EQ(ImageEntry(Sim(), 0, 32, 32, 0), TableUnits(1.0, h));
    EXPECT_EQ(ImageEntry(Sim(), 0, 32, 32, 1), TableUnits(-2.0, h));
    EXPECT_EQ(ImageEntry(Sim(), 0x50000, 32, 32, 0), TableUnits(0.0, h)) << "red has no file";

    // A file one byte short is refused and the table built without it.
    FreshCard();
    Env().SetKey("HARDWARE", "bHighPrecisionCali", 1);
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/HighPrecisionCali.cl"), offsets.left(offsets.size() - 1)));
    OpenAndLoad();
    EXPECT_TRUE(Messages::Contains("高精度校正文件读取失败！"));
    EXPECT_EQ(ImageEntry(Sim(), 0, 32, 32, 0), TableUnits(0.0, h));

    // So is a file of the right size with an offset that is no number.
    FreshCard();
    Env().SetKey("HARDWARE", "bHighPrecisionCali", 1);
    // Entry (4, 8) is image node (1, 2). One NaN refuses the whole file, so even the centre loses
    // its offset.
    const double nan[2] = {std::nan(""), 0.0};
    offsets.replace((4 * 257 + 8) * 16, 16, QByteArray(reinterpret_cast<const char*>(nan), 16));
    ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/HighPrecisionCali.cl"), offsets));
    OpenAndLoad();
    EXPECT_TRUE(Messages::Contains("高精度校正文件读取失败！"));
    EXPECT_EQ(ImageEntry(Sim(), 0, 32, 32, 0), TableUnits(0.0, h));
    // Node (1, 2) keeps its plain x: −80 + 2·(160/64) = −75 mm.
    EXPECT_EQ(ImageEntry(Sim(), 0, 1, 2, 0), TableUnits(-h + 2 * h / 64 * 2, h));
}

TEST_F(CalibrationExport, CorrectionsThatAreNoTableValuesLeaveTheTablesAsTheyWere)
{
    OpenAndLoad();
    const std::vector<uint8_t> laser = Sim().nor(0, 17 * 2048);
    const std::vector<uint8_t> red = Sim().nor(0x50000, 17 * 2048);
    const QByteArray file = Env().Dir().readFile("ini/CaliPara.cl");
    const SBoxPara before = CurrentRecord();
    double range = 0;
    TQ_GetBoxRange(&range);
    // A NaN scale and an enormous one both yield invalid table values, which must be refused
    // before anything is written.
    for (const double scale : {std::nan(""), 1e12}) {
        SCOPED_TRACE(scale);
        Env().Calvero()->SetScale(scale, 1.0);
        Messages::Reset();
        SBoxPara record = CurrentRecord();
        record.dbMaxArea = 2 * range + 10; // a new box size that must not be taken either
        EXPECT_NE(TQ_SetCaliPara(&record), 0);
        EXPECT_TRUE(Messages::Contains("校正表计算结果无效，板卡保留原校正表"));
        EXPECT_EQ(Sim().nor(0, 17 * 2048), laser);
        EXPECT_EQ(Sim().nor(0x50000, 17 * 2048), red);
        EXPECT_EQ(Env().Dir().readFile("ini/CaliPara.cl"), file);
        const SBoxPara now = CurrentRecord();
        EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0);
        double nowRange = 0;
        TQ_GetBoxRange(&nowRange);
        EXPECT_EQ(nowRange, range);
    }
}

TEST_F(CalibrationExport, AFailedFlashWriteLeavesRecordFileAndFlashAsTheyWere)
{
    OpenAndLoad();
    const std::vector<uint8_t> laser = Sim().nor(0, 17 * 2048);
    const std::vector<uint8_t> red = Sim().nor(0x50000, 17 * 2048);
    const QByteArray file = Env().Dir().readFile("ini/CaliPara.cl");
    const SBoxPara before = CurrentRecord();
    // The laser table is written whole, the red one fails half-way.
    Sim().SetFlashFault(SIMCARD_FAULT_PROGRAM, 0x50000 + 5 * 2048, 1);
    SBoxPara record = before;
    record.dbOffX = 3.0;

    EXPECT_NE(TQ_SetCaliPara(&record), 0);

    // The laser table, already rewritten, reads as it did before the call.
    EXPECT_EQ(Sim().nor(0, 17 * 2048), laser);
    EXPECT_EQ(Sim().nor(0x50000, 17 * 2048), red);
    EXPECT_EQ(Env().Dir().readFile("ini/CaliPara.cl"), file);
    const SBoxPara now = CurrentRecord();
    EXPECT_EQ(std::memcmp(&now, &before, sizeof now), 0);

    // The same record goes through once the flash takes it.
    EXPECT_EQ(TQ_SetCaliPara(&record), 0);
    EXPECT_NE(Sim().nor(0, 17 * 2048), laser);
    EXPECT_EQ(CurrentRecord().dbOffX, 3.0);
}
