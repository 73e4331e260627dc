// The main window's supervision on the simulated card: real 30 ms cycles on
// input words set on the card, the safety-alarm word, the tower light, the
// indicators and lamps, the run gate and the card's own laser alarm.

#include "MainWindowFixture.h"

#include "AlarmCtrl.h"
#include "GlassParam.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "RunDataGather.h"
#include "RunLaserStart.h"
#include "StatuseView.h"
#include "XProfIniFile.h"
#include "InputFunctions.h"
#include "LaserSettings.h"

#include <QListWidget>
#include <QSettings>
#include <QTest>

namespace {

// Bits 22 to 25 of the input word carry the fibre laser's state; 2 is "waiting
// for emission" (no alarm), 1 a back-reflection alarm.
const uint32_t kLaserQuiet = 2u << 22;
// The fibre-laser field at bits 22 to 25 set to 1.
const uint32_t kLaserAlarm = 1u << 22;

using Function = InputFunction;

// The tower-light outputs of the fixtures.
const int kRed = 10, kGreen = 11, kYellow = 12, kBuzzer = 13;

// The functions, and the tower lights on their outputs.
void WriteIOUsed(const QString& path, const QVector<Function>& functions)
{
    // The safety functions are written first, and the callback then adds the four tower-light
    // outputs under OUTPUT/.
    WriteInputFunctions(path, {functions.begin(), functions.end()}, [](QSettings& file) {
        const std::pair<const char*, int> lights[] = {
            {"LIGHT_RED", kRed}, {"LIGHT_GREEN", kGreen}, {"LIGHT_YELLOW", kYellow}, {"LIGHT_SPEAKER", kBuzzer}};
        for (const auto& light : lights)
            file.setValue(QStringLiteral("OUTPUT/") + light.first, light.second);
    });
}

// The machine's safety functions on input bits 0 to 9, in the order of their
// alarm bits 1, 2, 4 ... 512.
const char* const kSafetyNames[] = {"机台就绪", "机台安全门1", "机台安全门2", "机台安全门3", "机台安全门4",
                                    "机台安全门5", "安全光栅",   "急停按钮",    "激光器报警",  "水冷机报警"};

// Function i watches input bit i. Its active level is that bit for active high and 0 for active
// low.
QVector<Function> SafetyFunctions(bool activeHigh)
{
    QVector<Function> functions;
    for (int i = 0; i < 10; ++i)
        functions.append({kSafetyNames[i], 1u << i, activeHigh ? 1u << i : 0u});
    return functions;
}

// The input word with the given safety functions active.
uint32_t SafetyInputs(bool activeHigh, uint32_t activeBits)
{
    // Active-low functions are active at 0, so the other nine of the ten bits are set: activeBits
    // 0x2 gives levels 0x3FD. The quiet laser field is always added so the card itself never
    // alarms.
    const uint32_t levels = activeHigh ? activeBits : (~activeBits & 0x3FFu);
    return kLaserQuiet | levels;
}

enum class Colour { Green, Yellow, Red, Other };

// Yellow is tested first because it has both red and green high; after that a strong red means red
// and a strong green means green.
Colour ColourOf(const QPixmap& picture)
{
    const QColor c = picture.toImage().pixelColor(7, 7);
    if (c.red() > 150 && c.green() > 150)
        return Colour::Yellow;
    if (c.red() > 150)
        return Colour::Red;
    if (c.green() > 100)
        return Colour::Green;
    return Colour::Other;
}

class SupervisionTest : public MainWindowFixture
{
protected:
    // Each test starts idle with no laser alarm, no safety check during a run, a stop trigger and
    // quiet inputs.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        GlassParam::Instance()->SetCheckSafeInRun(false);
        GlassParam::Instance()->SetSafeTrigerType(SafeTriger_Stop);
        RunDataGather::Instance()->SetRunStatus(RunStatus_Idle);
        RunDataGather::Instance()->SetLaserAlarm(false);
        Sim().SetInputs(kLaserQuiet);
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        ForgetLaserSettings();
    }


