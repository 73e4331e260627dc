/*
 * Shows one layer of the current document at a time: a two-column table of layer numbers and
 * colours, and the fields of the layer picked in the combo box. The combo box holds the shown
 * index. A table selection sets it, and its change handler syncs the table, reloads the fields
 * through ResetLayerData and forwards the index to MainWindow. FillFields loads a LayerData into
 * the boxes and keeps a copy in m_shown. ApplyParam reads each box back against that copy, then
 * limits the pulse width. Which fields are enabled and how they are labelled depends on the mark
 * card type, GlassParam's pulse-width mode and whether the Modbus laser computes the pulse itself.
 */
#include "MarkLayerParamForm.h"
#include "ui_MarkLayerParamForm.h"

#include "AdvanceLayerParam.h"
#include "FieldEdits.h"
#include "GlassParam.h"
#include "IModbusLaser.h"
#include "LanguageManager.h"
#include "LayerParamEx.h"
#include "MainWindow.h"
#include "MarkLog.h"
#include "MarkingMParam_TQ.h"
#include "ModalSeam.h"
#include "QRulerView.h"
#include "ShowDebugInfo.h"
#include "SystemParam.h"
#include "UserMessage.h"

#include <QColorDialog>
#include <QSignalBlocker>
#include <QTableWidgetItem>

namespace {
// One table row and one combo item per layer; DocChange and the constructor read this many entries
// from the document's layer array.
const int kRows = LayerParamEx::LayerCount;
// Bound of the PWM box while it holds a duty cycle in percent; SetUIText raises it to
// kPulseWidthMax in pulse-width mode.
const double kDutyCycleMax = 100;
const double kPulseWidthMax = 100000;
// A fibre laser marks with a fixed duty cycle.
const double kFibreDutyCycle = 50;
// The wave-number box's bound: kPulseWaveMax while a 100 W fibre laser uses it for a pulse width,
// kWaveNumberMax otherwise.
const double kPulseWaveMax = 100000;
const double kWaveNumberMax = 100;

// Type 1 turns the PWM box into a pulse width in microseconds: SetUIText relabels it, FillFields
// stops capping it at 100, and ApplyParam limits it to the period.
bool PulseWidthMode()
{
    return GlassParam::Instance()->QPulseWidthType() == 1;
}

// Read anew on each call, so a changed card type takes effect at the next ResetUI or FillFields.
MarkCardType LaserType()
{
    return MarkingMParam_TQ::Instance()->GetMarkCardType();
}

// The Modbus laser works out power, frequency and duty cycle itself.
bool LaserCalculatesPulse()
{
    IModbusLaser* laser = IModbusLaser::Instance();
    // The laser instance may be null, which counts as not calculating; the system setting must
    // also enable it.
    return SystemParam::Instance()->GetEnableLayLaser() && laser && laser->IsAutoCalcPWM();
}

bool IsComponent(int value)
{
    return value >= 0 && value <= 255;
}

// An invalid QColor when any stored component is outside 0 to 255 (e.g. ColorR = 300), instead of
// a colour built from out-of-range values; ApplyParam then leaves the stored components alone.
QColor LayerColour(const LayerData& layer)
{
    if (!IsComponent(layer.ColorR) || !IsComponent(layer.ColorG) || !IsComponent(layer.ColorB))
        return QColor();
    return QColor(layer.ColorR, layer.ColorG, layer.ColorB);
}

// The unit is appended straight after the translated key, e.g. Text("频率", "Hz") gives the
// translation followed by "Hz".
QString Text(const char* key, const char* unit = "")
{
    return LanguageManager::GetLanText(key) + QString::fromUtf8(unit);
}
}

