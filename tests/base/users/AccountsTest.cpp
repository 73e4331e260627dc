/*
 * Checks the administrator and user accounts that AuthorityManager loads from and saves to
 * ini/Permission.ini in the test folder that UsersFixture sets up. The file layout the tests rely
 * on is the administrator's password line, then the user count, then nine lines per user: the
 * name, seven rights lines of 1 or 0, and the password. Each test first loads a file with
 * LoadUsers, then acts through AuthorityManager and compares PermissionLines or PermissionFile. A
 * second LoadUsers plays a restart, so that what was written is read back. Passwords are stored as
 * PassWordHash lines, and clear-text lines are accepted until the next save.
 */
#include "Authority.h"
#include "AuthorityManager.h"
#include "FullDisk.h"
#include "ModalAnswers.h"
#include "PassWordHash.h"
#include "SystemParam.h"
#include "UsersFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {
using Check = bool (*)();

struct RightCase
{
    const char* name;
    // Asks AuthorityManager whether the session may use the right now.
    Check check;
    // The flag in an Authority that stores this right, read through ->* on a user.
    bool Authority::*right;
};

const RightCase kRights[] = {
    {"add/delete objects", &AuthorityManager::CanAddMarkShape, &Authority::m_bAddMarkShape},
    {"save file", &AuthorityManager::CanSaveFile, &Authority::m_bSaveFile},
    {"open file", &AuthorityManager::CanOpenFile, &Authority::m_bOpenFile},
    {"new file", &AuthorityManager::CanNewFile, &Authority::m_bNewFile},
    {"edit parameters", &AuthorityManager::CanEditMarkParam, &Authority::m_bEditMarkParam},
    {"edit objects", &AuthorityManager::CanEditMarkTool, &Authority::m_bEditMarkTool},
    {"delete file", &AuthorityManager::CanDeleteFile, &Authority::m_bDeleteFile},
};

// Every right but delete file, password "12".
Authority* LeeRights()
{
    auto* rights = new Authority;
    rights->m_bDeleteFile = false;
    EXPECT_TRUE(rights->SetPassWord("12"));
    return rights;
}

class AccountsTest : public UsersFixture
{
};
}

TEST_F(AccountsTest, AdministratorLogsInWithTheFactoryPasswordUnderAnyCase)
{
    // Loads with no accounts file, so only the factory password "4862" applies.
    LoadUsers();
    for (const char* name : {"admin", "ADMIN", "Admin"}) {
        SCOPED_TRACE(name);
        // Logs out first, so each spelling starts from nobody logged in and a failed log-in can be
        // seen to leave nobody.
        AuthorityManager::Loginout();
        EXPECT_FALSE(AuthorityManager::ChangeCurrentUser(name, "4863"));
        EXPECT_TRUE(AuthorityManager::GetCurrentUserName().isEmpty());
        EXPECT_TRUE(AuthorityManager::ChangeCurrentUser(name, "4862"));
        EXPECT_EQ(AuthorityManager::GetCurrentUserName(), "Admin");
        // Any spelling of the name logs in the one administrator object, whose name stays "Admin".
        EXPECT_EQ(AuthorityManager::GetCurrentUser(), AuthorityManager::GetAdmin());
        EXPECT_TRUE(AuthorityManager::IsAdminLogin());
    }
    // The setting's default is never written anywhere, and nothing creates a
    // settings file just to read it.
    EXPECT_FALSE(QFile::exists(dir.filePath("ini/Permission.ini")));
    // Reading the auto log-out or UI settings must not create their files either.
    EXPECT_FALSE(QFile::exists(dir.filePath("ini/uisetting.ini")));
}

