/*
 * Advanced bar-code dialog over a working copy of the owner's parameters. The constructor copies
 * the parameters, fills the controls for the symbol type, and only then sets the ready flag. Every
 * slot checks that flag, so signals fired while filling write nothing. After that, each slot
 * writes one field of the copy; OK assigns the whole copy back to the owner and Cancel drops it. A
 * control whose stored value is out of range shows no selection, and the value stays as stored.
 */
#include "BarCodeAdvSetting.h"

#include "BarCodeManager.h"
#include "KeptValue.h"
#include "LanguageManager.h"
#include "ToolTextSet.h"
#include "ui_BarCodeAdvSetting.h"

namespace {
// Data Matrix sizes in list order after the Auto row, so stored size 0 means Auto and stored size
// 1 is this table's first entry.
const char* const kDataMatrixSizes[] = {
    "10 x 10",  "12 x 12",  "14 x 14",  "16 x 16",  "18 x 18",   "20 x 20",   "22 x 22",
    "24 x 24",  "26 x 26",  "32 x 32",  "36 x 36",  "40 x 40",   "44 x 44",   "48 x 48",
    "52 x 52",  "64 x 64",  "72 x 72",  "80 x 80",  "88 x 88",   "96 x 96",   "104 x 104",
    "120 x 120", "132 x 132", "144 x 144", "8 x 18", "8 x 32",   "12 x 26",   "12 x 36",
    "16 x 36",  "16 x 48",  "8 x 48",   "8 x 64",   "8 x 80",    "8 x 96",    "8 x 120",
    "8 x 144",  "12 x 64",  "12 x 88",  "16 x 64",  "20 x 36",   "20 x 44",   "20 x 64",
    "22 x 48",  "24 x 48",  "24 x 64",  "26 x 40",  "26 x 48",   "26 x 64",
};

// Selects the stored row; a value beyond the list selects none and stays
// stored until the operator picks a row.
void Select(QComboBox* box, int row)
{
    // Index -1 clears the selection. For example, a stored QR version 45 in the 41-row list shows
    // nothing and stays 45, because the resulting change signal arrives before ready and is
    // ignored.
    box->setCurrentIndex(row >= 0 && row < box->count() ? row : -1);
}

void AddLevels(QComboBox* box)
{
    // Four rows with Auto first, so a stored level of 0 means Auto.
    box->addItems({QStringLiteral("Auto"), QStringLiteral("L 20%"), QStringLiteral("M 37%"),
                   QStringLiteral("Q 55%")});
}
}

BarCodeAdvSetting::BarCodeAdvSetting(ToolTextSet* owner, QWidget* parent)
    : QDialog(parent ? parent : owner),
      ui(new Ui_BarCodeAdvSetting),
      m_Param(owner->BarCodeValues()),
      m_pOwner(owner)
{
    ui->setupUi(this);
    m_vModes = {ui->radioButtonNormal, ui->radioButtonNormalPointMode, ui->radioButtonCircleMode,
                ui->radioButtonRectMode};
    SetUIText();
    Init();
    // Synced by hand after Init has set the checkbox, because the fixed-size slot ignores the
    // change it fires before ready.
    const bool fixed = ui->checkBoxFixSize->isChecked();
    ui->doubleSpinBoxFixWidth->setEnabled(fixed);
    ui->doubleSpinBoxFixHeight->setEnabled(fixed);
    SetCodeHeightUI();
    // Set last, so the signals raised while Init loads the controls never write into the copy.
    m_bReady = true;
}

BarCodeAdvSetting::~BarCodeAdvSetting()
{
    // ui is a raw pointer created in the constructor and freed only here.
    delete ui;
}

