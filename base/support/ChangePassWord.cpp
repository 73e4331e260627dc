/*
 * A dialog in which the logged-in account proves its old password, types the new one twice and has
 * AuthorityManager store it; it is accepted only after the change was stored.
 */
#include "ChangePassWord.h"
#include "ui_ChangePassWord.h"

#include "AuthorityManager.h"
#include "LanguageManager.h"
#include "UserMessage.h"

ChangePassWord::ChangePassWord(QWidget* parent) : QDialog(parent), ui(new Ui::ChangePassWord)
{
    ui->setupUi(this);
    SetUIText();
}

ChangePassWord::~ChangePassWord()
{
    delete ui;
}

void ChangePassWord::SetUIText()
{
    // Each text is looked up by its source-language key, so the labels follow the chosen language.
    setWindowTitle(LanguageManager::GetLanText("修改密码"));
    ui->labelPassWDOld->setText(LanguageManager::GetLanText("旧密码"));
    ui->labelPassWD->setText(LanguageManager::GetLanText("新密码"));
    ui->labelPassWD1->setText(LanguageManager::GetLanText("新密码确认"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

void ChangePassWord::on_pushButtonOK_clicked()
{
    // Nobody logged in any more (the automatic log-out came while the dialog
    // was open) reads as a wrong old password.
    const QString name = AuthorityManager::GetCurrentUserName();
    if (name.isEmpty() || !AuthorityManager::CheckPassWord(name, ui->lineEditPassWDOld->text())) {
        ShowUserMessage(this, QMessageBox::Critical, "错误", LanguageManager::GetLanText("原密码错误"));
        return;
    }
    // Both entries must match exactly; two empty entries match and set an empty password, which
    // AuthorityManager takes as a password too.
    if (ui->lineEditPassWD->text() != ui->lineEditPassWD1->text()) {
        ShowUserMessage(this, QMessageBox::Critical, "错误",
                        LanguageManager::GetLanText("新密码不一致,请重试"));
        return;
    }
    // Not written: the old password stays, and the dialog keeps the entries.
    if (!AuthorityManager::ChangePassWord(name, ui->lineEditPassWD->text())) {
        ShowSaveFailure(this, {QStringLiteral("Permission.ini")});
        return;
    }
    ShowUserMessage(this, QMessageBox::Information, "成功", LanguageManager::GetLanText("修改密码成功"));
    // The dialog is accepted only after the write succeeded, so Accepted always means the new
    // password is stored.
    accept();
}

void ChangePassWord::on_pushButtonCancel_clicked()
{
    reject();
}
