/*
 * Edits the splice compensation kept in BoxSpliceParam (enable flag, centre offset X/Y, angle) and
 * marks a test square with it. OK checks the square size, then saves the values to
 * BoxSpliceParam's file and adopts them in memory only after that save succeeds. After that it
 * either passes the request on through CalibrationHandOff in system mode, or, when red light or
 * laser is on, marks the square on the worker pool. While OK runs, m_bRunning and
 * BoxRunStatus::m_bSpliceRunning are set, the controls are disabled, and close and Esc are
 * refused. m_SquareStop is the shared flag by which Stop or a hide by the program cuts the worker
 * short.
 */
#include "Form_Splice.h"
#include "ui_Form_Splice.h"

#include "BoxRunStatus.h"
#include "BoxSpliceParam.h"
#include "CalibrationHandOff.h"
#include "CalibrationLayers.h"
#include "CalibrationMarking.h"
#include "CalibrationNumbers.h"
#include "EnterKey.h"
#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "MachineBox.h"
#include "LayerData.h"
#include "LayerParamEx.h"
#include "MarkCardInstance.h"
#include "SystemParam.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHideEvent>
#include <optional>

namespace {

// The test square on the card: the layer with the dialog's speeds, the
// square moved by the splice, marked once.
void MarkSquare(int light, int layer, double speed, double jumpSpeed, double size,
                const std::shared_ptr<std::atomic<bool>>& stop)
{
    // A fresh table gets only the given layer filled, with the dialog's speeds.
    LayerData data = CalibrationLayers::FigureLayer(speed, jumpSpeed);
    LayerParamEx table;
    table.SetLayerData(layer, data);
    // light 1 (laser) marks as work and 2 (red light) as red light; OK starts no square for 0.
    MarkSpliceSquare(table, light == 1 ? MarkType_Work : MarkType_RedLight, layer, size,
                     [stop] { return stop->load(); });
}

}

void MarkSpliceSquare(LayerParamEx& table, MarkType type, int layer, double size,
                      const std::function<bool()>& stopped)
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    card->DownLayerPara(&table, LayerParamEx::LayerCount);
    card->SetMarkType(type);
    card->InitList(1);
    // Checked after the list is opened, so a stop raised while the layers were sent still prevents
    // the square.
    if (!CalibrationMarking::GoesOnInOpenList(card, stopped()))
        return;
    const double h = size / 2;
    // A closed outline that starts and ends at (-h,-h): a size of 20 puts the corners at ±10.
    DOT3 square[5] = {{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}, {-h, -h, 0}};
    BoxSpliceParam::ChangeManualBox(square, 5);
    card->AddList(square, 5, layer);
    card->StartMark();
}

Form_Splice::Form_Splice(int layer, double speed, double jumpSpeed, QWidget* parent)
    : QDialog(parent), ui(new Ui::Form_Splice), m_Edits(this)
{
    ui->setupUi(this);
    const auto t = [](const char* key) { return LanguageManager::GetLanText(key); };
    setWindowTitle(t("手动补偿量校正"));
    ui->groupBox->setTitle(t("手动补偿校正"));
    ui->checkBoxEnableSplice->setText(t("启用手动BOX补偿数据"));
    ui->labelCenterOffset->setText(t("中心偏移量(X,Y)"));
    ui->labelAngleOffset->setText(t("偏移角度"));
    ui->checkBoxRed->setText(t("开启红光"));
    ui->checkBoxLaser->setText(t("开启激光"));
    ui->labelRectSize->setText(t("测试矩形大小"));
    ui->pushButtonOK->setText(t("确认"));
    ui->pushButtonStop->setText(t("停止"));
    m_Layer = layer;
    m_Speed = speed;
    m_JumpSpeed = jumpSpeed;
    // Ticked only when splicing is in force: marking splices for 1 alone.
    ui->checkBoxEnableSplice->setChecked(BoxSpliceParam::IsEnabled());
    ui->doubleSpinBoxCenterOffsetX->setValue(BoxSpliceParam::m_OffsetX);
    ui->doubleSpinBoxCenterOffsetY->setValue(BoxSpliceParam::m_OffsetY);
    ui->doubleSpinBoxAngleOffset->setValue(BoxSpliceParam::m_OffsetA);
    // m_Edits notes which controls the operator touches, so OK can tell a left-alone value from a
    // changed one.
    m_Edits.Watch(ui->checkBoxEnableSplice);
    for (QDoubleSpinBox* box : {ui->doubleSpinBoxCenterOffsetX, ui->doubleSpinBoxCenterOffsetY,
                                ui->doubleSpinBoxAngleOffset})
        m_Edits.Watch(box);
    ui->checkBoxRed->setChecked(true);
    ui->checkBoxLaser->setChecked(false);
    ui->doubleSpinBoxRectSize->setValue(20);
    // Its OK saves the splice and marks the test square.
    EnterKey::PressesOnly(*this, nullptr);
    BoxRunStatus::Instance()->m_bSpliceOpen = true;
}

Form_Splice::~Form_Splice()
{
    BoxRunStatus::Instance()->m_bSpliceOpen = false;
    delete ui;
}