TEST_F(AccountsTest, InstallationSettingReplacesTheFactoryPassword)
{
    // The setting may hold the password in clear text or as a PassWordHash line, and both must
    // give "7777".
    for (const QString& setting : {QString("7777"), PassWordHash::Make("7777")}) {
        SCOPED_TRACE(setting.toStdString());
        WriteAdminSetting(setting);
        LoadUsers();
        EXPECT_TRUE(AuthorityManager::CheckPassWord("admin", "7777"));
        EXPECT_FALSE(AuthorityManager::CheckPassWord("admin", "4862"));
        // Only the password itself is accepted: the setting's own text with a character added is
        // refused.
        EXPECT_FALSE(AuthorityManager::CheckPassWord("admin", setting + "x"));

        // A log-in neither migrates the setting nor writes the accounts file,
        // and saving the settings keeps the key as it is.
        EXPECT_TRUE(AuthorityManager::ChangeCurrentUser("Admin", "7777"));
        EXPECT_FALSE(QFile::exists(dir.filePath("ini/Permission.ini")));
        // After the settings are saved and the users reloaded, "7777" still works, so saving did
        // not change the key.
        ASSERT_TRUE(SystemParam::Instance()->Save());
        LoadUsers();
        EXPECT_TRUE(AuthorityManager::CheckPassWord("admin", "7777"));
    }
}

TEST_F(AccountsTest, AdministratorsOwnPasswordOverridesFactoryValueAndSetting)
{
    WriteAdminSetting("7777");
    LoadUsers();
    // The name is matched without regard to case. The file then holds only the administrator's
    // hashed line and a count of "0".
    ASSERT_TRUE(AuthorityManager::ChangePassWord("ADMIN", "9999"));

    const QStringList lines = PermissionLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(PassWordHash::IsHash(lines[0]));
    EXPECT_EQ(lines[1], "0");
    // The first pass checks the accounts in memory, and the second checks them after the reload at
    // the end of the first.
    for (int load = 0; load < 2; ++load) {
        EXPECT_TRUE(AuthorityManager::ChangeCurrentUser("admin", "9999"));
        EXPECT_FALSE(AuthorityManager::CheckPassWord("Admin", "4862"));
        EXPECT_FALSE(AuthorityManager::CheckPassWord("Admin", "7777"));
        LoadUsers();
    }

    // An empty password is a password of its own too: the setting stays out.
    ASSERT_TRUE(AuthorityManager::ChangePassWord("Admin", ""));
    LoadUsers();
    EXPECT_TRUE(AuthorityManager::CheckPassWord("Admin", ""));
    EXPECT_FALSE(AuthorityManager::CheckPassWord("Admin", "7777"));
}

TEST_F(AccountsTest, AddedUserIsStoredInElevenLinesAndLogsInUnderAnyCase)
{
    LoadUsers();
    ASSERT_TRUE(AuthorityManager::addUser("Lee", LeeRights()));

    const QStringList lines = PermissionLines();
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines.mid(0, 10), (QStringList{"", "1", "Lee", "1", "1", "1", "1", "1", "1", "0"}));
    EXPECT_TRUE(PassWordHash::IsHash(lines[10]));
    EXPECT_TRUE(PermissionFile().endsWith('\n'));

    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        // The name is matched without regard to case, but the stored spelling "Lee" is what is
        // reported.
        EXPECT_TRUE(AuthorityManager::ChangeCurrentUser("lee", "12"));
        EXPECT_EQ(AuthorityManager::GetCurrentUserName(), "Lee");
        EXPECT_FALSE(AuthorityManager::IsAdminLogin());
        EXPECT_FALSE(AuthorityManager::CanDeleteFile());
        EXPECT_TRUE(AuthorityManager::CanSaveFile());
        // The password is compared also when the name is the one logged in.
        EXPECT_FALSE(AuthorityManager::ChangeCurrentUser("Lee", "13"));
        EXPECT_EQ(AuthorityManager::GetCurrentUserName(), "Lee");
        EXPECT_TRUE(AuthorityManager::CheckPassWord("Admin", "4862"));
        LoadUsers();
    }
}

