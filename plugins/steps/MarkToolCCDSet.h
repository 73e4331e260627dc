#pragma once

#include "KeptValue.h"
#include "MarkToolCCD.h"

#include <QDialog>
#include <memory>

class QAbstractButton;
class Ui_MarkToolCCDSet;

// Edits a camera step on a working copy of its settings, written back only
// on OK: the work mode, the attempts with each one's exposure, template and
// photo position, the failure handling, which systems a correction acts on,
// the platform offsets and the buffer flag. It can also move the galvo to a
// photo position and open the photo-position editor.
//
// Filling the controls fires their signals; the ready flag makes the
// editing slots ignore them until the attempt list has been built.
class MarkToolCCDSet : public QDialog
{
    Q_OBJECT
public:
    MarkToolCCDSet(MarkToolCCD* step, QWidget* parent);
    ~MarkToolCCDSet() override;

    void InitFromInstance();
    // Lists shorter than the attempt count grow by copies of their first
    // entry (an empty list starts from the step's initial entry); they
    // never shrink.
    void ResetData();
    void ResetCCDCnt();
    void ResetCCDIndex();

private slots:
    void on_radioButtonCCDShot_clicked();
    void on_radioButtonClearCCD_clicked();
    void on_radioButtonGetBufData_clicked();
    void on_radioButtonClearBuf_clicked();
    void on_spinBoxCCDCnt_valueChanged(int value);
    void on_spinBoxCCDCnt_valueChanged(const QString&) {}
    void on_spinBoxDelay_valueChanged(const QString& text);
    void on_comboBoxCCDIndex_currentIndexChanged(int index);
    void on_spinBoxExposure_valueChanged(int value);
    void on_comboBoxModelIndex_currentIndexChanged(int index);
    void on_comboBoxCCDPos_currentIndexChanged(int index);
    void on_pushButtonMove2_clicked();
    void on_pushButtonEditCCDPos_clicked();
    void on_radioButtonEnd_clicked();
    void on_radioButtonIgnore_clicked();
    void on_radioButtonJumpCursor_clicked();
    void on_spinBoxCursorNum_valueChanged(int value);
    void on_checkBoxMainSystem_stateChanged(int state);
    void on_checkBoxMotionSystem_stateChanged(int state);
    void on_checkBoxSaveInBuf_stateChanged(int state);
    void on_doubleSpinBoxOffSetX_valueChanged(double value);
    void on_doubleSpinBoxOffSetY_valueChanged(double value);
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();
    void EnableGroups();
    // A work-mode or failure button that the operator clicked and that is
    // now checked chooses its mode.
    void ChooseWorkMode(const QAbstractButton* button, int mode);
    void ChooseFailMode(const QAbstractButton* button, int mode);
    void ShowPhotoPosition(int index);
    // The selected attempt, made one of the step's attempts; -1 for none.
    int EditedAttempt();
    void TakeTypedCount();
    void TakeTypedExposure();

    std::unique_ptr<Ui_MarkToolCCDSet> ui;
    MarkToolCCD* m_pStep;
    bool m_bReady = false;
    // The working copy, written into the step on OK.
    CCDStepSettings m_copy;
    KeptIntValue m_Count;
    KeptIntValue m_Delay;
    KeptIntValue m_Exposure;
    KeptValue m_OffSetX;
    KeptValue m_OffSetY;
};
