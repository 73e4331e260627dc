/*
 * Dialog that creates one account. The constructor embeds a FormUseeAuthority rights panel in the
 * frame. The OK handler checks the name and the twice-typed password, then builds an Authority
 * from the ticked boxes the creator can still grant. It hashes the password and hands the record
 * to AuthorityManager, which adds it and saves the permission file.
 */
#include "AddUser.h"
#include "ui_AddUser.h"

#include "Authority.h"
#include "AuthorityManager.h"
#include "FormUseeAuthority.h"
#include "LanguageManager.h"
#include "UserMessage.h"

#include <QCheckBox>
#include <QVBoxLayout>

AddUser::AddUser(QWidget* parent) : QDialog(parent), ui(new Ui::AddUser)
{
    ui->setupUi(this);
    // The panel is parented to the frame and laid out there, so it is deleted with the dialog.
    m_pAuthority = new FormUseeAuthority(true, ui->frame);
    auto* layout = new QVBoxLayout(ui->frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pAuthority);
    SetUIText();
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

AddUser::~AddUser()
{
    delete ui;
}

void AddUser::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("添加用户"));
    ui->labelUserName->setText(LanguageManager::GetLanText("用户名"));
    ui->labelPassWD->setText(LanguageManager::GetLanText("密码"));
    ui->labelPassWD1->setText(LanguageManager::GetLanText("密码确认"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

void AddUser::ShowError(const char* textKey)
{
    ShowUserMessage(this, QMessageBox::Critical, "错误", LanguageManager::GetLanText(textKey));
}

void AddUser::on_pushButtonOK_clicked()
{
    const QString name = ui->lineEditUserName->text().trimmed();
    // A name of blanks trims to empty; control characters are refused because each name takes one
    // line of the permission file.
    if (name.isEmpty() || !AuthorityManager::IsStorableUserName(name)) {
        ShowError("请输入用户名");
        return;
    }
    if (AuthorityManager::ContainUser(name)) {
        ShowError("用户名已存在");
        return;
    }
    if (ui->lineEditPassWD->text() != ui->lineEditPassWD1->text()) {
        ShowError("两次输入密码不一致");
        return;
    }
    // This code owns the record until addUser takes it, so each failing path below deletes it.
    auto* record = new Authority;
    // Asked again now: the creator may have been logged out meanwhile.
    for (const FormUseeAuthority::RightBox& right : m_pAuthority->RightBoxes())
        record->*right.right = right.box->isChecked() && right.granted();
    // A password that cannot be hashed ends the attempt without a message of its own.
    if (!record->SetPassWord(ui->lineEditPassWD->text())) {
        delete record;
        return;
    }
    // Not written: the operator is told, and the dialog keeps his entries
    // for another try.
    if (!AuthorityManager::addUser(name, record)) {
        delete record;
        ShowSaveFailure(this, {QStringLiteral("Permission.ini")});
        return;
    }
    // Reached only once addUser has taken the record.
    accept();
}

void AddUser::on_pushButtonCancel_clicked()
{
    reject();
}
