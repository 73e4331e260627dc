// The jog panel on a motion card in memory: rows by axis count, jogs and
// steps, jogs that lose their release, the move and clear buttons, the limit
// lamps, and the position file that survives a restart; on the simulated
// card, the position file through a lost link.

#include "MachineFixture.h"

#include "Class_CardPara.h"
#include "FakeMoveCard.h"
#include "FullDisk.h"
#include "IniText.h"
#include "MotionWidget.h"
#include "TQMoveCard.h"
#include "MoveCardManager.h"
#include "WaitAxisStop.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFocusEvent>
#include <QLabel>
#include <QPushButton>

namespace {
// Logical axis i drives physical axis 10 + i, named "A<i>"; low speed 5 and
// acceleration 50, high 40 and 400.
QByteArray AxisFile(int count)
{
    // Files for different counts differ in size: the settings reader keeps a
    // file it has read while its size and time stamp stay the same, and two
    // writes inside one millisecond keep the stamp.
    QByteArray text = ";" + QByteArray(count, '-') + "\n[SYSTEM]\nEnableMove=1\nAxisCount=" + QByteArray::number(count) + "\n";
    for (int i = 0; i < 16; ++i)
        text += "[AXIS" + QByteArray::number(i + 1) + "]\nAxisNo=" + QByteArray::number(10 + i) + "\nName=A"
            + QByteArray::number(i) + "\nPtoPMoveLVel=5\nPtoPMoveLAcc=50\nPtoPMoveHVel=40\nPtoPMoveHAcc=400\n";
    return text;
}

class MotionWidgetTest : public MachineFixture
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        Axes(3);
        MoveCardManager::Instance()->SetMoveCardInstance(&motion);
        ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
    }
    void TearDown() override
    {
        panel.reset();
        CloseCard();
        MoveCardManager::Instance()->SetMoveCardInstance(nullptr);
        MachineFixture::TearDown();
    }

    void Axes(int count)
    {
        ASSERT_TRUE(Write("ini/Card1AxisPara.ini", AxisFile(count)));
        Class_CardPara::Instance()->ReadParaData(0);
    }
    MotionWidget& Panel()
    {
        if (!panel) {
            panel = std::make_unique<MotionWidget>();
            motion.ClearCalls();
        }
        return *panel;
    }
    template <class T = QWidget>
    T* Row(const char* kind, int row)
    {
        T* widget = Panel().findChild<T*>(QStringLiteral("%1%2").arg(kind).arg(row));
        EXPECT_NE(widget, nullptr) << kind << row;
        return widget;
    }
    QPushButton* Left(int row) { return Row<QPushButton>("pushButtonL", row); }
    QPushButton* Right(int row) { return Row<QPushButton>("pushButtonR", row); }
    QDoubleSpinBox* MoveValue(int row) { return Row<QDoubleSpinBox>("doubleSpinBoxMove", row); }
    void Click(const char* name) { Panel().findChild<QPushButton*>(QString::fromLatin1(name))->click(); }
    // The card's calls but the status polls.
    QStringList Moves() const
    {
        QStringList moves;
        for (const QString& call : motion.Calls())
            if (!call.startsWith("AxisGetInfoSub") && !call.startsWith("AxisGetAltPosSub"))
                moves << call;
        return moves;
    }
    QMap<QString, QString> PositionFile() { return ParseIniText(Read("ini/MovePos.ini")); }
    void CloseCard()
    {
        motion.openResult = false;
        MoveCardManager::Instance()->OpenCard();
    }
    bool WaitDialogGone()
    {
        return WaitFor([&] { return Panel().findChildren<WaitAxisStop*>().isEmpty(); });
    }

    FakeMoveCard motion;
    std::unique_ptr<MotionWidget> panel;
};

// Positions the file did not take are not taken as written: the first tick
// that can write them does, with one line in the error log meanwhile.
TEST_F(MotionWidgetTest, PositionsTheFileDidNotTakeAreWrittenOnceItCan)
{
    MoveCardManager::Instance()->SetCurPos(0, 12.5);
    Panel().OnTimeAxisStatus();
    ASSERT_EQ(PositionFile().value("AxisPos/Axis0").toDouble(), 12.5);
    const QByteArray before = Read("ini/MovePos.ini");
    MoveCardManager::Instance()->SetCurPos(0, 20);
    const int lines = ErrorLogLines().size();
    bool onlyFolder = false;
    {
        FullDisk full(Path("ini"));
        onlyFolder = full.OnlyFolder();
        for (int tick = 0; tick < 3; ++tick)
            Panel().OnTimeAxisStatus();
    }
    EXPECT_EQ(Read("ini/MovePos.ini"), before);
    if (onlyFolder) {
        EXPECT_EQ(ErrorLogLines().size() - lines, 1);
        EXPECT_TRUE(ErrorLogLines().last().contains("MovePos.ini"));
    }
    Panel().OnTimeAxisStatus();
    EXPECT_EQ(PositionFile().value("AxisPos/Axis0").toDouble(), 20);
}

