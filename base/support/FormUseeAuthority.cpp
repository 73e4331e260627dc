/*
 * A widget with one check box per account right. RightBoxes pairs each box with the Authority
 * member it stands for and with the AuthorityManager query that says whether the logged-in
 * operator holds that right. Callers can therefore fill and read all boxes from one table.
 */
#include "FormUseeAuthority.h"
#include "ui_FormUseeAuthority.h"

#include "AuthorityManager.h"
#include "LanguageManager.h"

FormUseeAuthority::FormUseeAuthority(bool editable, QWidget* parent)
    : QWidget(parent), ui(new Ui::FormUseeAuthority)
{
    ui->setupUi(this);
    SetUIText();
    for (const RightBox& right : RightBoxes()) {
        // Boxes start unchecked. A read-only form shows every box disabled, and an editable form
        // enables a box only when granted() is true for the logged-in operator.
        right.box->setChecked(false);
        right.box->setEnabled(editable && right.granted());
    }
}

FormUseeAuthority::~FormUseeAuthority()
{
    delete ui;
}

QVector<FormUseeAuthority::RightBox> FormUseeAuthority::RightBoxes() const
{
    // A new table on each call, listing the seven rights in the order the boxes are visited.
    return {
        {ui->checkBoxNewFile, &Authority::m_bNewFile, &AuthorityManager::CanNewFile},
        {ui->checkBoxOpenFile, &Authority::m_bOpenFile, &AuthorityManager::CanOpenFile},
        {ui->checkBoxSaveFile, &Authority::m_bSaveFile, &AuthorityManager::CanSaveFile},
        {ui->checkBoxDelFile, &Authority::m_bDeleteFile, &AuthorityManager::CanDeleteFile},
        {ui->checkBoxAddMark, &Authority::m_bAddMarkShape, &AuthorityManager::CanAddMarkShape},
        {ui->checkBoxEditMark, &Authority::m_bEditMarkTool, &AuthorityManager::CanEditMarkTool},
        {ui->checkBoxEditParam, &Authority::m_bEditMarkParam, &AuthorityManager::CanEditMarkParam},
    };
}

void FormUseeAuthority::SetUIText()
{
    ui->checkBoxNewFile->setText(LanguageManager::GetLanText("新建文件"));
    ui->checkBoxOpenFile->setText(LanguageManager::GetLanText("打开文件"));
    ui->checkBoxSaveFile->setText(LanguageManager::GetLanText("保存文件"));
    ui->checkBoxDelFile->setText(LanguageManager::GetLanText("删除文件"));
    ui->checkBoxAddMark->setText(LanguageManager::GetLanText("添加打标对象"));
    ui->checkBoxEditMark->setText(LanguageManager::GetLanText("编辑打标对象"));
    ui->checkBoxEditParam->setText(LanguageManager::GetLanText("编辑参数"));
}
