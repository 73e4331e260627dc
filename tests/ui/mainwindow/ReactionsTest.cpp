// The main window's reactions: the operator's rights, the custom-window and
// system modes, the status list as the program's status sink, and the card
// flash reset, reboot and shutdown actions.

#include "MainWindowFixture.h"

#include "AlarmCtrl.h"
#include "Authority.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "StatuseView.h"
#include "WorkerThreads.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QToolBar>

namespace {

// Every action whose state the operator's rights decide, without a document.
const char* const kDocumentActions[] = {
    "actionSaveAll",    "actionSaveFile",     "actionUnDo",       "actionReDo",        "actionAlignLeft",
    "actionAlignTop",   "actionsameWidth",    "actionsameSize",   "actionsameHeight",  "actionAlignRight",
    "actionAlignBottom", "actionAlignCenterH", "actionAlignCenterV", "actionmirrorTB",  "actionmirrorLR",
    "actionarrayObj",   "actionalienation",   "actionTeaching",   "actionRedLoopPreview",
};

class ReactionsTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The operator's rights count.
        WriteUiSettings("[Authority]\nEnable=1\n");
    }

    // A user with all rights but those named, password "12".
    static void AddUser(const QString& name, bool newFile, bool openFile)
    {
        auto* rights = new Authority;
        rights->m_bNewFile = newFile;
        rights->m_bOpenFile = openFile;
        ASSERT_TRUE(rights->SetPassWord("12"));
        ASSERT_TRUE(AuthorityManager::addUser(name, rights));
    }

    static QListWidget* StatusList()
    {
        return MainWindow::Instance()->findChild<StatuseView*>()->findChild<QListWidget*>("listWidget");
    }
    static QStringList StatusLines()
    {
        QStringList lines;
        for (int i = 0; i < StatusList()->count(); ++i)
            lines << StatusList()->item(i)->text();
        return lines;
    }
};

// Each case starts from a logout, so the nobody case really has no user and no earlier user's
// rights carry over into the next case.
TEST_F(ReactionsTest, WithoutADocumentOnlyNewAndOpenFollowTheirRightsAndSortStaysOn)
{
    struct Case {
        const char* user;  // null: nobody logged in
        bool newFile, openFile;
    };
    const Case cases[] = {
        {"both", true, true}, {"new only", true, false}, {"open only", false, true}, {"neither", false, false},
        {nullptr, false, false},
    };
    MainWindow* window = StartWindow();
    // Every case enables all the document actions and disables sort before UserChange, the
    // opposite of what is expected, so each check shows what UserChange itself set and not what an
    // earlier case left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user ? c.user : "nobody");
        AuthorityManager::Loginout();
        if (c.user) {
            // The four user names differ, so addUser is never asked to add a name twice within
            // this test.
            AddUser(c.user, c.newFile, c.openFile);
            ASSERT_TRUE(AuthorityManager::ChangeCurrentUser(c.user, "12"));
        }
        for (const char* name : kDocumentActions)
            Action(name)->setEnabled(true);
        Action("actionSort")->setEnabled(false);
        // With no document open, only new and open follow the user's rights. Sort is switched on,
        // and the mark-tool toolbar and every listed action are switched off, for each user and
        // for nobody.
        window->UserChange();
        EXPECT_EQ(Action("action_NewFile")->isEnabled(), c.newFile);
        EXPECT_EQ(Action("actionOpenFlie")->isEnabled(), c.openFile);
        EXPECT_TRUE(Action("actionSort")->isEnabled());
        EXPECT_FALSE(window->findChild<QToolBar*>("toolbar_AddMarkTool")->isEnabled());
        for (const char* name : kDocumentActions)
            EXPECT_FALSE(Action(name)->isEnabled()) << name;
    }
}

