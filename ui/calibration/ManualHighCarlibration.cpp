/*
 * Drives high-precision correction through the ManualHighCarlibrationData store: the enable
 * switch, grid size and range, the verification figure marked on the card, the import of measured
 * points, and the table of measured coordinates that feeds the correction. Settings are written
 * through StoreSettings or StoreGrid, which report the files left unwritten, and what is marked or
 * computed uses only values that reached the files. Each long action sets m_bBusy and
 * BoxRunStatus::m_bHighPreRunning, which block re-entry, close and Esc. m_Edits decides, per
 * control, whether the operator's value or the stored one applies. In system mode, actions are
 * also or instead sent through CalibrationHandOff.
 */
#include "ManualHighCarlibration.h"
#include "ui_ManualHighCarlibration.h"

#include "BoxRunStatus.h"
#include "CalibrationHandOff.h"
#include "CalibrationMarking.h"
#include "CalibrationNumbers.h"
#include "Class_CardPara.h"
#include "EnterKey.h"
#include "Form_ShowImportInfo.h"
#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "ManualHighCarlibrationData.h"
#include "MarkCardInstance.h"
#include "ModalSeam.h"
#include "MoveCardManager.h"
#include "ProfIniFile.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QHideEvent>
#include <QTableWidgetItem>
#include <QTextStream>
#include <cmath>
#include <optional>
#include <unistd.h>

namespace {

// The largest magnitude a measured cell may hold: 999.5 or -1000 is refused.
const double kCellLimit = 999.0;

ManualHighCarlibrationData* Store()
{
    return ManualHighCarlibrationData::Instance();
}

QString General(double v)
{
    // Six significant digits: 12.3456789 shows as 12.3457, which is why ReadField keeps the stored
    // value for untouched fields.
    return QString::number(v, 'g', 6);
}

void ShowHint(const QString& text)
{
    ModalSeam::Inform(LanguageManager::GetLanText("提示"), text);
}

QTableWidgetItem* Cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    item->setFont(QFont(QStringLiteral("song"), 14));
    item->setTextAlignment(Qt::AlignCenter);
    // Read-only cells are grey; only the two measured columns stay editable.
    if (!editable) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setBackground(QColor(Qt::gray));
    }
    return item;
}

}

ManualHighCarlibration::ManualHighCarlibration(int layer, double speed, double jumpSpeed, QWidget* parent)
    : QDialog(parent), ui(new Ui::ManualHighCarlibration), m_Edits(this), m_Layer(layer), m_Speed(speed),
      m_JumpSpeed(jumpSpeed)
{
    ui->setupUi(this);
    ui->tabWidget->setCurrentIndex(0);
    ui->tableWidget_DataShow->setFont(QFont(QStringLiteral("System-ui"), 16));
    SetUIText();
    setWindowTitle(LanguageManager::GetLanText("高精度校正"));
    // The controls start enabled or disabled to match the switch as SetUIText showed it.
    EnableEditing(ui->checkBox_EnableHighCarlibration->isChecked());
    m_Edits.Watch(ui->doubleSpinBox_Range);
    m_Edits.Watch(ui->comboBox_Graph);
    for (const NumberField& field : NumberFields())
        m_Edits.Watch(field.edit);
    // Every button acts at once on the store, the point files or the card,
    // also after a table cell.
    EnterKey::PressesOnly(*this, nullptr);
    // Cleared in the destructor, which also writes settings the store still holds unsaved.
    BoxRunStatus::Instance()->m_bHighPreOpen = true;
}

ManualHighCarlibration::~ManualHighCarlibration()
{
    if (Store()->SettingsUnsaved())
        Store()->SavePara();
    BoxRunStatus::Instance()->m_bHighPreOpen = false;
    delete ui;
}

bool ManualHighCarlibration::SystemMode() const
{
    return SystemParam::Instance() && SystemParam::Instance()->GetSysMode();
}

void ManualHighCarlibration::EnableEditing(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->groupBox_HighCarlibSet, ui->groupBox_LaserGraph,
                                                      ui->groupBox_ImportData, ui->pushButton_Laser,
                                                      ui->pushButton_LaserStop, ui->tabWidget})
        w->setEnabled(on);
}