void Form_Splice::SetControlsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->groupBox, ui->checkBoxRed, ui->checkBoxLaser,
                                                      ui->labelRectSize, ui->doubleSpinBoxRectSize,
                                                      ui->pushButtonOK})
        w->setEnabled(enabled);
}

void Form_Splice::on_pushButtonOK_clicked()
{
    const double size = ui->doubleSpinBoxRectSize->value();
    if (!(size > 0)) {
        CalibrationNumbers::ShowHint("测试矩形大小错误");
        return;
    }
    BoxRunStatus* status = BoxRunStatus::Instance();
    if (status->m_bSpliceRunning)
        return;
    // Laser wins over red light: both ticked gives 1, red alone gives 2, neither gives 0.
    const int light = ui->checkBoxLaser->isChecked() ? 1 : ui->checkBoxRed->isChecked() ? 2 : 0;
    const bool systemMode = SystemParam::Instance() && SystemParam::Instance()->GetSysMode();
    IMarkCardBase* card = MarkCardInstance::Instance();
    // Registered at the check, before any event is processed, so no run
    // starts before the square.
    std::optional<CalibrationMarking::Guard> registered;
    // In system mode, or with no light, this card marks nothing here, so no run is registered.
    if (!systemMode && light != 0) {
        if (!CalibrationMarking::MayStart())
            return;
        // Each square gets a fresh flag, so a stop raised for an earlier square does not cancel
        // this one.
        m_SquareStop = std::make_shared<std::atomic<bool>>(false);
        const auto raise = [stop = m_SquareStop] { stop->store(true); };
        registered.emplace(raise, [raise, card] {
            raise();
            card->StopMark();
        });
    }
    status->m_bSpliceRunning = true;
    m_bRunning = true;
    SetControlsEnabled(false);
    // Lets the disabled controls repaint. A click arriving now finds m_bSpliceRunning set and
    // returns.
    QCoreApplication::processEvents();
    const auto finish = [this, status] {
        SetControlsEnabled(true);
        m_bRunning = false;
        status->m_bSpliceRunning = false;
    };

    // Values the operator left alone stay as stored, also where the boxes
    // show them rounded or the stored enable is neither 0 nor 1.
    const int enable = m_Edits.IsEdited(ui->checkBoxEnableSplice) ? (ui->checkBoxEnableSplice->isChecked() ? 1 : 0)
                                                                  : BoxSpliceParam::m_EnableSplice;
    const double x = m_Edits.Value(ui->doubleSpinBoxCenterOffsetX, BoxSpliceParam::m_OffsetX);
    const double y = m_Edits.Value(ui->doubleSpinBoxCenterOffsetY, BoxSpliceParam::m_OffsetY);
    const double angle = m_Edits.Value(ui->doubleSpinBoxAngleOffset, BoxSpliceParam::m_OffsetA);
    // Every later mark splices with the values in force: they change only
    // once the file holds them, and nothing is marked otherwise.
    if (!BoxSpliceParam::Save(enable, x, y, angle)) {
        MachineBox::ShowSaveFailed({BoxSpliceParam::m_strFileName}, this);
        finish();
        return;
    }
    BoxSpliceParam::m_EnableSplice = enable;
    BoxSpliceParam::m_OffsetX = x;
    BoxSpliceParam::m_OffsetY = y;
    BoxSpliceParam::m_OffsetA = angle;

    const int layer = static_cast<int>(m_Layer);
    if (systemMode) {
        // System mode sends the square through the hand-off with a first argument of 0; Stop sends
        // 1.
        CalibrationHandOff::Instance()->SendManualBoxCalibMsg(0, light, layer, m_Speed, m_JumpSpeed, size);
    } else if (light != 0) {
        const double speed = m_Speed, jumpSpeed = m_JumpSpeed;
        // Copied into the lambda, so the worker holds the flag even if the dialog goes.
        const std::shared_ptr<std::atomic<bool>> stop = m_SquareStop;
        CalibrationMarking::RunOnPool([=] { MarkSquare(light, layer, speed, jumpSpeed, size, stop); });
    }
    finish();
}

void Form_Splice::on_pushButtonStop_clicked()
{
    if (SystemParam::Instance() && SystemParam::Instance()->GetSysMode()) {
        // In system mode, Stop goes only through the hand-off with fixed values; the local card is
        // not touched.
        CalibrationHandOff::Instance()->SendManualBoxCalibMsg(1, 0, 0, 200.0, 2000.0, 50.0);
        return;
    }
    StopSquare();
}

void Form_Splice::StopSquare()
{
    // The flag is raised first, so a worker that has not yet opened its list sees it before the
    // card stops.
    m_SquareStop->store(true);
    MarkCardInstance::Instance()->StopMark();
}

void Form_Splice::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous() && m_bRunning)
        StopSquare();
}

void Form_Splice::closeEvent(QCloseEvent* event)
{
    // A refused close leaves the run to finish; hideEvent covers hides the program forces.
    if (m_bRunning)
        event->ignore();
    else
        event->accept();
}

void Form_Splice::reject()
{
    if (!m_bRunning)
        QDialog::reject();
}