MarkLayerParamForm::MarkLayerParamForm(QWidget* parent) : QWidget(parent), ui(new Ui::MarkLayerParamForm)
{
    ui->setupUi(this);
    // The parameter fields live in ui->widget; ApplyParam asks this helper for each box's value in
    // range.
    m_pEdits = new FieldEdits(ui->widget);
    SetUIText();
    QTableWidget* table = ui->tableWidgetLayer;
    // Column 0 holds the layer number and column 1 a colour swatch.
    table->setRowCount(kRows);
    table->setColumnCount(2);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->horizontalHeader()->setVisible(true);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Without a window or document, each row gets the default colour for its index.
    MainWindow* window = MainWindow::Instance();
    QRulerView* doc = window ? window->GetCurDoc() : nullptr;
    // The first item would make itself current before the table has rows;
    // the layer is loaded once the table is complete.
    QSignalBlocker blocker(ui->comboBoxLayerIndex);
    for (int n = 0; n < kRows; ++n) {
        // Row n shows a two-digit number (row 0 shows "01"), while the combo item shows the plain
        // number ("1").
        const QString number = QString::asprintf("%02d", n + 1);
        ui->comboBoxLayerIndex->addItem(QString::number(n + 1));
        auto* numberItem = new QTableWidgetItem(number);
        numberItem->setData(Qt::UserRole, number);
        numberItem->setTextAlignment(Qt::AlignCenter);
        numberItem->setFlags(numberItem->flags() & ~Qt::ItemIsEditable);
        table->setItem(n, 0, numberItem);
        auto* colourItem = new QTableWidgetItem();
        // NoItemFlags keeps the swatch from being selected or edited, so a selection can only land
        // on column 0.
        colourItem->setFlags(Qt::NoItemFlags);
        table->setItem(n, 1, colourItem);
        SetCellColour(n, doc ? LayerColour(doc->GetLayerParams()->GetLayerData()[n])
                             : LayerParamEx::GetDefultColor(n));
    }
    // The first addItem set the combo to index 0 while signals were blocked, so its handler never
    // ran; the layer is therefore loaded explicitly here.
    blocker.unblock();
    ResetLayerData();
    ResetUI();
    // The resulting selection change sets the combo to 0, which it already holds, so Qt emits no
    // second index change.
    table->selectRow(0);
}

MarkLayerParamForm::~MarkLayerParamForm()
{
    delete ui;
}

void MarkLayerParamForm::SetUIText()
{
    ui->tableWidgetLayer->setHorizontalHeaderLabels({Text("笔号"), Text("颜色")});
    ui->labelLayerIndex->setText(Text("层号"));
    ui->pushButtonSetLayerColor->setText(Text("编辑"));
    ui->pushButtonSetDefault->setText(Text("设为默认参数"));
    ui->checkBoxUseDefault->setText(Text("使用默认参数"));
    ui->pushButtonApply->setText(Text("应用"));
    ui->pushButtonAdvance->setText(Text("高级"));
    // Each caption paired with its text and set in one loop.
    const std::pair<QLabel*, QString> labels[] = {
        {ui->labelMarkCnt, Text("工作次数")},
        {ui->labelMarkSpeed, Text("工作速度", "mm/s")},
        {ui->labelRedSpeed, Text("RedSpeed", "mm/s")},
        {ui->labelJunpSpeed, Text("跳转速度", "mm/s")},
        {ui->labelPower, Text("功率百分比")},
        {ui->labelWaveNumber, Text("波形号")},
        {ui->labelFre, Text("频率", "Hz")},
        {ui->labelPWM, Text("占空比")},
        {ui->labelOpenLaserDelay, Text("开光延时", "us")},
        {ui->labelCloseLaserDelay, Text("关光延时", "us")},
        {ui->labelEndDelay, Text("结束延时", "us")},
        {ui->labelTurnDelay, Text("拐角延时", "us")},
    };
    for (const auto& label : labels)
        label.first->setText(label.second);
    // Reset to the duty-cycle bound on every call, so the larger pulse-width bound holds only
    // while that mode is on.
    ui->doubleSpinBoxPWM->setMaximum(kDutyCycleMax);
    if (PulseWidthMode()) {
        ui->labelPWM->setText(Text("脉宽(us)"));
        ui->doubleSpinBoxPWM->setMaximum(kPulseWidthMax);
    }
}