TEST_F(AccountsTest, NamesThatClashOrCannotBeStoredAreRefused)
{
    LoadUsers();
    ASSERT_TRUE(AuthorityManager::addUser("Lee", LeeRights()));
    const QByteArray before = PermissionFile();
    // Refused names clash with an account in any case, or hold a line break, a carriage return, a
    // tab or a NUL, any of which would shift the nine-line blocks.
    const QString refused[] = {"admin", "ADMIN", "LEE", "lee", "Wang\nAdmin", "Wang\r", "Wa\tng",
                               QString("Wang") + QChar(0)};
    for (const QString& name : refused) {
        SCOPED_TRACE(name.toStdString());
        Authority rights;
        EXPECT_FALSE(AuthorityManager::addUser(name, &rights));
    }
    // A refused name writes nothing and adds no account in memory.
    EXPECT_EQ(PermissionFile(), before);
    EXPECT_EQ(AuthorityManager::GetUsers().keys(), QStringList{"Lee"});
    EXPECT_TRUE(AuthorityManager::ContainUser("lEE"));
    EXPECT_TRUE(AuthorityManager::ContainUser("aDMIN"));
    EXPECT_FALSE(AuthorityManager::ContainUser("Wang"));
    EXPECT_FALSE(AuthorityManager::ChangeCurrentUser("Wang", ""));
    EXPECT_FALSE(AuthorityManager::CheckPassWord("Wang", ""));
}

TEST_F(AccountsTest, DeletingUsersKeepsTheFileLayout)
{
    LoadUsers(PermissionText("", {{"Lee", "1111110", "12"}, {"Wang", "0000000", "34"},
                                  {"Zhao", "1010101", "56"}}));
    // The name is matched without regard to case. An unknown name is ignored.
    AuthorityManager::DeleteUser("WANG");
    AuthorityManager::DeleteUser("nobody");

    const QStringList lines = PermissionLines();
    ASSERT_EQ(lines.size(), 2 + 9 * 2);
    EXPECT_EQ(lines[1], "2");
    EXPECT_EQ(lines[2], "Lee");
    EXPECT_EQ(lines.mid(12, 7), (QStringList{"1", "0", "1", "0", "1", "0", "1"}));
    EXPECT_EQ(lines[11], "Zhao");
    EXPECT_TRUE(AuthorityManager::ChangeCurrentUser("zhao", "56"));
}

TEST_F(AccountsTest, DeletingTheLoggedInUserLogsItOut)
{
    LoadUsers(PermissionText("", {{"Lee", "1111111", "12"}}));
    ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("Lee", "12"));
    AuthorityManager::DeleteUser("lee");
    // Deleting the logged-in user leaves no current user, and so no rights either.
    EXPECT_EQ(AuthorityManager::GetCurrentUser(), nullptr);
    EXPECT_TRUE(AuthorityManager::GetCurrentUserName().isEmpty());
    EXPECT_FALSE(AuthorityManager::CanSaveFile());
}

TEST_F(AccountsTest, RightsFollowUserManagementAndTheLoggedInAccount)
{
    LoadUsers(PermissionText("", {{"Lee", "1010101", "12"}, {"Wang", "0101010", "34"}}));
    for (const RightCase& right : kRights) {
        SCOPED_TRACE(right.name);
        // With user management off, every right is granted. With it on and nobody logged in, none
        // is.
        SetUserManagement(false);
        EXPECT_TRUE(right.check());
        SetUserManagement(true);
        EXPECT_FALSE(right.check());
        for (const char* name : {"Lee", "Wang"}) {
            ASSERT_TRUE(AuthorityManager::ChangeCurrentUser(name, name == QString("Lee") ? "12" : "34"));
            // Lee's and Wang's rights lines are opposite, so every right is seen both granted and
            // refused.
            EXPECT_EQ(right.check(), AuthorityManager::GetCurrentUser()->*right.right);
        }
        // The administrator has every right, whatever the file says.
        ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("Admin", "4862"));
        EXPECT_TRUE(right.check());
        AuthorityManager::Loginout();
    }
    // The file's rights lines: Lee 1010101, Wang the opposite.
    const Authority* lee = AuthorityManager::GetUsers().value("Lee");
    EXPECT_TRUE(lee->m_bAddMarkShape && !lee->m_bSaveFile && lee->m_bOpenFile && !lee->m_bNewFile);
}