    // The window as the program shows it, supervising from the first show.
    MainWindow* StartSupervising(const QVector<Function>& functions, uint32_t inputs)
    {
        WriteIOUsed(Env().Path("ini/IOUsed.ini"), functions);
        Sim().SetInputs(inputs);
        MainWindow* window = StartWindow();
        // Every TimerUpDate emission counts as one cycle. The connection is made before show so no
        // cycle is missed.
        QObject::connect(window, &MainWindow::TimerUpDate, window, [this] { ++m_cycles; });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Two cycles ensure at least one complete evaluation of the start inputs.
        WaitCycles(2);
        return window;
    }

    // Waits until the card's input cache holds the word and two more cycles ran.
    void SetInputs(uint32_t inputs)
    {
        Sim().SetInputs(inputs);
        IMarkCardBase* card = MarkCardInstance::Instance();
        // Waits up to 3 s for the card's cached input. The two cycles that follow exclude a cycle
        // that began before the cache changed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->GetInput() == inputs; }, 3000));
        WaitCycles(2);
    }

    void WaitCycles(int count)
    {
        // The target is relative to the count now, so cycles run earlier do not count.
        const int until = m_cycles + count;
        ASSERT_TRUE(QTest::qWaitFor([&] { return m_cycles >= until; }, 3000));
    }

    static AlarmCtrl* Indicator(const char* text)
    {
        // An indicator is found by the text of its label_2 child; nullptr when none has that text.
        for (AlarmCtrl* indicator : MainWindow::Instance()->findChildren<AlarmCtrl*>())
            if (indicator->findChild<QLabel*>("label_2")->text() == QString::fromUtf8(text))
                return indicator;
        return nullptr;
    }
    static Colour IndicatorColour(const char* text)
    {
        AlarmCtrl* indicator = Indicator(text);
        EXPECT_NE(indicator, nullptr) << text;
        // A missing indicator yields Other, so the test fails on the checks instead of
        // dereferencing null.
        return indicator ? ColourOf(indicator->findChild<QLabel*>("label")->pixmap(Qt::ReturnByValue)) : Colour::Other;
    }

    static QStringList StatusLines()
    {
        // The lines of the listWidget inside the window's StatuseView, top to bottom.
        QListWidget* list = MainWindow::Instance()->findChild<StatuseView*>()->findChild<QListWidget*>("listWidget");
        QStringList lines;
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    bool LightOn(int output) { return (Sim().Outputs() >> output) & 1u; }

    // Tower-light outputs that reached the card since the event `first`.
    int LightEventsSince(int first) { return int(Sim().outputEvents(first).size()); }

    // How often the yellow output went on since the event `first`, the
    // light being red before it.
    int YellowSwitchesSince(int first)
    {
        // Counts off-to-on changes of the yellow bit, with yellow taken as off before the first
        // event. Yellow levels 0,1,1,0,1 count 2.
        int switches = 0;
        bool yellow = false;
        for (const SimCardOutputEvent& event : Sim().outputEvents(first)) {
            const bool on = (event.levels >> kYellow) & 1u;
            switches += on && !yellow;
            yellow = on;
        }
        return switches;
    }

    int m_cycles = 0;
};

TEST_F(SupervisionTest, EverySafetyFunctionSetsAndClearsItsBitAtEitherPolarityAndWhenActiveAtStart)
{
    for (bool activeHigh : {true, false}) {
        SCOPED_TRACE(activeHigh ? "active high" : "active low");
        FreshCard();
        // All ten active when supervision starts: each reports at its first evaluation.
        MainWindow* window = StartSupervising(SafetyFunctions(activeHigh), SafetyInputs(activeHigh, 0x3FF));
        // All ten alarm bits, 0x3FF.
        EXPECT_EQ(window->GetSafeAlarm(), 0x3FFu);
        SetInputs(SafetyInputs(activeHigh, 0));
        EXPECT_EQ(window->GetSafeAlarm(), 0u);

        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(kSafetyNames[i]);
            // Each function's input bit and alarm bit are the same value, 1u << i.
            SetInputs(SafetyInputs(activeHigh, 1u << i));
            EXPECT_EQ(window->GetSafeAlarm(), 1u << i);
            SetInputs(SafetyInputs(activeHigh, 0));
            EXPECT_EQ(window->GetSafeAlarm(), 0u);
        }
        MainWindow::ClearMainWnd();
    }
}