void MarkLayerParamForm::ResetUI()
{
    // These two captions are restored first because the fibre, SPI and EP cases below change them.
    ui->labelWaveNumber->setText(Text("波形号"));
    ui->labelFre->setText(Text("频率", "Hz"));
    switch (LaserType()) {
    case MarkCard_YAG:
        // A YAG card leaves the power field unused.
        ui->labelPower->setEnabled(false);
        ui->doubleSpinBoxPower->setEnabled(false);
        return;
    case MarkCard_FIBER: {
        // A 100 W fibre laser takes a pulse width in place of a waveform number.
        const bool pulseWave = MarkingMParam_TQ::Instance()->GetIPG100WType() != 0;
        ui->labelWaveNumber->setEnabled(pulseWave);
        ui->doubleSpinBoxWaveNumber->setEnabled(pulseWave);
        if (pulseWave) {
            ui->labelWaveNumber->setText(Text("脉宽"));
            ui->doubleSpinBoxWaveNumber->setMaximum(kPulseWaveMax);
        } else {
            // A value above 100 left from pulse-width use (e.g. 2000) becomes 0 rather than being
            // clamped to 100 when the maximum drops.
            if (ui->doubleSpinBoxWaveNumber->value() > kWaveNumberMax)
                ui->doubleSpinBoxWaveNumber->setValue(0);
            ui->doubleSpinBoxWaveNumber->setMaximum(kWaveNumberMax);
        }
        // A fibre laser takes its frequency in kHz and has a fixed duty cycle (see FillFields), so
        // the PWM field is disabled.
        ui->labelFre->setText(Text("频率", "KHz"));
        ui->labelPWM->setEnabled(false);
        ui->doubleSpinBoxPWM->setEnabled(false);
        return;
    }
    case MarkCard_SPI:
    case MarkCard_EP:
        // SPI and EP cards take the frequency in kHz; ApplyParam multiplies by 1000 before working
        // out the period.
        ui->labelFre->setText(Text("频率", "KHz"));
        return;
    default:
        return;
    }
}

void MarkLayerParamForm::DocChange(QRulerView* doc)
{
    // Only the swatches are refreshed; the fields keep what they show until the next layer load.
    if (!doc)
        return;
    const LayerData* layers = doc->GetLayerParams()->GetLayerData();
    for (int n = 0; n < kRows; ++n)
        SetCellColour(n, LayerColour(layers[n]));
}

void MarkLayerParamForm::SetLayerIndex(int n)
{
    // An index change fires the combo handler, which reloads the fields and forwards the layer to
    // MainWindow.
    ui->comboBoxLayerIndex->setCurrentIndex(LayerParamEx::IsLayerNumber(n) ? n : 0);
}

bool MarkLayerParamForm::SelectObjChanged()
{
    // Cleared so the combo handler reloads the fields but does not hand the layer back to the
    // window.
    m_bForwardLayerChange = false;
    MainWindow* window = MainWindow::Instance();
    QRulerView* doc = window ? window->GetCurDoc() : nullptr;
    // -1 without a document or a selection; the panel then keeps its current layer.
    const int first = doc ? doc->GetFirstSelectedToolIndex() : -1;
    if (first >= 0) {
        const int layer = doc->GetToolLayer(first);
        doc->SetCurrentLayerWithOutChangeLayer(layer);
        if (LayerParamEx::IsLayerNumber(layer)) {
            // selectRow already sets the combo through the selection handler; setting it again
            // below is then a no-op.
            ui->tableWidgetLayer->selectRow(layer);
            ui->tableWidgetLayer->setCurrentItem(ui->tableWidgetLayer->item(layer, 0));
            ui->comboBoxLayerIndex->setCurrentIndex(layer);
        }
    }
    m_bForwardLayerChange = true;
    // Always reports true.
    return true;
}

QRulerView* MarkLayerParamForm::ShownDoc(int& index) const
{
    MainWindow* window = MainWindow::Instance();
    QRulerView* doc = window ? window->GetCurDoc() : nullptr;
    // The index is written even when null is returned, so callers may read it only as the shown
    // combo index.
    index = ui->comboBoxLayerIndex->currentIndex();
    return doc && LayerParamEx::IsLayerNumber(index) ? doc : nullptr;
}

QColor MarkLayerParamForm::CellColour(int row) const
{
    const QVariant background = ui->tableWidgetLayer->item(row, 1)->data(Qt::BackgroundRole);
    // An invalid QColor when the cell carries no background.
    return background.isValid() ? background.value<QBrush>().color() : QColor();
}

