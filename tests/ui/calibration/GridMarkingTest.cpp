// The grid marking on a recording marking card and motion card: the figures
// and the corner by scanner and by platform, the dot times, the circle, and
// the stops and stop flags that end a platform run where it is.

#include "CalibrationFixture.h"

#include "CalibrationMarking.h"
#include "Class_CardPara.h"
#include "FakeMoveCard.h"
#include "ListHookCard.h"
#include "LayerData.h"
#include "MarkCardInstance.h"
#include "MoveCardManager.h"
#include "WorkerThreads.h"

#include <QRegularExpression>
#include <QTest>
#include <cmath>
#include <atomic>

namespace {

const int kWaitMs = 5000;

class GridMarkingTest : public CalibrationFixture
{
protected:
    void SetUp() override
    {
        CalibrationFixture::SetUp();
        LayerData::InitLayerData();
        ASSERT_TRUE(WriteFile("ini/Card1AxisPara.ini", "[SYSTEM]\nAxisCount=2\n[AXIS1]\nAxisNo=1\n[AXIS2]\nAxisNo=2\n"));
        Class_CardPara::Instance()->ReadParaData(0);
        MarkCardInstance::SetMarkCardInstance(&card);
        ASSERT_TRUE(card.OpenCard());
        card.ClearCalls();
        MoveCardManager::Instance()->SetMoveCardInstance(&motion);
        CloseMotion();
        motion.ClearCalls();
        ManualHighCarlibrationData* s = Store();
        for (LayerData& layer : s->m_LayerParams.m_LayerData)
            layer.UseDefault = false;
    }
    void TearDown() override
    {
        card.CloseCard();
        MarkCardInstance::SetMarkCardInstance(nullptr);
        CloseMotion();
        MoveCardManager::Instance()->SetMoveCardInstance(nullptr);
        CalibrationFixture::TearDown();
    }
    // The manager forgets an opening only when one fails.
    void CloseMotion()
    {
        motion.openResult = false;
        MoveCardManager::Instance()->OpenCard();
        motion.openResult = true;
    }
    void OpenMotion(double x, double y)
    {
        ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
        motion.SetEncoderPos(1, x);
        motion.SetEncoderPos(2, y);
        motion.ClearCalls();
    }
    QStringList CardCalls(const QString& prefix) const
    {
        return card.Calls().filter(QRegularExpression(QStringLiteral("^(") + prefix + QStringLiteral(")")));
    }
    QStringList Moves() const { return motion.Calls().filter(QStringLiteral("AxisMoveToSub")); }

    // A platform run of 3 x 3 positions whose fourth move waits on the axes
    // (the third position's cross holds them) until `stop`, called from
    // another thread while the run waits there, lets them go on.
    int PlatformRunStoppedAtTheFourthMove(const std::function<void()>& stop)
    {
        OpenMotion(0, 0);
        ManualHighCarlibrationData* s = Store();
        s->m_PlatformEnable = true;
        std::atomic<int> strokes{0};
        card.onPolyline = [&](const QVector<QPointF>&, int) {
            if (++strokes == 6)
                motion.HoldAxes(true);
        };
        std::atomic<int> result{-1};
        RunInWorkers({[&] { result = s->CarlibLaser(100, 3, 0, 100, 1000); },
                      [&] {
                          ASSERT_TRUE(QTest::qWaitFor([&] { return motion.BlockedWaits() == 1; }, kWaitMs));
                          stop();
                      }});
        card.onPolyline = nullptr;
        return result;
    }
    // After a stop at the fourth move: no corner, no return, nothing marked.
    void ExpectEndedAtTheFourthMove()
    {
        EXPECT_FALSE(CalibrationMarking::IsBusy());
        EXPECT_EQ(Moves().size(), 8) << "no corner, no return";
        EXPECT_EQ(CardCalls("StartMark").size(), 3);
        EXPECT_EQ(card.GetMarkStatus(), MarkStatus_Stop);
    }

    ListHookCard card;
    FakeMoveCard motion;
};

}

TEST_F(GridMarkingTest, CrossesAndTheCornerGoIntoOneList)
{
    ManualHighCarlibrationData* s = Store();
    s->m_CrossLength = 5;
    EXPECT_EQ(s->CarlibLaser(100, 3, 2, 100, 1000), ManualHighCarlibrationData::GridRunDone);

    const QStringList lists = CardCalls("AddListSub|StartMark|InitList");
    ASSERT_EQ(lists.size(), 1 + 18 + 1 + 1);
    EXPECT_TRUE(lists[0].startsWith("InitList"));
    EXPECT_EQ(lists[1], "AddListSub(2,2:-52.5 -50;-47.5 -50)");
    EXPECT_EQ(lists[2], "AddListSub(2,2:-50 -47.5;-50 -52.5)");
    EXPECT_EQ(lists[19], "AddListSub(2,3:-75 -62.5;-75 -75;-50 -75)");
    EXPECT_TRUE(lists[20].startsWith("StartMark"));
    EXPECT_EQ(card.GetMarkStatus(), MarkStatus_Stop);
    EXPECT_TRUE(motion.Calls().isEmpty());
}

