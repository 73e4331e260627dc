/*
 * Edits eight numeric spiral values and two flags of a record owned by the caller, through a table
 * of getter and setter pairs, so each spin box maps by index to one record member. The constructor
 * collects the spin boxes, labels and check boxes in the same order as that table. It fills them
 * with SetParam and only then connects the change signals. SetParam clears m_bUpdate while it
 * loads, so loading does not write back. After that, each change of a spin box or check box goes
 * into the record at once, and GetParam builds a copy from the record's values.
 */
#include "PointSpirals.h"

#include "FieldEdits.h"
#include "LanguageManager.h"
#include "ui_PointSpirals.h"

namespace {
// The counts are shown in fields for decimals; a value goes in whole.
int Whole(double value)
{
    return int(value);
}
}

const QVector<PointSpirals::Field>& PointSpirals::Fields()
{
    // Built once, on the first call. The order must match m_spinBoxes and the label texts in
    // SetUIText, since all three are indexed by the same i. The resolution and the two ring counts
    // are integers in the record, so their getters widen to double and their setters go through
    // Whole.
    static const QVector<Field> fields = {
        {[](const PointSpiralParam& p) { return p.m_dbRX; },
         [](PointSpiralParam& p, double v) { p.m_dbRX = v; }},
        {[](const PointSpiralParam& p) { return p.m_dbRY; },
         [](PointSpiralParam& p, double v) { p.m_dbRY = v; }},
        {[](const PointSpiralParam& p) { return p.m_dbMinR; },
         [](PointSpiralParam& p, double v) { p.m_dbMinR = v; }},
        {[](const PointSpiralParam& p) { return p.m_dbRIncrease; },
         [](PointSpiralParam& p, double v) { p.m_dbRIncrease = v; }},
        {[](const PointSpiralParam& p) { return double(p.m_dbResolv); },
         [](PointSpiralParam& p, double v) { p.m_dbResolv = Whole(v); }},
        {[](const PointSpiralParam& p) { return p.m_HelicalSpace; },
         [](PointSpiralParam& p, double v) { p.m_HelicalSpace = v; }},
        {[](const PointSpiralParam& p) { return double(p.m_nOutCircleNum); },
         [](PointSpiralParam& p, double v) { p.m_nOutCircleNum = Whole(v); }},
        {[](const PointSpiralParam& p) { return double(p.m_nInCircleNum); },
         [](PointSpiralParam& p, double v) { p.m_nInCircleNum = Whole(v); }},
    };
    return fields;
}

PointSpirals::PointSpirals(PointSpiralParam* param, QWidget* parent)
    : QWidget(parent),
      ui(new Ui_PointSpirals)
{
    ui->setupUi(this);
    // The positions here pair with Fields(): doubleSpinBox_5 edits m_dbResolv, and doubleSpinBox_7
    // and doubleSpinBox_8 edit the outer and inner ring counts.
    m_spinBoxes = {ui->doubleSpinBox,   ui->doubleSpinBox_2, ui->doubleSpinBox_3,
                   ui->doubleSpinBox_4, ui->doubleSpinBox_5, ui->doubleSpinBox_6,
                   ui->doubleSpinBox_7, ui->doubleSpinBox_8};
    m_labels = {ui->label,   ui->label_2, ui->label_3, ui->label_4,
                ui->label_5, ui->label_6, ui->label_7, ui->label_8};
    m_checkBoxes = {ui->checkBox, ui->checkBox_2};
    SetUIText();
    SetParam(param);
    // Connected only after SetParam has filled the boxes, so the first values are not echoed back
    // into the record.
    for (QDoubleSpinBox* box : qAsConst(m_spinBoxes))
        connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
                &PointSpirals::SpinBoxValueChanged);
    for (QCheckBox* box : qAsConst(m_checkBoxes))
        connect(box, &QCheckBox::stateChanged, this, &PointSpirals::CheckeBoxStateChanged);
    // FieldEdits is parented to this widget, so Qt deletes it with the widget.
    new FieldEdits(this);
}

PointSpirals::~PointSpirals()
{
    delete ui;
}

void PointSpirals::SetUIText()
{
    static const char* const texts[] = {"半径X",   "半径Y", "最小半径", "半径递增",
                                        "分辨率",  "间距",  "外边环数", "内边环数"};
    // texts has eight entries and m_labels holds eight labels, so i stays in range only while both
    // keep the same length.
    for (int i = 0; i < m_labels.size(); ++i)
        m_labels[i]->setText(LanguageManager::GetLanText(texts[i]));
    ui->checkBox->setText(LanguageManager::GetLanText("从内到外"));
    ui->checkBox_2->setText(LanguageManager::GetLanText("原图显示"));
}

bool PointSpirals::SetParam(PointSpiralParam* param)
{
    // Cleared while the boxes are loaded. setValue emits valueChanged, and the slots skip writes
    // while m_bUpdate is false, so a value that a spin box clamps or rounds does not overwrite the
    // record.
    m_bUpdate = false;
    m_pParam = param;
    // A null record leaves the fields showing their previous values, and the slots' null check
    // then drops later edits.
    if (m_pParam) {
        for (int i = 0; i < m_spinBoxes.size(); ++i)
            m_spinBoxes[i]->setValue(Fields()[i].get(*m_pParam));
        ui->checkBox->setChecked(m_pParam->m_bIn2Outer);
        ui->checkBox_2->setChecked(m_pParam->m_bShowOrgImg);
    }
    m_bUpdate = true;
    return true;
}

PointSpiralParam PointSpirals::GetParam() const
{
    PointSpiralParam param;
    // Every edit is in the record already, and a value a field cannot show
    // (more decimals, beyond its range) is kept there as it is.
    for (int i = 0; i < m_spinBoxes.size(); ++i)
        Fields()[i].set(param, m_pParam ? Fields()[i].get(*m_pParam) : m_spinBoxes[i]->value());
    // The flags come from the check boxes, which the slot keeps equal to the record while
    // m_bUpdate is true.
    param.m_bIn2Outer = ui->checkBox->isChecked();
    param.m_bShowOrgImg = ui->checkBox_2->isChecked();
    return param;
}

void PointSpirals::SpinBoxValueChanged(double value)
{
    if (!m_bUpdate || !m_pParam)
        return;
    // sender() tells which of the eight boxes fired. indexOf returns -1 for a sender not in the
    // list, such as a direct call, and the write is then skipped.
    const int index = m_spinBoxes.indexOf(qobject_cast<QDoubleSpinBox*>(sender()));
    if (index >= 0)
        Fields()[index].set(*m_pParam, value);
}

void PointSpirals::CheckeBoxStateChanged(int state)
{
    if (!m_bUpdate || !m_pParam)
        return;
    // A partially checked state counts as checked.
    const bool checked = state != Qt::Unchecked;
    // Only the two known boxes are matched, so a signal from any other sender changes nothing.
    if (sender() == ui->checkBox)
        m_pParam->m_bIn2Outer = checked;
    else if (sender() == ui->checkBox_2)
        m_pParam->m_bShowOrgImg = checked;
}
