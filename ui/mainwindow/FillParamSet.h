#pragma once

#include "FillParam.h"

#include <QDialog>
#include <QVector>

namespace Ui {
class FillParamSet;
}

// Edits the three fill passes of an object and its three fill flags (mark
// the contour, fill before the contour, "ShowSimple"). Run modally; after an
// accepted exec() the caller reads the edited set, which it then applies.
class FillParamSet : public QDialog
{
    Q_OBJECT
public:
    static const int kPasses = 3;

    // More than three passes are cut to the first three; fewer are completed
    // with default passes.
    FillParamSet(QVector<FillParam> params, bool markEdge, bool fillFirst, bool showSimple,
                 QWidget* parent = nullptr);
    ~FillParamSet() override;

    QVector<FillParam> GetFillParams() const { return m_vecFillParams; }
    bool IsMarkEdge() const { return m_bMarkEdge; }
    bool IsFillFirst() const { return m_bFillFirst; }
    bool IsShowSimple() const { return m_bShowSimple; }

    void SetUIText();

private slots:
    void on_radioButtonFill1_toggled(bool checked);
    void on_radioButtonFill2_toggled(bool checked);
    void on_radioButtonFill3_toggled(bool checked);
    void on_checkBoxEnableFill_stateChanged(int state);
    void on_comboBoxFillType_currentIndexChanged(int index);
    void on_doubleSpinBoxFillDist_valueChanged(double value);
    void on_doubleSpinBoxFillAngle_valueChanged(double value);
    void on_comboBoxFillLayer_currentIndexChanged(int index);
    void on_doubleSpinBoxFillOffset_valueChanged(double value);
    void on_spinBoxEdgeCnt_valueChanged(int value);
    void on_checkBoxEnableEdge_stateChanged(int state);
    void on_checkBoxMarkFillFirst_stateChanged(int state);
    void on_pushButtonOK_clicked();
    void on_pushButtonOKCancel_clicked();

private:
    // Shows pass `index` in the per-pass widgets without writing back.
    void LoadPass(int index);
    // The pass the per-pass widgets write into, or null while one is loading.
    FillParam* Editing();

    Ui::FillParamSet* ui;
    QVector<FillParam> m_vecFillParams;
    bool m_bMarkEdge = false;
    bool m_bFillFirst = false;
    bool m_bShowSimple = false;
    int m_nCurrent = 0;
    bool m_bLoaded = false;
};