TEST_F(SupervisionTest, TheSafetyIndicatorTurnsRedForEveryBitButTheLaserAlarm)
{
    MainWindow* window = StartSupervising(SafetyFunctions(true), SafetyInputs(true, 0));
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(kSafetyNames[i]);
        SetInputs(SafetyInputs(true, 1u << i));
        ASSERT_EQ(window->GetSafeAlarm(), 1u << i);
        // Only the bit equal to SafeLaserAlarm leaves the indicator green.
        EXPECT_EQ(IndicatorColour("安全报警"), (1u << i) == MainWindow::SafeLaserAlarm ? Colour::Green : Colour::Red);
        SetInputs(SafetyInputs(true, 0));
        EXPECT_EQ(IndicatorColour("安全报警"), Colour::Green);
    }
}

TEST_F(SupervisionTest, TheTowerLightIsRedWhileAnyAlarmLastsAndTurnsYellowOnceAfter)
{
    MainWindow* window = StartSupervising(SafetyFunctions(true), SafetyInputs(true, 0));
    const QList<QLabel*> fields = StatusFields();
    // Lamps at indices 4, 5 and 6: green, yellow, red.
    QLabel* green = fields.at(4);
    QLabel* yellow = fields.at(5);
    QLabel* red = fields.at(6);

    // No alarm before and after: nothing reaches the card.
    int first = Sim().OutputEventCount();
    WaitCycles(5);
    // While the state is unchanged no cycle rewrites the light outputs.
    EXPECT_EQ(LightEventsSince(first), 0);
    EXPECT_TRUE(LightOn(kYellow));
    EXPECT_TRUE(yellow->isEnabled());

    // Two safety functions at once, bits 1 and 7.
    SetInputs(SafetyInputs(true, 0x2 | 0x80));
    EXPECT_TRUE(LightOn(kRed));
    EXPECT_TRUE(LightOn(kBuzzer));
    EXPECT_FALSE(LightOn(kYellow));
    // Only the red lamp is enabled while the light is red.
    EXPECT_TRUE(red->isEnabled());
    EXPECT_FALSE(yellow->isEnabled());
    EXPECT_FALSE(green->isEnabled());

    // One alarm of two gone: still red.
    SetInputs(SafetyInputs(true, 0x80));
    EXPECT_TRUE(LightOn(kRed));

    // A cycle still red may land after this point: count the switches to yellow.
    first = Sim().OutputEventCount();
    SetInputs(SafetyInputs(true, 0));
    EXPECT_EQ(YellowSwitchesSince(first), 1);
    // Once yellow, the light is left alone.
    first = Sim().OutputEventCount();
    WaitCycles(5);
    EXPECT_EQ(LightEventsSince(first), 0);
    EXPECT_TRUE(LightOn(kYellow));
    EXPECT_FALSE(LightOn(kRed));
    EXPECT_FALSE(LightOn(kBuzzer));
    EXPECT_TRUE(yellow->isEnabled());
    EXPECT_FALSE(red->isEnabled());
    EXPECT_EQ(window->GetSafeAlarm(), 0u);
}

TEST_F(SupervisionTest, EveryListedBitRefusesARunAndMachineReadyAloneDoesNot)
{
    // Not shown: no cycle changes the word the test sets.
    MainWindow* window = StartWindow();
    // Bit 1 is left out here; machine ready is set alone below.
    const unsigned int listed[] = {2, 4, 8, 16, 32, 64, 128, 256, 512};
    for (unsigned int bit : listed) {
        SCOPED_TRACE(bit);
        window->SetSafeAlarm(true, bit);
        EXPECT_FALSE(window->CheckAlarmStatus());
        // Each bit is cleared before the next, so each is checked on its own.
        window->SetSafeAlarm(false, bit);
    }
    window->SetSafeAlarm(true, MainWindow::SafeMachineReady);
    EXPECT_TRUE(window->CheckAlarmStatus());
    // Machine ready alone neither refuses a run nor leaves any alarm text.
    EXPECT_TRUE(window->GetAlarmInfos().isEmpty());
}

