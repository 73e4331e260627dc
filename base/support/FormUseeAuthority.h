#pragma once

#include "Authority.h"

#include <QVector>
#include <QWidget>

class QCheckBox;

namespace Ui {
class FormUseeAuthority;
}

// The seven rights of an account as check boxes, embedded in the add-user and
// the rights dialogs. Editable, it enables only the boxes of rights the
// logged-in operator holds, so nobody hands out a right of his own lacking.
class FormUseeAuthority : public QWidget
{
    Q_OBJECT
public:
    // A box, the account right it stands for and whether the operator holds it.
    struct RightBox
    {
        QCheckBox* box;
        bool Authority::*right;
        bool (*granted)();
    };

    explicit FormUseeAuthority(bool editable, QWidget* parent = nullptr);
    ~FormUseeAuthority() override;

    QVector<RightBox> RightBoxes() const;

private:
    void SetUIText();

    Ui::FormUseeAuthority* ui;
};
