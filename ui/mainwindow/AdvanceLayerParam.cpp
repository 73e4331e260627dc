/*
 * Edits a layer's advanced values in m_layer: jump and mark delays, the single-point time, wobble,
 * the point and line power waveforms, and the laser waveform table in m_pParams. The point and
 * line pages each pair a ListPFEdit with an EditPower view over the same array. Whether a page is
 * shown as a tab depends on the work mode and settings, but every page is built either way. On OK,
 * FieldEdits decides which number fields are taken: a field the operator did not edit keeps the
 * layer's value. Cancel takes nothing from the fields. SetUIPos lays out the pages again on every
 * resize and tab change.
 */
#include "AdvanceLayerParam.h"
#include "ui_AdvanceLayerParam.h"

#include "EditPower.h"
#include "FieldEdits.h"
#include "FormLYLaserWave.h"
#include "LanguageManager.h"
#include "LayerParamEx.h"
#include "ListPFEdit.h"
#include "SystemParam.h"

#include <QResizeEvent>
#include <climits>
#include <cmath>

namespace {
const int kDialogHeight = 620;
const int kDialogWidth = 795;
const int kListWidth = 270;
// Bounds for the wobble diameter and spacing, in mm.
const double kWobMin = 0.01;
const double kWobMax = 100;
const int kMicrosecondsPerMs = 1000;

// Work mode 1 marks without power waveforms; from mode 2 on they are a
// feature that is switched on.
bool WaveformsShown()
{
    const SystemParam* settings = SystemParam::Instance();
    const int mode = settings->GetWorkMode();
    // Mode 0 always shows them; mode 1 never does.
    return mode == 0 || (mode >= 2 && settings->EnableWaveForm() != 0);
}

// The field holds whole thousandths, so the product is a whole number up to
// the binary representation; rounding takes that away, where truncating
// would lose a microsecond (1.001 ms times 1000 is 1000.9999... in binary).
int Microseconds(double ms)
{
    const double us = std::round(ms * kMicrosecondsPerMs);
    // Values at or above INT_MAX microseconds (about 2147483.647 ms) are held at INT_MAX.
    return us >= double(INT_MAX) ? INT_MAX : int(us);
}
}

AdvanceLayerParam::AdvanceLayerParam(const LayerData& layer, LayerParamEx* params, QWidget* parent)
    : QDialog(parent), m_layer(layer), m_pParams(params), ui(new Ui::AdvanceLayerParam)
{
    ui->setupUi(this);
    InitUI();
}

AdvanceLayerParam::~AdvanceLayerParam()
{
    delete ui;
}

QWidget* AdvanceLayerParam::NewWavePage(ListPFEdit* list, EditPower* view)
{
    // The page is a child of the dialog even when no tab takes it, so its list and view still
    // exist and are read on confirm.
    auto* page = new QWidget(this);
    list->setParent(page);
    view->setParent(page);
    page->hide();
    return page;
}