TEST_F(SupervisionTest, ARunEdgeWithDoorsOpenLeavesTheirTextsAsTheStatusList)
{
    struct Case {
        uint32_t doors;
        QStringList lines;
    };
    // Each open door on the rising run edge leaves one text, in bit order: bit 1 gives door 1 and
    // bit 5 gives door 5.
    const Case cases[] = {
        {0x2, {QString::fromUtf8("安全门1报警")}},
        {0x2 | 0x20, {QString::fromUtf8("安全门1报警"), QString::fromUtf8("安全门5报警")}},
    };
    const uint32_t run = 1u << 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doors);
        FreshCard();
        QVector<Function> functions = SafetyFunctions(true);
        // The run function is active high on input bit 10, above the ten safety bits.
        functions.append({"运行", run, run});
        StartSupervising(functions, SafetyInputs(true, 0));
        SetInputs(SafetyInputs(true, c.doors));
        ShowDebugIno::ShowText(QStringLiteral("an earlier line"), DebugInfoStatus);
        // An earlier line is shown first, so the check below proves the list is replaced rather
        // than appended to.
        EXPECT_EQ(StatusLines(), QStringList{"an earlier line"});

        SetInputs(SafetyInputs(true, c.doors) | run);
        EXPECT_EQ(StatusLines(), c.lines);
        MainWindow::ClearMainWnd();
    }
}

TEST_F(SupervisionTest, WithoutTheIOSwitchOnlyTheLaserChecksAndTheLampsAct)
{
    WriteUiSettings("[CustomParam]\nEnableIO=0\n");
    ASSERT_TRUE(Env().Dir().writeFile("ini/Demarcate.ini", "[LASER]\nFiber_Alarm=1\n"));
    ForgetLaserSettings();
    MainWindow* window = StartSupervising(SafetyFunctions(true), SafetyInputs(true, 0));
    // With the IO switch off, two active safety inputs set no alarm bit.
    SetInputs(SafetyInputs(true, 0x2 | 0x80));
    EXPECT_EQ(window->GetSafeAlarm(), 0u);

    // The card's laser field at 1 sets only the laser alarm bit, although safety bit 1 is also
    // active.
    SetInputs(kLaserAlarm | 0x2);
    EXPECT_EQ(window->GetSafeAlarm(), unsigned(MainWindow::SafeLaserAlarm));
    // The lamps follow the light the laser alarm switched.
    EXPECT_TRUE(StatusFields().at(6)->isEnabled());
    EXPECT_FALSE(StatusFields().at(5)->isEnabled());
}

TEST_F(SupervisionTest, WithTheCardClosedNoCycleDoesAnything)
{
    MainWindow* window = StartSupervising(SafetyFunctions(true), SafetyInputs(true, 0));
    IMarkCardBase* card = MarkCardInstance::Instance();
    card->CloseCard();
    // A light state the lamps do not show yet.
    IOOutputSet::Instance()->SetRed(nullptr);
    const int first = Sim().OutputEventCount();
    // The input is set on the simulated card directly; the SetInputs helper waits for the card's
    // input cache.
    Sim().SetInputs(SafetyInputs(true, 0x2));
    WaitCycles(5);
    EXPECT_EQ(window->GetSafeAlarm(), 0u);
    EXPECT_EQ(LightEventsSince(first), 0);
    // The lamps still show yellow, the state before the red light was set, so no cycle redrew
    // them.
    EXPECT_FALSE(StatusFields().at(6)->isEnabled());
    EXPECT_TRUE(StatusFields().at(5)->isEnabled());
}

class CardLaserAlarmTest : public SupervisionTest
{
protected:
    void SetUp() override
    {
        SupervisionTest::SetUp();
        ASSERT_TRUE(Env().Dir().writeFile("ini/Demarcate.ini", "[LASER]\nFiber_Alarm=1\n"));
        ForgetLaserSettings();
    }
};