class MotionWidgetRowsTest : public MotionWidgetTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(MotionWidgetRowsTest, RowsFollowTheAxisCountAndEveryAxisIsKept)
{
    const int count = GetParam();
    Axes(count);
    Panel();
    for (int row = 1; row <= 8; ++row) {
        const bool shown = row <= count;
        for (const char* kind : {"pushButtonL", "labelName", "doubleSpinBoxPos", "doubleSpinBoxMove", "pushButtonR"})
            EXPECT_EQ(Row(kind, row)->isHidden(), !shown) << kind << row;
        if (shown) {
            EXPECT_EQ(Row<QLabel>("labelName", row)->text(), QStringLiteral("A%1").arg(row - 1));
        }
    }
    Panel().OnTimeAxisStatus();
    QStringList keys = PositionFile().keys();
    QStringList expected;
    for (int axis = 0; axis < count; ++axis)
        expected << QStringLiteral("AxisPos/Axis%1").arg(axis);
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected) << "axes beyond the eighth are kept too";

    Click("pushButtonClearPos");
    EXPECT_EQ(Moves().filter("SetCurPos").size(), count);
    EXPECT_EQ(Moves().filter("AxisChangeToTSub").size(), count);
}

INSTANTIATE_TEST_SUITE_P(Counts, MotionWidgetRowsTest, ::testing::Values(0, 3, 10));

TEST_F(MotionWidgetTest, NoAxesMoveNothingAndTheWaitClosesAtOnce)
{
    Axes(0);
    Click("pushButtonMove");
    EXPECT_TRUE(WaitDialogGone());
    EXPECT_TRUE(Moves().isEmpty()) << Moves().join(' ').toStdString();
}

TEST_F(MotionWidgetTest, ThePositionFileIsWrittenWhenAPositionChanges)
{
    motion.SetCurPos(10, 1.5);
    Panel().OnTimeAxisStatus();
    EXPECT_EQ(PositionFile().value("AxisPos/Axis0"), "1.5") << "the first tick after the card opens writes";

    // A minute of ticks without a move leaves the file alone.
    ASSERT_TRUE(QFile::remove(Path("ini/MovePos.ini")));
    for (int tick = 0; tick < 1200; ++tick)
        Panel().OnTimeAxisStatus();
    EXPECT_FALSE(QFile::exists(Path("ini/MovePos.ini")));

    MoveValue(2)->setValue(2.5);
    Right(2)->pressed();
    ASSERT_TRUE(WaitFor([&] { return Moves().contains("WaitAxisStopSub(11)"); }));
    Panel().OnTimeAxisStatus();
    EXPECT_EQ(PositionFile().value("AxisPos/Axis0"), "1.5");
    EXPECT_EQ(PositionFile().value("AxisPos/Axis1"), "2.5");
    EXPECT_EQ(Row<QDoubleSpinBox>("doubleSpinBoxPos", 2)->value(), 2.5);

    // A closed card: boxes and file keep the last positions.
    CloseCard();
    motion.SetCurPos(11, 9);
    ASSERT_TRUE(QFile::remove(Path("ini/MovePos.ini")));
    Panel().OnTimeAxisStatus();
    EXPECT_FALSE(QFile::exists(Path("ini/MovePos.ini")));
    EXPECT_EQ(Row<QDoubleSpinBox>("doubleSpinBoxPos", 2)->value(), 2.5);

    // Opened again, the first tick writes even what did not change.
    motion.openResult = true;
    ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
    motion.SetCurPos(11, 2.5);
    Panel().OnTimeAxisStatus();
    EXPECT_EQ(PositionFile().value("AxisPos/Axis1"), "2.5");
}

TEST_F(MotionWidgetTest, ARestartTakesThePositionsBackFromTheFile)
{
    motion.SetCurPos(10, 1.5);
    motion.SetCurPos(12, -3);
    Panel().OnTimeAxisStatus();
    FakeMoveCard restarted;
    MoveCardManager::Instance()->SetMoveCardInstance(&restarted);
    ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
    EXPECT_EQ(restarted.Position(10), 1.5);
    EXPECT_EQ(restarted.Position(11), 0);
    EXPECT_EQ(restarted.Position(12), -3);
    MoveCardManager::Instance()->SetMoveCardInstance(&motion);
}

