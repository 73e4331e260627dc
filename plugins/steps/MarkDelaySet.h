#pragma once

#include "KeptValue.h"

#include <QDialog>
#include <memory>

class MarkToolDelay;
class Ui_MarkDelaySet;

// The length of a delay step and whether it is queued in the card list.
class MarkDelaySet : public QDialog
{
    Q_OBJECT
public:
    MarkDelaySet(MarkToolDelay* step, QWidget* parent);
    ~MarkDelaySet() override;

private slots:
    void on_pushButtonOK_clicked();

private:
    std::unique_ptr<Ui_MarkDelaySet> ui;
    MarkToolDelay* m_pStep;
    // A delay from an edited document beyond the box's range stays.
    KeptIntValue m_Delay;
};