// The rights come from a worker thread's logout and auto-logout message, but the action must
// change only in the GUI thread that runs this test.
TEST_F(ReactionsTest, ALogOutInTheWatchThreadAppliesTheRightsInTheGuiThread)
{
    StartWindow();
    ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("Admin", "4862"));
    MainWindow::Instance()->UserChange();
    QAction* newFile = Action("action_NewFile");
    ASSERT_TRUE(newFile->isEnabled());

    QList<QThread*> changedIn;
    // A lambda connected without a context object runs directly in whichever thread emits changed,
    // so changedIn records the thread that actually touched the action.
    QObject::connect(newFile, &QAction::changed, [&] { changedIn << QThread::currentThread(); });
    RunInWorker([] {
        AuthorityManager::Loginout();
        IAutoLoginOutMsg::Instance()->AutoLoginOut();
    });
    // qWaitFor spins this thread's event loop, which lets any work the worker queued to the GUI
    // thread run. Up to 3000 ms are allowed for the action to turn off.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !newFile->isEnabled(); }, 3000));
    // Asserted first so that the per-thread loop below cannot pass on an empty list.
    ASSERT_FALSE(changedIn.isEmpty());
    for (QThread* thread : changedIn)
        EXPECT_EQ(thread, QThread::currentThread());
}

TEST_F(ReactionsTest, ALogInThroughTheUserMenuAppliesTheNewRights)
{
    StartWindow();
    AuthorityManager::Loginout();
    MainWindow::Instance()->UserChange();
    ASSERT_FALSE(Action("action_NewFile")->isEnabled());
    // The answer fills the login dialog's user and password fields, presses OK, and hands back the
    // result that the click left on the dialog.
    answers.AnswerNextDialog([](QDialog& dialog) {
        dialog.findChild<QComboBox*>("comboBoxUser")->setCurrentText("Admin");
        dialog.findChild<QLineEdit*>("lineEdit")->setText("4862");
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        return dialog.result();
    });
    Action("actionChangeUser")->trigger();
    // No UserChange is called here, so the enabled actions prove that the login through the menu
    // applied the new rights by itself.
    EXPECT_EQ(AuthorityManager::GetCurrentUserName(), "Admin");
    EXPECT_TRUE(Action("action_NewFile")->isEnabled());
    EXPECT_TRUE(Action("actionOpenFlie")->isEnabled());
}

