#pragma once

#include <QList>
#include <QWidget>

class QPushButton;

namespace Ui {
class PassWordCtrl;
}

// The on-screen numeric keypad of the password fields on the touch screen.
class PassWordCtrl : public QWidget
{
    Q_OBJECT
public:
    // What a key asks of the password field besides a digit 0 to 9.
    enum Command { DeleteLast = 10, Clear = 11 };

    explicit PassWordCtrl(QWidget* parent = nullptr);
    ~PassWordCtrl() override;

signals:
    // 0 to 9 for a digit, DeleteLast for "<---", Clear for "C".
    void BtnClicked(int nCmd);

private slots:
    void BtnClicked();

private:
    Ui::PassWordCtrl* ui;
    // In signal order: the digits 0 to 9, then "<---", then "C".
    QList<QPushButton*> m_buttons;
};
