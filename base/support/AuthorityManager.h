#pragma once

#include <QMap>
#include <QString>
#include <atomic>

struct Authority;

// The automatic log-out switch and the idle seconds before it logs out. The
// system settings dialog reads them to fill its fields and changes them only
// through AuthorityManager::SetAutoLoginOut. Atomic: the watch thread reads
// them while the GUI thread writes.
extern std::atomic<bool> g_bAutoLoginOut;
extern std::atomic<int> g_LoginOutSecond;

// The accounts of the machine: the built-in administrator "Admin" and the
// users stored in "ini/Permission.ini", who is logged in, and the rights that
// every panel asks before it offers an action. While user management is off
// in the settings every right is granted. Account names are compared without
// regard to case. Everything runs in the GUI thread except the automatic
// log-out watch; one lock keeps the logged-in account whole for both.
class AuthorityManager
{
public:
    // Builds the administrator and loads "Permission.ini" and
    // "AutoLoginOut.ini"; nobody is logged in afterwards. Called once at start.
    static void InitUsers();
    // Writes "Permission.ini" with every password in hashed form; false (noted
    // in the error log) when it could not be written.
    static bool SaveUsers();

    // Log-in: true when the password belongs to the account, which then
    // becomes the current one. A password still stored in clear text is
    // hashed and the file saved at once.
    static bool ChangeCurrentUser(const QString& name, const QString& password);
    // Whether the password belongs to the account; false for an unknown name.
    static bool CheckPassWord(const QString& name, const QString& password);
    static void Loginout();

    // True for "Admin" and every stored name.
    static bool ContainUser(const QString& name);
    // A name with a line break or another control character would shift the
    // lines of the file, so it cannot be stored.
    static bool IsStorableUserName(const QString& name);
    // Adds the user and saves; takes ownership of rights when it returns true.
    // False for "Admin", an existing name or a name that cannot be stored.
    static bool addUser(const QString& name, Authority* rights);
    // Removes the user (logging it out first when it is logged in) and saves.
    static void DeleteUser(const QString& name);
    // Sets the password of "Admin" or of the user and saves; false for an
    // unknown name. An empty password is a password too.
    static bool ChangePassWord(const QString& name, const QString& password);
    // The same for the logged-in account; false when nobody is logged in.
    static bool ChangePassWord(const QString& password);

    static Authority* GetAdmin();
    // The stored users by exact name, the administrator not included.
    static QMap<QString, Authority*>& GetUsers();
    static Authority* GetCurrentUser();
    // "Admin" for the administrator, the name as stored for a user, empty
    // when nobody is logged in.
    static QString GetCurrentUserName();
    static bool IsAdminLogin();

    static bool CanAddMarkShape();
    static bool CanSaveFile();
    static bool CanOpenFile();
    static bool CanNewFile();
    static bool CanEditMarkParam();
    static bool CanEditMarkTool();
    static bool CanDeleteFile();

    // The modal dialogs; each lives for the call.
    static bool Logining();
    static void addUser();
    static void UsersManagerConfig();
    // Only while somebody is logged in.
    static void ChangePassWord();

    // Stores the settings in "AutoLoginOut.ini" and applies them: switching
    // off ends the watch and waits for it, switching on starts it unless it
    // runs; a running watch takes the new time at its next check. A file that
    // cannot be written is noted in the error log and nothing is applied:
    // false.
    static bool SetAutoLoginOut(bool enable, int seconds);
    // Starts the watch when the automatic log-out is on (once the window is up).
    static void StartAutoLoginOut();
    // Ends the watch and waits for it, leaving the switch and the file as
    // they are (at shutdown).
    static void StopAutoLoginOut();

private:
    friend class AutoLoginOutThread;
    // The watch's log-out: true when somebody was logged in.
    static bool LoginoutIfLoggedIn();
    static void ReadAutoLoginOut();
    static bool HasRight(bool Authority::*right);
};