void ManualHighCarlibration::SetUIText()
{
    ManualHighCarlibrationData* s = Store();
    ui->checkBox_EnableHighCarlibration->setChecked(s->m_CarlibEnable);
    ui->doubleSpinBox_Range->setValue(s->m_RealArange);
    // The stored m_Point is used directly as the combo index; ShowData and the reset map an index
    // to a grid size through m_GridSizes.
    ui->comboBox_Points->setCurrentIndex(s->m_Point);
    ui->lineEdit_CrossLineLength->setText(General(s->m_CrossLength));
    ui->lineEdit_CircleRadius->setText(General(s->m_CircleRadius));
    ui->lineEdit_HatchDis->setText(General(s->m_HatchDis));
    ui->lineEdit_MoveVel->setText(General(s->m_MoveVel));
    ui->lineEdit_MoveAcc->setText(General(s->m_MoveAcc));
    ui->checkBox_PlatformEnable->setChecked(s->m_PlatformEnable);
    ui->checkBox_EnableHatch->setChecked(s->m_EnableHatch);
    ui->checkBox_XMoverReverse->setChecked(s->m_XMoveReverse);
    ui->checkBox_YMoverReverse->setChecked(s->m_YMoveReverse);
    ui->checkBox_EnableCcd->setChecked(s->m_CCDEnable);
    ui->checkBox_XImportReverse->setChecked(s->m_XImportReverse);
    ui->checkBox_YImportReverse->setChecked(s->m_YImportReverse);
    ui->checkBox_ImportSort->setChecked(s->m_ImportSort);
    ui->lineEdit_ImportPath->setText(s->m_ImportPath);

    const auto t = [](const char* key) { return LanguageManager::GetLanText(key); };
    ui->checkBox_EnableHighCarlibration->setText(t("启用高精度校正"));
    ui->groupBox_HighCarlibSet->setTitle(t("高精度校正设置(重设校正范围后,请从3X3开始校正)"));
    ui->label_Range->setText(t("校正范围"));
    ui->label_Points->setText(t("校正点数"));
    ui->pushButton_ResetLIst->setText(t("重置校正列表"));
    ui->tabWidget->setTabText(0, t("测量校正"));
    ui->tabWidget->setTabText(1, t("平台辅助校正"));
    ui->groupBox_LaserGraph->setTitle(t("标刻验证图形"));
    ui->checkBox_PlatformEnable->setText(t("使能平台"));
    ui->pushButton_Mark1->setText(t("标刻"));
    ui->pushButton_Mark2->setText(t("标刻"));
    ui->label_CrossLineLength->setText(t("十字线长度"));
    ui->label_GraphInfo->setText(t("方向线条长边指向X正,短边指向Y正"));
    ui->checkBox_LaserEnable->setText(t("开启激光"));
    ui->label_CircleRadius->setText(t("圆半径"));
    ui->checkBox_EnableHatch->setText(t("填充"));
    ui->label_HatchDis->setText(t("填充间距"));
    ui->checkBox_XMoverReverse->setText(t("移动X方向取反"));
    ui->checkBox_YMoverReverse->setText(t("移动Y方向取反"));
    ui->checkBox_EnableCcd->setText(t("启用CCD(模板0)"));
    ui->label_MoveVel->setText(t("移动速度"));
    ui->label_MoveAcc->setText(t("移动加速度"));
    ui->groupBox_ImportData->setTitle(t("自动导入(或手动输入)校正数据"));
    ui->pushButton_ImportData->setText(t("导入校正数据"));
    ui->pushButton_Laser->setText(t("执行校正"));
    ui->checkBox_XImportReverse->setText(t("X反向导入"));
    ui->checkBox_YImportReverse->setText(t("Y反向导入"));
    ui->checkBox_ImportSort->setText(t("导入时自动排序"));
    ui->pushButton_LaserStop->setText(t("激光紧急停止"));

    ui->comboBox_Graph->clear();
    for (const char* key : {"十字", "整圆", "单点"})
        ui->comboBox_Graph->addItem(t(key));
    ui->comboBox_Graph->setCurrentIndex(s->m_Graph);
    // Called directly so the figure's fields are shown or hidden even when the index did not
    // change and no signal came.
    on_comboBox_Graph_currentIndexChanged(ui->comboBox_Graph->currentIndex());

    QTableWidget* table = ui->tableWidget_DataShow;
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({t("编号"), t("原始坐标"), t("测量坐标X"), t("测量坐标Y")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->horizontalHeader()->setEnabled(false);
    table->verticalHeader()->setHidden(true);
    const int widths[] = {80, 300, 100, 100};
    for (int c = 0; c < 4; ++c)
        table->setColumnWidth(c, widths[c]);

    QVector<QPointF> measured;
    for (const BoxManualData& pair : s->m_PointList)
        measured << pair.m_MeasuredPoint;
    ShowData(measured);
}

void ManualHighCarlibration::ShowData(const QVector<QPointF>& measured)
{
    QTableWidget* table = ui->tableWidget_DataShow;
    table->setRowCount(0);
    const double r = Store()->m_RealArange;
    const int index = ui->comboBox_Points->currentIndex();
    // value(index, 3) falls back to 3 for an index outside m_GridSizes, such as -1 for an empty
    // combo. The grid starts at (-r/2,-r/2): with a range of 100, that is (-50,-50).
    const QVector<QPointF> ideal = Store()->Calculate(QPointF(-r / 2, -r / 2), m_GridSizes.value(index, 3));
    table->setRowCount(ideal.size());
    for (int i = 0; i < ideal.size(); ++i) {
        // A short list shows the ideal point where it has none.
        const QPointF m = i < measured.size() ? measured[i] : ideal[i];
        table->setItem(i, 0, Cell(QString::number(i), false));
        table->setItem(i, 1, Cell(QStringLiteral("(%1,%2)").arg(ideal[i].x(), 0, 'f', 4).arg(ideal[i].y(), 0, 'f', 4), false));
        table->setItem(i, 2, Cell(QString::number(m.x(), 'f', 4), true));
        table->setItem(i, 3, Cell(QString::number(m.y(), 'f', 4), true));
    }
}

void ManualHighCarlibration::on_comboBox_Graph_currentIndexChanged(int index)
{
    const bool cross = index == 0, circle = index == 1;
    ui->label_CrossLineLength->setVisible(cross);
    ui->lineEdit_CrossLineLength->setVisible(cross);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->label_CircleRadius, ui->lineEdit_CircleRadius,
                                                      ui->checkBox_EnableHatch, ui->label_HatchDis,
                                                      ui->lineEdit_HatchDis})
        w->setVisible(circle);
}

