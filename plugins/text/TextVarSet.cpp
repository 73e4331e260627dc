#include "TextVarSet.h"

#include "ConstTextSet.h"
#include "ConstTextVar.h"
#include "LanguageManager.h"
#include "ModalSeam.h"
#include "PreTextSet.h"
#include "ReservedText.h"
#include "ui_TextVarSet.h"

#include <QLayout>

TextVarSet::TextVarSet(const TQTextProxy& part, MarkShapeContainer* doc, int position,
                       QWidget* parent)
    : QDialog(parent),
      ui(new Ui_TextVarSet),
      m_pDoc(doc),
      m_nPosition(position),
      m_Result(part)
{
    ui->setupUi(this);
    InitFromInstance(part);
    SetUIText();
}

TextVarSet::~TextVarSet()
{
    delete ui;
}

void TextVarSet::InitFromInstance(const TQTextProxy& part)
{
    m_pConstPage = new ConstTextSet(ui->widget);
    m_pPrevPage = new PreTextSet(m_pDoc, m_nPosition, ui->widget);
    ui->widget->layout()->addWidget(m_pConstPage);
    ui->widget->layout()->addWidget(m_pPrevPage);
    const TextVarType type = part.IsEmpty() ? TextVarType_Const : part->VarType();
    if (type == TextVarType_Const) {
        m_pConstPage->SetTextVar(part);
        ui->radioButtonConstText->setChecked(true);
    } else if (type == TextVarType_PrevText) {
        m_pPrevPage->SetTextVar(part);
        ui->radioButtonPrevText->setChecked(true);
    }
    SetVarType(type);
}

void TextVarSet::SetUIText()
{
    ui->groupBoxType->setTitle(LanguageManager::GetLanText("TextVarType"));
    ui->radioButtonConstText->setText(LanguageManager::GetLanText("ConstText"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("OK"));
    ui->pushButton->setText(LanguageManager::GetLanText("Cancel"));
    setWindowTitle(LanguageManager::GetLanText("VarTextSet"));
}

void TextVarSet::SetVarType(TextVarType type)
{
    m_pConstPage->setVisible(type == TextVarType_Const);
    m_pPrevPage->setVisible(type == TextVarType_PrevText);
}

bool TextVarSet::Update()
{
    if (ui->radioButtonConstText->isChecked()) {
        auto* part = new ConstTextVar;
        part->SetVarText(QString(), m_pConstPage->GetVarText());
        m_Result = TQTextProxy(part);
        return true;
    }
    if (ui->radioButtonPrevText->isChecked()) {
        if (!m_pPrevPage->Update())
            return false;
        m_Result = m_pPrevPage->GetTextVar();
        return true;
    }
    return true;
}

void TextVarSet::on_radioButtonConstText_clicked()
{
    if (ui->radioButtonConstText->isChecked())
        SetVarType(TextVarType_Const);
}

void TextVarSet::on_radioButtonPrevText_toggled(bool checked)
{
    if (checked)
        SetVarType(TextVarType_PrevText);
}

void TextVarSet::Warn(const char* key)
{
    MessageBoxRequest request;
    request.icon = QMessageBox::Warning;
    request.title = LanguageManager::GetLanText("Error");
    request.text = LanguageManager::GetLanText(key);
    request.buttons = QMessageBox::Ok;
    ModalSeam::ShowMessageBox(request, this);
}

void TextVarSet::on_pushButtonOK_clicked()
{
    // A constant stored as a line the document reader frames with would cut
    // the document.
    if (ui->radioButtonConstText->isChecked() && IsReservedTextLine(m_pConstPage->GetVarText())) {
        Warn("Reserved Text");
        return;
    }
    if (!Update()) {
        Warn("Selected MarkTool Has None Data");
        return;
    }
    accept();
}

void TextVarSet::on_pushButton_clicked()
{
    reject();
}
