#pragma once

#include "BarCodeParam.h"

#include <QDialog>
#include <QVector>

class QDoubleSpinBox;
class QRadioButton;
class ToolTextSet;
class Ui_BarCodeAdvSetting;

// The bar-code details of the text dialog's copy: version or size,
// character set, error correction, how modules are drawn, pitch and dot
// size, a fixed size, inverse marking and the quiet-zone rectangle. Edits a
// working copy; OK hands it back whole. Only what the operator changes
// changes: stored values beyond a control's range stay as they are.
class BarCodeAdvSetting : public QDialog
{
    Q_OBJECT
public:
    explicit BarCodeAdvSetting(ToolTextSet* owner, QWidget* parent = nullptr);
    ~BarCodeAdvSetting() override;

private slots:
    void on_comboBoxVersion_currentIndexChanged(int index);
    void on_comboBoxEnCoding_currentIndexChanged(int index);
    void on_comboBoxErrCorr_currentIndexChanged(int index);
    void on_checkBoxInvertCode_stateChanged(int state);
    void on_groupBoxAddRect_toggled(bool on);
    void on_radioButtonNormal_toggled(bool checked);
    void on_radioButtonNormalPointMode_toggled(bool checked);
    void on_radioButtonCircleMode_toggled(bool checked);
    void on_radioButtonRectMode_toggled(bool checked);
    void on_checkBoxFixSize_stateChanged(int state);
    void on_doubleSpinBoxTop_valueChanged(double value);
    void on_doubleSpinBoxRight_valueChanged(double value);
    void on_doubleSpinBoxLeft_valueChanged(double value);
    void on_doubleSpinBoxBottom_valueChanged(double value);
    void on_doubleSpinBoxFixWidth_valueChanged(double value);
    void on_doubleSpinBoxFixHeight_valueChanged(double value);
    void on_doubleSpinBoxModeW_valueChanged(double value);
    void on_doubleSpinBoxpdeHl_valueChanged(double value);
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();
    void Init();
    void AddDMVersion();
    void SetCodeHeightUI();
    void ModeToggled(int mode, bool checked);
    // Sets the field while ready.
    void Store(double& field, double value);
    static void Show(QDoubleSpinBox* box, double value);

    Ui_BarCodeAdvSetting* ui;
    BarCodeParam m_Param;
    ToolTextSet* m_pOwner;
    QVector<QRadioButton*> m_vModes;
    bool m_bReady = false;
};
