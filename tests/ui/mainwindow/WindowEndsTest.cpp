// Every way a window of the main window's folder can end (its close, Esc,
// reject, a hide by the program, the main window ending) ends what the window
// began as its close does, on the simulated card: the axis wait's motion.

#include "MainWindowFixture.h"

#include "DialogRules.h"
#include "WaitAxisStop.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <functional>
#include <vector>

namespace {

using DialogRules::WindowEnd;

class WindowEndsTest : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        Sim().SetAxisBusyPolls(0);
        MainWindowFixture::TearDown();
    }

    // Logical axes 0 and 1 on card axes 1 and 2, homed at start-up when asked.
    void TwoAxes(bool homeAtStart)
    {
        ASSERT_TRUE(Env().Dir().writeFile(
            "ini/Card1AxisPara.ini",
            QStringLiteral("[SYSTEM]\nEnableMove=1\nAxisCount=2\n[AXIS1]\nAxisNo=1\n[AXIS2]\nAxisNo=2\n"
                           "[SearchHome]\nStartSearchHome=%1\nEnableSearchHome0=1\nEnableSearchHome1=1\n")
                .arg(homeAtStart ? 1 : 0)
                .toUtf8()));
    }

    SimCardAxis Axis(int cardAxis)
    {
        SimCardAxis record{};
        Sim().GetAxis(cardAxis, &record);
        return record;
    }
    unsigned Stops() { return Axis(1).stops + Axis(2).stops; }
    unsigned Homings() { return Axis(1).homings + Axis(2).homings; }
};

// Close, Esc and reject are refused while the axes home, as the close is; a
// hide by the program, and the program's end while the wait shows (its
// modal loop ends), stop the homing as Stop does.
TEST_F(WindowEndsTest, TheHomingWaitEndsOnlyWithItsAxesStopped)
{
    struct Way {
        const char* name;
        std::function<void(QDialog&)> end;
        bool refused;
    };
    std::vector<Way> ways;
    for (WindowEnd way : DialogRules::EveryWindowEnd())
        ways.push_back({DialogRules::EndName(way), [way](QDialog& wait) { DialogRules::End(wait, way); },
                        way != WindowEnd::Hide});
    ways.push_back({"the program's end", [](QDialog&) { QCoreApplication::quit(); }, false});
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        FreshCard();
        TwoAxes(true);
        unsigned stopsAtEnd = 0;
        const int asked = answers.DialogsAsked();
        answers.AnswerNextDialog([&](QDialog& wait) {
            EXPECT_NE(qobject_cast<WaitAxisStop*>(&wait), nullptr);
            QTimer::singleShot(0, &wait, [&] {
                way.end(wait);
                if (!way.refused)
                    return;
                EXPECT_TRUE(wait.isVisible());
                stopsAtEnd = Stops();
                wait.findChild<QPushButton*>("pushButtonStop")->click();
            });
            return wait.exec();
        });
        StartWindow();
        // The loops of the test process run again after the program's end.
        TakeTheQuit();
        ASSERT_EQ(answers.DialogsAsked(), asked + 1);
        if (way.refused) {
            EXPECT_EQ(stopsAtEnd, 0u) << "the wait ended while its axes home";
        } else {
            EXPECT_GT(Stops(), 0u) << "the homing went on without its window";
            EXPECT_LT(Homings(), 2u) << "every axis homed after the window went";
        }
        MainWindow::ClearMainWnd();
    }
}

// The main window ends while the jog panel's axis wait shows: the axes stop
// while the card is still open to take the stop.
TEST_F(WindowEndsTest, TheMainWindowsEndStopsTheAxesOfTheJogPanelsWait)
{
    TwoAxes(false);
    MainWindow* window = StartWindow();
    window->show();
    auto* move = window->findChild<QPushButton*>("pushButtonMove");
    ASSERT_NE(move, nullptr) << "no jog panel";
    window->findChild<QDoubleSpinBox*>("doubleSpinBoxMove1")->setValue(5);
    // The axis reads as moving until a stop reaches it.
    Sim().SetAxisBusyPolls(1000000);
    move->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Axis(1).moves > 0; }));
    const QList<WaitAxisStop*> waits = window->findChildren<WaitAxisStop*>();
    ASSERT_EQ(waits.size(), 1);
    ASSERT_TRUE(waits.first()->isVisible());
    ASSERT_EQ(Stops(), 0u);

    MainWindow::ClearMainWnd();
    EXPECT_GT(Stops(), 0u) << "the axes went on moving after the program's end";
    EXPECT_EQ(Sim().IsOnline(), 0);
}

} // namespace