void AdvanceLayerParam::InitUI()
{
    setWindowTitle(LanguageManager::GetLanText("高级层参数设置"));
    m_pPointList = new ListPFEdit(false, m_layer.IsEditPower_ListPoint != 0, false, m_layer.EditPower_ListPoint);
    m_pLineList = new ListPFEdit(true, m_layer.IsEditPower_ListLine != 0, m_layer.LaserEditType != 0,
                                 m_layer.EditPower_ListLine);
    m_pPointView = new EditPower(false, m_layer.EditPower_ListPoint);
    m_pLineView = new EditPower(true, m_layer.EditPower_ListLine);
    QWidget* pointPage = NewWavePage(m_pPointList, m_pPointView);
    QWidget* linePage = NewWavePage(m_pLineList, m_pLineView);
    if (WaveformsShown()) {
        ui->tabWidget->addTab(pointPage, LanguageManager::GetLanText("单点波形"));
        ui->tabWidget->addTab(linePage, LanguageManager::GetLanText("直线波形"));
    }
    // Confirming copies the table back whether or not its page is shown.
    m_pLaserWave = new FormLYLaserWave(m_pParams->m_QCWWave, this);
    m_pLaserWave->hide();
    if (SystemParam::Instance()->GetEnableLayLaser())
        ui->tabWidget->addTab(m_pLaserWave, LanguageManager::GetLanText("激光器波形"));

    SetUIText();
    // m_layer itself is bounded, so a wobble field left untouched writes back the bounded value,
    // not the stored one.
    m_layer.WobSpace = qBound(kWobMin, m_layer.WobSpace, kWobMax);
    m_layer.WobDiameter = qBound(kWobMin, m_layer.WobDiameter, kWobMax);
    ui->checkBoxEnableWob->setChecked(m_layer.EnableWob);
    // setChecked emits no signal when the state does not change, so the handler is called directly
    // to set the fields' enabled state either way.
    on_checkBoxEnableWob_stateChanged(ui->checkBoxEnableWob->checkState());
    ui->doubleSpinBoxWobDiameter->setValue(m_layer.WobDiameter);
    ui->doubleSpinBoxWobSpace->setValue(m_layer.WobSpace);
    ui->spinBoxJumpDelay->setValue(m_layer.JumpDelay);
    ui->spinBoxJumpDelayMin->setValue(m_layer.nJumpDelayMin);
    ui->doubleSpinBoxJumpDelayMaxLen->setValue(m_layer.dbJumpDelayMaxLen);
    ui->spinBoxMarkDelay->setValue(m_layer.MarkDelay);
    // SetPointTime is held in microseconds, so 2500 shows as 2.5 ms.
    const double pointTime = double(m_layer.SetPointTime) / kMicrosecondsPerMs;
    if (pointTime <= 0) {
        // A zero or negative time becomes 1000 µs in m_layer too, so it is stored as 1 ms even if
        // the field is not touched.
        m_layer.SetPointTime = kMicrosecondsPerMs;
        ui->doubleSpinBoxPointTime->setValue(1);
    } else {
        ui->doubleSpinBoxPointTime->setValue(pointTime);
    }
    // Watches the basic tab's fields. It is created only after they are filled.
    m_pEdits = new FieldEdits(ui->tabBasic);

    // Links each view to its list.
    m_pPointView->SetPFEdit(m_pPointList);
    m_pLineView->SetPFEdit(m_pLineList);
    // Both buttons share one slot, which tells them apart by sender.
    connect(ui->pushButtonOK, &QPushButton::clicked, this, &AdvanceLayerParam::pushBtnClicked);
    connect(ui->pushButtonCancel, &QPushButton::clicked, this, &AdvanceLayerParam::pushBtnClicked);
    connect(ui->tabWidget, &QTabWidget::currentChanged, this, &AdvanceLayerParam::tabPageChanged);
    // Only the width can change; each resize lays the pages out again.
    setFixedHeight(kDialogHeight);
    resize(kDialogWidth, kDialogHeight);
    SetUIPos();
}

