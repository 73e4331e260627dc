#pragma once

#include "KeptValue.h"

#include <QDialog>
#include <QVector>
#include <memory>

class Conveyra;
class QRadioButton;
class QWidget;
class Ui_FlyMarkSetting;

// Edits a fly step: its type, its operation and the values the operation
// uses, each shown or enabled only while the chosen type and operation use
// it, with a calculator from millimetres of line travel to encoder pulses.
// OK writes every control back, hidden and disabled ones included.
class FlyMarkSetting : public QDialog
{
    Q_OBJECT
public:
    FlyMarkSetting(Conveyra* step, QWidget* parent);
    ~FlyMarkSetting() override;

    void SetUIText();
    void InitFromInstance();
    void ExitSaveParam();

private slots:
    void on_radioButtonCut_toggled(bool checked);
    void on_radioButtonResetEnc_toggled(bool checked);
    void on_radioButtonJump2WaitEnc_toggled(bool checked);
    void on_radioButtonOpenFlyMark_toggled(bool checked);
    void on_radioButtonWaitEnc_toggled(bool checked);
    void on_pushButtonCalc_clicked();
    void on_pushButtonOK_clicked();

private:
    bool Follows() const;
    void ShowGalvo(bool show);
    void ShowLaserPositions(bool show);

    std::unique_ptr<Ui_FlyMarkSetting> ui;
    Conveyra* m_pStep;
    QVector<QRadioButton*> m_operations;
    KeptIndex m_BufCnt;
    KeptIndex m_EncDir;
    KeptIntValue m_EncPos;
    KeptValue m_JumpX;
    KeptValue m_JumpY;
    KeptIntValue m_LaserOn;
    KeptIntValue m_LaserOff;
};