TEST_F(GridMarkingTest, PlatformVisitsEveryPositionThenTheCornerAndReturns)
{
    OpenMotion(10, 20);
    ManualHighCarlibrationData* s = Store();
    s->m_PlatformEnable = true;
    s->m_MoveVel = 30;
    s->m_MoveAcc = 300;
    EXPECT_EQ(s->CarlibLaser(100, 3, 0, 100, 1000), ManualHighCarlibrationData::GridRunDone);

    const QStringList moves = Moves();
    ASSERT_EQ(moves.size(), 2 * 11);
    EXPECT_EQ(moves[0], "AxisMoveToSub(1,60,30,300)");
    EXPECT_EQ(moves[1], "AxisMoveToSub(2,70,30,300)");
    EXPECT_EQ(moves[3], "AxisMoveToSub(2,20,30,300)");
    EXPECT_EQ(moves[6], "AxisMoveToSub(1,10,30,300)");
    EXPECT_EQ(moves[16], "AxisMoveToSub(1,-40,30,300)");
    EXPECT_EQ(moves[17], "AxisMoveToSub(2,-30,30,300)");
    EXPECT_EQ(moves[18], "AxisMoveToSub(1,-65,30,300)");
    EXPECT_EQ(moves[19], "AxisMoveToSub(2,-55,30,300)");
    EXPECT_EQ(moves[20], "AxisMoveToSub(1,10,30,300)");
    EXPECT_EQ(moves[21], "AxisMoveToSub(2,20,30,300)");
    EXPECT_EQ(CardCalls("StartMark").size(), 10);
    EXPECT_EQ(CardCalls("AddListSub").first(), "AddListSub(0,2:-2.5 0;2.5 0)");
    EXPECT_EQ(CardCalls("AddListSub").last(), "AddListSub(0,3:0 12.5;0 0;25 0)");
}

TEST_F(GridMarkingTest, DotsKeepTheLayersDotTime)
{
    ManualHighCarlibrationData* s = Store();
    s->m_Graph = 2;
    for (const int us : {10000, 1500}) {
        SCOPED_TRACE(us);
        card.ClearCalls();
        s->m_LayerParams.m_LayerData[4].SetPointTime = us;
        s->CarlibLaser(100, 3, 4, 100, 1000);
        const QStringList dots = CardCalls("AddMarkPointSub");
        ASSERT_EQ(dots.size(), 9);
        EXPECT_EQ(dots[0], QStringLiteral("AddMarkPointSub(4,-50,-50,%1)").arg(us / 1000.0));
        EXPECT_EQ(CardCalls("AddListSub").size(), 1) << "the corner";
    }
    EXPECT_TRUE(s->GetXldList(QPointF(0, 0), 5).isEmpty());
}

TEST_F(GridMarkingTest, CircleIsClosedWithinTheChordErrorAndFilled)
{
    ManualHighCarlibrationData* s = Store();
    s->m_Graph = 1;
    s->m_CircleRadius = 2;
    s->m_EnableHatch = true;
    s->m_HatchDis = 0.5;
    const QVector<QVector<DOT3>> strokes = s->GetCircleList(QPointF(10, -10));
    ASSERT_EQ(strokes.size(), 1 + 7);
    const QVector<DOT3>& outline = strokes[0];
    EXPECT_EQ(outline.first().x, outline.last().x);
    EXPECT_EQ(outline.first().y, outline.last().y);
    for (int k = 0; k + 1 < outline.size(); ++k) {
        const double mx = (outline[k].x + outline[k + 1].x) / 2 - 10, my = (outline[k].y + outline[k + 1].y) / 2 + 10;
        ASSERT_LE(2 - std::hypot(mx, my), 0.001);
    }
    EXPECT_DOUBLE_EQ(strokes[4][0].y, -10.0);
    EXPECT_DOUBLE_EQ(strokes[4][0].x, 8.0);
    EXPECT_DOUBLE_EQ(strokes[1][0].y, -11.5);

    s->CarlibLaser(100, 3, 0, 100, 1000);
    EXPECT_EQ(CardCalls("AddListSub").size(), 9 * 8 + 1);
}

