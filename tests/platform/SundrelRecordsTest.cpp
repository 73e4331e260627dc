/*
 * Checks the defaults of a new FillParam and a new PointSpiralParam, including its nested
 * point-array settings, and how FillParam::Read fills its seven fields from successive lines of a
 * QTextStream.
 */
#include "FillParam.h"
#include "PointSpiralParam.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Packs the seven fields that Read fills into a tuple, in stream order, so one comparison covers
// them all and a failure prints every value.
auto fields(FillParam const& p)
{
    return std::make_tuple(p.m_bEnable, p.m_dbDistance, p.m_dbAngle, p.m_nLayer, p.m_dbOffset,
                           p.m_nEdgeCnt, p.m_nFillType);
}

} // namespace

TEST(SundrelRecords, DefaultsMatchANewObject)
{
    EXPECT_EQ(fields(FillParam()), std::make_tuple(false, 0.1, 0.0, 0, 0.0, 0, 0));

    const PointSpiralParam spiral;
    EXPECT_EQ(spiral.m_dbRX, 2.0);
    EXPECT_EQ(spiral.m_dbRY, 2.0);
    EXPECT_EQ(spiral.m_dbMinR, 0.1);
    EXPECT_EQ(spiral.m_HelicalSpace, 0.2);
    EXPECT_EQ(spiral.m_dbResolv, 72);
    EXPECT_EQ(spiral.m_nInCircleNum, 0);
    EXPECT_EQ(spiral.m_nOutCircleNum, 0);
    EXPECT_EQ(spiral.m_dbRIncrease, 0.0);
    EXPECT_TRUE(spiral.m_bIn2Outer);
    EXPECT_FALSE(spiral.m_bShowOrgImg);
    EXPECT_FALSE(spiral.m_bToPointArray);

    const PointSprialArrayParam& dots = spiral.m_ToPointArrayParam;
    EXPECT_EQ(dots.m_nGenType, 0);
    EXPECT_EQ(dots.m_nSortType, 0);
    EXPECT_EQ(dots.m_dbDistance, 0.1);
    EXPECT_EQ(dots.m_nPointNum, 10);
    EXPECT_EQ(dots.m_nPointDistance, 2);
}

TEST(SundrelRecords, FillParamReadsSevenLinesAndZeroForWhatIsMissing)
{
    QString text = "1\n0.25\n-45\n7\n0.5\n3\n2\nnext record\n";
    QTextStream full(&text);
    FillParam p;
    p.Read(full);
    EXPECT_EQ(fields(p), std::make_tuple(true, 0.25, -45.0, 7, 0.5, 3, 2));
    // Read stops right after the seventh line, so the following record is left in the stream for
    // the next reader.
    EXPECT_EQ(full.readLine(), "next record");

    QString broken = "2\nabc\n1.5\n";
    QTextStream truncated(&broken);
    FillParam q;
    q.Read(truncated);
    // Traced: "2" gives a true flag, the unparsable "abc" gives a distance of 0, "1.5" still lands
    // in the angle, and the four missing lines give zeros.
    EXPECT_EQ(fields(q), std::make_tuple(true, 0.0, 1.5, 0, 0.0, 0, 0));
}