void ManualHighCarlibration::on_checkBox_EnableHighCarlibration_stateChanged(int state)
{
    // The dialog is disabled and repainted before the switch, so clicks meanwhile land on disabled
    // widgets.
    setEnabled(false);
    QCoreApplication::processEvents();
    ManualHighCarlibrationData* s = Store();
    const bool on = state != Qt::Unchecked;
    const ManualHighCarlibrationData::SwitchOutcome outcome = s->SwitchHighPrecision(on);
    // Unwritten files take precedence over the card-library code in the message.
    if (!outcome.unwritten.isEmpty())
        MachineBox::ShowSaveFailed(outcome.unwritten, this);
    else if (!outcome.Done())
        ShowHint(ManualHighCarlibrationData::CardLibraryText(outcome.code));
    if (!outcome.Done()) {
        // The box shows the switch in force. Set as a check state: within
        // the click that got here, a plain setChecked leaves the box
        // believing it still shows the click, and the next click is lost.
        const QSignalBlocker blocker(ui->checkBox_EnableHighCarlibration);
        ui->checkBox_EnableHighCarlibration->setCheckState(s->m_CarlibEnable ? Qt::Checked : Qt::Unchecked);
    }
    // Editing follows the box as finally shown, that is, the switch in force.
    EnableEditing(ui->checkBox_EnableHighCarlibration->isChecked());
    setEnabled(true);
    // The hand-off is told the switch in force, whether or not the request succeeded.
    if (SystemMode())
        CalibrationHandOff::Instance()->SendManualHighBoxCalibMsg(0, s->m_CarlibEnable ? 1 : 0, 0, 100.0, {}, 0,
                                                                 1000.0, 2000.0);
}

