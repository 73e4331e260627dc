// The main window's start-up on the simulated card: what the operator sees
// on the status bar, the card-open and version texts, the actions that follow
// the card and the settings, start-up homing, the start-up mode, the trace.

#include "MainWindowFixture.h"

#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "MoveCardManager.h"

#include <QMenu>
#include <QTest>

namespace {

// Helpers shared by the start-up tests. Each test builds its window through the fixture's
// StartWindow, and the looping tests call MainWindow::ClearMainWnd at the end of each pass so the
// next pass builds a new window.
class StartUpTest : public MainWindowFixture
{
protected:
    // The window shown, as the program shows it, so the status bar is laid out.
    MainWindow* StartShown()
    {
        MainWindow* window = StartWindow();
        window->show();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void. On failure the window is still returned and the test carries on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // The pixmap is taken by value and turned into a QImage, because single pixel colours can only
    // be read from an image.
    static QImage Picture(QLabel* label) { return label->pixmap(Qt::ReturnByValue).toImage(); }

    static QColor TextColour(QLabel* label)
    {
        // Polishing applies the style before the palette is read. Without it, a label that was
        // never shown can still report its default text colour.
        label->ensurePolished();
        return label->palette().color(QPalette::WindowText);
    }

    // The actions whose visibility follows the work mode and their switches.
    static QList<QAction*> OptionalActions()
    {
        // The order is fixed: index i here pairs with switches[i] and shown[i] in the
        // optional-actions test.
        return {Action("actionAddText"), Action("actionCCD"), Action("actionSplitLaserSet"),
                Action("actionFlyMarkingSetting")};
    }
    // Calls the four visibility slots so that settings changed after the window was built take
    // effect without starting a new window.
    static void ApplyOptionalVisibility(MainWindow* window)
    {
        window->onCodeToolVisible();
        window->onCcdToolVisible();
        window->onSplitLaserSetVisible();
        window->onFlyMarkSetteingVisible();
    }
};

TEST_F(StartUpTest, TheShippedSettingsGiveTheWindowAndItsStatusBar)
{
    MainWindow* window = StartShown();
    EXPECT_EQ(window->windowTitle(), "TQ Orbisk");
    // A screen with room for every field at its width.
    window->setGeometry(0, 0, 1920, 1030);
    // Layout after setGeometry is not immediate. Waiting for the status bar to reach 1920 keeps
    // the width and position checks below from reading the old layout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->statusBar()->width() == 1920; }));

    const QList<QLabel*> fields = StatusFields();
    // The ten fields, by index: four texts, three lamps (indices 4 to 6), card version, software
    // version and card/galvo state.
    ASSERT_EQ(fields.size(), 10);
    // Expected texts of the four left-hand fields; the fourth starts empty.
    const QStringList left{QString::fromUtf8("选择对象个数:0"), "X:0.000,Y0.000", "BT:0.000ms", ""};
    for (int i = 0; i < left.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields[i]->text(), left[i]);
        EXPECT_GE(fields[i]->width(), 200);
        // Written as a double negation, this expects a null pixmap: the text fields carry no
        // picture.
        EXPECT_FALSE(!fields[i]->pixmap(Qt::ReturnByValue).isNull());
    }
    // The three lamp fields at indices 4 to 6 each show a 16 by 16 picture.
    for (int i = 4; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(fields[i]->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));
    }
    // Green, yellow, red, in this order.
    EXPECT_GT(Picture(fields[4]).pixelColor(7, 7).green(), 100);
    // The yellow lamp is recognised by its strong red channel alone. The red lamp at index 6 also
    // needs a weak green channel to tell it from yellow.
    EXPECT_GT(Picture(fields[5]).pixelColor(7, 7).red(), 150);
    EXPECT_GT(Picture(fields[6]).pixelColor(7, 7).red(), 150);
    EXPECT_LT(Picture(fields[6]).pixelColor(7, 7).green(), 100);
    // The card version depends on the simulated card, so only the prefix is checked. The streamed
    // text shows the whole field if the check fails.
    EXPECT_TRUE(fields[7]->text().startsWith(QString::fromUtf8("卡版本号:"))) << fields[7]->text().toStdString();
    // The two trailing spaces are part of the expected text. The next test shows the same spaces
    // after a version read from the file.
    EXPECT_EQ(fields[8]->text(), QString::fromUtf8("软件版本号:1.0.0  "));
    EXPECT_EQ(fields[9]->text(), QString::fromUtf8("卡/振镜状态"));
    EXPECT_EQ(TextColour(fields[9]), QColor(Qt::blue));
    // The card-version field starts to the right of the fourth text field, so the status bar's
    // layout keeps the two groups apart.
    EXPECT_GT(fields[7]->x(), fields[3]->x() + fields[3]->width());

