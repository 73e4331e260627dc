/*
 * Edits one part of a variable text by kind. All six kind pages are built into one placeholder and
 * only the checked kind's page is shown. Update asks that page for a finished part and stores it
 * in m_Result. OK first tests the operator's lines for reserved text, then runs Update, and
 * accepts only when both pass, so a caller that reads GetResult after an accepted run gets a part
 * that passed both checks.
 */
#include "TextVarSet.h"

#include "ConstTextSet.h"
#include "ConstTextVar.h"
#include "DateVarSet.h"
#include "LanguageManager.h"
#include "ModalSeam.h"
#include "PreTextSet.h"
#include "ReservedText.h"
#include "SNVarSet.h"
#include "SockVarSet.h"
#include "TimeVarSet.h"
#include "ui_TextVarSet.h"

#include <QLayout>

// m_Result starts as the given part, so GetResult returns it unchanged until Update replaces it.
TextVarSet::TextVarSet(const TQTextProxy& part, MarkShapeContainer* doc, int position,
                       QWidget* parent)
    : QDialog(parent),
      ui(new Ui_TextVarSet),
      m_pDoc(doc),
      m_nPosition(position),
      m_Result(part)
{
    // Must run first: the pages below are added to ui->widget, which setupUi creates.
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
    // Each page is built up front, whatever the part's kind, so switching kinds keeps what the
    // operator typed on the other pages.
    m_pConstPage = new ConstTextSet(ui->widget);
    m_pSNPage = new SNVarSet(ui->widget);
    m_pDatePage = new DateVarSet(ui->widget);
    m_pTimePage = new TimeVarSet(ui->widget);
    m_pPrevPage = new PreTextSet(m_pDoc, m_nPosition, ui->widget);
    m_pSockPage = new SockVarSet(ui->widget);
    for (QWidget* page : QList<QWidget*>{m_pConstPage, m_pSNPage, m_pDatePage, m_pTimePage,
                                         m_pPrevPage, m_pSockPage})
        ui->widget->layout()->addWidget(page);
    // An empty part, as the Add button passes, opens as a constant text; otherwise only the page
    // of the part's own kind receives it, and the others keep their defaults.
    const TextVarType type = part.IsEmpty() ? TextVarType_Const : part->VarType();
    switch (type) {
    case TextVarType_Const:
        m_pConstPage->SetTextVar(part);
        ui->radioButtonConstText->setChecked(true);
        break;
    case TextVarType_SerialNumber:
        m_pSNPage->SetTextVar(part);
        ui->radioButtonSN->setChecked(true);
        break;
    case TextVarType_Date:
        m_pDatePage->SetTextVar(part);
        ui->radioButtonDateText->setChecked(true);
        break;
    case TextVarType_Time:
        m_pTimePage->SetTextVar(part);
        ui->radioButtonTime->setChecked(true);
        break;
    case TextVarType_PrevText:
        m_pPrevPage->SetTextVar(part);
        ui->radioButtonPrevText->setChecked(true);
        break;
    case TextVarType_Socket:
        m_pSockPage->SetTextVar(part);
        ui->radioButtonSocketText->setChecked(true);
        break;
    }
    // setChecked does not emit clicked, which drives four of the buttons, so the page is shown
    // here directly.
    SetVarType(type);
}