void ManualHighCarlibration::on_pushButton_ResetLIst_clicked()
{
    BoxRunStatus* status = BoxRunStatus::Instance();
    if (status->m_bHighPreRunning)
        return;
    const int k = ui->comboBox_Points->currentIndex();
    ManualHighCarlibrationData* s = Store();
    const double typedRange = m_Edits.Value(ui->doubleSpinBox_Range, s->m_RealArange);
    // Only a reset to grid 0 (or no selection) uses the typed range, so 0 is refused there; other
    // indices keep the stored range.
    if (k <= 0 && !(typedRange > 0)) {
        CalibrationNumbers::ShowFormatError(ui->label_Range->text());
        return;
    }
    status->m_bHighPreRunning = true;
    m_bBusy = true;
    setEnabled(false);
    QCoreApplication::processEvents();
    // The new list is built aside and takes the place of the old one only
    // once its point file and the settings are written: list, settings and
    // point files must keep describing the same grid, or the next start
    // pairs the grid with points of another.
    int grid = k;
    double range = s->m_RealArange;
    QVector<BoxManualData> list;
    // Index 0, -1 or beyond 5 restarts from a 3-point grid over the typed range, with ideal and
    // measured points equal, stored as grid 0.
    if (k <= 0 || k > 5) {
        grid = 0;
        range = typedRange;
        for (const QPointF& p : s->Calculate(QPointF(-range / 2, -range / 2), 3))
            list << BoxManualData(p, p);
    } else {
        // For a grid other than the stored one, the ideal points over the stored range are paired
        // with those ReadText gives for index k-1, or with the ideal points when the counts
        // differ.
        if (s->m_Point != k - 1) {
            const QVector<QPointF> ideal = s->Calculate(QPointF(-range / 2, -range / 2), m_GridSizes[k - 1]);
            QVector<QPointF> measured = s->ReadText(k - 1, true);
            if (measured.size() != ideal.size())
                measured = ideal;
            for (int i = 0; i < ideal.size(); ++i)
                list << BoxManualData(ideal[i], measured[i]);
        } else {
            // For the same grid, the current list is kept and passed to Calculate as it is.
            list = s->m_PointList;
        }
        s->Calculate(list);
    }
    QStringList unwritten;
    if (s->StoreGrid(grid, range, list, unwritten)) {
        QVector<QPointF> points;
        for (const BoxManualData& pair : list)
            points << pair.m_MeasuredPoint;
        // The table changes only when the store took the new grid; on failure, the old table
        // stays.
        ShowData(points);
        if (SystemMode())
            CalibrationHandOff::Instance()->SendManualHighBoxCalibMsg(1, 1, k, s->m_RealArange, points, 0, 1000.0,
                                                                     2000.0);
    } else {
        MachineBox::ShowSaveFailed(unwritten, this);
    }
    setEnabled(true);
    m_bBusy = false;
    status->m_bHighPreRunning = false;
}

QVector<ManualHighCarlibration::NumberField> ManualHighCarlibration::NumberFields() const
{
    ManualHighCarlibrationData* s = Store();
    return {
        {ui->lineEdit_CrossLineLength, ui->label_CrossLineLength, &s->m_CrossLength},
        {ui->lineEdit_CircleRadius, ui->label_CircleRadius, &s->m_CircleRadius},
        {ui->lineEdit_HatchDis, ui->label_HatchDis, &s->m_HatchDis},
        {ui->lineEdit_MoveVel, ui->label_MoveVel, &s->m_MoveVel},
        {ui->lineEdit_MoveAcc, ui->label_MoveAcc, &s->m_MoveAcc},
    };
}

bool ManualHighCarlibration::ReadField(const NumberField& field, double& value) const
{
    // A field left alone keeps the stored value, which it shows to 6 digits.
    if (!m_Edits.IsEdited(field.edit)) {
        value = *field.stored;
        return true;
    }
    // An edited field must hold a finite decimal: "1e3" passes, while "12abc" shows the format box
    // with the field's caption.
    if (CalibrationNumbers::ParseDecimal(field.edit->text(), value))
        return true;
    CalibrationNumbers::ShowFormatError(field.caption->text());
    return false;
}

