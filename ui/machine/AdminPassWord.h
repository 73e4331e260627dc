#pragma once

#include <QDialog>

class PassWordCtrl;

namespace Ui {
class AdminPassWord;
}

// Asks for the administrator's password before an action only the
// administrator may take; accepted only on the exact password. Entered on
// the on-screen keypad or a keyboard. The entry is never logged or shown.
class AdminPassWord : public QDialog
{
    Q_OBJECT
public:
    explicit AdminPassWord(QWidget* parent = nullptr);
    ~AdminPassWord() override;

public slots:
    // A keypad key: a digit 0 to 9, PassWordCtrl::DeleteLast or PassWordCtrl::Clear.
    void OnBtnClicked(int nCmd);

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();

    Ui::AdminPassWord* ui;
    PassWordCtrl* m_pKeypad = nullptr;
};
