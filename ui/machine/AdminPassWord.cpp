/*
 * Accepts only when AuthorityManager confirms the field as the password of the account named
 * Admin; a wrong one brings an error box and leaves the dialog open. A PassWordCtrl keypad fills
 * widgetPassWord and sends its key codes to OnBtnClicked, which edits the same field that direct
 * typing uses.
 */
#include "AdminPassWord.h"
#include "ui_AdminPassWord.h"

#include "AuthorityManager.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "PassWordCtrl.h"

#include <QVBoxLayout>

AdminPassWord::AdminPassWord(QWidget* parent) : QDialog(parent), ui(new Ui::AdminPassWord)
{
    ui->setupUi(this);
    SetUIText();
    auto* layout = new QVBoxLayout(ui->widgetPassWord);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pKeypad = new PassWordCtrl(ui->widgetPassWord);
    layout->addWidget(m_pKeypad);
    connect(m_pKeypad, QOverload<int>::of(&PassWordCtrl::BtnClicked), this, &AdminPassWord::OnBtnClicked);
}

AdminPassWord::~AdminPassWord()
{
    delete ui;
}

void AdminPassWord::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("管理员认证"));
    ui->labelAdminPasswd->setText(LanguageManager::GetLanText("管理员密码"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

// Keypad edits always act at the end of the field, whatever the cursor position; an unhandled code
// returns before the field is touched, and deleting from an empty entry leaves it empty.
void AdminPassWord::OnBtnClicked(int nCmd)
{
    QString entry = ui->lineEditPassWd->text();
    if (nCmd >= 0 && nCmd <= 9)
        entry += QString::number(nCmd);
    else if (nCmd == PassWordCtrl::DeleteLast)
        entry.chop(1);
    else if (nCmd == PassWordCtrl::Clear)
        entry.clear();
    else
        return;
    ui->lineEditPassWd->setText(entry);
}

void AdminPassWord::on_pushButtonOK_clicked()
{
    if (AuthorityManager::CheckPassWord(QStringLiteral("Admin"), ui->lineEditPassWd->text())) {
        accept();
        return;
    }
    MachineBox::Show(QMessageBox::Critical, "错误", "请输入正确的管理员密码", this);
}

void AdminPassWord::on_pushButtonCancel_clicked()
{
    reject();
}
