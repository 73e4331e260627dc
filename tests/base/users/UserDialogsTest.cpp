/*
 * Drives the account dialogs (log-in form, keypad, add user, change password, rights view) the way
 * an operator would: it finds child widgets by object name, sets their text and clicks their
 * buttons. It then checks the message boxes raised, the accounts AuthorityManager holds, and the
 * bytes of "ini/Permission.ini". Every test starts from the three accounts that SetUp loads, with
 * a ModalAnswers member that answers each box without showing it. Dialogs opened by
 * AuthorityManager's own launchers are driven through AnswerNextDialog callbacks, which run while
 * the dialog is open and return its result.
 */
#include "AddUser.h"
#include "Authority.h"
#include "AuthorityManager.h"
#include "ChangePassWord.h"
#include "FullDisk.h"
#include "LoginForm.h"
#include "ModalAnswers.h"
#include "PassWordCtrl.h"
#include "UserProvilegeConfig.h"
#include "UsersFixture.h"
#include "../../ui/machine/MachineDialogRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

namespace {
// Boxes() walks this array, so any expected list of box names must keep this order.
const char* const kBoxes[] = {"checkBoxNewFile", "checkBoxOpenFile", "checkBoxSaveFile", "checkBoxDelFile",
                              "checkBoxAddMark", "checkBoxEditMark", "checkBoxEditParam"};

// When no child has this type and object name, the current test fails without stopping, the
// failure names the widget, and null is returned; Click, Type and ComboItems check for that null
// before use.
template <class T> T* Find(QWidget& parent, const char* name)
{
    T* child = parent.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
}

// QPushButton::click emits the button's signals synchronously, so the dialog's slot, and any box
// it raises, has run before Click returns.
void Click(QWidget& dialog, const char* button)
{
    if (QPushButton* found = Find<QPushButton>(dialog, button))
        found->click();
}

// setText replaces the whole content at once and sends no key events; the Enter test uses
// QTest::keyClicks where key handling matters.
void Type(QWidget& dialog, const char* field, const QString& text)
{
    if (QLineEdit* found = Find<QLineEdit>(dialog, field))
        found->setText(text);
}

// Each attempt list is typed into these fields in order: name (or old password), new password,
// confirmation.
const char* const kAddUserFields[] = {"lineEditUserName", "lineEditPassWD", "lineEditPassWD1"};
const char* const kChangeFields[] = {"lineEditPassWDOld", "lineEditPassWD", "lineEditPassWD1"};

// Types the values into the fields, in order, and presses OK.
void Submit(QWidget& dialog, const char* const* fields, const QStringList& values)
{
    // Only as many fields as there are values get typed. A one-value list such as {name} leaves
    // the password fields as they were, which is empty in a fresh dialog.
    for (int i = 0; i < values.size(); ++i)
        Type(dialog, fields[i], values[i]);
    Click(dialog, "pushButtonOK");
}

QStringList ComboItems(QWidget& dialog)
{
    QStringList items;
    QComboBox* combo = Find<QComboBox>(dialog, "comboBoxUser");
    // Checking combo in the loop condition turns a missing combo box into an empty list.
    for (int i = 0; combo && i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The boxes asked so far as "title/text".
QStringList Asked(const ModalAnswers& answers)
{
    QStringList asked;
    // Boxes come back in the order they were raised, so expected lists compare that order too.
    for (const ModalAnswers::AskedBox& box : answers.AskedBoxes())
        asked << box.request.title + "/" + box.request.text;
    return asked;
}

// Builds the same "title/text" form that Asked produces, so expectations compare directly.
QString Box(const char* title, const char* text)
{
    return QString::fromUtf8(title) + "/" + QString::fromUtf8(text);
}

// The names of the enabled (or checked) right boxes.
QStringList Boxes(QWidget& panel, bool (QCheckBox::*state)() const)
{
    // state is a member-function pointer such as &QCheckBox::isEnabled or &QCheckBox::isChecked,
    // applied to each box through ->*.
    QStringList names;
    for (const char* name : kBoxes) {
        QCheckBox* box = Find<QCheckBox>(panel, name);
        if (box && (box->*state)())
            names << name;
    }
    return names;
}

class UserDialogsTest : public UsersFixture
{
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        // Lee lacks the save right, Wang has none; "bob" sorts after both.
        LoadUsers(PermissionText("", {{"Lee", "1011111", "12"}, {"Wang", "0000000", "34"},
                                      {"bob", "1111111", "56"}}));
        // Default answer for any box not otherwise queued: No to a question that offers Yes, Ok to
        // everything else. Questions are therefore declined unless a test answers them.
        answers.AnswerBoxesWith([](const MessageBoxRequest& request) {
            return request.buttons.testFlag(QMessageBox::Yes) ? int(QMessageBox::No) : int(QMessageBox::Ok);
        });
    }

    // A fixture member, so its answering covers every dialog the test opens.
    ModalAnswers answers;
};
}

TEST_F(UserDialogsTest, LogInListShowsStoredNamesThenAdmin)
{
    LoginForm dialog;
    // Stored names appear as the file lists them, with Admin appended after them rather than
    // stored among them.
    EXPECT_EQ(ComboItems(dialog), (QStringList{"Lee", "Wang", "bob", "Admin"}));
    EXPECT_EQ(Find<QComboBox>(dialog, "comboBoxUser")->currentIndex(), 0);
    EXPECT_EQ(dialog.focusWidget(), Find<QLineEdit>(dialog, "lineEdit"));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(Find<QLineEdit>(dialog, "lineEdit")->echoMode(), QLineEdit::Password);
}

TEST_F(UserDialogsTest, KeypadSendsItsCommandsAndEditsThePasswordField)
{
    PassWordCtrl keypad;
    // qOverload selects the int overload of BtnClicked so the spy sees the command number.
    QSignalSpy commands(&keypad, qOverload<int>(&PassWordCtrl::BtnClicked));
    const char* const order[] = {"pushButton0", "pushButton1", "pushButton2", "pushButton3",
                                 "pushButton4", "pushButton5", "pushButton6", "pushButton7",
                                 "pushButton8", "pushButton9", "pushButtonB", "pushButtonC"};
    for (const char* button : order)
        Click(keypad, button);
    // The twelve buttons send 0 to 11 in order: each digit sends its own value, B sends 10 and C
    // sends 11.
    ASSERT_EQ(commands.size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(commands[i][0].toInt(), i);
    EXPECT_EQ(Find<QPushButton>(keypad, "pushButtonB")->text(), "<---");

    LoginForm dialog;
    QLineEdit* field = Find<QLineEdit>(dialog, "lineEdit");
    struct Step
    {
        const char* button;
        const char* field;
    };
    // Trace: B on an empty field does nothing; 7, 0, 9 build "709"; B removes the last digit,
    // giving "70"; C clears the field, and a second C on an empty field changes nothing.
    const Step steps[] = {
        {"pushButtonB", ""}, {"pushButton7", "7"}, {"pushButton0", "70"}, {"pushButton9", "709"},
        {"pushButtonB", "70"}, {"pushButtonC", ""}, {"pushButtonC", ""}, {"pushButton4", "4"},
    };
    for (const Step& step : steps) {
        Click(dialog, step.button);
        EXPECT_EQ(field->text(), step.field) << step.button;
    }
}

TEST_F(UserDialogsTest, WrongPasswordKeepsTheLogInOpenUntilTheRightOne)
{
    // "13" is not Lee's stored "12". The dialog stays open with result 0 and keeps both the
    // selected name and the typed text, so only the password is retyped.
    answers.AnswerNextDialog([](QDialog& dialog) {
        Find<QComboBox>(dialog, "comboBoxUser")->setCurrentText("Lee");
        Type(dialog, "lineEdit", "13");
        Click(dialog, "pushButtonOK");
        EXPECT_EQ(dialog.result(), 0);
        EXPECT_EQ(Find<QLineEdit>(dialog, "lineEdit")->text(), "13");
        EXPECT_EQ(Find<QComboBox>(dialog, "comboBoxUser")->currentText(), "Lee");
        Type(dialog, "lineEdit", "12");
        Click(dialog, "pushButtonOK");
        return dialog.result();
    });
    // Logining opens the queued dialog and is true here because the second try was accepted;
    // exactly one critical box was raised, for the failed try.
    EXPECT_TRUE(AuthorityManager::Logining());
    EXPECT_EQ(AuthorityManager::GetCurrentUserName(), "Lee");
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.icon, QMessageBox::Critical);
    EXPECT_EQ(Asked(answers), QStringList{Box("错误", "用户名或密码错误,请重试")});

    // Cancelling a second log-in makes Logining false but leaves Lee logged in.
    answers.AnswerNextDialog([](QDialog& dialog) {
        Click(dialog, "pushButtonCancel");
        return dialog.result();
    });
    EXPECT_FALSE(AuthorityManager::Logining());
    EXPECT_EQ(AuthorityManager::GetCurrentUserName(), "Lee");
}

TEST_F(UserDialogsTest, AddUserChecksNameThenClashThenPasswords)
{
    AddUser dialog;
    // Name, password, confirmation.
    const QStringList attempts[] = {
        {"   ", "1", "1"}, {"Wa\nng", "1", "1"}, {" lee ", "1", "1"}, {"ADMIN", "1", "1"},
        {"  Zhao  ", "1", "2"}, {"  Zhao  ", "", ""},
    };
    // Trace: a blank name and a name containing a line break get the same first box. " lee "
    // clashes with Lee, so names are compared trimmed and regardless of case. "ADMIN" clashes with
    // the administrator. Zhao with "1" and "2" fails the repeat check. The last attempt, with
    // empty passwords, is accepted.
    for (const QStringList& attempt : attempts)
        Submit(dialog, kAddUserFields, attempt);
    EXPECT_EQ(Asked(answers), (QStringList{Box("错误", "请输入用户名"), Box("错误", "请输入用户名"),
                                           Box("错误", "用户名已存在"), Box("错误", "用户名已存在"),
                                           Box("错误", "两次输入密码不一致")}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Keys come sorted by character code, so "bob" follows the capitalised names; "Zhao" is stored
    // trimmed.
    EXPECT_EQ(AuthorityManager::GetUsers().keys(), (QStringList{"Lee", "Wang", "Zhao", "bob"}));
    EXPECT_TRUE(AuthorityManager::CheckPassWord("Zhao", ""));
}

TEST_F(UserDialogsTest, NewUserGetsAtMostTheCreatorsRights)
{
    const QStringList all{std::begin(kBoxes), std::end(kBoxes)};
    QStringList allButSave = all;
    allButSave.removeAll("checkBoxSaveFile");
    struct Case
    {
        const char* who;  // logged in, empty for nobody
        const char* password;
        bool management;
        QStringList enabled;
    };
    // Cases: management off with nobody logged in enables all seven boxes; management on with
    // nobody logged in enables none; Lee gets all but save; Admin gets all.
    const Case cases[] = {
        {"", "", false, all},
        {"", "", true, {}},
        {"Lee", "12", true, allButSave},
        {"Admin", "4862", true, all},
    };
    // Numbering the new accounts New1 to New4 keeps each case clear of the name clash check.
    int added = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        SetUserManagement(c.management);
        // Logging out first stops a previous case's user from carrying over.
        AuthorityManager::Loginout();
        if (*c.who) {
            ASSERT_TRUE(AuthorityManager::ChangeCurrentUser(c.who, c.password));
        }
        AddUser dialog;
        EXPECT_EQ(Boxes(dialog, &QCheckBox::isEnabled), c.enabled);
        EXPECT_TRUE(Boxes(dialog, &QCheckBox::isChecked).isEmpty());
        // Even a box ticked behind the operator's back grants nothing he lacks.
        for (const char* name : kBoxes)
            Find<QCheckBox>(dialog, name)->setChecked(true);
        const QString name = QString("New%1").arg(++added);
        Submit(dialog, kAddUserFields, {name});
        ASSERT_EQ(dialog.result(), QDialog::Accepted);

        SetUserManagement(true);
        ASSERT_TRUE(AuthorityManager::ChangeCurrentUser(name, ""));
        UserProvilegeConfig view;
        Find<QComboBox>(view, "comboBoxUser")->setCurrentText(name);
        EXPECT_EQ(Boxes(view, &QCheckBox::isChecked), c.enabled);
    }
}

TEST_F(UserDialogsTest, ChangePasswordChecksTheOldOneAndTheRepeat)
{
    // "lee" in lower case logs in as Lee.
    ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("lee", "12"));
    ChangePassWord dialog;
    // Old password, new one, confirmation.
    const QStringList attempts[] = {{"21", "34", "34"}, {"12", "34", "43"}, {"12", "34", "34"}};
    for (const QStringList& attempt : attempts)
        Submit(dialog, kChangeFields, attempt);
    EXPECT_EQ(Asked(answers), (QStringList{Box("错误", "原密码错误"), Box("错误", "新密码不一致,请重试"),
                                           Box("成功", "修改密码成功")}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(AuthorityManager::CheckPassWord("Lee", "34"));
    EXPECT_FALSE(AuthorityManager::CheckPassWord("Lee", "12"));

    // Logged out (automatically) while the dialog was open: the old password
    // no longer proves anything.
    ChangePassWord late;
    // The dialog was opened while Lee was logged in; after Loginout the same correct old password
    // is refused, result stays 0, and the stored password is unchanged.
    AuthorityManager::Loginout();
    Submit(late, kChangeFields, {"34", "56", "56"});
    EXPECT_EQ(Asked(answers).last(), Box("错误", "原密码错误"));
    EXPECT_EQ(late.result(), 0);
    EXPECT_TRUE(AuthorityManager::CheckPassWord("Lee", "34"));

    // Nobody logged in: the launcher opens nothing.
    AuthorityManager::ChangePassWord();
    // No dialog is shown at all when nobody is logged in.
    EXPECT_EQ(answers.DialogsAsked(), 0);
}

TEST_F(UserDialogsTest, RightsViewListsAdminFirstAndShowsDeleteToTheAdministratorOnly)
{
    struct Case
    {
        const char* who;
        const char* password;
        bool deleteShown;
    };
    // Covers nobody, an ordinary user and the administrator (logging in as "admin" in lower case);
    // only the last sees the delete button.
    for (const Case& c : {Case{"", "", false}, Case{"bob", "56", false}, Case{"admin", "4862", true}}) {
        SCOPED_TRACE(c.who);
        AuthorityManager::Loginout();
        if (*c.who) {
            ASSERT_TRUE(AuthorityManager::ChangeCurrentUser(c.who, c.password));
        }
        UserProvilegeConfig dialog;
        EXPECT_EQ(!Find<QPushButton>(dialog, "pushButtonDelete")->isHidden(), c.deleteShown);
        EXPECT_EQ(ComboItems(dialog), (QStringList{"Admin", "Lee", "Wang", "bob"}));
        // Admin is selected first and shows all seven rights ticked, yet every box is disabled, so
        // the view only displays rights.
        EXPECT_EQ(Boxes(dialog, &QCheckBox::isChecked).size(), 7);
        EXPECT_TRUE(Boxes(dialog, &QCheckBox::isEnabled).isEmpty());
        Find<QComboBox>(dialog, "comboBoxUser")->setCurrentText("Lee");
        EXPECT_FALSE(Find<QCheckBox>(dialog, "checkBoxSaveFile")->isChecked());
        EXPECT_EQ(Boxes(dialog, &QCheckBox::isChecked).size(), 6);
        Find<QComboBox>(dialog, "comboBoxUser")->setCurrentText("Wang");
        EXPECT_TRUE(Boxes(dialog, &QCheckBox::isChecked).isEmpty());
    }
}

TEST_F(UserDialogsTest, AdministratorDeletesUsersAfterConfirmingButNeverItself)
{
    ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("Admin", "4862"));
    answers.AnswerNextDialog([](QDialog& dialog) {
        QComboBox* combo = Find<QComboBox>(dialog, "comboBoxUser");
        // Deleting the selected administrator only raises an error box, answered Ok.
        Click(dialog, "pushButtonDelete");  // "Admin" is selected
        combo->setCurrentText("Lee");
        Click(dialog, "pushButtonDelete");  // answered No
        EXPECT_EQ(ComboItems(dialog), (QStringList{"Admin", "Lee", "Wang", "bob"}));
        EXPECT_TRUE(AuthorityManager::ContainUser("Lee"));
        Click(dialog, "pushButtonDelete");  // answered Yes
        EXPECT_EQ(ComboItems(dialog), (QStringList{"Admin", "Wang", "bob"}));
        Click(dialog, "pushButtonOK");
        return dialog.result();
    });
    // Queued answers are used before the default from SetUp: Ok for the error, No for the first
    // confirmation, Yes for the second.
    answers.AnswerNextBox(QMessageBox::Ok);
    answers.AnswerNextBox(QMessageBox::No);
    answers.AnswerNextBox(QMessageBox::Yes);
    AuthorityManager::UsersManagerConfig();

    EXPECT_EQ(answers.DialogsAsked(), 1);
    EXPECT_EQ(Asked(answers), (QStringList{Box("错误", "不能删除管理员用户"), Box("是否删除", "是否确认删除用户: Lee"),
                                           Box("是否删除", "是否确认删除用户: Lee")}));
    const MessageBoxRequest question = answers.AskedBoxes()[1].request;
    EXPECT_EQ(question.icon, QMessageBox::Question);
    EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
    // Lee is gone.
    EXPECT_EQ(AuthorityManager::GetUsers().keys(), (QStringList{"Wang", "bob"}));
    // Two header lines (administrator line and count), plus nine lines for each of the two
    // remaining users: name, seven rights, password.
    EXPECT_EQ(PermissionLines().size(), 2 + 9 * 2);
    EXPECT_EQ(AuthorityManager::GetCurrentUserName(), "Admin");
}

// Typed key by key, then Enter in the last field confirms as OK does;
// Cancel and the window's close change nothing.
TEST_F(UserDialogsTest, EnterConfirmsAndCancelOrCloseChangeNothing)
{
    ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("lee", "12"));
    // Each case opens a fresh dialog, lists its fields and the text typed into them, and tests
    // whether the change took effect.
    const struct {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> open;
        const char* const* fields;
        QStringList typed;
        std::function<bool()> done;
    } cases[] = {
        // The password last: it changes the administrator's.
        {"AddUser", [] { return std::unique_ptr<QDialog>(new AddUser); }, kAddUserFields, {"Zhao", "7", "7"},
         [] { return AuthorityManager::ContainUser("Zhao"); }},
        {"ChangePassWord", [] { return std::unique_ptr<QDialog>(new ChangePassWord); }, kChangeFields,
         {"12", "34", "34"}, [] { return AuthorityManager::CheckPassWord("Lee", "34"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        // Real key events via QTest::keyClicks, so the fields' own key handling runs, unlike Type.
        const auto typeAll = [&c](QDialog& dialog) {
            for (int i = 0; i < c.typed.size(); ++i)
                QTest::keyClicks(Find<QLineEdit>(dialog, c.fields[i]), c.typed[i]);
        };
        // Both Cancel and the window's close must leave the result Rejected, the change not made,
        // and the file's bytes as they were.
        for (bool cancel : {true, false}) {
            const QByteArray before = PermissionFile();
            std::unique_ptr<QDialog> dialog = c.open();
            // Key events reach only a shown, active window, so the case stops if activation fails.
            ASSERT_TRUE(Activate(*dialog));
            typeAll(*dialog);
            if (cancel)
                Click(*dialog, "pushButtonCancel");
            else
                dialog->close();
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
            EXPECT_FALSE(c.done());
            EXPECT_EQ(PermissionFile(), before);
        }
        std::unique_ptr<QDialog> dialog = c.open();
        ASSERT_TRUE(Activate(*dialog));
        typeAll(*dialog);
        // typed.size() - 1 is 2, the confirmation field; Return there must act like OK.
        QTest::keyClick(Find<QLineEdit>(*dialog, c.fields[c.typed.size() - 1]), Qt::Key_Return);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_TRUE(c.done());
    }
}

// With "Permission.ini" unwritable each account dialog says so, keeps the
// operator's entries for another try, and the accounts stay as the file
// holds them; the next try, written, is made.
TEST_F(UserDialogsTest, AnUnwrittenChangeIsReportedAndKeptForAnotherTry)
{
    ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("Admin", "4862"));
    // The box expected whenever the file cannot be written.
    const QString failed = Box("保存", "保存失败:Permission.ini");
    const struct {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> open;
        std::function<void(QDialog&)> enter;
        const char* button;
        std::function<bool()> made;
        std::function<bool(QDialog&)> kept;
    } cases[] = {
        // The password last: it changes the administrator's.
        {"AddUser", [] { return std::unique_ptr<QDialog>(new AddUser); },
         [](QDialog& d) { Submit(d, kAddUserFields, {"Zhao", "7", "7"}); }, nullptr,
         [] { return AuthorityManager::ContainUser("Zhao"); },
         [](QDialog& d) { return Find<QLineEdit>(d, "lineEditUserName")->text() == "Zhao"; }},
        {"UserProvilegeConfig", [] { return std::unique_ptr<QDialog>(new UserProvilegeConfig); },
         [](QDialog& d) { Find<QComboBox>(d, "comboBoxUser")->setCurrentText("Wang"); }, "pushButtonDelete",
         [] { return !AuthorityManager::ContainUser("Wang"); },
         [](QDialog& d) { return Find<QComboBox>(d, "comboBoxUser")->findText("Wang") >= 0; }},
        {"ChangePassWord", [] { return std::unique_ptr<QDialog>(new ChangePassWord); },
         [](QDialog& d) { Submit(d, kChangeFields, {"4862", "99", "99"}); }, nullptr,
         [] { return AuthorityManager::CheckPassWord("Admin", "99"); },
         [](QDialog& d) { return Find<QLineEdit>(d, "lineEditPassWD")->text() == "99"; }},
    };
    // Questions are answered Yes here, so the deletion confirmation goes ahead and only the failed
    // write can stop it.
    answers.AnswerBoxesWith([](const MessageBoxRequest& request) {
        return request.buttons.testFlag(QMessageBox::Yes) ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        std::unique_ptr<QDialog> dialog = c.open();
        // before and asked are taken after the dialog opens, and mid(asked) limits the checks to
        // boxes this case raised.
        const QByteArray before = PermissionFile();
        const int asked = Asked(answers).size();
        {
            // Held only within these braces, so the retry below runs after it is destroyed.
            FullDisk full(dir.filePath("ini"));
            c.enter(*dialog);
            if (c.button)
                Click(*dialog, c.button);
        }
        // The failure is reported, and the change password dialog must not also claim success.
        EXPECT_TRUE(Asked(answers).mid(asked).contains(failed));
        EXPECT_FALSE(Asked(answers).mid(asked).contains(Box("成功", "修改密码成功")));
        EXPECT_NE(dialog->result(), QDialog::Accepted);
        // The dialog stays open with the operator's entries, ready for another try.
        EXPECT_TRUE(c.kept(*dialog)) << "the operator's entries stay";
        EXPECT_FALSE(c.made());
        EXPECT_EQ(PermissionFile(), before);
        // Reloading the accounts from the file, then logging back in, shows the refused change was
        // not kept anywhere else either.
        AuthorityManager::InitUsers();
        ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("Admin", "4862"));
        EXPECT_FALSE(c.made()) << "nor after a restart";

        // Another try, with the file writable.
        if (c.button)
            Click(*dialog, c.button);
        else
            Click(*dialog, "pushButtonOK");
        // The same dialog, with entries kept, now completes the change.
        EXPECT_TRUE(c.made());
    }
}

