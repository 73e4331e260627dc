#pragma once

#include "Class_CardPara.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;

namespace Ui {
class MotionSet;
}

// The motion card's configuration and its axes (tab "轴参数设置") and the
// homing sequence with homing from the dialog (tab "回原点设置"). The dialog
// edits a copy of the shared configuration; "保存" assigns it back, writes
// the axis file and sends the motor parameters to the card. Closing without
// "保存" discards every edit; homing from the dialog uses the copy as it is.
class MotionSet : public QDialog
{
    Q_OBJECT
public:
    explicit MotionSet(QWidget* parent = nullptr);
    ~MotionSet() override;

    void SetUIText();
    void InitBasicParam();
    // Shows the axis selected in the axis list.
    bool UpdateAxisParam();
    // Enables the homing rows of the axes in use and shows every row's values.
    void UpdateSearchHomeParam();

private slots:
    void on_comboBoxAxisNo_currentIndexChanged(int index);
    void on_spinBoxCnt_valueChanged(int count);
    void on_doubleSpinBoxMaxSpd_valueChanged(double value);
    void on_doubleSpinBoxMaxACC_valueChanged(double value);
    void on_doubleSpinBoxDftSpd_valueChanged(double value);
    void on_doubleSpinBoxDftAcc_valueChanged(double value);
    void on_doubleSpinBoxDftDelay_valueChanged(double value);
    void on_checkBoxEnableMotion_stateChanged(int state);
    void on_pushButtonSave_clicked();

    void SearchHomeEnable(int state);
    void WaitSearchHome(int state);
    void SearchHomeIndexChanged(int value);
    void SearchHomeClicked();
    void on_groupBox_clicked();
    void on_spinBoxEndBit_valueChanged(int value);
    void on_spinBoxEndDelayTime_valueChanged(int value);
    void on_checkBoxHighLeveEnable_stateChanged(int state);
    void on_checkBoxStartSearchHome_stateChanged(int state);
    void on_pushButtonSearchHomeAll_clicked();

private:
    // The widgets of the selected axis and the fields they edit.
    struct DoubleField {
        QDoubleSpinBox* box;
        double Class_AxisPara::*field;
    };
    struct WholeField {
        QDoubleSpinBox* box;
        int Class_AxisPara::*field;
    };
    struct FlagField {
        QCheckBox* box;
        int Class_AxisPara::*field;
    };
    struct IndexField {
        QComboBox* box;
        int Class_AxisPara::*field;
    };

    void BindAxisFields();
    // The axis record the axis list selects, while edits are taken; else null.
    Class_AxisPara* EditedAxis();
    // The axes the configuration lists, within its 16 records.
    int AxisCount() const { return m_CardPara.UsedAxisCount(); }
    void LimitSpeeds(double maxVel);
    void LimitAccelerations(double maxAcc);
    void EnableDependentFields();
    // The row of a homing widget that sent a signal, or -1.
    template <class T>
    int RowOf(const QVector<T*>& row) const;

    bool m_bInit = false;
    Ui::MotionSet* ui;
    Class_CardPara m_CardPara;
    QVector<QCheckBox*> m_vecEnableBox;
    QVector<QCheckBox*> m_vecWaitBox;
    QVector<QSpinBox*> m_vecIndexSpin;
    QVector<QPushButton*> m_vecHomeBtn;

    QVector<DoubleField> m_doubleFields;
    QVector<WholeField> m_wholeFields;
    QVector<FlagField> m_flagFields;
    QVector<IndexField> m_indexFields;
    QVector<QDoubleSpinBox*> m_speedBoxes;
    QVector<QDoubleSpinBox*> m_accBoxes;
};