    // No card name is configured: the text is the state alone.
    QLabel* cardOpen = WindowLabelEndingWith(QString::fromUtf8("卡打开成功  "));
    // ASSERT, so cardOpen is never dereferenced as null below.
    ASSERT_NE(cardOpen, nullptr);
    EXPECT_EQ(cardOpen->text(), QString::fromUtf8("卡打开成功  "));
    EXPECT_EQ(TextColour(cardOpen), QColor(0, 255, 0));
    EXPECT_TRUE(Sim().IsOpen());

    // Each flag starts opposite to its expected value. The checks therefore prove that
    // GetLightStatus wrote every out-parameter.
    bool red = true, green = true, yellow = false;
    IOOutputSet::Instance()->GetLightStatus(red, green, yellow);
    // After a normal start the tower light is yellow alone.
    EXPECT_TRUE(yellow);
    EXPECT_FALSE(red);
    EXPECT_FALSE(green);
}

TEST_F(StartUpTest, SoftwareVersionComesFromTheFirstLineOfTheVersionFile)
{
    // The second line is there to show that only the first line is used.
    ASSERT_TRUE(Env().Dir().writeFile("version.ini", "2.3.1\nnot read\n"));
    StartShown();
    EXPECT_EQ(StatusFields().at(8)->text(), QString::fromUtf8("软件版本号:2.3.1  "));
}

// Covers two ways the card stays closed: the open fails, or system mode skips the card entirely.
TEST_F(StartUpTest, ACardThatIsNotOpenedShowsTheFailureInRedAndTheWindowIsBuilt)
{
    struct Case {
        const char* name;
        bool failOpen;
        bool systemMode;
    };
    for (const Case& c : {Case{"open fails", true, false}, Case{"system mode", false, true}}) {
        SCOPED_TRACE(c.name);
        // FreshCard resets the simulated card, so counters such as opens start at zero in each
        // pass.
        FreshCard();
        // Every message box is answered with 0, so a failure box cannot block start-up.
        answers.AnswerBoxesWith([](const MessageBoxRequest&) { return 0; });
        // The card name is configured so the failure text carries it as a prefix, here TQU.
        WriteUiSettings("[OTHER]\nm_CardName=TQU\n");
        if (c.systemMode)
            Env().SetKey("OTHER", "m_bSysMode", 1);
        if (c.failOpen)
            Sim().FailOpen(1000);
        MainWindow* window = StartWindow();
        ASSERT_NE(window, nullptr);
        QLabel* cardOpen = WindowLabelEndingWith(QString::fromUtf8("卡打开失败  "));
        ASSERT_NE(cardOpen, nullptr);
        EXPECT_EQ(cardOpen->text(), QString::fromUtf8("TQU卡打开失败  "));
        EXPECT_EQ(TextColour(cardOpen), QColor(255, 0, 0));
        if (c.systemMode) {
            // In system mode the window never tries to open the card at all.
            EXPECT_EQ(Sim().stats().opens, 0u);
        }
        EXPECT_FALSE(Sim().IsOpen());
        // The window is cleared and the forced failure lifted, so later passes and tests open the
        // card normally.
        MainWindow::ClearMainWnd();
        Sim().FailOpen(0);
    }
}