TEST_F(MotionWidgetTest, AHeldButtonJogsAndItsReleaseStops)
{
    Right(2)->pressed();
    EXPECT_EQ(Moves(), (QStringList{"StopAllSub", "AxisJOGSub(11,5,50)"}));
    Right(2)->released();
    EXPECT_EQ(Moves().last(), "StopAllSub");

    motion.ClearCalls();
    Panel().findChild<QCheckBox*>("checkBoxFastMove")->setChecked(true);
    Left(3)->pressed();
    Left(3)->released();
    EXPECT_EQ(Moves(), (QStringList{"StopAllSub", "AxisJOGSub(12,-40,400)", "StopAllSub"}));
}

TEST_F(MotionWidgetTest, AStepGoesFromTheEncoderPositionAndRunsToItsEnd)
{
    motion.SetEncoderPos(10, 10);
    MoveValue(1)->setValue(2.5);
    Right(1)->pressed();
    ASSERT_TRUE(WaitFor([&] { return Moves().contains("WaitAxisStopSub(10)"); }));
    Right(1)->released();
    EXPECT_EQ(Moves(), (QStringList{"StopAllSub", "AxisMoveToSub(10,12.5,5,50)", "WaitAxisStopSub(10)"}));

    // The left button moves against the value's sign.
    motion.ClearCalls();
    motion.SetEncoderPos(10, 10);
    MoveValue(1)->setValue(-2.5);
    Left(1)->pressed();
    ASSERT_TRUE(WaitFor([&] { return Moves().contains("WaitAxisStopSub(10)"); }));
    EXPECT_TRUE(Moves().contains("AxisMoveToSub(10,12.5,5,50)")) << Moves().join(' ').toStdString();
}

// A jog whose press ends without a release.
enum class LostRelease { Hidden, ButtonFocus, WindowDeactivated, ApplicationInactive };

class MotionWidgetLostJogTest : public MotionWidgetTest, public ::testing::WithParamInterface<LostRelease>
{
};

TEST_P(MotionWidgetLostJogTest, AJogThatLosesItsReleaseStops)
{
    Panel().show();
    Right(1)->pressed();
    ASSERT_EQ(Moves(), (QStringList{"StopAllSub", "AxisJOGSub(10,5,50)"}));
    switch (GetParam()) {
    case LostRelease::Hidden:
        Panel().hide();
        break;
    case LostRelease::ButtonFocus: {
        QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(Right(1), &lost);
        break;
    }
    case LostRelease::WindowDeactivated: {
        QEvent deactivated(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(&Panel(), &deactivated);
        break;
    }
    case LostRelease::ApplicationInactive:
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        break;
    }
    EXPECT_EQ(Moves().size(), 3);
    EXPECT_EQ(Moves().last(), "StopAllSub");

    // With no jog running the same events stop nothing.
    QFocusEvent lost(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(Right(1), &lost);
    EXPECT_EQ(Moves().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Ways, MotionWidgetLostJogTest,
                         ::testing::Values(LostRelease::Hidden, LostRelease::ButtonFocus,
                                           LostRelease::WindowDeactivated, LostRelease::ApplicationInactive));

TEST_F(MotionWidgetTest, TheMoveButtonSendsEveryAxisToItsValue)
{
    motion.SetCurPos(11, 4);
    MoveValue(1)->setValue(7);
    Click("pushButtonMove");
    ASSERT_TRUE(WaitDialogGone());
    EXPECT_TRUE(Moves().contains("AxisMoveToSub(10,7,5,50)"));
    EXPECT_TRUE(Moves().contains("AxisMoveToSub(11,0,5,50)")) << "a value of 0 moves too";
    // Axis 10 now stands at 7 and axis 11 at 0.
    motion.SetCurPos(11, 4);
    EXPECT_TRUE(Moves().contains("AxisMoveToSub(12,0,5,50)"));

    motion.ClearCalls();
    MoveValue(1)->setValue(0);
    Panel().findChild<QCheckBox*>("checkBoxRelatMove")->setChecked(true);
    Panel().findChild<QCheckBox*>("checkBoxFastMove")->setChecked(true);
    Click("pushButtonMove");
    ASSERT_TRUE(WaitDialogGone());
    EXPECT_TRUE(Moves().contains("AxisMoveToSub(10,7,40,400)")) << Moves().join(' ').toStdString();
    EXPECT_TRUE(Moves().contains("AxisMoveToSub(11,4,40,400)"));
}

TEST_F(MotionWidgetTest, LampsTurnRedOnceAndBackOnce)
{
    // Counts the palette changes of the right button of row 1.
    struct PaletteCount : QObject {
        int changes = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::PaletteChange)
                ++changes;
            return false;
        }
    } count;
    QPushButton* right = Right(1);
    const QColor normal = right->palette().color(QPalette::Button);
    right->installEventFilter(&count);

    motion.SetStatus(10, 0x40 | 0x400);
    Panel().OnTimeAxisStatus();
    Panel().OnTimeAxisStatus();
    EXPECT_EQ(right->palette().color(QPalette::Button), QColor(255, 0, 0));
    EXPECT_EQ(Row("doubleSpinBoxPos", 1)->palette().color(QPalette::Button), QColor(255, 0, 0));
    EXPECT_NE(Left(1)->palette().color(QPalette::Button), QColor(255, 0, 0));
    EXPECT_EQ(count.changes, 1) << "a red lamp is not painted again";

    motion.SetStatus(10, 0);
    Panel().OnTimeAxisStatus();
    Panel().OnTimeAxisStatus();
    EXPECT_EQ(right->palette().color(QPalette::Button), normal);
    EXPECT_EQ(count.changes, 2);
    right->removeEventFilter(&count);
}

TEST_F(MotionWidgetTest, AClosedCardIgnoresPresses)
{
    CloseCard();
    Right(1)->pressed();
    EXPECT_TRUE(Moves().isEmpty());
}

// The panel on the axes of the simulated card, through the card adapter as
// the program runs them: logical axes 0 and 1 are the card's axes 1 and 2.
class MotionWidgetOnSimTest : public MachineFixture
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        ASSERT_TRUE(Write("ini/Card1AxisPara.ini",
                          "[SYSTEM]\nEnableMove=1\nAxisCount=2\n[AXIS1]\nAxisNo=1\n[AXIS2]\nAxisNo=2\n"));
        Class_CardPara::Instance()->ReadParaData(0);
        OpenMarkCard();
        MoveCardManager::Instance()->SetMoveCardInstance(&axes);
        ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
    }
    void TearDown() override
    {
        // The motion card opens only with the marking card: closed first, the
        // manager takes the motion card as closed for the tests after this one.
        if (markCard)
            markCard->CloseCard();
        MoveCardManager::Instance()->OpenCard();
        MoveCardManager::Instance()->SetMoveCardInstance(nullptr);
        MachineFixture::TearDown();
    }

    double Stored(int axis)
    {
        return ParseIniText(Read("ini/MovePos.ini")).value(QStringLiteral("AxisPos/Axis%1").arg(axis)).toDouble();
    }

    TQMoveCard axes;
};

