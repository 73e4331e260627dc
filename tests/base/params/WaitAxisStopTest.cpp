/*
 * Checks the WaitAxisStop dialog, which runs axis moves or homing while showing an animated
 * waiting text, and its static SearchHome, using fake motion and marking cards that record every
 * call. SetUp writes a three-axis card config that maps logical axes 0 to 2 onto physical axes 10
 * to 12, rereads the outputs with none assigned, and installs both fakes in their process-wide
 * managers. TearDown uninstalls them so later tests never reach the destroyed fakes. The motion
 * fake can hold axes so a wait blocks until released, which keeps the dialog in its moving state
 * while a test acts on it. WhenShown defers those actions until exec's loop is running.
 */
#include "Class_CardPara.h"
#include "FakeMarkCard.h"
#include "FakeMoveCard.h"
#include "IOOutputSet.h"
#include "MarkCardInstance.h"
#include "ModalAnswers.h"
#include "MoveCardManager.h"
#include "ProgramDirFixture.h"
#include "WaitAxisStop.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Upper bound, in milliseconds, for each wait on the fakes or on the label.
const int kWaitMs = 5000;

// Logical axes 0 to 2 drive physical axes 10, 11 and 12.
class WaitAxisStopTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        ASSERT_TRUE(WriteFile("ini/Card1AxisPara.ini", "[SYSTEM]\nAxisCount=3\n[AXIS1]\nAxisNo=10\n"
                                                       "[AXIS2]\nAxisNo=11\n[AXIS3]\nAxisNo=12\n"));
        ASSERT_TRUE(WriteFile("ini/IOUsed.ini", "[OUTPUT]\n"));
        // The output settings are the process's: another test may have inverted them.
        IOOutputSet::Instance()->Read();
        Class_CardPara::Instance()->ReadParaData(0);
        // The card is opened through the manager and its calls are then cleared, so each test sees
        // only its own calls.
        MoveCardManager::Instance()->SetMoveCardInstance(&motion);
        ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
        motion.ClearCalls();
        MarkCardInstance::SetMarkCardInstance(&marking);
    }
    void TearDown() override
    {
        MarkCardInstance::SetMarkCardInstance(nullptr);
        MoveCardManager::Instance()->SetMoveCardInstance(nullptr);
        ProgramDirFixture::TearDown();
    }

    // order decides when SearchHome starts the axis. wait decides whether its wait comes before
    // the next axis starts or after all axes have started.
    static AxisMoveStruct Home(int axis, bool wait, int order)
    {
        AxisMoveStruct entry;
        entry.axis = axis;
        entry.bHome = true;
        entry.bWait = wait;
        entry.order = order;
        return entry;
    }
    // The config's homing-complete pulse on output 5.
    static Class_CardPara EndPulse(bool highLevel)
    {
        Class_CardPara config;
        config.m_SearchHome.SearchHomeEndSignal = true;
        config.m_SearchHome.SearchHomeOutIndex = 5;
        // highLevel picks the pulse's polarity: true gives writes 0,1,0 and false gives 1,0,1, as
        // the homing tests record.
        config.m_SearchHome.HighLevelEnable = highLevel;
        config.m_SearchHome.SearchHomeEndTime = 100;
        return config;
    }
    // Runs the function once the dialog's modal loop is going.
    static void WhenShown(std::function<void()> function) { QTimer::singleShot(0, std::move(function)); }
    // Counts dots as the length lost by removing them, e.g. a text ending in three dots loses 3
    // characters.
    static int Dots(const QString& text) { return text.size() - QString(text).remove('.').size(); }

    FakeMoveCard motion;
    FakeMarkCard marking;
};
}

TEST_F(WaitAxisStopTest, MoveWaitsForTheAxisRefusesToCloseAndAnimates)
{
    // Held axes make WaitAxisStopSub block until ReleaseAxis, so the move stays in progress.
    motion.HoldAxes(true);
    AxisMoveStruct entry;
    entry.axis = 1;
    entry.pos = 10;
    entry.speed = 20;
    entry.acc = 200;
    QVector<AxisMoveStruct> list = {entry};
    // Logical axis 1 is physical axis 11, which is why the recorded calls name 11.
    WaitAxisStop dialog(false, list, nullptr, nullptr);
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("等待运动完成"));
    EXPECT_EQ(dialog.findChild<QPushButton*>("pushButtonStop")->text(), QString::fromUtf8("停止"));
    auto* label = dialog.findChild<QLabel*>("labelText");
    ASSERT_NE(label, nullptr);

    QVector<int> dots;
    WhenShown([&] {
        // One blocked wait means the move has been issued and its wait is in progress.
        EXPECT_TRUE(QTest::qWaitFor([&] { return motion.BlockedWaits() == 1; }, kWaitMs));
        dialog.reject();
        dialog.close();
        EXPECT_TRUE(dialog.isVisible()) << "Escape and close are refused while the axis moves";
        QString last = label->text();
        // Seven consecutive label changes cover at least one wrap, since the count only takes six
        // values.
        while (dots.size() < 7 && QTest::qWaitFor([&] { return label->text() != last; }, kWaitMs)) {
            last = label->text();
            EXPECT_TRUE(last.startsWith(QString::fromUtf8("等待运动完成")));
            dots.append(Dots(last));
        }
        // Releasing axis 11 ends the wait, after which the dialog accepts itself.
        motion.ReleaseAxis(11);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dots.size(), 7);
    for (int i = 1; i < dots.size(); ++i)
        EXPECT_EQ(dots[i], dots[i - 1] == 6 ? 1 : dots[i - 1] + 1) << "one to six dots, then one again";
    EXPECT_EQ(motion.Calls(), QStringList({"AxisMoveToSub(11,10,20,200)", "WaitAxisStopSub(11)"}));
}

