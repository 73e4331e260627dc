/*
 * Builds and runs the input step's dialog. The constructor fills the lists and controls from the
 * step, then sets the text and the buffered controls. The slots keep the visible controls in line
 * with the work type, failure choice and buffered type, and while a buffered edge wait is chosen
 * they allow only one ticked mask box. Nothing reaches the step until OK, which writes all the
 * values in one pass.
 */
#include "MarkToolInputSet.h"

#include "LanguageManager.h"
#include "MarkToolInput.h"
#include "ui_MarkToolInputSet.h"

MarkToolInputSet::MarkToolInputSet(MarkToolInput* step, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_MarkToolInputSet),
      m_pStep(step)
{
    ui->setupUi(this);
    InitUI();
    SetUIText();
    // Runs after InitUI because it reads the loaded buffered box and type. Opening an edge wait
    // whose mask has several bits trims the mask to one box straight away.
    SetBufferInUI();
}

MarkToolInputSet::~MarkToolInputSet() = default;

void MarkToolInputSet::InitUI()
{
    m_mask = std::make_unique<BitBoxes>(this, QStringLiteral("checkBoxM"));
    m_value = std::make_unique<BitBoxes>(this, QStringLiteral("checkBoxV"));
    // Item order matches the stored codes: for the work type 0 is wait and 1 is test, for the
    // failure 0 is jump and 1 is end, for the buffered type 0 is level and 1 is edge.
    ui->comboBoxWorkType->addItem(LanguageManager::GetLanText("等待输入"));
    ui->comboBoxWorkType->addItem(LanguageManager::GetLanText("判断输入"));
    ui->comboBoxFaildType->addItem(LanguageManager::GetLanText("跳转游标"));
    ui->comboBoxFaildType->addItem(LanguageManager::GetLanText("终止工作"));
    ui->comboBoxBufType->addItem(LanguageManager::GetLanText("电平触发"));
    ui->comboBoxBufType->addItem(LanguageManager::GetLanText("边沿触发"));

    // Codes the lists show by their "not 0" entry, and numbers beyond the
    // boxes, are kept until the operator changes them.
    m_BufType.Show(ui->comboBoxBufType, m_pStep->m_BufType);
    m_WorkType.Show(ui->comboBoxWorkType, m_pStep->m_WorkType, m_pStep->m_WorkType != 0 ? 1 : 0);
    m_FailType.Show(ui->comboBoxFaildType, m_pStep->m_FailType, m_pStep->m_FailType != 0 ? 1 : 0);
    m_TimeOut.ShowInRange(ui->spinBoxTimeOver, m_pStep->TimeOut());
    ui->checkBoxWaitInfi->setChecked(m_pStep->m_WaitForever);
    // A wait without limit greys out the time-out from the start.
    ui->spinBoxTimeOver->setEnabled(!m_pStep->m_WaitForever);
    m_CursorIdx.ShowInRange(ui->spinBoxCursorIdx, m_pStep->m_CursorIdx);
    m_mask->Show(m_pStep->m_InputMask);
    m_value->Show(m_pStep->m_InputValue);
    ui->checkBoxBufInput->setChecked(m_pStep->m_BufInput);
    ui->checkBoxEdgeRaise->setChecked(m_pStep->m_Reserved[1] == 1);
    m_bShownRaise = ui->checkBoxEdgeRaise->isChecked();
    // Only the mask boxes follow the one-box rule; the value boxes stay free.
    for (QCheckBox* box : m_mask->Boxes())
        connect(box, &QCheckBox::stateChanged, this, &MarkToolInputSet::OnMaskStateChange);
    // Runs after the combo boxes hold the step's values, so the first view already fits the work
    // type.
    ApplyVisibility();
}

