/*
 * Builds the nine radio buttons in code over the form, 14 pixels apart from a 1-pixel offset, and
 * turns a check into a BasePoint by the button's place in the vector. Because setCheck ends with
 * setChecked(true), a valid point set in code also emits BasePointChangedSignal.
 */
#include "CenterType.h"
#include "ui_CenterType.h"

#include <QRadioButton>

namespace {
const int kButtonSize = 14;
const int kFirstOffset = 1;
}

CenterType::CenterType(QWidget* parent) : QWidget(parent), ui(new Ui::CenterType)
{
    ui->setupUi(this);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            auto* button = new QRadioButton(this);
            // Placement is row-major: index 5 is row 1, column 2, at (29, 15).
            button->setGeometry(kFirstOffset + column * kButtonSize, kFirstOffset + row * kButtonSize,
                                kButtonSize, kButtonSize);
            connect(button, &QRadioButton::toggled, this, &CenterType::BasePointChanged);
            m_vecButtons << button;
        }
    }
}

CenterType::~CenterType()
{
    delete ui;
}

void CenterType::setCheck(BasePoint point)
{
    // Exclusive buttons refuse to uncheck the checked one while it is the
    // only one, so exclusivity is lifted for the clearing.
    for (QRadioButton* button : m_vecButtons) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    if (point >= 0 && point < m_vecButtons.size())
        m_vecButtons[point]->setChecked(true);
}

void CenterType::BasePointChanged(bool bCheck)
{
    // Skips the toggled(false) of the button losing its check, so one change reports once.
    if (!bCheck)
        return;
    const int index = m_vecButtons.indexOf(qobject_cast<QRadioButton*>(sender()));
    if (index >= 0)
        emit BasePointChangedSignal(BasePoint(index));
}
