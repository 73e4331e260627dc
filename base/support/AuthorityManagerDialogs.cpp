// The account dialogs, each modal and living for the call.
#include "AuthorityManager.h"

#include "AddUser.h"
#include "ChangePassWord.h"
#include "LoginForm.h"
#include "ModalSeam.h"
#include "UserProvilegeConfig.h"

// The log-in succeeds only when the form is accepted; ModalSeam runs the dialog, so an installed
// IModalAnswerer can answer in place of the operator.
bool AuthorityManager::Logining()
{
    LoginForm dialog;
    return ModalSeam::ExecDialog(dialog) == QDialog::Accepted;
}

void AuthorityManager::addUser()
{
    AddUser dialog;
    ModalSeam::ExecDialog(dialog);
}

void AuthorityManager::UsersManagerConfig()
{
    UserProvilegeConfig dialog;
    ModalSeam::ExecDialog(dialog);
}

void AuthorityManager::ChangePassWord()
{
    // With nobody logged in there is no old password to prove, so the dialog does not open.
    if (GetCurrentUserName().isEmpty())
        return;
    ::ChangePassWord dialog;
    ModalSeam::ExecDialog(dialog);
}