TEST_F(WaitAxisStopTest, EmptyMoveListClosesAtOnce)
{
    QVector<AxisMoveStruct> list;
    WaitAxisStop dialog(false, list, nullptr, nullptr);
    // With nothing to move, exec returns Accepted without any card call.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(motion.Calls().isEmpty());
}

TEST_F(WaitAxisStopTest, StopDuringAMoveStopsAllAxesAndLetsEscapeClose)
{
    motion.HoldAxes(true);
    AxisMoveStruct first;
    first.axis = 0;
    AxisMoveStruct second;
    second.axis = 2;
    QVector<AxisMoveStruct> list = {first, second};
    WaitAxisStop dialog(false, list, nullptr, nullptr);
    WhenShown([&] {
        EXPECT_TRUE(QTest::qWaitFor([&] { return motion.BlockedWaits() == 1; }, kWaitMs));
        // Stop is clicked while the wait on axis 10 blocks. After the stop, reject is no longer
        // refused and the second axis is never waited for.
        QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonStop"), Qt::LeftButton);
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    const QStringList calls = motion.Calls();
    EXPECT_TRUE(calls.contains("StopAllSub"));
    EXPECT_FALSE(calls.contains("WaitAxisStopSub(12)")) << "no wait after the stop";
}

TEST_F(WaitAxisStopTest, HomingRunsInTheConfiguredOrderOneSecondApartAndPulsesTheOutput)
{
    // Order values 2, 0, 1 give the run order axis 1, 2, 0. SearchHome also sorts the caller's
    // list into that order, as the checks below show.
    QVector<AxisMoveStruct> list = {Home(0, false, 2), Home(1, true, 0), Home(2, false, 1)};
    Class_CardPara config = EndPulse(true);
    WaitAxisStop::SearchHome(list, &config, nullptr);

    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].axis, 1);
    EXPECT_EQ(list[1].axis, 2);
    EXPECT_EQ(list[2].axis, 0);
    // Axis 1 waits before the next axis starts. Axes 2 and 0 do not, so both are started before
    // their waits.
    EXPECT_EQ(motion.Calls(), QStringList({"AxisToHomeSub(11)", "WaitToHomeSub(11)", "AxisToHomeSub(12)",
                                           "AxisToHomeSub(10)", "WaitToHomeSub(12)", "WaitToHomeSub(10)"}));
    const auto timed = motion.TimedCalls();
    // timed[0], timed[2] and timed[3] are the three AxisToHomeSub calls; 950 leaves slack below
    // the one-second spacing.
    EXPECT_GE(timed[2].atMs - timed[0].atMs, 950);
    EXPECT_GE(timed[3].atMs - timed[2].atMs, 950);
    EXPECT_EQ(marking.Calls(),
              QStringList({"SetOutputSubBit(5,0)", "SetOutputSubBit(5,1)", "SetOutputSubBit(5,0)"}));
}

TEST_F(WaitAxisStopTest, StopDuringHomingLeavesLaterAxesAndStillPulses)
{
    motion.HoldAxes(true);
    QVector<AxisMoveStruct> list = {Home(0, true, 0), Home(1, true, 1), Home(2, true, 2)};
    Class_CardPara config = EndPulse(false);
    ModalAnswers answers;
    // SearchHome shows the dialog modally. The answer runs it and clicks Stop once the first
    // homing wait blocks.
    answers.AnswerNextDialog([&](QDialog& dialog) {
        WhenShown([&] {
            EXPECT_TRUE(QTest::qWaitFor([&] { return motion.BlockedWaits() == 1; }, kWaitMs));
            QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonStop"), Qt::LeftButton);
        });
        return dialog.exec();
    });
    WaitAxisStop::SearchHome(list, &config, nullptr);

    EXPECT_EQ(answers.DialogsAsked(), 1);
    // The stops come from the GUI thread while the worker's wait returns as
    // soon as the first one releases it, so only the order within each thread
    // is fixed.
    const QStringList calls = motion.Calls();
    // Stop reaches all three axes, in order, although only axis 10 was started.
    EXPECT_EQ(calls.filter("StopToHomeSub"),
              QStringList({"StopToHomeSub(10)", "StopToHomeSub(11)", "StopToHomeSub(12)"}));
    QStringList workerCalls = calls;
    for (const QString& stop : calls.filter("StopToHomeSub"))
        workerCalls.removeOne(stop);
    EXPECT_EQ(workerCalls, QStringList({"AxisToHomeSub(10)", "WaitToHomeSub(10)"}));
    // The wait on axis 10 ends only because the stop released it, so the stop is recorded first.
    EXPECT_LT(calls.indexOf("StopToHomeSub(10)"), calls.indexOf("WaitToHomeSub(10)"));
    EXPECT_EQ(marking.Calls(),
              QStringList({"SetOutputSubBit(5,1)", "SetOutputSubBit(5,0)", "SetOutputSubBit(5,1)"}))
        << "active low";
}

TEST_F(WaitAxisStopTest, HomingWithoutConfigurationTouchesNoOutput)
{
    QVector<AxisMoveStruct> empty;
    // An empty list with a null config records nothing. With one axis and no config the axis
    // homes, but no pulse is written.
    WaitAxisStop::SearchHome(empty, nullptr, nullptr);
    QVector<AxisMoveStruct> one = {Home(2, false, 0)};
    WaitAxisStop::SearchHome(one, nullptr, nullptr);
    EXPECT_EQ(motion.Calls(), QStringList({"AxisToHomeSub(12)", "WaitToHomeSub(12)"}));
    EXPECT_TRUE(marking.Calls().isEmpty());
}