void BarCodeAdvSetting::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("BarCode Adv Setttings"));
    ui->labelVersion->setText(LanguageManager::GetLanText("Version"));
    ui->labelEncoding->setText(LanguageManager::GetLanText("Encoding"));
    ui->labelErrorCorr->setText(LanguageManager::GetLanText("ErrCorr"));
    ui->checkBoxInvertCode->setText(LanguageManager::GetLanText("Inverse"));
    ui->groupBoxAddRect->setTitle(LanguageManager::GetLanText("Add Rect"));
    ui->labelTop->setText(LanguageManager::GetLanText("Top"));
    ui->labelRight->setText(LanguageManager::GetLanText("Right"));
    ui->labelLeft->setText(LanguageManager::GetLanText("Left"));
    ui->labelBottom->setText(LanguageManager::GetLanText("Bottom"));
    ui->radioButtonNormal->setText(LanguageManager::GetLanText("Normal"));
    ui->radioButtonNormalPointMode->setText(LanguageManager::GetLanText("Point"));
    ui->radioButtonCircleMode->setText(LanguageManager::GetLanText("Circle"));
    ui->radioButtonRectMode->setText(LanguageManager::GetLanText("Rect"));
    ui->checkBoxFixSize->setText(LanguageManager::GetLanText("FixSize"));
    ui->labelModeW->setText(LanguageManager::GetLanText("ModeWidth"));
    ui->labelModeH->setText(LanguageManager::GetLanText("ModeHeight"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("OK"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("Cancel"));
}

void BarCodeAdvSetting::AddDMVersion()
{
    ui->comboBoxVersion->addItem(LanguageManager::GetLanText("Auto"));
    for (const char* size : kDataMatrixSizes)
        ui->comboBoxVersion->addItem(QString::fromLatin1(size));
}

void BarCodeAdvSetting::Init()
{
    const auto type = MarkBarCodeType(m_Param.m_Type);
    for (QComboBox* box : {ui->comboBoxEnCoding, ui->comboBoxVersion}) {
        // Popup style 0 keeps the list inside the widget, where the ten-row limit below takes
        // effect.
        box->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        box->setMaxVisibleItems(10);
    }
    // Types without a character set hide both controls, and the encoding slot checks the same
    // test, so their stored ECI is not touched.
    if (!BarCodeManager::BarCodeHasEncoding(type)) {
        ui->labelEncoding->hide();
        ui->comboBoxEnCoding->hide();
    } else {
        const QMap<int, QString> encodings = BarCodeManager::GetEncodings();
        for (auto it = encodings.cbegin(); it != encodings.cend(); ++it)
            ui->comboBoxEnCoding->addItem(QStringLiteral("%1: %2").arg(it.key()).arg(it.value()));
        // The row is the stored ECI's position among the map's ascending keys, the same order the
        // slot maps back through. An unknown ECI selects row 0 but stays stored until the operator
        // picks a row.
        ui->comboBoxEnCoding->setCurrentIndex(qMax(0, encodings.keys().indexOf(m_Param.m_Eci)));
    }
    const QString auto_ = LanguageManager::GetLanText("Auto");
    if (type == MarkBarCodeType_QR) {
        ui->comboBoxVersion->addItem(auto_);
        const QString version = LanguageManager::GetLanText("Version");
        for (int row = 1; row <= 40; ++row) {
            // The side grows by four modules per version: version 1 is 21, and version 40 is 21 +
            // 4 * 39 = 177.
            const int side = 21 + 4 * (row - 1);
            ui->comboBoxVersion->addItem(QStringLiteral("%1%2(%3x%3)").arg(version).arg(row).arg(side));
        }
        // Row 0 is Auto and row k is version k, so the stored index equals the version number.
        Select(ui->comboBoxVersion, m_Param.m_QRVersion);
        AddLevels(ui->comboBoxErrCorr);
        Select(ui->comboBoxErrCorr, m_Param.m_QRLevel);
    } else if (type == MarkBarCodeType_MicroQR) {
        ui->comboBoxVersion->addItems({auto_, QStringLiteral("M1 11x11"), QStringLiteral("M2 13x13"),
                                       QStringLiteral("M3 15x15"), QStringLiteral("M4 17x17")});
        AddLevels(ui->comboBoxErrCorr);
        Select(ui->comboBoxVersion, m_Param.m_MQRVersion);
        Select(ui->comboBoxErrCorr, m_Param.m_MQRLevel);
    } else if (type == MarkBarCodeType_DataMatrix) {
        // Data Matrix has no level choice here, so the level controls are hidden and the QR and
        // Micro QR levels stay as stored.
        ui->labelErrorCorr->hide();
        ui->comboBoxErrCorr->hide();
        AddDMVersion();
        Select(ui->comboBoxVersion, m_Param.m_DMSize);
    }
    Show(ui->doubleSpinBoxpdeHl, m_Param.m_DotSize);
    // Buttons are indexed by the stored mode in the order Normal, Point, Circle, Rect. A mode
    // outside 0 to 3 checks none, and the stored mode is kept.
    if (m_Param.m_Mode >= 0 && m_Param.m_Mode < m_vModes.size())
        m_vModes[m_Param.m_Mode]->setChecked(true);
    Show(ui->doubleSpinBoxTop, m_Param.m_RectTop);
    Show(ui->doubleSpinBoxRight, m_Param.m_RectRight);
    Show(ui->doubleSpinBoxLeft, m_Param.m_RectLeft);
    Show(ui->doubleSpinBoxBottom, m_Param.m_RectBottom);
    ui->groupBoxAddRect->setChecked(m_Param.m_AddRect);
    ui->checkBoxFixSize->setChecked(m_Param.m_FixSize);
    Show(ui->doubleSpinBoxFixWidth, m_Param.m_FixWidth);
    Show(ui->doubleSpinBoxFixHeight, m_Param.m_FixHeight);
    ui->checkBoxInvertCode->setChecked(m_Param.m_Invert);
    Show(ui->doubleSpinBoxModeW, m_Param.m_ModuleWidth);
}

void BarCodeAdvSetting::Show(QDoubleSpinBox* box, double value)
{
    KeptValue().Show(box, value);
}

void BarCodeAdvSetting::SetCodeHeightUI()
{
    // Circle relabels the height as a diameter, and both Circle and Rect enable the dot-size box.
    // Normal and Point disable it, and with no button checked nothing changes.
    if (ui->radioButtonCircleMode->isChecked()) {
        ui->labelModeH->setText(LanguageManager::GetLanText("Diameter"));
        ui->doubleSpinBoxpdeHl->setEnabled(true);
    } else if (ui->radioButtonRectMode->isChecked()) {
        ui->labelModeH->setText(LanguageManager::GetLanText("ModeHeight"));
        ui->doubleSpinBoxpdeHl->setEnabled(true);
    } else if (ui->radioButtonNormal->isChecked() || ui->radioButtonNormalPointMode->isChecked()) {
        ui->doubleSpinBoxpdeHl->setEnabled(false);
    }
}

void BarCodeAdvSetting::on_comboBoxVersion_currentIndexChanged(int index)
{
    if (!m_bReady)
        return;
    // The index goes to the version field of the dialog's symbol type; other types ignore the
    // version box.
    switch (m_Param.m_Type) {
    case MarkBarCodeType_QR:
        m_Param.m_QRVersion = index;
        break;
    case MarkBarCodeType_MicroQR:
        m_Param.m_MQRVersion = index;
        break;
    case MarkBarCodeType_DataMatrix:
        m_Param.m_DMSize = index;
        break;
    default:
        break;
    }
}

void BarCodeAdvSetting::on_comboBoxEnCoding_currentIndexChanged(int index)
{
    if (!m_bReady || !BarCodeManager::BarCodeHasEncoding(MarkBarCodeType(m_Param.m_Type)))
        return;
    const QList<int> keys = BarCodeManager::GetEncodings().keys();
    // The index maps back through the same ascending key order used to fill the box; a cleared
    // selection (-1) is ignored.
    if (index >= 0 && index < keys.size())
        m_Param.m_Eci = keys[index];
}

void BarCodeAdvSetting::on_comboBoxErrCorr_currentIndexChanged(int index)
{
    if (!m_bReady)
        return;
    // Data Matrix and other types store no level from this box.
    if (m_Param.m_Type == MarkBarCodeType_QR)
        m_Param.m_QRLevel = index;
    else if (m_Param.m_Type == MarkBarCodeType_MicroQR)
        m_Param.m_MQRLevel = index;
}

void BarCodeAdvSetting::on_checkBoxInvertCode_stateChanged(int state)
{
    if (m_bReady)
        m_Param.m_Invert = state == Qt::Checked;
}

void BarCodeAdvSetting::on_groupBoxAddRect_toggled(bool on)
{
    if (m_bReady)
        m_Param.m_AddRect = on;
}

void BarCodeAdvSetting::ModeToggled(int mode, bool checked)
{
    if (!m_bReady)
        return;
    // Each switch also fires false on the button being unchecked. Only the checked one stores its
    // mode, but both refresh the height controls.
    if (checked)
        m_Param.m_Mode = mode;
    SetCodeHeightUI();
}

void BarCodeAdvSetting::on_radioButtonNormal_toggled(bool checked)
{
    ModeToggled(BarCodeMode_Normal, checked);
}

void BarCodeAdvSetting::on_radioButtonNormalPointMode_toggled(bool checked)
{
    ModeToggled(BarCodeMode_Point, checked);
}

void BarCodeAdvSetting::on_radioButtonCircleMode_toggled(bool checked)
{
    ModeToggled(BarCodeMode_Circle, checked);
}

void BarCodeAdvSetting::on_radioButtonRectMode_toggled(bool checked)
{
    ModeToggled(BarCodeMode_Rect, checked);
}

void BarCodeAdvSetting::on_checkBoxFixSize_stateChanged(int state)
{
    if (!m_bReady)
        return;
    m_Param.m_FixSize = state == Qt::Checked;
    // After construction, this keeps the two fixed-size boxes enabled exactly while the checkbox
    // is ticked.
    ui->doubleSpinBoxFixWidth->setEnabled(m_Param.m_FixSize);
    ui->doubleSpinBoxFixHeight->setEnabled(m_Param.m_FixSize);
}

void BarCodeAdvSetting::Store(double& field, double value)
{
    // Before ready this drops the value, so loading a number a spin box cannot show leaves the
    // stored field unchanged.
    if (m_bReady)
        field = value;
}

void BarCodeAdvSetting::on_doubleSpinBoxTop_valueChanged(double value)
{
    Store(m_Param.m_RectTop, value);
}

void BarCodeAdvSetting::on_doubleSpinBoxRight_valueChanged(double value)
{
    Store(m_Param.m_RectRight, value);
}

void BarCodeAdvSetting::on_doubleSpinBoxLeft_valueChanged(double value)
{
    Store(m_Param.m_RectLeft, value);
}

void BarCodeAdvSetting::on_doubleSpinBoxBottom_valueChanged(double value)
{
    Store(m_Param.m_RectBottom, value);
}

void BarCodeAdvSetting::on_doubleSpinBoxFixWidth_valueChanged(double value)
{
    Store(m_Param.m_FixWidth, value);
}

void BarCodeAdvSetting::on_doubleSpinBoxFixHeight_valueChanged(double value)
{
    Store(m_Param.m_FixHeight, value);
}

void BarCodeAdvSetting::on_doubleSpinBoxModeW_valueChanged(double value)
{
    Store(m_Param.m_ModuleWidth, value);
}

void BarCodeAdvSetting::on_doubleSpinBoxpdeHl_valueChanged(double value)
{
    // Every symbol has mark modes, so the box is the dot size.
    Store(m_Param.m_DotSize, value);
}

void BarCodeAdvSetting::on_pushButtonOK_clicked()
{
    // The whole copy is assigned, so fields this type never shows go back exactly as they were
    // copied in.
    m_pOwner->BarCodeValues() = m_Param;
    accept();
}

void BarCodeAdvSetting::on_pushButtonCancel_clicked()
{
    // Nothing is written; the owner keeps the values it had when the dialog opened.
    reject();
}