bool ManualHighCarlibration::StoreMarkSettings()
{
    ManualHighCarlibrationData* s = Store();
    const double range = m_Edits.Value(ui->doubleSpinBox_Range, s->m_RealArange);
    const QVector<NumberField> fields = NumberFields();
    // Five slots, in the order of the five entries of NumberFields.
    double values[5] = {0, 0, 0, 0, 0};
    for (int i = 0; i < fields.size(); ++i) {
        // The first unreadable field ends the save; nothing is stored.
        if (!ReadField(fields[i], values[i]))
            return false;
    }
    const double cross = values[0], radius = values[1], hatch = values[2], vel = values[3], acc = values[4];
    const Class_CardPara* motion = Class_CardPara::Instance();
    // Checked in order, and the first failure names its caption: range 50 with a cross length of
    // 60 fails on the cross length. Speed and acceleration are bounded by the motion card's maxima
    // instead of by the range.
    const struct {
        bool ok;
        QString caption;
    } limits[] = {
        {range > 0, ui->label_Range->text()},
        {cross > 0 && cross <= range, ui->label_CrossLineLength->text()},
        {radius > 0 && radius <= range, ui->label_CircleRadius->text()},
        {hatch > 0 && hatch <= range, ui->label_HatchDis->text()},
        {vel > 0 && vel <= motion->m_MaxVel, ui->label_MoveVel->text()},
        {acc > 0 && acc <= motion->m_MaxAcc, ui->label_MoveAcc->text()},
    };
    for (const auto& limit : limits) {
        if (!limit.ok) {
            CalibrationNumbers::ShowFormatError(limit.caption);
            return false;
        }
    }
    // apply only sets fields; StoreSettings decides when it runs. Values of figures not currently
    // shown are stored too.
    const auto apply = [&](ManualHighCarlibrationData& store) {
        // A figure code with no list entry stays as stored until one is chosen.
        store.m_Graph = m_Edits.Index(ui->comboBox_Graph, store.m_Graph);
        for (int i = 0; i < fields.size(); ++i)
            *fields[i].stored = values[i];
        store.m_PlatformEnable = ui->checkBox_PlatformEnable->isChecked();
        store.m_EnableHatch = ui->checkBox_EnableHatch->isChecked();
        store.m_XMoveReverse = ui->checkBox_XMoverReverse->isChecked();
        store.m_YMoveReverse = ui->checkBox_YMoverReverse->isChecked();
        store.m_CCDEnable = ui->checkBox_EnableCcd->isChecked();
    };
    QStringList unwritten;
    if (!s->StoreSettings(apply, unwritten)) {
        // Nothing is marked with values the file does not hold.
        MachineBox::ShowSaveFailed(unwritten, this);
        return false;
    }
    return true;
}

void ManualHighCarlibration::on_pushButton_Mark1_clicked()
{
    BoxRunStatus* status = BoxRunStatus::Instance();
    // A grid run, reset, correction or import under way makes the click do nothing.
    if (status->m_bHighPreRunning)
        return;
    if (!StoreMarkSettings())
        return;
    ManualHighCarlibrationData* s = Store();
    const bool systemMode = SystemMode();
    // Under way from the check on: events are processed before the grid run
    // starts on its worker, and no run may start in between, nor a stop
    // meanwhile be lost.
    std::optional<ManualHighCarlibrationData::GridRunClaim> claimed;
    if (!systemMode) {
        // With the platform enabled, the motion card must be open before any run is claimed.
        if (s->m_PlatformEnable && !(MoveCardManager::Instance() && MoveCardManager::Instance()->IsCardOpened())) {
            ShowHint(LanguageManager::GetLanText("运动控制卡未打开"));
            return;
        }
        if (!CalibrationMarking::MayStart())
            return;
        claimed.emplace(*s);
    }
    status->m_bHighPreRunning = true;
    m_bBusy = true;
    // The dialog itself stays enabled, unlike for reset and correction, and the laser stop button
    // is not among the locked widgets.
    QWidget* const locked[] = {ui->checkBox_EnableHighCarlibration, ui->groupBox_HighCarlibSet, ui->tabWidget,
                               ui->groupBox_ImportData};
    for (QWidget* w : locked)
        w->setEnabled(false);
    QCoreApplication::processEvents();
    // The range with its decimals: marks at 99 against an ideal grid of 99.9
    // would be off by up to 0.45 mm.
    m_MarkRange = m_Edits.Value(ui->doubleSpinBox_Range, s->m_RealArange);
    // Range and grid index are kept in members as this run marks them.
    m_MarkGridIndex = ui->comboBox_Points->currentIndex();
    if (!systemMode) {
        // The layer parameters are prepared on this thread before the worker starts.
        s->PrepareLayerParams(m_Layer, m_Speed, m_JumpSpeed);
        const double range = m_MarkRange;
        const int points = m_GridSizes.value(m_MarkGridIndex, 3);
        const int layer = m_Layer;
        const double speed = m_Speed, jumpSpeed = m_JumpSpeed;
        m_bMarking = true;
        // The worker gets copies of range, grid size, layer and speeds rather than reading the
        // widgets.
        CalibrationMarking::RunOnPool([=] { s->CarlibLaser(range, points, layer, speed, jumpSpeed); });
        // m_bMarking spans the RunOnPool call, so a hide by the program during it stops the grid.
        m_bMarking = false;
    } else {
        CalibrationHandOff::Instance()->SendManualHighBoxCalibMsg(2, 1, m_MarkGridIndex, m_MarkRange, {}, m_Layer,
                                                                 m_Speed, m_JumpSpeed);
    }
    for (QWidget* w : locked)
        w->setEnabled(true);
    m_bBusy = false;
    status->m_bHighPreRunning = false;
}

