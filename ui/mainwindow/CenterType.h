#pragma once

#include "QRulerView.h"

#include <QVector>
#include <QWidget>

class QRadioButton;

namespace Ui {
class CenterType;
}

// The 3 x 3 grid of radio buttons that chooses the reference point of the
// selection box; the buttons stand in BasePoint order, row by row from the
// top left.
class CenterType : public QWidget
{
    Q_OBJECT
public:
    explicit CenterType(QWidget* parent = nullptr);
    ~CenterType() override;

    // Checks the button of the base point; a value outside the grid leaves
    // every button unchecked.
    void setCheck(BasePoint point);
    QRadioButton* Button(int index) const { return m_vecButtons.value(index); }

signals:
    void BasePointChangedSignal(BasePoint bp);

private slots:
    void BasePointChanged(bool bCheck);

private:
    Ui::CenterType* ui;
    QVector<QRadioButton*> m_vecButtons;
};