void TextVarSet::SetUIText()
{
    ui->groupBoxType->setTitle(LanguageManager::GetLanText("TextVarType"));
    ui->radioButtonConstText->setText(LanguageManager::GetLanText("ConstText"));
    ui->radioButtonSN->setText(LanguageManager::GetLanText("SerialNumber"));
    ui->radioButtonDateText->setText(LanguageManager::GetLanText("Date"));
    ui->radioButtonTime->setText(LanguageManager::GetLanText("Time"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("OK"));
    ui->pushButton->setText(LanguageManager::GetLanText("Cancel"));
    setWindowTitle(LanguageManager::GetLanText("VarTextSet"));
}

// Shows the page whose kind matches and hides the other five.
void TextVarSet::SetVarType(TextVarType type)
{
    m_pConstPage->setVisible(type == TextVarType_Const);
    m_pSNPage->setVisible(type == TextVarType_SerialNumber);
    m_pDatePage->setVisible(type == TextVarType_Date);
    m_pTimePage->setVisible(type == TextVarType_Time);
    m_pPrevPage->setVisible(type == TextVarType_PrevText);
    m_pSockPage->setVisible(type == TextVarType_Socket);
}

// The first checked button decides. A constant text is built here from the page's text with an
// empty first argument; the other kinds let their page build the part. The serial-number,
// previous-text and socket pages can refuse, which returns false and leaves m_Result as it was;
// date and time are never refused. With no button checked, m_Result is kept and true is returned.
bool TextVarSet::Update()
{
    if (ui->radioButtonConstText->isChecked()) {
        auto* part = new ConstTextVar;
        part->SetVarText(QString(), m_pConstPage->GetVarText());
        m_Result = TQTextProxy(part);
        return true;
    }
    if (ui->radioButtonSN->isChecked()) {
        if (!m_pSNPage->Update())
            return false;
        m_Result = m_pSNPage->GetTextVar();
        return true;
    }
    if (ui->radioButtonDateText->isChecked()) {
        m_pDatePage->Update();
        m_Result = m_pDatePage->GetTextVar();
        return true;
    }
    if (ui->radioButtonTime->isChecked()) {
        m_pTimePage->Update();
        m_Result = m_pTimePage->GetTextVar();
        return true;
    }
    if (ui->radioButtonPrevText->isChecked()) {
        if (!m_pPrevPage->Update())
            return false;
        m_Result = m_pPrevPage->GetTextVar();
        return true;
    }
    if (ui->radioButtonSocketText->isChecked()) {
        if (!m_pSockPage->Update())
            return false;
        m_Result = m_pSockPage->GetTextVar();
        return true;
    }
    return true;
}

// Runs on operator clicks only; the page for a button checked in code is set by InitFromInstance.
void TextVarSet::on_radioButtonConstText_clicked()
{
    if (ui->radioButtonConstText->isChecked())
        SetVarType(TextVarType_Const);
}

void TextVarSet::on_radioButtonSN_clicked()
{
    if (ui->radioButtonSN->isChecked())
        SetVarType(TextVarType_SerialNumber);
}

void TextVarSet::on_radioButtonDateText_clicked()
{
    if (ui->radioButtonDateText->isChecked())
        SetVarType(TextVarType_Date);
}

void TextVarSet::on_radioButtonTime_clicked()
{
    if (ui->radioButtonTime->isChecked())
        SetVarType(TextVarType_Time);
}

// toggled fires on both checking and unchecking, and also for setChecked from code; only the
// checked side switches the page.
void TextVarSet::on_radioButtonPrevText_toggled(bool checked)
{
    if (checked)
        SetVarType(TextVarType_PrevText);
}

void TextVarSet::on_radioButtonSocketText_toggled(bool checked)
{
    if (checked)
        SetVarType(TextVarType_Socket);
}

// Only the constant and socket kinds carry lines the operator wrote; the other kinds give an empty
// list.
QStringList TextVarSet::StoredTexts() const
{
    if (ui->radioButtonConstText->isChecked())
        return {m_pConstPage->GetVarText()};
    if (ui->radioButtonSocketText->isChecked())
        return m_pSockPage->StoredTexts();
    return {};
}

void TextVarSet::on_pushButtonOK_clicked()
{
    // A text stored as a line the document reader frames with would cut the
    // document.
    if (RefuseReservedText(StoredTexts(), this))
        return;
    // Update runs only after the reserved-text test passed, so a refused line never reaches
    // m_Result.
    if (!Update()) {
        // The serial-number page has said itself what it refused.
        if (ui->radioButtonSN->isChecked())
            return;
        // Every other refusal gets one generic warning, and the dialog stays open for another try.
        ModalSeam::Inform(LanguageManager::GetLanText("Error"),
                          LanguageManager::GetLanText("Selected MarkTool Has None Data"), this,
                          QMessageBox::Warning);
        return;
    }
    accept();
}

void TextVarSet::on_pushButton_clicked()
{
    reject();
}
