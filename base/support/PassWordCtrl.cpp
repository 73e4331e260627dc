/*
 * Turns clicks on the twelve keypad buttons into one BtnClicked signal carrying the button's
 * position in m_buttons.
 */
#include "PassWordCtrl.h"
#include "ui_PassWordCtrl.h"

PassWordCtrl::PassWordCtrl(QWidget* parent) : QWidget(parent), ui(new Ui::PassWordCtrl)
{
    ui->setupUi(this);
    m_buttons = {ui->pushButton0, ui->pushButton1, ui->pushButton2, ui->pushButton3,
                 ui->pushButton4, ui->pushButton5, ui->pushButton6, ui->pushButton7,
                 ui->pushButton8, ui->pushButton9, ui->pushButtonB,  ui->pushButtonC};
    // qOverload<> picks the private slot without arguments, not the signal of the same name.
    for (QPushButton* button : qAsConst(m_buttons))
        connect(button, &QPushButton::clicked, this, qOverload<>(&PassWordCtrl::BtnClicked));
}

PassWordCtrl::~PassWordCtrl()
{
    delete ui;
}

void PassWordCtrl::BtnClicked()
{
    const int index = m_buttons.indexOf(qobject_cast<QPushButton*>(sender()));
    // A sender outside the list, or a direct call with no sender, gives -1 and emits nothing.
    if (index >= 0)
        emit BtnClicked(index);
}
