/*
 * Fills a combo box with Admin first and then the stored user names. Changing the selection ticks
 * FormUseeAuthority's right boxes from that account's Authority. Deleting goes through
 * AuthorityManager after a confirmation, and the entry is dropped only when the manager reports
 * success.
 */
#include "UserProvilegeConfig.h"
#include "ui_UserProvilegeConfig.h"

#include "Authority.h"
#include "AuthorityManager.h"
#include "FormUseeAuthority.h"
#include "LanguageManager.h"
#include "UserMessage.h"

#include <QCheckBox>
#include <QVBoxLayout>

UserProvilegeConfig::UserProvilegeConfig(QWidget* parent)
    : QDialog(parent), ui(new Ui::UserProvilegeConfig)
{
    ui->setupUi(this);
    // Must exist before the first combo entry is added, because that addition already calls the
    // selection slot, which uses it.
    m_pAuthority = new FormUseeAuthority(false, ui->frame);
    auto* layout = new QVBoxLayout(ui->frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pAuthority);
    // The first entry added becomes current and shows the administrator's rights.
    ui->comboBoxUser->addItem(QStringLiteral("Admin"));
    ui->comboBoxUser->addItems(AuthorityManager::GetUsers().keys());
    ui->comboBoxUser->setCurrentIndex(0);
    SetUIText();
    ui->pushButtonDelete->setVisible(AuthorityManager::IsAdminLogin());
}

UserProvilegeConfig::~UserProvilegeConfig()
{
    delete ui;
}

void UserProvilegeConfig::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("权限查看"));
    ui->labelUser->setText(LanguageManager::GetLanText("用户名"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonDelete->setText(LanguageManager::GetLanText("删除用户"));
}

void UserProvilegeConfig::on_comboBoxUser_currentIndexChanged(int index)
{
    // Index -1, from an empty combo, changes nothing. A name that is no longer stored gives null,
    // which clears every box.
    if (index == 0)
        SetCheckStatus(AuthorityManager::GetAdmin());
    else if (index > 0)
        SetCheckStatus(AuthorityManager::GetUsers().value(ui->comboBoxUser->itemText(index)));
}

void UserProvilegeConfig::SetCheckStatus(Authority* rights)
{
    for (const FormUseeAuthority::RightBox& right : m_pAuthority->RightBoxes())
        right.box->setChecked(rights && rights->*right.right);
}

void UserProvilegeConfig::on_pushButtonDelete_clicked()
{
    const int index = ui->comboBoxUser->currentIndex();
    // The login is checked again here, not only by hiding the button.
    if (!AuthorityManager::IsAdminLogin() || index < 0)
        return;
    if (index == 0) {
        ShowUserMessage(this, QMessageBox::Critical, "错误", LanguageManager::GetLanText("不能删除管理员用户"));
        return;
    }
    const QString name = ui->comboBoxUser->itemText(index);
    if (!AuthorityManager::ContainUser(name))
        return;
    const QString question = LanguageManager::GetLanText("是否确认删除用户") + QStringLiteral(": ") + name;
    if (ShowUserMessage(this, QMessageBox::Question, "是否删除", question,
                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Not written: the user stays, with his rights, in the file and the list.
    if (!AuthorityManager::DeleteUser(name)) {
        ShowSaveFailure(this, {QStringLiteral("Permission.ini")});
        return;
    }
    // Removing the current entry moves the selection, and the slot then reloads the boxes for the
    // new entry.
    ui->comboBoxUser->removeItem(index);
}

void UserProvilegeConfig::on_pushButtonOK_clicked()
{
    accept();
}