void MarkToolInputSet::SetUIText()
{
    ui->labelWorkType->setText(LanguageManager::GetLanText("工作方式"));
    ui->labelTimeOver->setText(LanguageManager::GetLanText("超时时间"));
    ui->checkBoxWaitInfi->setText(LanguageManager::GetLanText("无限等待"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    ui->label_33->setText(LanguageManager::GetLanText("掩码"));
    ui->label_34->setText(LanguageManager::GetLanText("值"));
    ui->labelCusorIdx->setText(LanguageManager::GetLanText("游标号"));
    ui->labelJudgeFaild->setText(LanguageManager::GetLanText("判断失败"));
}

void MarkToolInputSet::SetBufferInUI()
{
    const bool buffered = ui->checkBoxBufInput->isChecked();
    ui->label_35->setVisible(buffered);
    ui->comboBoxBufType->setVisible(buffered);
    ui->checkBoxEdgeRaise->setVisible(buffered);
    // Ticking the buffered box while edge is already chosen trims the mask at once.
    if (EdgeRuleActive())
        SetSignalMaskChecked();
}

bool MarkToolInputSet::EdgeRuleActive() const
{
    return ui->checkBoxBufInput->isChecked() && ui->comboBoxBufType->currentIndex() == 1;
}

void MarkToolInputSet::ApplyVisibility()
{
    const bool waiting = ui->comboBoxWorkType->currentIndex() == 0;
    ui->labelTimeOver->setVisible(waiting);
    ui->spinBoxTimeOver->setVisible(waiting);
    ui->checkBoxWaitInfi->setVisible(waiting);
    ui->labelJudgeFaild->setVisible(!waiting);
    ui->comboBoxFaildType->setVisible(!waiting);
    // The cursor number shows only for a test that jumps on failure.
    const bool jumps = !waiting && ui->comboBoxFaildType->currentIndex() == 0;
    ui->labelCusorIdx->setVisible(jumps);
    ui->spinBoxCursorIdx->setVisible(jumps);
}

void MarkToolInputSet::SetSignalMaskChecked()
{
    // If no box is ticked, box 0 is ticked. If boxes 2 and 5 are ticked, box 2 is kept and box 5
    // is cleared.
    int kept = 0;
    for (int bit = 0; bit < m_mask->Boxes().size(); ++bit) {
        if (m_mask->Box(bit)->isChecked()) {
            kept = bit;
            break;
        }
    }
    SetSignalMaskChecked(kept);
}

void MarkToolInputSet::SetSignalMaskChecked(int bit)
{
    // setChecked fires stateChanged, so without this flag the tick here would re-enter through
    // OnMaskStateChange.
    m_bApplyingRule = true;
    for (int n = 0; n < m_mask->Boxes().size(); ++n)
        m_mask->Box(n)->setChecked(n == bit);
    m_bApplyingRule = false;
}

void MarkToolInputSet::OnMaskStateChange(int state)
{
    // An untick passes through unchanged, so under the edge rule the mask can end up with no box
    // ticked.
    if (m_bApplyingRule || state != Qt::Checked || !EdgeRuleActive())
        return;
    // Finds which mask box sent the tick; -1 means the sender is not one of them.
    const int bit = m_mask->Boxes().indexOf(qobject_cast<QCheckBox*>(sender()));
    if (bit >= 0)
        SetSignalMaskChecked(bit);
}

void MarkToolInputSet::on_comboBoxWorkType_currentIndexChanged(int)
{
    ApplyVisibility();
}

void MarkToolInputSet::on_comboBoxFaildType_currentIndexChanged(int)
{
    ApplyVisibility();
}

void MarkToolInputSet::on_checkBoxWaitInfi_stateChanged(int state)
{
    ui->spinBoxTimeOver->setEnabled(state != Qt::Checked);
}

void MarkToolInputSet::on_checkBoxBufInput_stateChanged(int)
{
    SetBufferInUI();
}

void MarkToolInputSet::on_comboBoxBufType_currentIndexChanged(int)
{
    // Switching to edge while buffered trims the mask just like ticking the buffered box.
    ApplyVisibility();
    if (EdgeRuleActive())
        SetSignalMaskChecked();
}

void MarkToolInputSet::on_pushButtonOK_clicked()
{
    m_pStep->m_InputMask = m_mask->Word();
    m_pStep->m_InputValue = m_value->Word();
    m_pStep->m_CursorIdx = m_CursorIdx.Value();
    // The time-out goes through the setter, which takes the tool lock, since a buffered run may
    // write the same field.
    m_pStep->SetTimeOut(m_TimeOut.Value());
    m_pStep->m_WaitForever = ui->checkBoxWaitInfi->isChecked();
    m_pStep->m_FailType = m_FailType.Value();
    m_pStep->m_WorkType = m_WorkType.Value();
    m_pStep->m_BufInput = ui->checkBoxBufInput->isChecked();
    // Element 1 changes only if the box was toggled, so a stored 2 opens unticked and stays 2
    // after OK.
    if (ui->checkBoxEdgeRaise->isChecked() != m_bShownRaise)
        m_pStep->m_Reserved[1] = ui->checkBoxEdgeRaise->isChecked() ? 1 : 0;
    // The buffered type is written even when the buffered box is clear.
    m_pStep->m_BufType = m_BufType.Value();
    accept();
}
