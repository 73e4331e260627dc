#include "MarkCursorSet.h"

#include "LanguageManager.h"
#include "MarkToolCursor.h"
#include "ui_MarkCursorSet.h"

MarkCursorSet::MarkCursorSet(IMarkToolBase* step, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_MarkCursorSet),
      m_pCursor(dynamic_cast<MarkToolCursor*>(step)),
      m_pJump(dynamic_cast<MarkToolJumCursor*>(step))
{
    ui->setupUi(this);
    ui->label->setText(LanguageManager::GetLanText("游标号"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    if (m_pCursor) {
        ui->spinBoxCursorIndex->setValue(m_pCursor->m_CursorIndex);
        setWindowTitle(LanguageManager::GetLanText("游标设置"));
    } else if (m_pJump) {
        ui->spinBoxCursorIndex->setValue(m_pJump->m_CursorIndex);
        setWindowTitle(LanguageManager::GetLanText("跳转游标设置"));
    }
}

MarkCursorSet::~MarkCursorSet() = default;

void MarkCursorSet::on_pushButtonOK_clicked()
{
    if (m_pCursor)
        m_pCursor->m_CursorIndex = ui->spinBoxCursorIndex->value();
    else if (m_pJump)
        m_pJump->m_CursorIndex = ui->spinBoxCursorIndex->value();
    accept();
}