void MarkLayerParamForm::SetLabelColour(const QColor& colour)
{
    QPalette palette = ui->labelLayerColor->palette();
    palette.setColor(QPalette::All, QPalette::Window, colour);
    ui->labelLayerColor->setPalette(palette);
    // Without auto-fill, a label does not paint its Window colour.
    ui->labelLayerColor->setAutoFillBackground(true);
}

void MarkLayerParamForm::SetCellColour(int row, const QColor& colour)
{
    ui->tableWidgetLayer->item(row, 1)->setBackground(QBrush(colour));
}

void MarkLayerParamForm::FillFields(const LayerData& layer)
{
    int index = 0;
    ShownDoc(index);
    // The swatch colour comes from the table cell of the shown layer, not from the record passed
    // in, so a default record still shows the layer's own colour.
    SetLabelColour(CellColour(index));
    ui->doubleSpinBoxMarkCnt->setValue(layer.Workcount);
    ui->doubleSpinBoxMarkSpeed->setValue(layer.Vel);
    ui->doubleSpinBoxRedSpeed->setValue(layer.RedSpeed);
    ui->doubleSpinBoxJunpSpeed->setValue(layer.JumpVel);
    ui->doubleSpinBoxPower->setValue(layer.Powers);
    ui->doubleSpinBoxWaveNumber->setValue(layer.Waveform);
    ui->doubleSpinBoxFre->setValue(layer.MarkHz);
    // Copied before the pulse width is adjusted below; ApplyParam falls back to these values for
    // boxes the operator left.
    m_shown = layer;
    const MarkCardType type = LaserType();
    if (type == MarkCard_FIBER) {
        ui->doubleSpinBoxPWM->setEnabled(false);
        m_shown.QpulseWidth = kFibreDutyCycle;
    } else if (!PulseWidthMode()) {
        // In duty-cycle mode a stored value above 100 (e.g. 250) shows and falls back to 100;
        // pulse-width mode keeps the stored value.
        m_shown.QpulseWidth = qMin(layer.QpulseWidth, kDutyCycleMax);
    }
    ui->doubleSpinBoxPWM->setValue(m_shown.QpulseWidth);
    if (type != MarkCard_FIBER) {
        // YAG re-enables frequency and PWM, undoing what an earlier Modbus-calculated fill
        // disabled; other non-fibre types keep their current state.
        if (type == MarkCard_YAG) {
            ui->doubleSpinBoxFre->setEnabled(true);
            ui->doubleSpinBoxPWM->setEnabled(true);
        }
    }
    ui->doubleSpinBoxOpenLaserDelay->setValue(layer.OpenDelay);
    ui->doubleSpinBoxCloseLaserDelay->setValue(layer.CloseDelay);
    ui->doubleSpinBoxEndDelay->setValue(layer.EndDelay);
    ui->doubleSpinBoxTurnDelay->setValue(layer.TurningDelay);
    // Checked last, so a laser that calculates its own pulse overrides the YAG enabling above.
    if (LaserCalculatesPulse()) {
        ui->doubleSpinBoxPower->setEnabled(false);
        ui->doubleSpinBoxFre->setEnabled(false);
        ui->doubleSpinBoxPWM->setEnabled(false);
    }
    // Called last, once every box holds the loaded values.
    m_pEdits->Filled();
}

void MarkLayerParamForm::SetLayerData()
{
    int index = 0;
    if (QRulerView* doc = ShownDoc(index))
        FillFields(doc->GetLayerParams()->GetLayerData()[index]);
}

void MarkLayerParamForm::SetLayerDataDefault()
{
    int index = 0;
    if (!ShownDoc(index))
        return;
    // The default is shown read-only; the document's record is untouched unless ApplyParam
    // follows.
    ui->widget->setEnabled(false);
    FillFields(LayerData(*LayerData::GetDefaultLayerData()));
}

