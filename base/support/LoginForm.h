#pragma once

#include <QDialog>

class PassWordCtrl;

namespace Ui {
class LoginForm;
}

// Log-in on the touch screen: choose an account, type the password on the
// keypad. Accepted once the password belongs to the account.
class LoginForm : public QDialog
{
    Q_OBJECT
public:
    explicit LoginForm(QWidget* parent = nullptr);
    ~LoginForm() override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();
    void OnBtnClicked(int nCmd);

private:
    void SetUIText();

    Ui::LoginForm* ui;
    PassWordCtrl* m_pPassWordCtrl = nullptr;
};
