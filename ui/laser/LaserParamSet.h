#pragma once

#include <QDialog>

class LaserParamFilber;
class LaserParamYAG;
class LaserParamYLR;
class OperatorEdits;

namespace Ui {
class LaserParamSet;
}

// The laser host settings: beam-split mode, the settings common to all
// laser types, and the panel of the current type. OK stores what the
// operator edited in all three panels and has the card library reload its
// settings; what nobody edited stays in the files as it was.
class LaserParamSet : public QDialog
{
    Q_OBJECT
public:
    explicit LaserParamSet(QWidget* parent = nullptr);
    ~LaserParamSet() override;

    void SetUIText();
    // Shows the panel of the current laser type and titles its group.
    void SetLaserParamUI();

private slots:
    void on_pushButtonSelectLaser_clicked();
    void on_checkBoxEnableLock_stateChanged(int state);
    void on_pushButtonOK_clicked();

private:
    Ui::LaserParamSet* ui;
    LaserParamYLR* m_pYLR = nullptr;
    LaserParamYAG* m_pYAG = nullptr;
    LaserParamFilber* m_pFilber = nullptr;
    OperatorEdits* m_pEdits = nullptr;
};