TEST_F(StartUpTest, CardVersionNamesTheVariantOfTheHardwareWord)
{
    struct Case {
        uint32_t word;
        const char* suffix;
    };
    // The suffix depends on bit 12 only when the two-bit field at bits 22 and 23 equals 1. For
    // example 3u << 22 gives a field of 3, so even with bit 12 set no suffix is added. The field
    // equal to 1 gives "-85" with bit 12 and "-45" without it.
    const Case cases[] = {
        {SIMCARD_HW_V60 | (1u << 22) | (1u << 12), "-85"},
        {SIMCARD_HW_V60 | (1u << 22), "-45"},
        {SIMCARD_HW_V60 | (1u << 12), ""},
        // Bits 22 and 23 must hold exactly 1.
        {SIMCARD_HW_V60 | (3u << 22) | (1u << 12), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        FreshCard();
        Sim().SetHardwareWord(c.word);
        StartShown();
        const QString text = StatusFields().at(7)->text();
        // The suffix is added by the window; the card's own version string never carries it.
        const QString version = MarkCardInstance::Instance()->GetCardVersion();
        EXPECT_EQ(text, QString::fromUtf8("卡版本号:") + version + c.suffix);
        EXPECT_FALSE(version.endsWith("-85") || version.endsWith("-45"));
        MainWindow::ClearMainWnd();
    }
}

TEST_F(StartUpTest, MotionSettingsFollowTheCardModel)
{
    struct Case {
        uint32_t model;
        bool motion;
    };
    // Models 0 and 2 show the motion settings and model 3 hides them.
    for (const Case& c : {Case{0, true}, Case{2, true}, Case{3, false}}) {
        SCOPED_TRACE(c.model);
        FreshCard();
        // The model is placed from bit 24 upward on the V60 hardware word.
        Sim().SetHardwareWord(SIMCARD_HW_V60 | (c.model << 24));
        StartWindow();
        EXPECT_EQ(Action("actionMotionSet")->isVisible(), c.motion);
        MainWindow::ClearMainWnd();
    }
}

TEST_F(StartUpTest, AxesEnabledForHomingAreHomedAtStartInTheirOrder)
{
    // Logical axes 0 to 2 drive card axes 1 to 3 and home in the orders 2, 0 and 1.
    struct Case {
        bool axis1Enabled;
        QList<int> homedCardAxes;
    };
    // Traced with axis 1 enabled: the orders are axis 1 first (card axis 2), then axis 2 (card
    // axis 3), then axis 0 (card axis 1), giving {2, 3, 1}. With axis 1 disabled it is skipped,
    // giving {3, 1}.
    for (const Case& c : {Case{true, {2, 3, 1}}, Case{false, {3, 1}}}) {
        SCOPED_TRACE(c.axis1Enabled);
        FreshCard();
        // The axis file turns motion and start-up homing on. The %1 placeholder is the enable
        // switch of logical axis 1.
        ASSERT_TRUE(Env().Dir().writeFile(
            "ini/Card1AxisPara.ini",
            QStringLiteral("[SYSTEM]\nEnableMove=1\nAxisCount=3\n"
                           "[AXIS1]\nAxisNo=1\n[AXIS2]\nAxisNo=2\n[AXIS3]\nAxisNo=3\n"
                           "[SearchHome]\nStartSearchHome=1\n"
                           "EnableSearchHome0=1\nEnableSearchHome1=%1\nEnableSearchHome2=1\n"
                           "SearchHomeIndex0=2\nSearchHomeIndex1=0\nSearchHomeIndex2=1\n")
                .arg(c.axis1Enabled ? 1 : 0)
                .toUtf8()));
        bool waited = false;
        // Homing shows a waiting dialog. It is accepted at once, and the flag records that it was
        // shown.
        answers.AnswerNextDialog([&](QDialog&) {
            waited = true;
            return int(QDialog::Accepted);
        });
        // The command count before start-up limits the search to commands issued by this start.
        const int first = Sim().CommandCount();
        StartWindow();
        EXPECT_TRUE(waited);

        // Each homing sets the home modes with the homed axis first, then
        // starts the axis motion, from the thread that homes.
        const std::vector<SimCardCommand> commands = Sim().commands(first);
        QList<int> homed;
        for (size_t i = 0; i < commands.size(); ++i) {
            const SimCardCommand& start = commands[i];
            // Only commands with exactly these two parameters are counted as the start of an axis
            // motion.
            if (start.p1 != 0x1000000 || start.p2 != 1)
                continue;
            // Walks back from i-1 to 0 without unsigned underflow, stopping at the nearest earlier
            // command from the same thread. That is the home-mode setting, whose low four bits of
            // p2 hold the zero-based homed axis. A low nibble of 2 therefore records card axis 3.
            for (size_t j = i; j-- > 0;) {
                if (commands[j].thread == start.thread) {
                    homed << int(commands[j].p2 & 0xF) + 1;
                    break;
                }
            }
        }
        EXPECT_EQ(homed, c.homedCardAxes);
        // Every listed card axis is homed exactly once, and every other axis never.
        for (int axis = 1; axis <= 3; ++axis) {
            SimCardAxis record{};
            Sim().GetAxis(axis, &record);
            EXPECT_EQ(record.homings, c.homedCardAxes.contains(axis) ? 1u : 0u) << axis;
        }
        MainWindow::ClearMainWnd();
    }
}

TEST_F(StartUpTest, NoHomingWithoutTheStartSwitch)
{
    ASSERT_TRUE(Env().Dir().writeFile("ini/Card1AxisPara.ini",
                                      "[SYSTEM]\nEnableMove=1\n[SearchHome]\nStartSearchHome=0\n"));
    StartWindow();
    // With StartSearchHome at 0 no homing dialog is shown and axis 1 is never homed.
    EXPECT_EQ(answers.DialogsAsked(), 0);
    SimCardAxis record{};
    Sim().GetAxis(1, &record);
    EXPECT_EQ(record.homings, 0u);
}

TEST_F(StartUpTest, StartUpLogsTheModeAndClearsTheReadyOutputExceptForTheJobWindow)
{
    struct Case {
        int mode;
        bool readyCleared;
    };
    // Matches m_ReadyOut=5 in the IO file written below.
    const int readyBit = 5;
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.mode);
        FreshCard();
        // The log folder is emptied and recreated, so DailyLog holds only this pass's lines.
        QDir(Env().Path(QString::fromUtf8("日志文件"))).removeRecursively();
        QDir().mkpath(Env().Path(QString::fromUtf8("日志文件")));
        // Debug=1 is needed for the start-up mode line to be logged as debug information.
        WriteUiSettings(QStringLiteral("[System]\nStartUpMark=%1\n[LOG]\nDebug=1\n").arg(c.mode).toUtf8());
        ASSERT_TRUE(Env().Dir().writeFile("ini/IOUsed.ini",
                                          "[OUTPUT]\nm_EnableReadyOut=1\nm_ReadyOut=5\n"));
        MainWindow* window = StartWindow();
        // The ready output is raised after the window is built, so only the explicit StartUp call
        // below can clear it.
        Sim().SetOutputs(Sim().Outputs() | (1u << readyBit));
        window->StartUp();
        // Modes 0 and 1 clear the ready bit; mode 2 leaves it at 1.
        EXPECT_EQ((Sim().Outputs() >> readyBit) & 1u, c.readyCleared ? 0u : 1u);
        EXPECT_TRUE(DailyLog().contains(
            QString::fromUtf8("[调试信息]  开软件启动方式:%1\n").arg(c.mode)))
            << DailyLog().toStdString();
        MainWindow::ClearMainWnd();
    }
}

