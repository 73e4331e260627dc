/*
 * Keeps the accounts in process-wide tables: an administrator record, a name-keyed map of user
 * records owned until exit, and the logged-in account under a mutex. InitUsers rebuilds them from
 * Permission.ini and from the administrator setting in uisetting.ini. Each change to accounts or
 * passwords rewrites the whole file through SaveUsers, which first hashes any clear-text password.
 * A login is checked against the stored password, or, for an administrator without its own,
 * against the installation setting; a clear one is migrated on success. The Can functions answer
 * from the current account's rights unless user management is off.
 */
#include "AuthorityManager.h"

#include "Authority.h"
#include "MarkLog.h"
#include "PassWordHash.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "SystemParam.h"
#include "TextRecordFile.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>
#include <mutex>

namespace {
const QString kAdminName = QStringLiteral("Admin");
const QString kFactoryAdminPassWord = QStringLiteral("4862");
// One user block: the name, the seven right lines, then the password line.
const int kLinesPerUser = 9;

// QMap keeps names in sorted, case-sensitive order, which is also the order SaveUsers writes them
// in.
QMap<QString, Authority*> g_Users;
// Null until InitUsers runs; SaveUsers, CheckPassWord, ChangeCurrentUser and ChangePassWord refuse
// while it is null.
Authority* g_pUserAdmin = nullptr;

// The table owns its records to the end of the process.
struct RecordsOwner
{
    ~RecordsOwner()
    {
        // Runs during static destruction, after main has returned.
        qDeleteAll(g_Users);
        g_Users.clear();
        delete g_pUserAdmin;
        g_pUserAdmin = nullptr;
    }
} g_recordsOwner;
// The installation's administrator password ("uisetting.ini" [Authority]
// AdminPassWord, clear or hashed); it applies while the administrator has no
// password of its own.
QString g_strAdminSetting = kFactoryAdminPassWord;

// Guards the logged-in account: g_pCurUsers and g_strCurUser change together.
std::mutex g_curUserMutex;
// Points into g_Users or at g_pUserAdmin; InitUsers and DeleteUser clear it before they free what
// it points to.
Authority* g_pCurUsers = nullptr;
QString g_strCurUser;

QString PermissionPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/Permission.ini"));
}

bool IsAdminName(const QString& name)
{
    return name.compare(kAdminName, Qt::CaseInsensitive) == 0;
}

// The exact name first, so that of two stored names that differ only in case
// (an older file may hold both) the one chosen is the one meant.
QMap<QString, Authority*>::iterator FindUser(const QString& name)
{
    const auto exact = g_Users.find(name);
    if (exact != g_Users.end())
        return exact;
    // The scan runs only when the exact key is absent; of several case variants, the first in map
    // order wins, e.g. for "BOB" stored "Bob" is found before "bob".
    for (auto it = g_Users.begin(); it != g_Users.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it;
    }
    return g_Users.end();
}

// The account a name logs in to, and the name it is then known by.
Authority* FindAccount(const QString& name, QString* shownName = nullptr)
{
    // The administrator is matched in any case and always shown as Admin; a stored user with a
    // name like it is never reached here.
    if (IsAdminName(name)) {
        if (shownName)
            *shownName = kAdminName;
        return g_pUserAdmin;
    }
    const auto it = FindUser(name);
    if (it == g_Users.end())
        return nullptr;
    if (shownName)
        *shownName = it.key();
    return it.value();
}

QString EffectiveStoredPassWord(const Authority* account)
{
    // An empty own line makes the administrator check against the uisetting value, or the factory
    // password when that is absent or empty.
    if (account == g_pUserAdmin && account->m_strPassWord.isEmpty())
        return g_strAdminSetting;
    return account->m_strPassWord;
}

QString ReadAdminSetting()
{
    const QString path = ProgramDir::filePath(QStringLiteral("/ini/uisetting.ini"));
    if (!QFile::exists(path))
        return kFactoryAdminPassWord;
    ProfIniFile ini(path);
    const QString value = ini.Read(QStringLiteral("Authority"), QStringLiteral("AdminPassWord"), QString());
    return value.isEmpty() ? kFactoryAdminPassWord : value;
}

// Any integer other than 0 grants the right; anything else does not.
bool ReadRight(const QString& line)
{
    bool ok = false;
    const qlonglong value = line.trimmed().toLongLong(&ok);
    // e.g. "2" or "-1" grant the right; "0", "yes" or an empty line do not.
    return ok && value != 0;
}

