#pragma once

#include "BitBoxes.h"

#include <QDialog>
#include <memory>

class MarkToolOutput;
class Ui_MarkToolOutputSet;

// Mask, levels and the buffered flag of an output step, bit by bit. OK
// writes them into the step; nothing is refused.
class MarkToolOutputSet : public QDialog
{
    Q_OBJECT
public:
    MarkToolOutputSet(MarkToolOutput* step, QWidget* parent);
    ~MarkToolOutputSet() override;

private slots:
    void on_pushButtonOK_clicked();

private:
    std::unique_ptr<Ui_MarkToolOutputSet> ui;
    MarkToolOutput* m_pStep;
    std::unique_ptr<BitBoxes> m_mask;
    std::unique_ptr<BitBoxes> m_value;
};