TEST_F(GridMarkingTest, PlatformRunNeedsTheMotionCard)
{
    ManualHighCarlibrationData* s = Store();
    s->m_PlatformEnable = true;
    EXPECT_EQ(s->CarlibLaser(100, 3, 0, 100, 1000), ManualHighCarlibrationData::GridRunNoMotionCard);
    EXPECT_TRUE(card.Calls().isEmpty());
}

TEST_F(GridMarkingTest, AStopEndsAPlatformRunWhereItIs)
{
    std::atomic<bool> busyDuring{false};
    const int result = PlatformRunStoppedAtTheFourthMove([&] {
        busyDuring = CalibrationMarking::IsBusy();
        CalibrationMarking::StopAll();
    });
    EXPECT_EQ(result, ManualHighCarlibrationData::GridRunStopped);
    EXPECT_TRUE(busyDuring);
    ExpectEndedAtTheFourthMove();
    EXPECT_EQ(CardCalls("StopMark").size(), 1);
}

// A path that stops the card itself first raises the markings' flags, which
// tells the card and the axes nothing: the run, once its axes go on, ends
// where it is all the same.
TEST_F(GridMarkingTest, ARaisedFlagAloneEndsAPlatformRunWhereItIs)
{
    QStringList cardCalls, axisStops;
    const int result = PlatformRunStoppedAtTheFourthMove([&] {
        CalibrationMarking::RaiseStopFlags();
        cardCalls = CardCalls("StopMark");
        axisStops = motion.Calls().filter(QRegularExpression(QStringLiteral("^(StopAll|AxisStop)Sub")));
        motion.HoldAxes(false);
    });
    EXPECT_EQ(result, ManualHighCarlibrationData::GridRunStopped);
    EXPECT_TRUE(cardCalls.isEmpty());
    EXPECT_TRUE(axisStops.isEmpty()) << axisStops.join(' ').toStdString();
    ExpectEndedAtTheFourthMove();
    EXPECT_TRUE(CardCalls("StopMark").isEmpty());
}

// Markings stopped together: the first one's stop of the card would release
// the others, so every flag is up before any stop reaches the card.
TEST_F(GridMarkingTest, StoppingAllRaisesEveryFlagBeforeTheFirstStop)
{
    std::atomic<bool> gridFlagAtFirstStop{false};
    CalibrationMarking::Guard first([] {}, [&] { gridFlagAtFirstStop = Store()->IsStopRequested(); });
    const int result = PlatformRunStoppedAtTheFourthMove([] { CalibrationMarking::StopAll(); });
    EXPECT_EQ(result, ManualHighCarlibrationData::GridRunStopped);
    EXPECT_TRUE(gridFlagAtFirstStop);
}

TEST_F(GridMarkingTest, AnAxisAtItsLimitEndsTheRun)
{
    OpenMotion(0, 0);
    motion.SetStatus(2, 0x80);
    ManualHighCarlibrationData* s = Store();
    s->m_PlatformEnable = true;
    EXPECT_EQ(s->CarlibLaser(100, 3, 0, 100, 1000), ManualHighCarlibrationData::GridRunStopped);
    EXPECT_EQ(Moves().size(), 2);
    EXPECT_TRUE(CardCalls("StartMark").isEmpty());
}

// Opening a list clears the card's memory of a stop: a stop that comes as a
// position's list is about to be opened is kept by the run, which ends that
// list unmarked and moves no further.
TEST_F(GridMarkingTest, AStopJustBeforeAListIsOpenedEndsTheRun)
{
    ManualHighCarlibrationData* s = Store();
    s->m_CrossLength = 5;
    struct Case {
        const char* name;
        bool platform;
        int stopAtList;
        int strokes;
        int moves;
    };
    // The scanner's one list; the platform's fourth position, after three
    // positions' crosses.
    const Case cases[] = {{"scanner", false, 1, 0, 0}, {"platform", true, 4, 6, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.platform)
            OpenMotion(0, 0);
        s->m_PlatformEnable = c.platform;
        card.ClearCalls();
        int lists = 0;
        card.beforeList = [&] {
            if (++lists == c.stopAtList)
                CalibrationMarking::StopAll();
        };
        EXPECT_EQ(s->CarlibLaser(100, 3, 0, 100, 1000), ManualHighCarlibrationData::GridRunStopped);
        card.beforeList = nullptr;
        EXPECT_EQ(CardCalls("AddListSub").size(), c.strokes);
        EXPECT_EQ(Moves().size(), c.moves) << "no corner, no return";
        EXPECT_FALSE(card.ListOpen());
        EXPECT_FALSE(CalibrationMarking::IsBusy());
    }
}