void ManualHighCarlibration::StopGrid()
{
    // Stops the store's run, and also the platform when its box is ticked.
    Store()->StopCarlib();
    if (ui->checkBox_PlatformEnable->isChecked() && MoveCardManager::Instance())
        MoveCardManager::Instance()->StopAll();
}

void ManualHighCarlibration::on_pushButton_LaserStop_clicked()
{
    StopGrid();
    // System mode also sends the stop, with code 4.
    if (SystemMode())
        CalibrationHandOff::Instance()->SendManualHighBoxCalibMsg(4, 1, 0, 100.0, {}, 0, 1000.0, 2000.0);
}

bool ManualHighCarlibration::ReadTable(QVector<QPointF>& points) const
{
    QTableWidget* table = ui->tableWidget_DataShow;
    points.clear();
    for (int row = 0; row < table->rowCount(); ++row) {
        double xy[2] = {0, 0};
        for (int c = 0; c < 2; ++c) {
            QTableWidgetItem* item = table->item(row, 2 + c);
            double v = 0;
            // A missing cell, a non-number or a magnitude over 999 names the row and the column
            // header in the format box, such as "3, " followed by the header.
            if (!item || !CalibrationNumbers::ParseDecimal(item->text(), v) || std::fabs(v) > kCellLimit) {
                CalibrationNumbers::ShowFormatError(
                    QStringLiteral("%1, %2").arg(row).arg(table->horizontalHeaderItem(2 + c)->text()));
                return false;
            }
            // Cells hold single-precision values, as imports do.
            xy[c] = static_cast<double>(static_cast<float>(v));
        }
        points << QPointF(xy[0], xy[1]);
    }
    return true;
}

void ManualHighCarlibration::on_pushButton_Laser_clicked()
{
    // Asked before the busy check; answering No leaves everything as it was.
    if (!ModalSeam::AskYesNo(QString::fromUtf8("同一次测量数据请不要重复执行"),
                             QString::fromUtf8("将基于上一次数据重新计算新值，请确认是否继续"), this,
                             QMessageBox::NoButton, QMessageBox::Information))
        return;
    BoxRunStatus* status = BoxRunStatus::Instance();
    if (status->m_bHighPreRunning)
        return;
    QVector<QPointF> points;
    if (!ReadTable(points))
        return;
    status->m_bHighPreRunning = true;
    m_bBusy = true;
    setEnabled(false);
    QCoreApplication::processEvents();
    ManualHighCarlibrationData* s = Store();
    const ManualHighCarlibrationData::CorrectionResult result =
        s->CalculateFormData(points, ui->comboBox_Points->currentIndex());
    switch (result) {
    case ManualHighCarlibrationData::CorrectionDone: {
        QVector<QPointF> measured;
        for (const BoxManualData& pair : s->m_PointList)
            measured << pair.m_MeasuredPoint;
        ShowData(measured);
        if (SystemMode())
            CalibrationHandOff::Instance()->SendManualHighBoxCalibMsg(3, 1, ui->comboBox_Points->currentIndex(), 0.0,
                                                                     measured, 0, 1000.0, 2000.0);
        break;
    }
    case ManualHighCarlibrationData::CorrectionGridMismatch:
        ShowHint(LanguageManager::GetLanText("校正点数与校正列表不一致,请先重置校正列表"));
        break;
    case ManualHighCarlibrationData::CorrectionBadScale:
        // The store's m_BadScaleKey becomes the caption of the format box.
        CalibrationNumbers::ShowFormatError(s->m_BadScaleKey);
        break;
    case ManualHighCarlibrationData::CorrectionWriteFailed:
        ShowHint(LanguageManager::GetLanText("高精度校正文件写入失败"));
        break;
    }
    setEnabled(true);
    m_bBusy = false;
    status->m_bHighPreRunning = false;
}

