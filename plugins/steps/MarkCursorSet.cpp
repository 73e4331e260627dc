/*
 * Dialog that shows a cursor step's number, titles itself by whether the step is a jump step, and
 * writes the number back when OK is pressed.
 */
#include "MarkCursorSet.h"

#include "LanguageManager.h"
#include "MarkToolCursor.h"
#include "ui_MarkCursorSet.h"

MarkCursorSet::MarkCursorSet(IMarkToolBase* step, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_MarkCursorSet),
      m_pStep(dynamic_cast<CursorStep*>(step))
{
    ui->setupUi(this);
    ui->label->setText(LanguageManager::GetLanText("游标号"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    // Without a cursor step the title and the box stay as the form set them, and OK only closes.
    if (!m_pStep)
        return;
    m_Index.ShowInRange(ui->spinBoxCursorIndex, m_pStep->m_CursorIndex);
    const bool jump = dynamic_cast<MarkToolJumCursor*>(step) != nullptr;
    setWindowTitle(LanguageManager::GetLanText(jump ? "跳转游标设置" : "游标设置"));
}

MarkCursorSet::~MarkCursorSet() = default;

void MarkCursorSet::on_pushButtonOK_clicked()
{
    if (m_pStep)
        m_pStep->m_CursorIndex = m_Index.Value();
    accept();
}