TEST_F(AccountsTest, ClearTextFileLogsInAndIsHashedAtTheFirstLogIn)
{
    const QByteArray fixture = PermissionText("4862", {{"Lee", "1111110", "12"}, {"Wang", "0000001", " pw "}});
    LoadUsers(fixture);
    EXPECT_TRUE(AuthorityManager::CheckPassWord("lee", "12"));
    EXPECT_TRUE(AuthorityManager::CheckPassWord("wang", " pw "));
    EXPECT_FALSE(AuthorityManager::CheckPassWord("wang", "pw"));
    EXPECT_TRUE(AuthorityManager::CheckPassWord("admin", "4862"));

    // A failed log-in leaves the file alone.
    EXPECT_FALSE(AuthorityManager::ChangeCurrentUser("lee", "21"));
    EXPECT_EQ(PermissionFile(), fixture);

    // Only a successful log-in rewrites the file.
    ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("lee", "12"));
    const QStringList lines = PermissionLines();
    const QStringList clear = QString::fromUtf8(fixture).split('\n');
    ASSERT_EQ(lines.size(), 2 + 9 * 2);
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        const bool passwordLine = i == 0 || (i >= 2 && (i - 2) % 9 == 8);
        if (passwordLine)
            EXPECT_TRUE(PassWordHash::IsHash(lines[i]));
        else
            EXPECT_EQ(lines[i], clear[i]);
    }
    LoadUsers();
    for (auto login : {std::make_pair("Lee", "12"), std::make_pair("Wang", " pw "),
                       std::make_pair("Admin", "4862")})
        EXPECT_TRUE(AuthorityManager::ChangeCurrentUser(login.first, login.second)) << login.first;
}

TEST_F(AccountsTest, AnySaveLeavesNoClearTextBehind)
{
    // Wang's empty clear-text password must survive hashing as an empty password.
    LoadUsers(PermissionText("4862", {{"Lee", "1111111", "12"}, {"Wang", "1111111", ""}}));
    ASSERT_TRUE(AuthorityManager::addUser("Zhao", new Authority));
    const QStringList lines = PermissionLines();
    ASSERT_EQ(lines.size(), 2 + 9 * 3);
    // The password lines of the administrator, Lee, Wang and Zhao: 0, then 2 + 8, 11 + 8 and 20 +
    // 8.
    for (int line : {0, 10, 19, 28})
        EXPECT_TRUE(PassWordHash::IsHash(lines[line])) << line;
    // The newlines limit the search to whole lines, so a run of the same characters inside a
    // Base64 hash does not count.
    for (const char* clear : {"\n4862\n", "\n12\n"})
        EXPECT_FALSE(PermissionFile().contains(clear)) << clear;
    LoadUsers();
    EXPECT_TRUE(AuthorityManager::CheckPassWord("Wang", ""));
    EXPECT_TRUE(AuthorityManager::CheckPassWord("Zhao", ""));
    EXPECT_TRUE(AuthorityManager::CheckPassWord("Admin", "4862"));
}

