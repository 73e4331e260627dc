// The main window's doors to the machine's configuration: the dialogs its
// actions open, the one IO dialog it owns and what the system settings
// change in the window once they close.

#include "MainWindowFixture.h"

#include "Authority.h"
#include "IOSetting.h"
#include "MaintenanceWait.h"
#include "StatuseView.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Tests that the main window's configuration actions open the dialogs they should, that the window
// owns exactly one IO dialog, and what the system settings change once they close. Each test
// starts the window through the fixture and sets up the recorder's command answers and the
// answerer's callbacks. It then triggers an action by object name and checks either the dialog
// that was handed to the callback or the window's widgets afterwards. The IO dialog is checked as
// a child of the window, through its static instance and through the timers registered on it,
// because it is shown without going through the answerer.
class MachineLaunchersTest : public MainWindowFixture
{
protected:
    // The timers running for the object itself (not for its children).
    static int TimersOf(QObject* object)
    {
        // registeredTimers lists only the timers registered for this exact object, so timers on
        // the dialog's child widgets are not counted; the count shows the view timer starting on
        // show and stopping on close.
        return QAbstractEventDispatcher::instance()->registeredTimers(object).size();
    }
    static QList<IOSetting*> IODialogs()
    {
        // findChildren searches the whole tree under the window, so a second IO dialog anywhere
        // below it would make the list longer than one.
        return MainWindow::Instance()->findChildren<IOSetting*>();
    }
    static QAction* UserMenu()
    {
        // The user-management sub-menu's menu action; its visibility is what shows or hides that
        // menu inside the settings menu.
        return MainWindow::Instance()->findChild<QMenu*>("menuUserManager")->menuAction();
    }
};

// The expected outcome for one action: the dialog's class name as reported by its meta-object, and
// whether its parent widget is the window (true) or no widget at all (false).
struct LauncherCase {
    const char* action;
    const char* dialog;
    bool childOfWindow;
};

class LauncherTest : public MachineLaunchersTest, public ::testing::WithParamInterface<LauncherCase>
{
};

TEST_P(LauncherTest, TheActionRunsItsDialogThroughTheSeam)
{
    const LauncherCase& launcher = GetParam();
    MainWindow* window = StartWindow();
    // The network time runs its script in the dialog's worker; it succeeds.
    const QString script = Env().Path("timefromnet.sh");
    // The script lives in the shared folder, and both commands are matched by their exact text and
    // answered with 0 and empty values, so the worker behind WaitUpdateTime sees its job succeed.
    recorder.programAnswers["chmod +x " + script] = {0, {}, {}};
    recorder.programAnswers["bash " + script] = {0, {}, {}};
    // Every message box that a dialog raises is answered with 0, so none of them stops the run.
    answers.AnswerBoxesWith([](const MessageBoxRequest&) { return 0; });

    QString opened;
    // Starting at the window makes the ResolutionSet case fail, rather than pass, if no dialog is
    // ever handed over.
    QWidget* parent = window;
    answers.AnswerNextDialog([&](QDialog& dialog) {
        opened = QString::fromLatin1(dialog.metaObject()->className());
        parent = dialog.parentWidget();
        // A wait ends by itself once its job has ended.
        if (auto* wait = qobject_cast<MaintenanceWait*>(&dialog)) {
            // The callback returns only after the wait reports that it has finished, so the
            // rejection below cannot end the worker's job early.
            EXPECT_TRUE(QTest::qWaitFor([wait] { return wait->IsFinished(); }, 5000));
        }
        // Rejected, so no launcher applies any setting; only the dialog's class and parent are
        // checked.
        return int(QDialog::Rejected);
    });
    Action(launcher.action)->trigger();
    EXPECT_EQ(answers.DialogsAsked(), 1);
    EXPECT_EQ(opened, QString::fromLatin1(launcher.dialog));
    // Only ResolutionSet is expected without a parent widget; the other four are parented to the
    // window.
    EXPECT_EQ(parent, launcher.childOfWindow ? window : nullptr);
}

// Each case is named after its action, for example
// Dialogs/LauncherTest.TheActionRunsItsDialogThroughTheSeam/actionSetTime; action object names
// hold only letters, digits and underscores, so they are valid test names.
INSTANTIATE_TEST_SUITE_P(
    Dialogs, LauncherTest,
    ::testing::Values(LauncherCase{"actionMotionSet", "MotionSet", true},
                      LauncherCase{"actionSystemSet", "SystemSet", true},
                      LauncherCase{"actionSetTime", "SetTime", true},
                      LauncherCase{"actionUpdateTime_2", "WaitUpdateTime", true},
                      LauncherCase{"actionSetResolution", "ResolutionSet", false}),
    [](const ::testing::TestParamInfo<LauncherCase>& info) { return std::string(info.param.action); });

