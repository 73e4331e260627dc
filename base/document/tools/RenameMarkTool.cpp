/*
 * A dialog that shows the name of the tool inside a mark record. On OK it writes the edited text
 * back, unless RefuseReservedText rejects it, in which case the dialog stays open.
 */
#include "RenameMarkTool.h"

#include "LanguageManager.h"
#include "MarkTool.h"
#include "ReservedText.h"
#include "ui_RenameMarkTool.h"

RenameMarkTool::RenameMarkTool(MarkTool* record, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_RenameMarkTool),
      m_pRecord(record)
{
    ui->setupUi(this);
    SetUIText();
    // A null record, or a record with no tool, leaves the field empty. OK then writes nothing but
    // still accepts the dialog.
    if (m_pRecord && m_pRecord->GetTool())
        ui->lineEditMarkToolName->setText(m_pRecord->GetTool()->GetMarkToolName());
}

RenameMarkTool::~RenameMarkTool()
{
    delete ui;
}

void RenameMarkTool::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("名称设置"));
    ui->labelMarkToolName->setText(LanguageManager::GetLanText("对象名"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

void RenameMarkTool::on_pushButtonOK_clicked()
{
    // The name is a line of the document: a framing line would cut it.
    if (RefuseReservedText({ui->lineEditMarkToolName->text()}, this))
        return;
    if (m_pRecord && m_pRecord->GetTool())
        m_pRecord->GetTool()->SetMarkToolName(ui->lineEditMarkToolName->text());
    accept();
}

void RenameMarkTool::on_pushButtonCancel_clicked()
{
    reject();
}