TEST_F(ReactionsTest, TheCustomWindowModeHidesTheWorkingAreaAndPlacesTheOverlaysInFullMode)
{
    // The settings are written before StartWindow, so each pass builds a window that reads its own
    // HideMenu value. ClearMainWnd at the end of the pass makes room for the next one.
    for (int hideMenu : {0, 1}) {
        SCOPED_TRACE(hideMenu);
        WriteUiSettings(QStringLiteral("[CustomParam]\nType=1\nHideMenu=%1\n").arg(hideMenu).toUtf8());
        MainWindow* window = StartWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // A screen whose status bar has room for the clock over its middle.
        window->setGeometry(0, 0, 1920, 1030);
        // The status bar's width is polled until the new geometry has been laid out, because the
        // overlay positions below are derived from it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window->statusBar()->width() == 1920; }));
        QWidget* central = window->findChild<QWidget*>("centralwidget");
        QToolBar* mainBar = window->findChild<QToolBar*>("toolBar_main");

        // SetUIMode(false) is the custom mode. The working area, both toolbars and the status bar
        // are hidden, and the menu bar is hidden only when HideMenu is 1.
        window->SetUIMode(false);
        EXPECT_FALSE(window->IsFullUIMode());
        EXPECT_TRUE(central->isHidden());
        EXPECT_TRUE(mainBar->isHidden());
        EXPECT_TRUE(window->findChild<QToolBar*>("toolBar")->isHidden());
        EXPECT_TRUE(window->statusBar()->isHidden());
        EXPECT_EQ(window->menuBar()->isHidden(), hideMenu == 1);

        // The debug action switches to full mode and always brings the menu bar back, whatever
        // HideMenu says.
        Action("actionChangeDebug")->trigger();
        EXPECT_TRUE(window->IsFullUIMode());
        EXPECT_FALSE(central->isHidden());
        EXPECT_FALSE(window->menuBar()->isHidden());
        // Pending layout events run first, so SetUIMode(true) places the overlays against the
        // settled bar geometries.
        QCoreApplication::processEvents();
        window->SetUIMode(true);
        const QRect bar = mainBar->geometry();
        QLabel* cardOpen = WindowLabelEndingWith(QString::fromUtf8("卡打开成功  "));
        ASSERT_NE(cardOpen, nullptr);
        // The card-open label covers the rightmost 120 px of the main toolbar at the toolbar's own
        // height.
        EXPECT_EQ(cardOpen->geometry(), QRect(bar.x() + bar.width() - 120, bar.y(), 120, bar.height()));
        const QRect status = window->statusBar()->geometry();
        const int middle = (status.left() + status.right()) / 2;
        QLabel* clock = nullptr;
        // The clock is taken to be the last direct QLabel child of the window other than the
        // card-open label.
        for (QLabel* label : window->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (label != cardOpen)
                clock = label;
        ASSERT_NE(clock, nullptr);
        // The clock spans from middle−220 to middle+179, so it is 400 px wide. For example, a
        // status bar from 0 to 1919 gives middle 959 and a clock from x 739 to 1138.
        EXPECT_EQ(clock->geometry(), QRect(QPoint(middle - 220, status.top()), QPoint(middle + 179, status.bottom())));

        Action("actionChangeDebug")->trigger();
        EXPECT_FALSE(window->IsFullUIMode());
        MainWindow::ClearMainWnd();
    }
}

// With Type=0, neither SetUIMode(false) nor the debug action changes anything, and even HideMenu=1
// leaves the menu bar shown.
TEST_F(ReactionsTest, WithoutTheGlobalCustomWindowTheModeChangesNothing)
{
    WriteUiSettings("[CustomParam]\nType=0\nHideMenu=1\n");
    MainWindow* window = StartWindow();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->SetUIMode(false);
    Action("actionChangeDebug")->trigger();
    EXPECT_FALSE(window->IsFullUIMode());
    EXPECT_FALSE(window->findChild<QWidget*>("centralwidget")->isHidden());
    EXPECT_FALSE(window->statusBar()->isHidden());
    EXPECT_FALSE(window->menuBar()->isHidden());
}

// Fields are picked by their text prefix, their exact text, a pixmap, the alarm-indicator type or
// a label ending in two spaces. The list also holds the three run actions.
TEST_F(ReactionsTest, SystemModeHidesTheRunAndCardControlsAtOnceAndAtTheNextStart)
{
    // The run actions and the card fields of the status bar.
    auto hiddenControls = [] {
        MainWindow* window = MainWindow::Instance();
        QList<QWidget*> fields;
        for (QLabel* label : StatusFields())
            if (label->text().startsWith("BT:") || label->text().startsWith(QString::fromUtf8("卡版本号"))
                || label->text() == QString::fromUtf8("卡/振镜状态") || !label->pixmap(Qt::ReturnByValue).isNull())
                fields << label;
        for (AlarmCtrl* indicator : window->findChildren<AlarmCtrl*>())
            fields << indicator;
        fields << WindowLabelEndingWith(QString::fromUtf8("  "));
        QStringList shown;
        for (QWidget* field : fields)
            if (field->isVisibleTo(window))
                shown << field->metaObject()->className() + QStringLiteral(" ") + field->objectName();
        for (const char* name : {"actionMark", "actionMultiDocMark", "actionRedLoopPreview"})
            if (Action(name)->isVisible())
                shown << name;
        // The field count is returned together with the names still shown, so an empty list can be
        // told apart from a search that found nothing.
        return std::make_pair(fields.size(), shown);
    };
    MainWindow* window = StartWindow();
    // Exactly nine fields must be found before the switch, so the empty lists checked later mean
    // hidden fields and not missing ones.
    EXPECT_EQ(hiddenControls().first, 9);
    EXPECT_FALSE(hiddenControls().second.isEmpty());

    window->SwitchSysMode(true);
    EXPECT_TRUE(hiddenControls().second.isEmpty()) << hiddenControls().second.join(", ").toStdString();
    // The mode is stored in the environment file, and that stored value is what hides the controls
    // again at the next start.
    EXPECT_EQ(Env().Key("OTHER", "m_bSysMode").toInt(), 1);
    // Switching while running leaves the card open. The card stays closed only when the next start
    // reads system mode.
    EXPECT_TRUE(Sim().IsOpen());

    MainWindow::ClearMainWnd();
    StartWindow();
    EXPECT_TRUE(hiddenControls().second.isEmpty()) << hiddenControls().second.join(", ").toStdString();
    EXPECT_FALSE(Sim().IsOpen());
}

TEST_F(ReactionsTest, StatusLinesFromWorkerThreadsArriveInTheOrderEachWroteThem)
{
    StartWindow();
    // 4 workers each send 300 lines that alternate between the two types, so both types must land
    // in the one list: 1200 lines in all.
    const int workers = 4, lines = 300;
    std::vector<std::function<void()>> work;
    for (int w = 0; w < workers; ++w)
        work.push_back([w] {
            for (int n = 0; n < lines; ++n)
                ShowDebugIno::ShowText(QStringLiteral("w%1 %2").arg(w).arg(n), n % 2 ? DebugInfoStatus : DebugInfoDebug);
        });
    RunInWorkers(work);
    ASSERT_TRUE(QTest::qWaitFor([] { return StatusList()->count() == workers * lines; }, 3000));
    QVector<int> next(workers, 0);
    for (const QString& line : StatusLines()) {
        // The worker number lies between the leading "w" and the first space. For "w3 17", indexOf
        // gives 2 and mid(1, 1) gives "3".
        const int w = line.mid(1, line.indexOf(' ') - 1).toInt();
        // next[w] counts each worker's lines separately. The workers may interleave freely, but
        // each one's lines must arrive complete and in its own order.
        EXPECT_EQ(line, QStringLiteral("w%1 %2").arg(w).arg(next[w]));
        ++next[w];
    }
}

TEST_F(ReactionsTest, ListsFromWorkerThreadsReplaceTheStatusListWholeAndInOrderWithTheirLines)
{
    // Each worker replaces the list by a pair of its own and then appends a
    // line: in the end the list is the pair some worker sent last, followed by
    // that worker's line and by nothing but appended lines.
    StartWindow();
    const int workers = 4, rounds = 200;
    auto line = [](int w, int n, const char* part) { return QStringLiteral("w%1 %2 %3").arg(w).arg(n).arg(part); };
    std::vector<std::function<void()>> work;
    for (int w = 0; w < workers; ++w)
        work.push_back([w, line] {
            for (int n = 0; n < rounds; ++n) {
                ShowDebugIno::ShowText(QVector<QString>{line(w, n, "a"), line(w, n, "b")},
                                       QVector<DebugInfoType>{DebugInfoStatus, DebugInfoDebug});
                ShowDebugIno::ShowText(line(w, n, "c"), DebugInfoStatus);
            }
        });
    RunInWorkers(work);
    // The workers have ended: whatever they handed over is delivered now.
    QCoreApplication::processEvents();

    const QStringList lines = StatusLines();
    ASSERT_GE(lines.size(), 3) << lines.join(" | ").toStdString();
    // The first line names the worker whose pair replaced the list last.
    const int w = lines[0].mid(1, lines[0].indexOf(' ') - 1).toInt();
    // That worker's final pair is from round rounds−1, i.e. 199, so no earlier pair may replace
    // the list after it.
    EXPECT_EQ(lines[0], line(w, rounds - 1, "a"));
    EXPECT_EQ(lines[1], line(w, rounds - 1, "b"));
    EXPECT_TRUE(lines.mid(2).contains(line(w, rounds - 1, "c")));
    // Every line after the pair must be an appended c line. A pair arriving in pieces, or leaving
    // lines behind, would put an a or b line here.
    for (const QString& appended : lines.mid(2))
        EXPECT_TRUE(appended.endsWith(" c")) << appended.toStdString();
}

TEST_F(ReactionsTest, TheStatusListIsReplacedWholeClearedByADoubleClickAndKeepsEveryLine)
{
    StartWindow();
    ShowDebugIno::ShowText(QStringLiteral("old"), DebugInfoStatus);
    // Replacing with a list drops the earlier "old" line and shows the new lines in the given
    // order, whatever their types.
    ShowDebugIno::ShowText({"a", "b", "c"}, {DebugInfoStatus, DebugInfoDebug, DebugInfoStatus});
    EXPECT_EQ(StatusLines(), (QStringList{"a", "b", "c"}));
    // Empty vectors replace the list with nothing, which empties it.
    ShowDebugIno::ShowText(QVector<QString>(), QVector<DebugInfoType>());
    EXPECT_TRUE(StatusLines().isEmpty());

    // 10000 appended lines are all kept: the count and the last line show that none were dropped
    // from either end.
    for (int n = 0; n < 10000; ++n)
        ShowDebugIno::ShowText(QString::number(n), DebugInfoStatus);
    EXPECT_EQ(StatusList()->count(), 10000);
    EXPECT_EQ(StatusList()->item(9999)->text(), "9999");

    QListWidget* list = StatusList();
    MainWindow::Instance()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(MainWindow::Instance()));
    // Pending events run after the window is exposed, so the list is laid out before item rects
    // are measured.
    QCoreApplication::processEvents();
    const QPoint onLine = list->visualItemRect(list->item(1)).center();
    // Asserted so the clicks are known to land on a line inside the visible viewport.
    ASSERT_TRUE(list->viewport()->rect().contains(onLine));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onLine);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onLine);
    EXPECT_EQ(list->count(), 0);

    // ClearText also empties the list that ShowText has just filled.
    ShowDebugIno::ShowText(QStringLiteral("x"), DebugInfoStatus);
    ShowDebugIno::ClearText();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ReactionsTest, TheFlashIsResetOnlyAfterOkAndOnlyOnAnOpenCard)
{
    struct Case {
        const char* what;
        int answer;
        bool cardOpen;
        bool reset;
    };
    const Case cases[] = {
        {"cancel", QMessageBox::Cancel, true, false},
        {"closed without a choice", 0, true, false},
        {"ok", QMessageBox::Ok, true, true},
        {"ok, card closed", QMessageBox::Ok, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a fresh card and a fresh window, so neither the flash count nor
        // the open state carries over from the previous case.
        FreshCard();
        StartWindow();
        if (!c.cardOpen)
            MarkCardInstance::Instance()->CloseCard();
        const int before = Sim().FlashOpCount();
        // The boxes asked so far are counted first, so the trigger is shown to ask exactly one
        // box, even when the card is closed.
        const int asked = answers.AskedBoxes().size();
        // An answer of 0 is the box closed without a choice, which must not reset the flash any
        // more than Cancel does.
        answers.AnswerNextBox(c.answer);
        Action("actionResetTQCard")->trigger();
        ASSERT_EQ(answers.AskedBoxes().size(), asked + 1);
        const MessageBoxRequest box = answers.AskedBoxes().last().request;
        EXPECT_EQ(box.title, QString::fromUtf8("警告"));
        EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("注意:卡Flash复位一般为出厂操作")));
        EXPECT_EQ(box.buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(box.defaultButton, QMessageBox::Cancel);
        // A reset shows as a higher flash-operation count, and that is expected only for Ok on an
        // open card.
        EXPECT_EQ(Sim().FlashOpCount() > before, c.reset);
        MainWindow::ClearMainWnd();
    }
}