QStringList SplitLines(const QString& text)
{
    // Unlike TextLineReader, lines are not trimmed beyond a final carriage return, so names and
    // passwords keep their spaces.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

void ReadPermissionFile()
{
    QString text;
    if (!TextRecordFile::Read(PermissionPath(), text))
        return;
    const QStringList lines = SplitLines(text);
    // Lines past the end read as empty, so a short file gives empty names, rights off and empty
    // passwords instead of failing.
    const auto line = [&lines](int index) { return index < lines.size() ? lines[index] : QString(); };

    g_pUserAdmin->m_strPassWord = line(0);
    bool ok = false;
    // A count that is not an integer leaves the user table empty, although the administrator's
    // line is already taken.
    const int count = line(1).trimmed().toInt(&ok);
    if (!ok)
        return;
    // A count of zero or less reads no users.
    for (int i = 0; i < count; ++i) {
        const int begin = 2 + kLinesPerUser * i;
        auto* record = new Authority;
        const QString name = line(begin);
        record->m_bAddMarkShape = ReadRight(line(begin + 1));
        record->m_bSaveFile = ReadRight(line(begin + 2));
        record->m_bOpenFile = ReadRight(line(begin + 3));
        record->m_bNewFile = ReadRight(line(begin + 4));
        record->m_bEditMarkParam = ReadRight(line(begin + 5));
        record->m_bEditMarkTool = ReadRight(line(begin + 6));
        record->m_bDeleteFile = ReadRight(line(begin + 7));
        record->m_strPassWord = line(begin + 8);
        // A repeated name replaces the earlier record and frees it; for a new name take returns
        // null, and deleting null does nothing.
        delete g_Users.take(name);
        g_Users.insert(name, record);
        // A count larger than the blocks present ends with one empty block,
        // so a damaged count cannot make the start wait.
        if (begin >= lines.size())
            break;
    }
}

// Nothing in clear text reaches the disk: an entry still in clear text is
// hashed here and kept hashed. An administrator without a password of its
// own keeps its empty line.
bool HashClearPassWords()
{
    // Records hashed before a failing one stay hashed in memory; false means one hash could not be
    // made.
    const auto hash = [](Authority* account) {
        if (PassWordHash::IsHash(account->m_strPassWord))
            return true;
        if (account == g_pUserAdmin && account->m_strPassWord.isEmpty())
            return true;
        return account->SetPassWord(account->m_strPassWord);
    };
    if (!hash(g_pUserAdmin))
        return false;
    for (Authority* account : qAsConst(g_Users)) {
        if (!hash(account))
            return false;
    }
    return true;
}

void WriteRights(QTextStream& out, const Authority& account)
{
    // Writes the rights as 1 or 0, in the order ReadPermissionFile reads them back.
    for (bool right : {account.m_bAddMarkShape, account.m_bSaveFile, account.m_bOpenFile,
                       account.m_bNewFile, account.m_bEditMarkParam, account.m_bEditMarkTool,
                       account.m_bDeleteFile})
        out << (right ? "1" : "0") << '\n';
}

void SetCurrent(Authority* account, const QString& name)
{
    std::lock_guard<std::mutex> locker(g_curUserMutex);
    g_pCurUsers = account;
    g_strCurUser = name;
}
}

void AuthorityManager::InitUsers()
{
    // The current account is dropped before the records are freed, so no reader is left holding a
    // freed record.
    SetCurrent(nullptr, QString());
    qDeleteAll(g_Users);
    g_Users.clear();
    delete g_pUserAdmin;
    g_pUserAdmin = new Authority;
    g_strAdminSetting = ReadAdminSetting();
    ReadPermissionFile();
    ReadAutoLoginOut();
}

bool AuthorityManager::SaveUsers()
{
    if (!g_pUserAdmin)
        return false;
    // Because hashing comes first, a failure leaves the file on disk as it was.
    if (!HashClearPassWords()) {
        MarkLog::Instance()->ShowNode(NoteType::Error,
            QStringLiteral("Permission.ini not written: a password could not be hashed"));
        return false;
    }
    return TextRecordFile::Write(PermissionPath(), [](QTextStream& out) {
        // Layout: the administrator's password line, the user count, then one nine-line block per
        // user in map order.
        out << g_pUserAdmin->m_strPassWord << '\n' << g_Users.size() << '\n';
        for (auto it = g_Users.constBegin(); it != g_Users.constEnd(); ++it) {
            out << it.key() << '\n';
            WriteRights(out, *it.value());
            out << it.value()->m_strPassWord << '\n';
        }
    });
}

bool AuthorityManager::CheckPassWord(const QString& name, const QString& password)
{
    const Authority* account = g_pUserAdmin ? FindAccount(name) : nullptr;
    return account && PassWordHash::Matches(EffectiveStoredPassWord(account), password);
}