TEST_F(StartUpTest, UserMenuFollowsUserManagement)
{
    struct Case {
        const char* settings;
        bool shown;
    };
    for (const Case& c : {Case{"[Authority]\nEnable=1\n", true}, Case{"[Authority]\nEnable=0\n", false}}) {
        SCOPED_TRACE(c.settings);
        WriteUiSettings(c.settings);
        MainWindow* window = StartWindow();
        // A menu's visibility in the menu bar follows its menuAction, so that action is what the
        // check reads.
        QMenu* menu = window->findChild<QMenu*>("menuUserManager");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->menuAction()->isVisible(), c.shown);
        MainWindow::ClearMainWnd();
    }
}

TEST_F(StartUpTest, OptionalActionsFollowTheWorkModeAndTheirSwitches)
{
    WriteUiSettings("[OTHER]\nm_bWorkMode=1\n");
    MainWindow* window = StartWindow();
    // Built in work mode 1: the three the window sets at start are hidden.
    EXPECT_FALSE(Action("actionAddText")->isVisible());
    EXPECT_FALSE(Action("actionSplitLaserSet")->isVisible());
    EXPECT_FALSE(Action("actionFlyMarkingSetting")->isVisible());

    struct Case {
        int mode;
        int switches[4];  // text tool, camera, beam split, fly marking
        bool shown[4];
    };
    // Mode 0 shows all four even with every switch off. Modes 1 and -1 hide all four even with
    // every switch on. Modes 2 and 3 follow each switch one to one.
    const Case cases[] = {
        {0, {0, 0, 0, 0}, {true, true, true, true}},
        {1, {1, 1, 1, 1}, {false, false, false, false}},
        {-1, {1, 1, 1, 1}, {false, false, false, false}},
        {2, {1, 0, 1, 0}, {true, false, true, false}},
        {3, {0, 1, 0, 1}, {false, true, false, true}},
    };
    // The settings are changed in place on the singleton, and ApplyOptionalVisibility makes the
    // window re-read them.
    SystemParam* settings = SystemParam::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        settings->SetWorkMode(c.mode);
        settings->SetEnableCodeTool(c.switches[0]);
        settings->SetEnableCcdTool(c.switches[1]);
        settings->SetEnableSplitLaserSet(c.switches[2]);
        settings->SetEnableFlyMarkTool(c.switches[3]);
        ApplyOptionalVisibility(window);
        const QList<QAction*> actions = OptionalActions();
        for (int i = 0; i < actions.size(); ++i)
            EXPECT_EQ(actions[i]->isVisible(), c.shown[i]) << actions[i]->objectName().toStdString();
    }
}

