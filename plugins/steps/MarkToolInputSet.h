#pragma once

#include "BitBoxes.h"
#include "KeptValue.h"

#include <QDialog>
#include <memory>

class MarkToolInput;
class Ui_MarkToolInputSet;

// The parameters of an input step: mask and levels bit by bit, waiting or
// testing, the time-out or no limit, the failure choice and its cursor, and
// the buffered wait on a level or an edge. An edge wait watches one input,
// so while it is chosen ticking a mask box unticks the others. OK writes
// every control back, hidden ones included; nothing is refused.
class MarkToolInputSet : public QDialog
{
    Q_OBJECT
public:
    MarkToolInputSet(MarkToolInput* step, QWidget* parent);
    ~MarkToolInputSet() override;

    void InitUI();
    void SetUIText();
    void SetBufferInUI();
    // Entering the edge rule: the lowest ticked mask box stays, or box 0.
    void SetSignalMaskChecked();
    void SetSignalMaskChecked(int bit);

private slots:
    void OnMaskStateChange(int state);
    void on_comboBoxWorkType_currentIndexChanged(int index);
    void on_comboBoxFaildType_currentIndexChanged(int index);
    void on_checkBoxWaitInfi_stateChanged(int state);
    void on_checkBoxBufInput_stateChanged(int state);
    void on_comboBoxBufType_currentIndexChanged(int index);
    void on_checkBoxEdgeRaise_stateChanged(int) {}
    void on_pushButtonOK_clicked();

private:
    bool EdgeRuleActive() const;
    void ApplyVisibility();

    std::unique_ptr<Ui_MarkToolInputSet> ui;
    MarkToolInput* m_pStep;
    std::unique_ptr<BitBoxes> m_mask;
    std::unique_ptr<BitBoxes> m_value;
    bool m_bApplyingRule = false;
    KeptIndex m_BufType;
    KeptIndex m_WorkType;
    KeptIndex m_FailType;
    KeptIntValue m_TimeOut;
    KeptIntValue m_CursorIdx;
    // The edge flag is 1 for a rising edge; any other stored value is kept
    // until the box is ticked or cleared.
    bool m_bShownRaise = false;
};
