#pragma once

#include "ProgramDirFixture.h"

#include <QByteArray>
#include <QStringList>

// A program directory with the settings object (user management on unless a
// test switches it off) and fresh accounts. Ends any automatic log-out watch
// and log-in a test left behind.
class UsersFixture : public ProgramDirFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes "ini/Permission.ini" (unless content is null) and loads the accounts.
    void LoadUsers(const QByteArray& permission = QByteArray());
    void SetUserManagement(bool on);
    // "ini/uisetting.ini" with [Authority] AdminPassWord.
    void WriteAdminSetting(const QString& value);

    QByteArray PermissionFile() const { return ReadFile("ini/Permission.ini"); }
    // The file's lines without the final line end.
    QStringList PermissionLines() const;
};

// "Permission.ini" text: the administrator line, the count, then per user its
// name, the seven rights as given ("1111110") and its password.
struct UserBlock
{
    QString name;
    QString rights;
    QString password;
};
QByteArray PermissionText(const QString& admin, const QList<UserBlock>& users);
