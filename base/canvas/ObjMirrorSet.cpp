/*
 * Chooses a mirror type within one family taken from the opening type. The three buttons are
 * labelled for that family, and the one the type names is checked. At OK the type is rebuilt as
 * the family's first value plus the button's offset. The distance field is enabled only for the
 * two mapping choices.
 */
#include "ObjMirrorSet.h"

#include "FieldEdits.h"
#include "LanguageManager.h"
#include "ui_ObjMirrorSet.h"

ObjMirrorSet::ObjMirrorSet(MirrorType type, double distance, QWidget* parent)
    : QDialog(parent),
      m_nMirrorType(type),
      m_dbDistance(distance),
      ui(new Ui_ObjMirrorSet)
{
    ui->setupUi(this);
    SetUI();
    m_pEdits = new FieldEdits(this);
}

ObjMirrorSet::~ObjMirrorSet()
{
    delete ui;
}

bool ObjMirrorSet::IsLeftRight() const
{
    // The left/right family is the range MirrorLeftRight to MirrorMapRight; any other value counts
    // as up/down.
    return m_nMirrorType >= MirrorLeftRight && m_nMirrorType <= MirrorMapRight;
}

void ObjMirrorSet::SetUI()
{
    const bool leftRight = IsLeftRight();
    setWindowTitle(LanguageManager::GetLanText(leftRight ? "左右映射设置" : "上下映射设置"));
    ui->radioButtonMirror->setText(LanguageManager::GetLanText(leftRight ? "左右镜像" : "上下镜像"));
    ui->radioButtonMirrorUp->setText(LanguageManager::GetLanText(leftRight ? "向左映射" : "向上映射"));
    ui->radioButtonMirrorDonw->setText(LanguageManager::GetLanText(leftRight ? "向右映射" : "向下映射"));
    ui->labelMirrorDistance->setText(LanguageManager::GetLanText("映射间距"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确定"));
    // A type that is neither in-place nor one of the two first-direction mappings checks the third
    // button.
    if (m_nMirrorType == MirrorUpDown || m_nMirrorType == MirrorLeftRight)
        ui->radioButtonMirror->setChecked(true);
    else if (m_nMirrorType == MirrorMapUp || m_nMirrorType == MirrorMapLeft)
        ui->radioButtonMirrorUp->setChecked(true);
    else
        ui->radioButtonMirrorDonw->setChecked(true);
    ui->doubleSpinBoxDistance->setValue(m_dbDistance);
    EnableDistance();
}

// Mirroring in place needs no distance.
void ObjMirrorSet::EnableDistance()
{
    ui->doubleSpinBoxDistance->setEnabled(!ui->radioButtonMirror->isChecked());
}

void ObjMirrorSet::on_radioButtonMirror_clicked()
{
    EnableDistance();
}

void ObjMirrorSet::on_radioButtonMirrorUp_clicked()
{
    EnableDistance();
}

void ObjMirrorSet::on_radioButtonMirrorDonw_clicked()
{
    EnableDistance();
}

void ObjMirrorSet::on_pushButtonOK_clicked()
{
    // Left as given, the distance is the selection's own, to the last decimal.
    m_dbDistance = m_pEdits->Value(ui->doubleSpinBoxDistance, m_dbDistance);
    // The result is the family's first value plus 0, 1 or 2 for the in-place, first-direction and
    // second-direction buttons. For example, "left" in the left/right family gives MirrorLeftRight
    // + 1.
    const int first = IsLeftRight() ? MirrorLeftRight : MirrorUpDown;
    int choice = 2;
    if (ui->radioButtonMirror->isChecked())
        choice = 0;
    else if (ui->radioButtonMirrorUp->isChecked())
        choice = 1;
    m_nMirrorType = static_cast<MirrorType>(first + choice);
    accept();
}
