/*
 * Edits the owner's FontAdv values: the constructor copies them into the controls, OK writes them
 * back and accepts, and Cancel leaves them untouched. Three checkable buttons stand for left,
 * center and right alignment, and AlignClicked unchecks the others when one is checked. The arc
 * controls are enabled only while the arc box is checked. Radius and base angle go through
 * KeptValue, and alignment is compared with the shown state, so values the operator left alone
 * come back exactly as stored.
 */
#include "FontAdvSetting.h"

#include "LanguageManager.h"
#include "ui_FontAdvSetting.h"

FontAdvSetting::FontAdvSetting(ToolTextSet* owner, QWidget* parent)
    : QDialog(parent ? parent : owner),
      ui(new Ui_FontAdvSetting),
      m_pOwner(owner)
{
    ui->setupUi(this);
    const ToolTextSet::FontAdv& values = m_pOwner->AdvValues();
    ui->checkBoxBold->setChecked(values.bold);
    ui->checkBoxItaly->setChecked(values.italic);
    for (QPushButton* button : {ui->pushButtonAlignLeft, ui->pushButtonAlignCenter, ui->pushButtonAlignRight}) {
        button->setCheckable(true);
        button->setChecked(false);
    }
    // Any stored align other than 0 or 1 shows as right, yet it survives OK unless the buttons
    // change.
    if (values.align == 0)
        ui->pushButtonAlignLeft->setChecked(true);
    else if (values.align == 1)
        ui->pushButtonAlignCenter->setChecked(true);
    else
        ui->pushButtonAlignRight->setChecked(true);
    // Taken after the buttons are set, so OK can tell whether the operator touched the alignment.
    m_vShownAlign = AlignState();
    ui->checkBoxEnableCircleText->setChecked(values.arc);
    EnableArcSettings(values.arc);
    ui->checkBoxInvertText->setChecked(values.reverse);
    ui->checkBoxOuterCircle->setChecked(values.outside);
    m_Radius.Show(ui->doubleSpinBoxRadius, values.radius);
    m_BaseAngle.Show(ui->doubleSpinBoxBaseAngle, values.baseAngle);
    // Only from here on does a click on an alignment button uncheck the other two.
    m_bReady = true;
    ui->pushButtonOK->setText(LanguageManager::GetLanText("OK"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("Cancel"));
    ui->checkBoxBold->setText(QStringLiteral("Bold"));
    ui->checkBoxItaly->setText(QStringLiteral("Italic"));
}

FontAdvSetting::~FontAdvSetting()
{
    delete ui;
}

QVector<bool> FontAdvSetting::AlignState() const
{
    return {ui->pushButtonAlignLeft->isChecked(), ui->pushButtonAlignCenter->isChecked(),
            ui->pushButtonAlignRight->isChecked()};
}

void FontAdvSetting::EnableArcSettings(bool enable)
{
    for (QWidget* w : QList<QWidget*>{ui->doubleSpinBoxRadius, ui->doubleSpinBoxBaseAngle,
                                      ui->checkBoxInvertText, ui->checkBoxOuterCircle,
                                      ui->labelRadius, ui->labelBaseAngle})
        w->setEnabled(enable);
}

void FontAdvSetting::AlignClicked(QAbstractButton* button)
{
    if (!m_bReady)
        return;
    // Held false while the other buttons are unchecked, so a call reached meanwhile returns at
    // once.
    m_bReady = false;
    // A click that unchecks a button leaves none checked; OK then stores center, 1.
    if (button->isChecked()) {
        for (QPushButton* other : {ui->pushButtonAlignLeft, ui->pushButtonAlignCenter, ui->pushButtonAlignRight}) {
            if (other != button)
                other->setChecked(false);
        }
    }
    m_bReady = true;
}

void FontAdvSetting::on_pushButtonAlignLeft_clicked()
{
    AlignClicked(ui->pushButtonAlignLeft);
}

void FontAdvSetting::on_pushButtonAlignCenter_clicked()
{
    AlignClicked(ui->pushButtonAlignCenter);
}

void FontAdvSetting::on_pushButtonAlignRight_clicked()
{
    AlignClicked(ui->pushButtonAlignRight);
}

void FontAdvSetting::on_checkBoxEnableCircleText_stateChanged(int state)
{
    EnableArcSettings(state == Qt::Checked);
}

void FontAdvSetting::on_pushButtonOK_clicked()
{
    ToolTextSet::FontAdv& values = m_pOwner->AdvValues();
    // An alignment left as it was shown keeps the stored value, whatever it is.
    if (AlignState() != m_vShownAlign) {
        // Right wins over left and left over center; with no button checked the value becomes 1.
        if (ui->pushButtonAlignRight->isChecked())
            values.align = 2;
        else if (ui->pushButtonAlignLeft->isChecked())
            values.align = 0;
        else
            values.align = 1;
    }
    values.bold = ui->checkBoxBold->isChecked();
    values.italic = ui->checkBoxItaly->isChecked();
    values.arc = ui->checkBoxEnableCircleText->isChecked();
    values.reverse = ui->checkBoxInvertText->isChecked();
    values.outside = ui->checkBoxOuterCircle->isChecked();
    values.radius = m_Radius.Value();
    values.baseAngle = m_BaseAngle.Value();
    accept();
}

void FontAdvSetting::on_pushButtonCancel_clicked()
{
    reject();
}
