#pragma once

#include "PointSpiralParam.h"

#include <QWidget>

class Ui_SprialLineSet;

// Edits the path fields of a line-pattern record owned by the caller; every
// change of a field goes straight into the record. Type 1 is the figure form
// (width, height and resolution, no spacing).
class SprialLineSet : public QWidget
{
    Q_OBJECT
public:
    SprialLineSet(PointSpiralParam* param, QWidget* parent);
    ~SprialLineSet() override;

    bool SetParam(PointSpiralParam* param);
    void SetSprialType(int type);
    int GetSprialType() const { return m_nType; }
    void SetUIText();

private slots:
    void on_doubleSpinBoxRX_valueChanged(double value);
    void on_doubleSpinBoxRY_valueChanged(double value);
    void on_doubleSpinBoxRev_valueChanged(double value);
    void on_doubleSpinBoxDist_valueChanged(double value);
    void on_checkBoxShowOrgImg_stateChanged(int state);

private:
    Ui_SprialLineSet* ui;
    PointSpiralParam* m_pParam = nullptr;
    int m_nType = 0;
    bool m_bUpdate = false;
};