TEST_F(MotionWidgetOnSimTest, ALostLinkLeavesTheLastGoodPositionsForTheNextStart)
{
    MoveCardManager* motion = MoveCardManager::Instance();
    motion->SetCurPos(0, 12.5);
    motion->SetCurPos(1, -3.25);
    auto panel = std::make_unique<MotionWidget>();
    auto* shown = panel->findChild<QDoubleSpinBox*>("doubleSpinBoxPos1");
    panel->OnTimeAxisStatus();
    const QByteArray good = Read("ini/MovePos.ini");
    ASSERT_NEAR(Stored(0), 12.5, 0.01);
    ASSERT_NEAR(Stored(1), -3.25, 0.01);

    Sim().DropLink();
    double pos = 7;
    int status = 7;
    EXPECT_NE(motion->AxisGetInfo(0, pos, status), 0) << "an unanswered read is a failure, not an axis at 0";
    EXPECT_TRUE(motion->IsCardOpened());
    for (int tick = 0; tick < 5; ++tick)
        panel->OnTimeAxisStatus();
    EXPECT_EQ(Read("ini/MovePos.ini"), good);
    EXPECT_NEAR(shown->value(), 12.5, 0.01);
    EXPECT_NEAR(panel->Position(1), -3.25, 0.01);

    // The link back: the next tick writes what the card reports.
    markCard->CloseCard();
    ASSERT_TRUE(markCard->OpenCard());
    motion->SetCurPos(0, 4);
    panel->OnTimeAxisStatus();
    EXPECT_NEAR(Stored(0), 4, 0.01);
    EXPECT_NEAR(shown->value(), 4, 0.01);

    // Lost again, then a restart: the card powers up with its counters at 0
    // and the motion interface sets them from the file.
    Sim().DropLink();
    panel->OnTimeAxisStatus();
    panel.reset();
    markCard->CloseCard();
    Sim().Reset();
    OpenMarkCard();
    TQMoveCard restarted;
    motion->SetMoveCardInstance(&restarted);
    ASSERT_TRUE(motion->OpenCard());
    for (int axis : {0, 1}) {
        ASSERT_EQ(motion->AxisGetInfo(axis, pos, status), 0);
        EXPECT_NEAR(pos, axis == 0 ? 4 : -3.25, 0.01) << axis;
    }
    motion->SetMoveCardInstance(&axes);
}
}