TEST_F(MachineLaunchersTest, TheWindowOwnsOneIODialogAndReopeningItKeepsOneViewTimer)
{
    MainWindow* window = StartWindow();
    ASSERT_EQ(IODialogs().size(), 1) << "created with the window";
    IOSetting* dialog = IODialogs().front();
    EXPECT_EQ(dialog, IOSetting::Instance());
    EXPECT_EQ(answers.DialogsAsked(), 0) << "shown without blocking the window";

    Action("actionIOSet")->trigger();
    // A second trigger while the dialog is still visible must not create another dialog or start a
    // second timer.
    Action("actionIOSet")->trigger();
    EXPECT_EQ(IODialogs(), QList<IOSetting*>{dialog});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(TimersOf(dialog), 1);

    // Escape closes the dialog: it is hidden and its timer stops, but the object stays a child of
    // the window so it can be reused.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(TimersOf(dialog), 0);
    Action("actionIOSet")->trigger();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(TimersOf(dialog), 1);
    EXPECT_EQ(IODialogs(), QList<IOSetting*>{dialog});

    // The dialog goes with its window; the next window has its own.
    MainWindow::ClearMainWnd();
    // Clearing the window must also reset the static pointer; otherwise Instance would hand out
    // the destroyed dialog to the next window.
    EXPECT_EQ(IOSetting::m_pIOSettingInstance, nullptr);
    window = StartWindow();
    ASSERT_EQ(IODialogs().size(), 1);
    EXPECT_EQ(IOSetting::Instance(), IODialogs().front());
    EXPECT_EQ(IOSetting::Instance()->parentWidget(), window);
}

TEST_F(MachineLaunchersTest, SavedOutputSignalsReachTheStatusView)
{
    StartWindow();
    Action("actionIOSet")->trigger();
    IOSetting* dialog = IOSetting::Instance();
    auto* status = MainWindow::Instance()->findChild<StatuseView*>();
    auto* gasName = status->findChild<QLabel*>("labelExternSet");
    auto* gasLamp = status->findChild<QLabel*>("label_Bprotective_gas");
    auto* redName = status->findChild<QLabel*>("labelLaserRed");
    dialog->findChild<QLineEdit*>("lineEditProtectGas")->setText("Argon");
    dialog->findChild<QSpinBox*>("spinBoxProtectGas")->setValue(4);
    dialog->findChild<QLineEdit*>("lineEditRedLight")->setText("Pointer");
    // Checking the label before the save proves that the click, and not the window's start-up,
    // puts the name there.
    ASSERT_NE(gasName->text(), "Argon") << "nothing shown before the save";

    QTest::mouseClick(dialog->findChild<QPushButton*>("pushButtonSaveOut"), Qt::LeftButton);
    EXPECT_EQ(gasName->text(), "Argon");
    EXPECT_TRUE(gasLamp->isEnabled()) << "output 4 drives the gas";
    EXPECT_EQ(redName->text(), "Pointer");
}

// before is written to the settings file as the user-management switch at start-up; after is the
// state of the checkbox in the system settings dialog.
struct UserSwitchCase {
    bool before;
    bool after;
};

class UserSwitchTest : public MachineLaunchersTest, public ::testing::WithParamInterface<UserSwitchCase>
{
};

// A user without the right to make documents is logged in while user
// management is on; the system settings switch it as the case says.
TEST_P(UserSwitchTest, TheUserMenuTheLogInAndTheRightsFollowTheSwitch)
{
    const UserSwitchCase& c = GetParam();
    // The switch must be in the file before StartWindow, because the window reads it while it
    // starts.
    WriteUiSettings(QStringLiteral("[Authority]\nEnable=%1\n").arg(c.before ? 1 : 0).toUtf8());
    StartWindow();
    auto* rights = new Authority;
    // Without the new-document right, action_NewFile is disabled exactly while user management is
    // on, so it shows which rule is in force.
    rights->m_bNewFile = false;
    ASSERT_TRUE(rights->SetPassWord("12"));
    ASSERT_TRUE(AuthorityManager::addUser("operator", rights));
    ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("operator", "12"));
    // Makes the window apply the rights of the user who was just logged in.
    MainWindow::Instance()->UserChange();
    ASSERT_EQ(UserMenu()->isVisible(), c.before);
    ASSERT_EQ(Action("action_NewFile")->isEnabled(), !c.before);

    answers.AnswerNextDialog([&](QDialog& dialog) {
        // Set directly: the administrator's check belongs to the dialog.
        dialog.findChild<QCheckBox*>("checkBoxEnableUser")->setChecked(c.after);
        // OK applies the settings inside the callback; the Rejected returned afterwards only ends
        // the dialog.
        dialog.findChild<QPushButton*>("pushButtonOK")->click();
        return int(QDialog::Rejected);
    });
    Action("actionSystemSet")->trigger();
    EXPECT_EQ(UserMenu()->isVisible(), c.after);
    EXPECT_EQ(AuthorityManager::GetCurrentUser() != nullptr, c.after) << "logged out only when switched off";
    EXPECT_EQ(Action("action_NewFile")->isEnabled(), !c.after);
}

// Covers switching off, switching on and staying on; off-to-off is not a case.
INSTANTIATE_TEST_SUITE_P(Switches, UserSwitchTest,
                         ::testing::Values(UserSwitchCase{true, false}, UserSwitchCase{false, true},
                                           UserSwitchCase{true, true}));

} // namespace