bool MarkLayerParamForm::ResetLayerData()
{
    // Cleared while loading, so setChecked below makes the toggled handler only enable or disable
    // the fields, not apply them.
    m_bLoading = false;
    int index = 0;
    if (QRulerView* doc = ShownDoc(index)) {
        LayerData layer = doc->GetLayerParams()->GetLayerData()[index];
        const bool useDefault = layer.UseDefault;
        // Only the copy is replaced; the document keeps its own values while UseDefault shows the
        // default.
        if (useDefault)
            layer = *LayerData::GetDefaultLayerData();
        ui->widget->setEnabled(!useDefault);
        ui->checkBoxUseDefault->setChecked(useDefault);
        FillFields(layer);
    }
    m_bLoading = true;
    return true;
}

void MarkLayerParamForm::UpdateLayerData()
{
    ShowDebugInfo::Instance()->AddShowText(QStringLiteral("Trigger"), DebugInfoDebug);
    ResetLayerData();
}

void MarkLayerParamForm::ApplyParam()
{
    int index = 0;
    QRulerView* doc = ShownDoc(index);
    if (!doc)
        return;
    // A reference into the document's array: each assignment below changes the document directly.
    LayerData& layer = doc->GetLayerParams()->GetLayerData()[index];
    // A colour the cell cannot show (a component beyond 0 to 255) is kept.
    const QColor colour = ui->labelLayerColor->palette().color(QPalette::Window);
    // The label colour is the one FillFields took from the table, or the one picked in the colour
    // dialog.
    if (colour.isValid()) {
        layer.ColorR = colour.red();
        layer.ColorG = colour.green();
        layer.ColorB = colour.blue();
    }
    layer.UseDefault = ui->checkBoxUseDefault->isChecked();
    // A field the operator left stores the loaded value, held to the field's
    // range as it shows it, with all its decimals.
    const auto field = [this](const QDoubleSpinBox* box, double shown) { return m_pEdits->ValueInRange(box, shown); };
    // The integer fields are truncated toward zero by the cast.
    layer.Workcount = int(field(ui->doubleSpinBoxMarkCnt, m_shown.Workcount));
    layer.Vel = field(ui->doubleSpinBoxMarkSpeed, m_shown.Vel);
    layer.RedSpeed = field(ui->doubleSpinBoxRedSpeed, m_shown.RedSpeed);
    layer.JumpVel = field(ui->doubleSpinBoxJunpSpeed, m_shown.JumpVel);
    layer.Powers = field(ui->doubleSpinBoxPower, m_shown.Powers);
    layer.Waveform = int(field(ui->doubleSpinBoxWaveNumber, m_shown.Waveform));
    layer.MarkHz = field(ui->doubleSpinBoxFre, m_shown.MarkHz);
    double pulse = field(ui->doubleSpinBoxPWM, m_shown.QpulseWidth);
    // Example: SPI at MarkHz 20 (kHz) is 20000 Hz, a period of 1000000 / 20000 = 50 us, so a pulse
    // of 80 is stored as 50. A frequency below 0.0001, including zero or a negative one, gives
    // 0.001.
    if (PulseWidthMode()) {
        const MarkCardType type = LaserType();
        if (type == MarkCard_FIBER) {
            pulse = kFibreDutyCycle;
        } else {
            // The pulse cannot outlast its period; these two types give kHz.
            double hertz = layer.MarkHz;
            if (type == MarkCard_SPI || type == MarkCard_EP)
                hertz *= 1000;
            pulse = hertz < 0.0001 ? 0.001 : qMin(pulse, 1000000 / hertz);
        }
    }
    layer.QpulseWidth = pulse;
    layer.OpenDelay = int(field(ui->doubleSpinBoxOpenLaserDelay, m_shown.OpenDelay));
    layer.CloseDelay = int(field(ui->doubleSpinBoxCloseLaserDelay, m_shown.CloseDelay));
    layer.EndDelay = int(field(ui->doubleSpinBoxEndDelay, m_shown.EndDelay));
    layer.TurningDelay = int(field(ui->doubleSpinBoxTurnDelay, m_shown.TurningDelay));
}

int MarkLayerParamForm::GetWindowsHeight()
{
    // Both points are mapped into the form's coordinates, so the height does not depend on the
    // layouts nesting the two widgets.
    const int top = ui->labelLayerIndex->mapTo(this, QPoint(0, 0)).y();
    const int bottom = ui->pushButtonApply->mapTo(this, QPoint(0, ui->pushButtonApply->height())).y();
    return bottom - top;
}

