// The high-precision store: settings, point files, the first start, grids
// that do not fit their file, and the layer table of a grid marking.

#include "CalibrationFixture.h"

#include "LayerData.h"

namespace {
using StoreTest = CalibrationFixture;
}

TEST_F(StoreTest, FirstStartSeedsTheFolderWithIdealGrids)
{
    ManualHighCarlibrationData* s = Store();
    const QStringList lines = PointFileLines("ManualCarlib65.txt");
    ASSERT_EQ(lines.size(), 4225);
    EXPECT_EQ(lines[0], QStringLiteral("-50,-50"));
    EXPECT_EQ(lines[1], QStringLiteral("-50,-48.4375"));
    EXPECT_EQ(lines[65], QStringLiteral("-48.4375,-50"));
    EXPECT_EQ(lines.last(), QStringLiteral("50,50"));
    // The plain file holds the 3 × 3 grid, which also fills the point list by default.
    EXPECT_EQ(PointFileLines("ManualCarlib.txt").size(), 9);
    for (const char* name : {"ManualCarlib3.txt", "ManualCarlib5.txt", "ManualCarlib9.txt", "ManualCarlib17.txt",
                             "ManualCarlib33.txt"})
        EXPECT_FALSE(PointFileLines(name).isEmpty()) << name;
    EXPECT_EQ(s->m_PointList.size(), 9);

    // Existing files are never reseeded.
    ASSERT_TRUE(WriteFile("ini/ManualCarlib/ManualCarlib5.txt", "1,2\n"));
    // A second InitDir finds the file present and leaves its one hand-written line alone.
    s->InitDir();
    EXPECT_EQ(ReadFile("ini/ManualCarlib/ManualCarlib5.txt"), QByteArray("1,2\n"));
}

TEST_F(StoreTest, SettingsRoundTripAndFlagsAreOneOrNothing)
{
    ASSERT_TRUE(WriteFile("ini/ManualCarlib/ManualCarlib.ini", "[System]\nm_ImportSort=2\nm_RealArange=99.9\n"));
    ManualHighCarlibrationData* s = Store();
    // Only the value 1 reads as true; 2 leaves the flag false.
    EXPECT_FALSE(s->m_ImportSort);
    EXPECT_DOUBLE_EQ(s->m_RealArange, 99.9);
    EXPECT_DOUBLE_EQ(s->m_MoveVel, 50.0) << "a missing key keeps the default";

    s->m_CarlibEnable = true;
    s->m_Point = 2;
    s->m_CrossLength = 2.5;
    s->m_ImportPath = QStringLiteral("/tmp/a b.txt");
    s->m_HatchDis = 0.05;
    ASSERT_TRUE(s->SavePara());
    ManualHighCarlibrationData::ResetInstance();
    s = Store();
    EXPECT_TRUE(s->m_CarlibEnable);
    EXPECT_EQ(s->m_Point, 2);
    EXPECT_DOUBLE_EQ(s->m_CrossLength, 2.5);
    EXPECT_EQ(s->m_ImportPath, QStringLiteral("/tmp/a b.txt"));
    EXPECT_DOUBLE_EQ(s->m_HatchDis, 0.05);
    // Point choice 2 selects the 9-point grid, so the reloaded list holds 9 × 9 = 81 points.
    EXPECT_EQ(s->m_PointList.size(), 81);
}

TEST_F(StoreTest, IntervalsAndPointFileNames)
{
    ManualHighCarlibrationData* s = Store();
    // Index 0 is the 3-point grid, 100 / 2 = 50; an index past 5, here 6, gets the same 50, while
    // index 5 is the 65-point grid, 100 / 64.
    EXPECT_DOUBLE_EQ(s->GetInterval(0), 50);
    EXPECT_DOUBLE_EQ(s->GetInterval(6), 50);
    EXPECT_DOUBLE_EQ(s->GetInterval(5), 1.5625);
    ASSERT_TRUE(WriteFile("ini/ManualCarlib/ManualCarlib3.txt", "1,2\n"));
    ASSERT_TRUE(WriteFile("ini/ManualCarlib/ManualCarlib.txt", "3,4\n"));
    // Indices -1 and 9 are out of range and both read the 3-point file; with false the index is
    // ignored and the plain file is read.
    EXPECT_EQ(s->ReadText(-1, true), QVector<QPointF>{QPointF(1, 2)});
    EXPECT_EQ(s->ReadText(9, true), QVector<QPointF>{QPointF(1, 2)});
    EXPECT_EQ(s->ReadText(4, false), QVector<QPointF>{QPointF(3, 4)});
}

