/*
 * The page of a time part: ReplacementPage does the editing of the kind, the user-define switch
 * and the tables, while this class gives it a fresh TimeVar, its own widgets and, through
 * PartFields, the fields of that part those widgets edit.
 */
#include "TimeVarSet.h"

#include "LanguageManager.h"
#include "TimeVar.h"
#include "ui_TimeVarSet.h"

TimeVarSet::TimeVarSet(QWidget* parent)
    : ReplacementPage(new TimeVar, parent),
      ui(new Ui_TimeVarSet)
{
    ui->setupUi(this);
    // The radio buttons are listed in the order of the kinds 0 to 3 that TimeVar's ValueOf reads.
    Bind(ui->checkBoxUserDefine, ui->listWidget, ui->lineEdit,
         {ui->radioButtonHour24, ui->radioButtonHour12, ui->radioButtonMinute, ui->radioButtonSecond},
         {2, 2, 2, 2});
    SetUIText();
    ResetTextFromTQText();
}

TimeVarSet::~TimeVarSet()
{
    delete ui;
}

ReplacementPage::Fields TimeVarSet::PartFields()
{
    // The cast holds only while m_Part holds a TimeVar, as the constructor puts there.
    auto& part = static_cast<TimeVar&>(*m_Part.operator->());
    return {part.m_nKind, part.m_bUserDefine, part.m_Tables};
}

void TimeVarSet::SetUIText()
{
    // keys and buttons run in the same order, one key per radio button.
    const char* const keys[] = {"Hour-24", "Hour-12", "Minute", "Second"};
    const QList<QRadioButton*> buttons = {ui->radioButtonHour24, ui->radioButtonHour12, ui->radioButtonMinute, ui->radioButtonSecond};
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setText(LanguageManager::GetLanText(keys[i]));
    ui->checkBoxUserDefine->setText(LanguageManager::GetLanText("User Defined"));
    ui->pushButtonUpdate->setText(LanguageManager::GetLanText("Modify"));
}