void MarkLayerParamForm::on_tableWidgetLayer_itemSelectionChanged()
{
    const QList<QTableWidgetSelectionRange> ranges = ui->tableWidgetLayer->selectedRanges();
    // Single selection gives at most one range; only the combo is set, and its handler does the
    // rest.
    if (!ranges.isEmpty())
        ui->comboBoxLayerIndex->setCurrentIndex(ranges.first().topRow());
}

void MarkLayerParamForm::on_comboBoxLayerIndex_currentIndexChanged(int index)
{
    // The table shows the chosen row also when the choice came from elsewhere.
    if (LayerParamEx::IsLayerNumber(index) && ui->tableWidgetLayer->currentRow() != index) {
        // Blocked so setting the current item does not re-enter the selection handler and set the
        // combo again.
        const QSignalBlocker blocker(ui->tableWidgetLayer);
        ui->tableWidgetLayer->setCurrentItem(ui->tableWidgetLayer->item(index, 0));
    }
    // Called for any index; when ShownDoc finds none usable, nothing is loaded.
    ResetLayerData();
    MainWindow* window = MainWindow::Instance();
    // Skipped while SelectObjChanged drives the combo from the canvas.
    if (m_bForwardLayerChange && window)
        window->LayerIndexChanged(index);
}

void MarkLayerParamForm::on_pushButtonSetLayerColor_clicked()
{
    int index = 0;
    QRulerView* doc = ShownDoc(index);
    if (!doc)
        return;
    // The dialog starts from the colour the label shows.
    QColorDialog dialog(ui->labelLayerColor->palette().color(QPalette::Window), this);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return;
    const QColor colour = dialog.currentColor();
    SetLabelColour(colour);
    SetCellColour(index, colour);
    // The colour is written into the document at once, without "应用", and the canvas is repainted
    // to show it.
    LayerData& layer = doc->GetLayerParams()->GetLayerData()[index];
    layer.ColorR = colour.red();
    layer.ColorG = colour.green();
    layer.ColorB = colour.blue();
    doc->update();
}

void MarkLayerParamForm::on_pushButtonSetDefault_clicked()
{
    // Applied first, so the default is taken from the fields as shown, and the layer itself keeps
    // them too.
    ApplyParam();
    int index = 0;
    QRulerView* doc = ShownDoc(index);
    if (!doc)
        return;
    // The default lives in memory either way; a file not written would lose
    // it at the next start, so the operator is told.
    if (!LayerData::SetDefaultLatyerData(doc->GetLayerParams()->GetLayerData()[index]))
        ShowUserMessage(this, QMessageBox::Warning, "保存",
                        LanguageManager::GetLanText("保存失败") + QStringLiteral(":DefaultLayerParam.ini"));
}

void MarkLayerParamForm::on_checkBoxUseDefault_toggled(bool checked)
{
    // Only an operator toggle applies: checking shows the default and stores it with the flag into
    // the layer; unchecking reloads the layer's stored values and applies those.
    if (m_bLoading) {
        if (checked)
            SetLayerDataDefault();
        else
            SetLayerData();
        ApplyParam();
    }
    ui->widget->setEnabled(!checked);
}

void MarkLayerParamForm::on_pushButtonApply_clicked()
{
    ApplyParam();
    // The operator log records each apply.
    MarkLog::Instance()->ShowNode(NoteType::Operator, LanguageManager::GetLanText("层参数应用"));
}

void MarkLayerParamForm::on_pushButtonAdvance_clicked()
{
    int index = 0;
    QRulerView* doc = ShownDoc(index);
    if (!doc)
        return;
    LayerParamEx* params = doc->GetLayerParams();
    // The layer is replaced only when the dialog is accepted; the basic fields are not reloaded
    // afterwards.
    AdvanceLayerParam dialog(params->GetLayerData()[index], params, this);
    if (ModalSeam::ExecDialog(dialog) == QDialog::Accepted) {
        LayerData edited = dialog.GetLayerData();
        params->SetLayerData(index, edited);
    }
}