void AdvanceLayerParam::SetUIText()
{
    ui->tabWidget->setTabText(0, LanguageManager::GetLanText("基本参数"));
    const std::pair<QLabel*, QString> labels[] = {
        {ui->labelJumpDelay, LanguageManager::GetLanText("最大跳转延时") + QStringLiteral("(us)")},
        {ui->labelJumpDelayMin, LanguageManager::GetLanText("最小跳转延时") + QStringLiteral("(us)")},
        {ui->labelMarkDelay, LanguageManager::GetLanText("打标延时") + QStringLiteral("(us)")},
        {ui->labelJumpDelayMaxLen, LanguageManager::GetLanText("最大跳转延时距离") + QStringLiteral("(mm)")},
        {ui->labelPointTime, LanguageManager::GetLanText("单点时间") + QStringLiteral("(ms)")},
        {ui->labelWobDiameter, LanguageManager::GetLanText("抖动直径") + QStringLiteral("(mm)")},
        {ui->labelWobSpace, LanguageManager::GetLanText("抖动间距") + QStringLiteral("(mm)")},
    };
    for (const auto& label : labels)
        label.first->setText(label.second);
    ui->checkBoxEnableWob->setText(LanguageManager::GetLanText("抖动"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
    ui->pushButtonCancel->setText(LanguageManager::GetLanText("取消"));
}

void AdvanceLayerParam::on_checkBoxEnableWob_stateChanged(int state)
{
    const bool on = state != Qt::Unchecked;
    ui->doubleSpinBoxWobDiameter->setEnabled(on);
    ui->doubleSpinBoxWobSpace->setEnabled(on);
}

void AdvanceLayerParam::tabPageChanged(int index)
{
    Q_UNUSED(index);
    // The page just shown takes its size from the tab widget now, so the layout is redone.
    SetUIPos();
}

void AdvanceLayerParam::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    SetUIPos();
}

void AdvanceLayerParam::SetUIPos()
{
    const int w = width();
    const int h = height();
    // The bottom 30 px hold the buttons, which sit 25 px from the bottom and are 20 px high.
    ui->tabWidget->setGeometry(0, 0, w, h - 30);
    // Only the shown page follows the tab widget's size at once; every page
    // takes the size of the area the pages share.
    const QSize area = ui->tabWidget->currentWidget()->size();
    const std::pair<ListPFEdit*, EditPower*> pages[] = {{m_pPointList, m_pPointView}, {m_pLineList, m_pLineView}};
    for (const auto& page : pages) {
        page.first->setGeometry(0, 0, kListWidth, area.height());
        // The view gets the width left over after the 270 px list; it is held at 0 when the area
        // is narrower than the list.
        page.second->setGeometry(kListWidth, 0, qMax(0, area.width() - kListWidth), area.height());
    }
    // OK's left edge is 130 px from the right edge and Cancel's is 260 px; each is 120 px wide,
    // with a 10 px gap.
    ui->pushButtonCancel->setGeometry(w - 260, h - 25, 120, 20);
    ui->pushButtonOK->setGeometry(w - 130, h - 25, 120, 20);
}

void AdvanceLayerParam::pushBtnClicked()
{
    if (sender() != ui->pushButtonOK) {
        reject();
        return;
    }
    // A field the operator left keeps the layer's value, also one the field
    // cannot show (below its range, more decimals).
    m_layer.JumpDelay = m_pEdits->Value(ui->spinBoxJumpDelay, m_layer.JumpDelay);
    m_layer.nJumpDelayMin = m_pEdits->Value(ui->spinBoxJumpDelayMin, m_layer.nJumpDelayMin);
    m_layer.dbJumpDelayMaxLen = m_pEdits->Value(ui->doubleSpinBoxJumpDelayMaxLen, m_layer.dbJumpDelayMaxLen);
    m_layer.MarkDelay = m_pEdits->Value(ui->spinBoxMarkDelay, m_layer.MarkDelay);
    // An unedited point time keeps its exact microseconds, e.g. 1234, even where the field shows
    // fewer digits.
    if (m_pEdits->Edited(ui->doubleSpinBoxPointTime))
        m_layer.SetPointTime = Microseconds(ui->doubleSpinBoxPointTime->value());
    const QVector<QPointF> point = m_pPointView->GetPower();
    // The array is replaced only when the view returns exactly PowerPointCount points; any other
    // size leaves the layer's curve as it was.
    if (point.size() == LayerData::PowerPointCount)
        std::copy(point.begin(), point.end(), m_layer.EditPower_ListPoint);
    const QVector<QPointF> line = m_pLineView->GetPower();
    if (line.size() == LayerData::PowerPointCount)
        std::copy(line.begin(), line.end(), m_layer.EditPower_ListLine);
    // The laser table is always copied back, whether or not its tab is shown.
    std::copy(m_pLaserWave->Waves(), m_pLaserWave->Waves() + LayerParamEx::WaveCount, m_pParams->m_QCWWave);
    bool enabled = false;
    bool xIsDistance = false;
    // The point list's distance flag is not stored; the same two variables are then filled again
    // by the line list.
    m_pPointList->GetPowerStatus(enabled, xIsDistance);
    m_layer.IsEditPower_ListPoint = enabled ? 1 : 0;
    m_pLineList->GetPowerStatus(enabled, xIsDistance);
    m_layer.LaserEditType = xIsDistance ? 1 : 0;
    m_layer.IsEditPower_ListLine = enabled ? 1 : 0;
    m_layer.EnableWob = ui->checkBoxEnableWob->isChecked();
    m_layer.WobSpace = m_pEdits->Value(ui->doubleSpinBoxWobSpace, m_layer.WobSpace);
    m_layer.WobDiameter = m_pEdits->Value(ui->doubleSpinBoxWobDiameter, m_layer.WobDiameter);
    accept();
}