TEST_F(AccountsTest, ShortCountsAndDamagedFilesLoadWithoutHarm)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        QStringList users;
    };
    const QByteArray twoBlocks = PermissionText("", {{"Lee", "1111111", "12"}, {"Wang", "1111111", "34"}});
    // A count of 3 with only two blocks makes up a third user with an empty name. The users list
    // shows the empty name first, before Lee and Wang.
    const QByteArray countThree = QByteArray(twoBlocks).replace("\n2\n", "\n3\n");
    // Loading must finish within 5000 ms even with a count of 2000000000, so the loader must not
    // loop or reserve by the claimed count.
    const QByteArray countHuge = QByteArray(twoBlocks).replace("\n2\n", "\n2000000000\n");
    // A bad count, whether empty, not a number or negative, loads no users. The bytes that are not
    // valid UTF-8 give one user, whose name is what QString::fromUtf8 makes of that line.
    const Case cases[] = {
        {"count 3, two blocks", countThree, {"", "Lee", "Wang"}},
        {"count two billion", countHuge, {"", "Lee", "Wang"}},
        {"empty file", "", {}},
        {"count no number", "\nabc\nLee\n1\n1\n1\n1\n1\n1\n1\n12\n", {}},
        {"negative count", "\n-1\nLee\n", {}},
        {"non-UTF-8 bytes", "\xff\xfe\n1\n\xc3\x28\n1\n\x80\n1\n1\n1\n1\n1\n\xff\n", {QString::fromUtf8("\xc3\x28")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer timer;
        timer.start();
        LoadUsers(c.file);
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_EQ(AuthorityManager::GetUsers().keys(), c.users);
        // No load, however damaged the file, leaves anybody logged in.
        EXPECT_EQ(AuthorityManager::GetCurrentUser(), nullptr);
    }

    // The made-up third user of a short file has no rights and an empty password.
    LoadUsers(countThree);
    const Authority* empty = AuthorityManager::GetUsers().value("");
    ASSERT_NE(empty, nullptr);
    for (const RightCase& right : kRights)
        EXPECT_FALSE(empty->*right.right) << right.name;
    EXPECT_TRUE(AuthorityManager::CheckPassWord("", ""));
    EXPECT_TRUE(AuthorityManager::CheckPassWord("Wang", "34"));

    // An empty or broken administrator line leaves the installation's password.
    for (const QByteArray& file : {QByteArray(""), QByteArray("\n"), QByteArray("\r\n5\n")}) {
        LoadUsers(file);
        EXPECT_TRUE(AuthorityManager::CheckPassWord("Admin", "4862"));
        EXPECT_FALSE(AuthorityManager::CheckPassWord("Admin", ""));
    }
}

// A change the file does not take is not made: the accounts in memory stay
// as the file holds them, and a restart finds the same.
TEST_F(AccountsTest, AChangeThatIsNotWrittenIsNotMade)
{
    LoadUsers(PermissionText("", {{"Wang", "1111111", "34"}, {"bob", "0000000", "56"}}));
    ASSERT_TRUE(AuthorityManager::ChangeCurrentUser("Wang", "34"));
    const QByteArray before = PermissionFile();
    const int linesBefore = ErrorLogLines().size();
    Authority* lee = LeeRights();
    bool onlyFolder = false;
    {
        // While FullDisk is in scope, writes under ini fail. All four changes must be refused and
        // must leave memory unchanged.
        FullDisk full(dir.filePath("ini"));
        onlyFolder = full.OnlyFolder();
        EXPECT_FALSE(AuthorityManager::addUser("Lee", lee));
        EXPECT_FALSE(AuthorityManager::ChangePassWord("Admin", "secret-5555"));
        EXPECT_FALSE(AuthorityManager::ChangePassWord("wang", "56"));
        EXPECT_FALSE(AuthorityManager::DeleteUser("Wang"));
    }
    delete lee;
    EXPECT_EQ(PermissionFile(), before);
    // Only when FullDisk reports OnlyFolder is the log checked for one new line per refused
    // change, the last naming the file.
    if (onlyFolder) {
        EXPECT_EQ(ErrorLogLines().size() - linesBefore, 4);
        EXPECT_TRUE(ErrorLogLines().last().contains("Permission.ini"));
    }
    EXPECT_FALSE(ErrorLog().contains("secret-5555"));
    for (int restart = 0; restart < 2; ++restart) {
        SCOPED_TRACE(restart ? "after a restart" : "in memory");
        EXPECT_FALSE(AuthorityManager::ContainUser("Lee"));
        EXPECT_TRUE(AuthorityManager::CheckPassWord("Admin", "4862"));
        EXPECT_TRUE(AuthorityManager::CheckPassWord("Wang", "34"));
        ASSERT_TRUE(AuthorityManager::GetUsers().contains("Wang"));
        EXPECT_TRUE(AuthorityManager::GetUsers().value("Wang")->m_bDeleteFile);
        // The second pass repeats the checks after InitUsers has reread the unchanged file.
        AuthorityManager::InitUsers();
    }
}
