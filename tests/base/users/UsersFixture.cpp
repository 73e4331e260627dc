/*
 * Implements the account fixture's set-up, tear-down and its file helpers. SetUp calls
 * SystemParam::Init before turning user management on, so every test starts with management on.
 * TearDown stops the automatic log-out watch, clears its message instance and logs out, all before
 * the program directory goes.
 */
#include "UsersFixture.h"

#include "AuthorityManager.h"
#include "IAutoLoginOutMsg.h"
#include "SystemParam.h"

void UsersFixture::SetUp()
{
    ProgramDirFixture::SetUp();
    SystemParam::Init();
    SetUserManagement(true);
}

void UsersFixture::TearDown()
{
    AuthorityManager::StopAutoLoginOut();
    IAutoLoginOutMsg::SetInstance(nullptr);
    AuthorityManager::Loginout();
    ProgramDirFixture::TearDown();
}

void UsersFixture::LoadUsers(const QByteArray& permission)
{
    // A null array, the default, reloads the existing file unchanged; an empty but non-null one is
    // still written.
    if (!permission.isNull()) {
        ASSERT_TRUE(WriteFile("ini/Permission.ini", permission));
    }
    AuthorityManager::InitUsers();
}

void UsersFixture::SetUserManagement(bool on)
{
    SystemParam::Instance()->SetEnableUserManager(on);
}

void UsersFixture::WriteAdminSetting(const QString& value)
{
    ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[Authority]\nAdminPassWord=" + value.toUtf8() + "\n"));
}

QStringList UsersFixture::PermissionLines() const
{
    QString text = QString::fromUtf8(PermissionFile());
    // Dropping the final line end keeps split from adding an empty last line.
    if (text.endsWith('\n'))
        text.chop(1);
    return text.split('\n');
}

QByteArray PermissionText(const QString& admin, const QList<UserBlock>& users)
{
    // Example: admin "" with one user {"A", "10", "p"} gives "\n1\nA\n1\n0\np\n".
    QString text = admin + '\n' + QString::number(users.size()) + '\n';
    for (const UserBlock& user : users) {
        text += user.name + '\n';
        for (const QChar right : user.rights)
            text += QString(right) + '\n';
        text += user.password + '\n';
    }
    return text.toUtf8();
}
