/*
 * Runs the touch-screen log-in: the constructor puts a PassWordCtrl keypad into the form's
 * placeholder, lists the accounts and focuses the password line. Keypad codes edit that line, and
 * OK passes the chosen name and typed password to AuthorityManager, closing the dialog only when
 * it accepts them.
 */
#include "LoginForm.h"
#include "ui_LoginForm.h"

#include "AuthorityManager.h"
#include "LanguageManager.h"
#include "PassWordCtrl.h"
#include "UserMessage.h"

#include <QVBoxLayout>

LoginForm::LoginForm(QWidget* parent) : QDialog(parent), ui(new Ui::LoginForm)
{
    ui->setupUi(this);
    m_pPassWordCtrl = new PassWordCtrl(ui->widgetPassWord);
    // A margin-free layout lets the keypad fill the placeholder widget that parents it.
    auto* layout = new QVBoxLayout(ui->widgetPassWord);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pPassWordCtrl);
    connect(m_pPassWordCtrl, qOverload<int>(&PassWordCtrl::BtnClicked), this, &LoginForm::OnBtnClicked);
    SetUIText();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);

    // Stored account names come first, in the map's key order, and Admin is always last, so index
    // 0 is Admin only when no account is stored.
    ui->comboBoxUser->addItems(AuthorityManager::GetUsers().keys());
    ui->comboBoxUser->addItem(QStringLiteral("Admin"));
    ui->comboBoxUser->setCurrentIndex(0);
    ui->lineEdit->setFocus();
}

LoginForm::~LoginForm()
{
    delete ui;
}

void LoginForm::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("用户登录"));
    ui->labelUser->setText(LanguageManager::GetLanText("用户名"));
    ui->labelPassWord->setText(LanguageManager::GetLanText("密码"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

void LoginForm::on_pushButtonOK_clicked()
{
    // Only the name is trimmed; the password goes over exactly as typed.
    const QString name = ui->comboBoxUser->currentText().trimmed();
    if (AuthorityManager::ChangeCurrentUser(name, ui->lineEdit->text())) {
        accept();
        return;
    }
    ShowUserMessage(this, QMessageBox::Critical, "错误",
                    LanguageManager::GetLanText("用户名或密码错误,请重试"));
}

void LoginForm::on_pushButtonCancel_clicked()
{
    reject();
}

void LoginForm::OnBtnClicked(int nCmd)
{
    QString text = ui->lineEdit->text();
    // A digit code appends that digit, so 4 on "12" gives "124"; any code other than a digit,
    // DeleteLast or Clear leaves the text alone.
    if (nCmd >= 0 && nCmd <= 9)
        text += QString::number(nCmd);
    else if (nCmd == PassWordCtrl::DeleteLast)
        text.chop(1);
    else if (nCmd == PassWordCtrl::Clear)
        text.clear();
    else
        return;
    ui->lineEdit->setText(text);
}
