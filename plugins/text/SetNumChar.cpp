/*
 * Dialog that edits one digit string, seeded with the given text. OK stores the text through
 * OneRecordLine and accepts, and Cancel rejects, leaving the stored string empty.
 */
#include "SetNumChar.h"

#include "LanguageManager.h"
#include "ReservedText.h"
#include "ui_SetNumChar.h"

SetNumChar::SetNumChar(const QString& title, const QString& text, QWidget* parent)
    : QDialog(parent),
      ui(new Ui_SetNumChar)
{
    ui->setupUi(this);
    setWindowTitle(title);
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
    ui->lineEditStr->setText(text);
}

SetNumChar::~SetNumChar()
{
    delete ui;
}

void SetNumChar::on_pushButtonOK_clicked()
{
    // The digit is a line of the document's record.
    if (RefuseReservedText({ui->lineEditStr->text()}, this))
        return;
    // Reached only when RefuseReservedText returned false; otherwise the dialog stays open.
    m_strText = OneRecordLine(ui->lineEditStr->text());
    accept();
}

void SetNumChar::on_pushButtonCancel_clicked()
{
    reject();
}
