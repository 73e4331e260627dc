/*
 * Page for a date part: it binds its controls to ReplacementPage, which edits the DateVar's kind,
 * switch and tables through the references PartFields returns.
 */
#include "DateVarSet.h"

#include "DateVar.h"
#include "LanguageManager.h"
#include "ui_DateVarSet.h"

DateVarSet::DateVarSet(QWidget* parent)
    : ReplacementPage(new DateVar, parent),
      ui(new Ui_DateVarSet)
{
    ui->setupUi(this);
    // The seven buttons are listed in the order of DateVar's kinds 0 to 6.
    Bind(ui->checkBoxUserDefine, ui->listWidget, ui->lineEdit,
         {ui->radioButtonYear4, ui->radioButtonYear2, ui->radioButtonMonth, ui->radioButtonWeek,
          ui->radioButtonDay, ui->radioButtonDayOfYear, ui->radioButtonDayOfWeek},
         {4, 2, 2, 2, 2, 3, 1});
    SetUIText();
    ResetTextFromTQText();
}

DateVarSet::~DateVarSet()
{
    delete ui;
}

ReplacementPage::Fields DateVarSet::PartFields()
{
    // Relies on the page's part being the DateVar handed to ReplacementPage by the constructor.
    auto& part = static_cast<DateVar&>(*m_Part.operator->());
    return {part.m_nKind, part.m_bUserDefine, part.m_Tables};
}

void DateVarSet::SetUIText()
{
    // keys[i] labels buttons[i], so both lists must keep the same length and order.
    const char* const keys[] = {"Year-2023", "Year-23", "Month-01", "Week-01", "Day-01", "DayOfYear-256", "DayOfWeek-5"};
    const QList<QRadioButton*> buttons = {ui->radioButtonYear4, ui->radioButtonYear2, ui->radioButtonMonth, ui->radioButtonWeek,
          ui->radioButtonDay, ui->radioButtonDayOfYear, ui->radioButtonDayOfWeek};
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setText(LanguageManager::GetLanText(keys[i]));
    ui->checkBoxUserDefine->setText(LanguageManager::GetLanText("UserDefined"));
    ui->pushButtonUpdate->setText(LanguageManager::GetLanText("Modify"));
}
