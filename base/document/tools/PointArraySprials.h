#pragma once

#include "PointSprialArrayParam.h"

#include <QWidget>

class Ui_PointArraySprials;

// Edits a point-array record owned by the caller; every change of a field
// goes straight into the record.
class PointArraySprials : public QWidget
{
    Q_OBJECT
public:
    PointArraySprials(PointSprialArrayParam* param, QWidget* parent);
    ~PointArraySprials() override;

    bool SetParam(PointSprialArrayParam* param);
    // Shows the distance or the count by the generation type, the sort
    // interval only for sort type 2.
    void UpdateUI();

private slots:
    void on_comboBoxGenType_currentIndexChanged(int index);
    void on_comboBoxSortType_currentIndexChanged(int index);
    void on_doubleSpinBoxDistance_valueChanged(double value);
    void on_spinBoxPointNum_valueChanged(int value);
    void on_spinBoxPointDistance_valueChanged(int value);
    void on_spinBoxPointDistance_valueChanged(const QString&) {}
    void on_comboBoxGenType_activated(const QString&) {}
    void on_PointArraySprials_customContextMenuRequested(const QPoint&) {}

private:
    Ui_PointArraySprials* ui;
    PointSprialArrayParam* m_pParam = nullptr;
    bool m_bUpdate = false;
};