void ManualHighCarlibration::on_pushButton_ImportData_clicked()
{
    BoxRunStatus* status = BoxRunStatus::Instance();
    if (status->m_bHighPreRunning)
        return;
    ManualHighCarlibrationData* s = Store();
    // Busy is set before the chooser opens, so nothing else starts while it is up; done() clears
    // it on every exit.
    status->m_bHighPreRunning = true;
    m_bBusy = true;
    const auto done = [&] {
        m_bBusy = false;
        status->m_bHighPreRunning = false;
    };
    QFileDialog chooser(this, QStringLiteral("选择文件"), QStringLiteral("./"), tr("File(*.txt*)"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setViewMode(QFileDialog::Detail);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // A cancel, or no file chosen, leaves the stored import options untouched.
    if (ModalSeam::ExecDialog(chooser) != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        done();
        return;
    }
    const QString path = chooser.selectedFiles().first();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ModalSeam::Inform(QStringLiteral("提示"), QStringLiteral("文件打开失败"));
        done();
        return;
    }
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd())
        lines << in.readLine();
    file.close();
    QStringList unwritten;
    const bool reverseX = ui->checkBox_XImportReverse->isChecked();
    const bool reverseY = ui->checkBox_YImportReverse->isChecked();
    const bool sort = ui->checkBox_ImportSort->isChecked();
    const auto options = [&](ManualHighCarlibrationData& store) {
        store.m_ImportPath = path;
        store.m_XImportReverse = reverseX;
        store.m_YImportReverse = reverseY;
        store.m_ImportSort = sort;
    };
    if (!s->StoreSettings(options, unwritten)) {
        // The pairing follows the stored options: none are used unstored.
        MachineBox::ShowSaveFailed(unwritten, this);
        done();
        return;
    }
    ui->lineEdit_ImportPath->setText(path);

    QVector<QPointF> points;
    QVector<int> badLines;
    int empty = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // Empty lines are only counted. A line of blanks splits into one part and counts as bad.
        if (lines[i].isEmpty()) {
            ++empty;
            continue;
        }
        const QStringList parts = lines[i].split(QLatin1Char(','), Qt::KeepEmptyParts);
        // Exactly two comma-separated fields are needed: "1,2,3" and "1" are bad lines, numbered
        // from 1.
        if (parts.size() != 2) {
            badLines << i + 1;
            continue;
        }
        // Unreadable or non-finite numbers become 0 rather than spoiling the line: "a,5" gives
        // (0,5).
        const double x = CalibrationNumbers::ImportedNumber(parts[0]);
        const double y = CalibrationNumbers::ImportedNumber(parts[1]);
        // Reversal follows the options just stored: with X reversed, "3,4" gives (-3,4).
        points << QPointF(s->m_XImportReverse ? -x : x, s->m_YImportReverse ? -y : y);
    }
    ImportReport report;
    // The store pairs the points with the grid and fills the report; its result, not the raw file,
    // fills the table.
    const QVector<QPointF> shown = s->CalculateImportData(points, badLines, badLines.size(), empty, report);
    // The report window does not block, so the table updates and busy clears at once.
    Form_ShowImportInfo::Open(report);
    ShowData(shown);
    done();
}

void ManualHighCarlibration::closeEvent(QCloseEvent* event)
{
    if (m_bBusy)
        event->ignore();
    else
        event->accept();
}

void ManualHighCarlibration::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Only while the worker call is under way; a minimise leaves the grid running.
    if (!event->spontaneous() && m_bMarking)
        StopGrid();
}

void ManualHighCarlibration::reject()
{
    if (!m_bBusy)
        QDialog::reject();
}