bool AuthorityManager::ChangeCurrentUser(const QString& name, const QString& password)
{
    if (!g_pUserAdmin)
        return false;
    QString shownName;
    Authority* account = FindAccount(name, &shownName);
    if (!account || !PassWordHash::Matches(EffectiveStoredPassWord(account), password))
        return false;
    // The login is set before the migration below, so it holds even if the save fails.
    SetCurrent(account, shownName);
    // The administrator's setting is only read, never migrated; its own and
    // every user's password leave the disk in clear at first use.
    const bool storedInClear = !(account == g_pUserAdmin && account->m_strPassWord.isEmpty())
        && !PassWordHash::IsHash(account->m_strPassWord);
    // e.g. a user whose line is clear text is rehashed from the password just typed and saved; an
    // administrator with an empty own line is skipped, since its password is the installation
    // setting.
    if (storedInClear && account->SetPassWord(password))
        SaveUsers();
    return true;
}

void AuthorityManager::Loginout()
{
    SetCurrent(nullptr, QString());
}

bool AuthorityManager::LoginoutIfLoggedIn()
{
    // The check and the clearing share one lock, so of two concurrent calls only one returns true.
    std::lock_guard<std::mutex> locker(g_curUserMutex);
    if (!g_pCurUsers)
        return false;
    g_pCurUsers = nullptr;
    g_strCurUser.clear();
    return true;
}

bool AuthorityManager::ContainUser(const QString& name)
{
    // Admin in any case counts as taken, so no user can be added under that name.
    return IsAdminName(name) || FindUser(name) != g_Users.end();
}

bool AuthorityManager::IsStorableUserName(const QString& name)
{
    for (const QChar c : name) {
        // Control characters include CR and LF, which would split a name across lines of the file.
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool AuthorityManager::addUser(const QString& name, Authority* rights)
{
    // The table takes ownership of rights only on success; on false the caller still owns it.
    if (!rights || ContainUser(name) || !IsStorableUserName(name))
        return false;
    g_Users.insert(name, rights);
    // The record stays in memory even if the save fails: true means it was added, not that it was
    // written.
    SaveUsers();
    return true;
}

void AuthorityManager::DeleteUser(const QString& name)
{
    const auto it = FindUser(name);
    if (it == g_Users.end())
        return;
    {
        // The deleted account is logged out under the lock before it is freed.
        std::lock_guard<std::mutex> locker(g_curUserMutex);
        if (g_pCurUsers == it.value()) {
            g_pCurUsers = nullptr;
            g_strCurUser.clear();
        }
    }
    delete it.value();
    g_Users.erase(it);
    SaveUsers();
}

bool AuthorityManager::ChangePassWord(const QString& name, const QString& password)
{
    Authority* account = g_pUserAdmin ? FindAccount(name) : nullptr;
    // This applies to the administrator too, whose own password then replaces the installation
    // setting.
    if (!account || !account->SetPassWord(password))
        return false;
    SaveUsers();
    return true;
}

bool AuthorityManager::ChangePassWord(const QString& password)
{
    const QString name = GetCurrentUserName();
    // With nobody logged in the name is empty and the result is false.
    return !name.isEmpty() && ChangePassWord(name, password);
}

Authority* AuthorityManager::GetAdmin()
{
    return g_pUserAdmin;
}

// Changes made through this reference are not saved until SaveUsers runs.
QMap<QString, Authority*>& AuthorityManager::GetUsers()
{
    return g_Users;
}

Authority* AuthorityManager::GetCurrentUser()
{
    std::lock_guard<std::mutex> locker(g_curUserMutex);
    return g_pCurUsers;
}

QString AuthorityManager::GetCurrentUserName()
{
    std::lock_guard<std::mutex> locker(g_curUserMutex);
    return g_strCurUser;
}

bool AuthorityManager::IsAdminLogin()
{
    // FindAccount sets the shown name to Admin for any spelling, so this comparison is exact.
    return GetCurrentUserName() == kAdminName;
}

bool AuthorityManager::HasRight(bool Authority::*right)
{
    // Without the settings object the settings' default applies: user
    // management on.
    const SystemParam* settings = SystemParam::Instance();
    // With user management off every right is granted, even with nobody logged in.
    if (settings && !settings->IsEnableUserManager())
        return true;
    std::lock_guard<std::mutex> locker(g_curUserMutex);
    // With management on and nobody logged in, every right is refused.
    return g_pCurUsers && g_pCurUsers->*right;
}

bool AuthorityManager::CanAddMarkShape() { return HasRight(&Authority::m_bAddMarkShape); }
bool AuthorityManager::CanSaveFile() { return HasRight(&Authority::m_bSaveFile); }
bool AuthorityManager::CanOpenFile() { return HasRight(&Authority::m_bOpenFile); }
bool AuthorityManager::CanNewFile() { return HasRight(&Authority::m_bNewFile); }
bool AuthorityManager::CanEditMarkParam() { return HasRight(&Authority::m_bEditMarkParam); }
bool AuthorityManager::CanEditMarkTool() { return HasRight(&Authority::m_bEditMarkTool); }
bool AuthorityManager::CanDeleteFile() { return HasRight(&Authority::m_bDeleteFile); }
