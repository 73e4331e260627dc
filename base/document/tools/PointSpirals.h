#pragma once

#include "PointSpiralParam.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class Ui_PointSpirals;

// Edits a point-spiral record owned by the caller; every change of a field
// goes straight into the record.
class PointSpirals : public QWidget
{
    Q_OBJECT
public:
    PointSpirals(PointSpiralParam* param, QWidget* parent);
    ~PointSpirals() override;

    void SetUIText();
    bool SetParam(PointSpiralParam* param);
    // A record with the defaults and the values of the fields.
    PointSpiralParam GetParam() const;

private slots:
    void SpinBoxValueChanged(double value);
    void CheckeBoxStateChanged(int state);
    void on_doubleSpinBox_valueChanged(double) {}

private:
    // Reads and writes the record member shown in field i.
    struct Field {
        std::function<double(const PointSpiralParam&)> get;
        std::function<void(PointSpiralParam&, double)> set;
    };
    static const QVector<Field>& Fields();

    Ui_PointSpirals* ui;
    PointSpiralParam* m_pParam = nullptr;
    bool m_bUpdate = false;
    QVector<QDoubleSpinBox*> m_spinBoxes;
    QVector<QLabel*> m_labels;
    QVector<QCheckBox*> m_checkBoxes;
};
