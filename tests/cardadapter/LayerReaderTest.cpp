/*
 * Writes a layer table whose values differ from layer to layer, downloads it through the card
 * adapter for a work run and for a red-light run, and then reads the card library's layer records
 * directly. It checks that each record holds its layer's values in the card's units: speeds per
 * microsecond, the power scaled by the maximum DA, the frequency as PWM ticks, and the edit-power
 * lists as ramp and dot lists.
 */
#include "CardOnSimFixture.h"

#include "engine/LayerTables.h"

namespace {
class LayerReaderTest : public CardOnSimFixture
{
};

// One ramp point reduced to plain values, so whole lists can be compared and printed.
struct Point
{
    uint32_t unit;
    double x;
    double power;
};

std::vector<Point> Points(const RampList& list)
{
    std::vector<Point> out;
    for (const LinePowerRampingPoint& p : list)
        out.push_back({p.unit, p.x, p.power});
    return out;
}

// Compares exactly, with no tolerance on x or power.
bool operator==(const Point& a, const Point& b)
{
    return a.unit == b.unit && a.x == b.x && a.power == b.power;
}

// Lets googletest print a point that differs in a failure message.
void PrintTo(const Point& p, std::ostream* out)
{
    *out << "(" << p.unit << ", " << p.x << ", " << p.power << ")";
}
}

TEST_F(LayerReaderTest, TheCardLibraryReadsTheRecordsBackToTheLayersValues)
{
    ASSERT_TRUE(card->OpenCard());
    // An SPI card with a maximum DA of 5 gives the power factor k = 0.5, so layer 0's 10 % is
    // expected as 5.
    MarkingMParam_TQ::Instance()->SetMarkCardType(MarkCard_SPI);
    SystemParam::Instance()->SetMaxDA(5);
    const double k = 5 / 10.0;
    LayerParamEx table = OwnLayers();
    // Each value is offset by the layer's index, so a record read from the wrong layer shows up.
    for (int i = 0; i < LayerParamEx::LayerCount; ++i) {
        LayerData& l = table.m_LayerData[i];
        l.Vel = 100 + i;
        l.RedSpeed = 900 + i;
        l.JumpVel = 2000 + i;
        l.Powers = 10 + i;
        l.Waveform = i % 4;
        l.MarkHz = 20;
        l.QpulseWidth = 50;
        l.OpenDelay = -150 + i;
        l.CloseDelay = 120 + i;
        l.TurningDelay = 60 + i;
        l.JumpDelay = 400 + i;
        l.MarkDelay = 90 + i;
        l.ValveElec = 33.7;
        l.LaserEditType = i % 2;
        l.IsEditPower_ListLine = 1;
        l.IsEditPower_ListPoint = i % 2;
        // Clears all 20 entries of both lists, so only the entries set below can reach the card.
        for (int j = 0; j < 20; ++j) {
            l.EditPower_ListLine[j] = QPointF(0, 0);
            l.EditPower_ListPoint[j] = QPointF(0, 0);
        }
        // The expectations below take entries 1 and 2 of the line list as the ramp-in and entries
        // 11 and 12 as the ramp-out.
        l.EditPower_ListLine[1] = QPointF(0.5, 40 + i);
        l.EditPower_ListLine[2] = QPointF(1.0, 60);
        l.EditPower_ListLine[11] = QPointF(2.0, 30);
        l.EditPower_ListLine[12] = QPointF(0.25, 20);
        l.EditPower_ListPoint[0] = QPointF(0.1, 100);
        l.EditPower_ListPoint[1] = QPointF(0.2, 50 + i);
    }

    // Only the mark speed differs between the runs: Vel for a work run, RedSpeed for a red-light
    // run.
    for (MarkType run : {MarkType_Work, MarkType_RedLight}) {
        card->SetMarkType(run);
        card->DownLayerPara(&table, LayerParamEx::LayerCount);
        for (int i = 0; i < LayerParamEx::LayerCount; ++i) {
            SCOPED_TRACE(testing::Message() << "layer " << i << " run " << run);
            const LayerData& l = table.m_LayerData[i];
            const TQ1000Lay& lay = m_Lay[i];
            const TQ1000LayLaser& laser = g_LasP[0][i];
            // Speeds are divided by 1e6, e.g. layer 0's 100 becomes 0.0001.
            EXPECT_DOUBLE_EQ(lay.dbMarkSpeed, (run == MarkType_Work ? l.Vel : l.RedSpeed) / 1e6);
            EXPECT_DOUBLE_EQ(lay.dbJumpSpeed, l.JumpVel / 1e6);
            EXPECT_EQ(lay.nLineEndDelay, uint32_t(l.MarkDelay));
            EXPECT_EQ(lay.nJumpDelay, uint32_t(l.JumpDelay));
            EXPECT_EQ(lay.nCornerDelay, uint32_t(l.TurningDelay));
            EXPECT_EQ(lay.nWaveNo, l.Waveform);
            // ValveElec 33.7 is expected truncated to 33.
            EXPECT_EQ(lay.nAnalog, 33u);
            EXPECT_EQ(lay.dbZ, 0.0);
            EXPECT_DOUBLE_EQ(lay.dbCornerAngle, 3.141592653589793);
            // The negative on-delay of -150 is compared as its unsigned bit pattern.
            EXPECT_EQ(laser.nLaserOnDelay, uint32_t(l.OpenDelay));
            EXPECT_EQ(laser.nLaserOffDelay, uint32_t(l.CloseDelay));
            EXPECT_DOUBLE_EQ(laser.dbPower, k * l.Powers);
            // 20 kHz at 50 %: a period of 2400 ticks of 48 MHz, half of it high.
            EXPECT_EQ(laser.nPwmPeriod, 2400u);
            EXPECT_EQ(laser.nPwmHigh, 1200u);
            EXPECT_EQ(laser.nLineWaveOn, 1u);
            EXPECT_EQ(laser.nDotWaveOn, uint32_t(l.IsEditPower_ListPoint));
            // Every ramp and dot point carries the layer's LaserEditType, which alternates 0 and
            // 1.
            const uint32_t unit = uint32_t(l.LaserEditType);
            EXPECT_EQ(Points(laser.rampIn), (std::vector<Point>{{unit, 0.5, k * (40 + i)}, {unit, 1.0, k * 60}}));
            EXPECT_EQ(Points(laser.rampOut), (std::vector<Point>{{unit, 2.0, k * 30}, {unit, 0.25, k * 20}}));
            EXPECT_EQ(Points(laser.dotPoints), (std::vector<Point>{{unit, 0.1, k * 100}, {unit, 0.2, k * (50 + i)}}));
        }
    }
}