TEST_F(CardLaserAlarmTest, IsHeldWhileItLastsReportedAgainWhenRaisedAgainAndClearsToYellowOnce)
{
    MainWindow* window = StartSupervising({}, kLaserQuiet);
    // Checks that the fibre-alarm setting from the file reached RunLaserStart before the alarm is
    // raised.
    ASSERT_EQ(RunLaserStart::Instance()->m_FiberAlarm, 1);
    // The alarm is raised twice to show it is reported again after clearing.
    for (int raised = 1; raised <= 2; ++raised) {
        SCOPED_TRACE(raised);
        int first = Sim().OutputEventCount();
        SetInputs(kLaserAlarm);
        WaitCycles(5);
        EXPECT_EQ(window->GetSafeAlarm(), unsigned(MainWindow::SafeLaserAlarm));
        EXPECT_TRUE(RunDataGather::Instance()->GetLaserAlarm());
        EXPECT_TRUE(LightOn(kRed));
        // Once the light is red it never turns yellow while the alarm lasts.
        bool yellowOff = false;
        int yellowAgain = 0;
        for (const SimCardOutputEvent& event : Sim().outputEvents(first)) {
            const bool yellow = (event.levels >> kYellow) & 1u;
            // yellowOff latches at the first event with yellow off; any later event with yellow on
            // counts as turning yellow again.
            yellowOff = yellowOff || !yellow;
            yellowAgain += yellowOff && yellow;
        }
        EXPECT_TRUE(yellowOff);
        EXPECT_EQ(yellowAgain, 0);
        // Alone it is no safety alarm.
        EXPECT_EQ(IndicatorColour("安全报警"), Colour::Green);
        // CheckAlarmStatus refuses a run while the laser alarm lasts.
        EXPECT_FALSE(window->CheckAlarmStatus());

        first = Sim().OutputEventCount();
        SetInputs(kLaserQuiet);
        WaitCycles(5);
        EXPECT_EQ(window->GetSafeAlarm(), 0u);
        EXPECT_FALSE(RunDataGather::Instance()->GetLaserAlarm());
        EXPECT_TRUE(LightOn(kYellow));
        EXPECT_EQ(YellowSwitchesSince(first), 1);
    }
}

TEST_F(CardLaserAlarmTest, TheLaserAlarmInputKeepsTheBitAfterTheCardsAlarmClears)
{
    const uint32_t laserInput = 1u << 8;
    MainWindow* window = StartSupervising({{"激光器报警", laserInput, laserInput}}, kLaserQuiet);
    // The bit is held while either the card's field or the input function shows the alarm, and
    // clears only when both are quiet.
    SetInputs(kLaserAlarm | laserInput);
    EXPECT_EQ(window->GetSafeAlarm(), unsigned(MainWindow::SafeLaserAlarm));
    SetInputs(kLaserQuiet | laserInput);
    EXPECT_EQ(window->GetSafeAlarm(), unsigned(MainWindow::SafeLaserAlarm));
    EXPECT_TRUE(LightOn(kRed));
    SetInputs(kLaserQuiet);
    EXPECT_EQ(window->GetSafeAlarm(), 0u);
    EXPECT_TRUE(LightOn(kYellow));
}

TEST_F(SupervisionTest, WithDetectionOffTheLaserIndicatorIsNormalAndALaserRunStatusIsCleared)
{
    StartSupervising({}, kLaserQuiet);
    EXPECT_EQ(IndicatorColour("激光器正常"), Colour::Green);
    const int first = Sim().CommandCount();
    RunDataGather::Instance()->SetRunStatus(RunStatus_LaserAlarm);
    // With detection off, a laser-alarm run status is set back to idle within 3 s.
    ASSERT_TRUE(QTest::qWaitFor([] { return RunDataGather::Instance()->GetRunStatus() == RunStatus_Idle; }, 3000));
    // Exactly one control command of this kind is issued after the status is set, with p1 zero.
    const std::vector<SimCardCommand> errorOutput = Sim().controls(0x200000, first);
    ASSERT_EQ(errorOutput.size(), 1u);
    EXPECT_EQ(errorOutput[0].p1, 0u);
}

TEST_F(SupervisionTest, ADelayedStopStillPendingWhenTheWindowGoesDoesNothing)
{
    const uint32_t stop = 1u << 11;
    // The fourth value is passed to the stop function as written; the wait below is twice as long.
    StartSupervising({{"终止", stop, stop, 150}}, kLaserQuiet);
    SetInputs(kLaserQuiet | stop);
    MainWindow::ClearMainWnd();
    // The stop was due on a window that is gone: nothing may run it.
    QTest::qWait(300);
    // The window is gone and nothing brought it back.
    EXPECT_EQ(MainWindow::Instance(), nullptr);
}

} // namespace
