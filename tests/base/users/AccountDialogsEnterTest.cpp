// Enter in any field of the account dialogs is their OK and never another of
// their buttons (a key of the log-in keypad, the deletion of a user): with the
// fields left empty OK refuses, so the accounts file and the operator logged
// in stay as they were.

#include "AddUser.h"
#include "AuthorityManager.h"
#include "ChangePassWord.h"
#include "DialogRules.h"
#include "LoginForm.h"
#include "ModalAnswers.h"
#include "UserProvilegeConfig.h"
#include "UsersFixture.h"

#include <QTest>
#include <functional>
#include <memory>

namespace {

class AccountDialogsEnterTest : public UsersFixture
{
protected:
    void SetUp() override
    {
        UsersFixture::SetUp();
        LoadUsers(PermissionText("", {{"Lee", "1011111", "12"}}));
        answers.AnswerBoxesWith([](const MessageBoxRequest& request) {
            return request.buttons.testFlag(QMessageBox::Yes) ? int(QMessageBox::Yes) : int(QMessageBox::Ok);
        });
        // The administrator sees the deletion of users.
        ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("Admin", "4862"));
    }

    ModalAnswers answers;
};

TEST_F(AccountDialogsEnterTest, EnterInEveryFieldIsOkAlone)
{
    const struct {
        const char* dialog;
        std::function<std::unique_ptr<QDialog>()> open;
    } cases[] = {
        {"LoginForm", [] { return std::unique_ptr<QDialog>(new LoginForm); }},
        {"AddUser", [] { return std::unique_ptr<QDialog>(new AddUser); }},
        {"ChangePassWord", [] { return std::unique_ptr<QDialog>(new ChangePassWord); }},
        {"UserProvilegeConfig", [] { return std::unique_ptr<QDialog>(new UserProvilegeConfig); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        QStringList fields;
        {
            std::unique_ptr<QDialog> probe = c.open();
            DialogRules::Activate(*probe);
            for (QWidget* field : DialogRules::EnterFields(*probe))
                fields << field->objectName();
        }
        EXPECT_FALSE(fields.isEmpty());
        for (const QString& name : fields) {
            SCOPED_TRACE(name.toStdString());
            std::unique_ptr<QDialog> dialog = c.open();
            DialogRules::Activate(*dialog);
            const QByteArray before = PermissionFile();
            EXPECT_EQ(DialogRules::ButtonsEnterPresses(*dialog, dialog->findChild<QWidget*>(name)),
                      QStringList{"pushButtonOK"});
            EXPECT_EQ(PermissionFile(), before);
            EXPECT_EQ(AuthorityManager::GetCurrentUserName(), "Admin");
            EXPECT_TRUE(AuthorityManager::ContainUser("Lee"));
        }
    }
}

} // namespace