// The trace overwrites the file from its first byte without truncating it. The two lines take 16 +
// 9 = 25 bytes of the old 52, so the file ends with old bytes 25 onward: "trace line\nsecond old
// line\n".
TEST_F(StartUpTest, TheTraceIsWrittenFromTheStartOfTheFile)
{
    const QByteArray old = "an older and much longer trace line\nsecond old line\n";
    ASSERT_TRUE(Env().Dir().writeFile(QString::fromUtf8("日志文件/Debug.txt"), old));
    MainWindow* window = StartWindow();
    window->SaveDebugText("Aft InitMainWnd");
    window->SaveDebugText("Aft Show");
    const QByteArray written = "Aft InitMainWnd\nAft Show\n";
    EXPECT_EQ(Env().Dir().readFile(QString::fromUtf8("日志文件/Debug.txt")), written + old.mid(written.size()));
}

TEST_F(StartUpTest, WithoutTheLogFolderTheTraceIsLostAndTheWindowIsBuilt)
{
    // SaveDebugText does not create the folder. Its write is dropped, and the window is still
    // built.
    QDir(Env().Path(QString::fromUtf8("日志文件"))).removeRecursively();
    MainWindow* window = StartWindow();
    ASSERT_NE(window, nullptr);
    window->SaveDebugText("Aft InitMainWnd");
    EXPECT_FALSE(QFile::exists(Env().Path(QString::fromUtf8("日志文件/Debug.txt"))));
}

} // namespace