TEST_F(StoreTest, PointLinesThatAreNoPairAreSkipped)
{
    ManualHighCarlibrationData* s = Store();
    ASSERT_TRUE(WriteFile("ini/ManualCarlib/ManualCarlib3.txt", "1,2,3\n7\n\n a , b \n ,5\n 1.5 , -2 \n12.3456789,1e-05\n"));
    // Lines with three fields, one field or none are skipped; fields are trimmed and a field that
    // is no number reads as 0, so " a , b " gives (0, 0).
    EXPECT_EQ(s->ReadText(0, true), (QVector<QPointF>{{0, 0}, {0, 5}, {1.5, -2}, {12.3456789, 1e-05}}));
    ASSERT_TRUE(s->WriteText({{-50, 12.3456789}, {0.00001, 0}}, 1, true));
    // Index 1 writes the 5-point file, each coordinate to six significant digits: 12.3456789
    // becomes 12.3457.
    EXPECT_EQ(ReadFile("ini/ManualCarlib/ManualCarlib5.txt"), QByteArray("-50,12.3457\n1e-05,0\n"));
}

TEST_F(StoreTest, AFileThatDoesNotFitItsGridIsKeptAsideAndReseeded)
{
    QByteArray eight;
    for (int i = 0; i < 8; ++i)
        eight += QByteArray::number(i) + ",1\n";
    ASSERT_TRUE(WriteFile("ini/ManualCarlib/ManualCarlib.ini", "[System]\nm_RealArange=80\n"));
    // Eight lines cannot fill a 3 × 3 grid, so the file is renamed with a "broken-" suffix and
    // reseeded for the range of 80, from -40 to 40.
    ASSERT_TRUE(WriteFile("ini/ManualCarlib/ManualCarlib3.txt", eight));
    ManualHighCarlibrationData* s = Store();
    ASSERT_EQ(s->m_PointList.size(), 9);
    EXPECT_EQ(s->m_PointList[8].m_MeasuredPoint, QPointF(40, 40));
    EXPECT_EQ(PointFileLines("ManualCarlib3.txt").first(), QStringLiteral("-40,-40"));
    const QStringList aside = QDir(dir.filePath("ini/ManualCarlib")).entryList({"ManualCarlib3.txt.broken-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadFile("ini/ManualCarlib/" + aside[0]), eight);
}

TEST_F(StoreTest, InitListPairsTheCurrentRangeWithTheFile)
{
    ManualHighCarlibrationData* s = Store();
    s->m_RealArange = 80;
    // Ideal points follow the new range of 80 while measured points still come from the file
    // seeded at the default range, so the last pair is (40, 40) against (50, 50).
    s->InitList();
    EXPECT_EQ(s->m_PointList[0].m_IdealPoint, QPointF(-40, -40));
    EXPECT_EQ(s->m_PointList[8].m_IdealPoint, QPointF(40, 40));
    EXPECT_EQ(s->m_PointList[8].m_MeasuredPoint, QPointF(50, 50));
}

TEST_F(StoreTest, LayerTableWithoutADocumentChangesOnlyTheLayer)
{
    LayerData::InitLayerData();
    ManualHighCarlibrationData* s = Store();
    // Layer 5 takes speed 321 and jump speed 4321; every other layer keeps the defaults of a fresh
    // LayerData.
    s->PrepareLayerParams(5, 321, 4321);
    for (int n = 0; n < LayerParamEx::LayerCount; ++n) {
        LayerData layer;
        s->m_LayerParams.GetLayerData(n, layer);
        EXPECT_EQ(layer.Vel, n == 5 ? 321 : LayerData().Vel) << n;
        EXPECT_EQ(layer.JumpVel, n == 5 ? 4321 : LayerData().JumpVel) << n;
    }
}