TEST_F(ReactionsTest, RebootAndShutdownAskAndOnYesOnlyRequestTheOrderlyEnd)
{
    struct Case {
        const char* action;
        const char* title;
        const char* question;
        int answer;
        MainWindow::EndRequest request;
    };
    const Case cases[] = {
        {"actionReboot", "重启设备", "是否重启设备", QMessageBox::No, MainWindow::EndNone},
        {"actionShutdown", "关闭设备", "是否关闭设备", QMessageBox::No, MainWindow::EndNone},
        {"actionReboot", "重启设备", "是否重启设备", QMessageBox::Yes, MainWindow::EndReboot},
        {"actionShutdown", "关闭设备", "是否关闭设备", QMessageBox::Yes, MainWindow::EndPowerOff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        SCOPED_TRACE(c.answer);
        MainWindow* window = StartWindow();
        // Records are cleared after the start, so only what the trigger caused is checked.
        recorder.ClearRecords();
        answers.AnswerNextBox(c.answer);
        Action(c.action)->trigger();
        const MessageBoxRequest box = answers.AskedBoxes().last().request;
        EXPECT_EQ(box.title, QString::fromUtf8(c.title));
        EXPECT_EQ(box.text, QString::fromUtf8(c.question));
        EXPECT_EQ(box.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(window->GetEndRequest(), c.request);
        // The machine acts only after the program's end.
        EXPECT_TRUE(recorder.Actions().isEmpty());
        EXPECT_TRUE(Sim().IsOpen());
        // TakeTheQuit runs only when an end was requested; after No it is skipped.
        if (c.request != MainWindow::EndNone)
            TakeTheQuit();
        MainWindow::ClearMainWnd();
    }
}

} // namespace
