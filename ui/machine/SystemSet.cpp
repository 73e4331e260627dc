/*
 * A four-tab settings dialog. The constructor labels the widgets, loads them from the SystemParam
 * instance, applies the style sheet, shows the work mode and starts a one-second poll of the
 * camera server's client. "确认" calls SetAndSaveData: it writes the widget values into a copy of
 * the live settings through TakeValues and stores the copy. It then applies only what was written:
 * the main window's tool visibility, the layer waveform flags, the card parameter file and the
 * static address. Other slots keep dependent widgets in step: the custom type enables the
 * hide-menu box, custom mode shows the feature boxes, and unchecking user management asks for the
 * admin password.
 */
#include "SystemSet.h"
#include "ui_SystemSet.h"

#include "AdminPassWord.h"
#include "AuthorityManager.h"
#include "CCDServer.h"
#include "EnterKey.h"
#include "ISocket.h"
#include "LanguageManager.h"
#include "LayerParamEx.h"
#include "MachineBox.h"
#include "MainWindow.h"
#include "ModalSeam.h"
#include "OneLine.h"
#include "FieldEdits.h"
#include "ProgramDir.h"
#include "QRulerView.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"
#include "WaitBackup.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpressionValidator>

namespace {
// The camera connection box is refreshed once a second for as long as the dialog exists.
const int kCameraPollMs = 1000;
// ApplyWaveformSwitch walks layers 0 to 19.
const int kLayerCount = 20;

// Four dot-separated numbers 0 to 255; an incomplete address may stand
// while it is typed.
const char* const kAddressPattern =
    "\\b(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\b";

// The files SystemParam::Save writes, by the names it reports.
const QString kUiFile = QStringLiteral("uisetting.ini");
const QString kCardFile = QStringLiteral("REDuroRiza.cfg");

// The work-mode numbers as this dialog reads them from SystemParam and writes them back.
enum WorkMode : int { MarkMode = 0, WeldMode = 1, CustomMode = 2, ExControlMode = 3 };

// A switch counts as on only when it is exactly 1.
bool IsOne(int value)
{
    return value == 1;
}

QString Tr(const char* key)
{
    return LanguageManager::GetLanText(key);
}

bool HasCameraClient()
{
    CCDServer* server = CCDServer::Instance();
    return server && server->HasClient();
}
}

SystemSet::SystemSet(QWidget* parent) : QDialog(parent), ui(new Ui::SystemSet)
{
    ui->setupUi(this);
    // The error-message log switch shows as always on and cannot be changed. The camera box is
    // display only and is driven by OnCCDClientChange.
    ui->checkBoxErrorMsg->setChecked(true);
    ui->checkBoxErrorMsg->setEnabled(false);
    ui->checkBoxHasCCD->setEnabled(false);
    ui->lineEdit->setReadOnly(true);
    // Fixed read-only text; TakeValues does not read it back.
    ui->lineEdit->setText(QStringLiteral("10305"));
    ui->tabWidget->setCurrentIndex(0);
    // Enter confirms on every page; it never opens the log export.
    EnterKey::PressesOnly(*this, ui->pushButtonOK);
    // Must run before LoadValues, because it fills the combo boxes whose indices LoadValues sets.
    SetUIText();
    LoadValues();
    // Created after LoadValues. TakeValues uses it to take several fields' values, each with the
    // stored value as its second argument.
    m_pEdits = new FieldEdits(this);
    // Called directly because setCurrentIndex emits no change when the loaded type equals the
    // index the combo already holds.
    UpdateCustomUI();

    QFile style(QStringLiteral(":/myQSS.qss"));
    if (style.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QString sheet = QString::fromUtf8(style.readAll());
        setStyleSheet(sheet);
        // The same sheet is also set directly on the three mode radio buttons.
        for (QWidget* button : QList<QWidget*>{ui->radioButtonMarkMode, ui->radioButtonWeldMode, ui->radioButtonCustomMode})
            button->setStyleSheet(sheet);
    }
    // Checking a radio button here can trigger on_radioButtonCustomMode_toggled, which shows or
    // hides the feature boxes as well.
    ShowWorkMode();

    QApplication::processEvents();
    connect(&m_timerCCD, &QTimer::timeout, this, &SystemSet::OnCCDClientChange);
    m_timerCCD.start(kCameraPollMs);
}

SystemSet::~SystemSet()
{
    delete ui;
}

void SystemSet::SetUIText()
{
    setWindowTitle(Tr("系统设置"));
    ui->tabWidget->setTabText(0, Tr("系统设置"));
    ui->tabWidget->setTabText(1, Tr("日志管理"));
    ui->tabWidget->setTabText(2, Tr("高级参数"));
    ui->tabWidget->setTabText(3, Tr("其他设置"));
    ui->pushButtonOK->setText(Tr("确认"));

    ui->groupBoxCanvas->setTitle(Tr("画布设置"));
    ui->checkBoxXInvert->setText(QStringLiteral("X") + Tr("反向"));
    ui->checkBoxYInvert->setText(QStringLiteral("Y") + Tr("反向"));
    ui->labelCanvasW->setText(Tr("画布宽"));
    ui->labelCanvasH->setText(Tr("画布高"));
    ui->labelCanvasCX->setText(Tr("画布中心") + QStringLiteral("X"));
    ui->labelCanvasCY->setText(Tr("画布中心") + QStringLiteral("Y"));
    ui->groupBoxCustomParam->setTitle(Tr("用户定制界面设置"));
    ui->labelCustomType->setText(Tr("定制界面类型"));
    // The item order is stored as SystemParam::Type, and index 1 is the one that enables the
    // hide-menu box in UpdateCustomUI.
    ui->comboBoxCustomType->addItems({Tr("无定制界面"), Tr("全局定制界面"), Tr("嵌入振镜界面")});
    ui->checkBoxEnableMenu->setText(Tr("隐藏主菜单"));
    ui->checkBoxEnableShortcut->setText(Tr("响应快捷键"));
    ui->checkBoxEnableIOFunction->setText(Tr("响应IO"));
    ui->checkBoxEnableMaxLaserHost->setText(Tr("启用激光器通讯(MAX)"));
    ui->groupBoxMainParam->setTitle(Tr("主控参数"));
    ui->labelLayerDelay->setText(Tr("切换波形延时") + QStringLiteral("(ms)"));
    ui->labelDA->setText(Tr("最大模拟电压") + QStringLiteral("(V)"));
    ui->labelStartUp->setText(Tr("开机自动启动"));
    // The index is stored through SetStartUpMark. LoadValues falls back to 0 for a stored value
    // outside 0 to 2.
    ui->comboBoxStartUp->addItems({Tr("无"), Tr("普通打标"), Tr("多文档打标")});
    ui->labelPasteOffX->setText(Tr("粘贴偏移量") + QStringLiteral("X(mm) "));
    ui->labelPasteOffY->setText(Tr("粘贴偏移量") + QStringLiteral("Y(mm) "));
    ui->checkBoxFirstPointDelay->setText(Tr("首点延时"));
    ui->groupBoxAutoLoginOut->setTitle(Tr("权限管理"));
    ui->checkBoxEnableUser->setText(Tr("开启权限管理"));
    ui->checkBoxEnableAutoLoginOut->setText(Tr("始能自动退出"));
    ui->labelTime->setText(Tr("时间(s)"));
    ui->groupBoxLayLaser->setTitle(Tr("镭锳激光器设置"));
    ui->checkBoxEnableLayLaser->setText(Tr("使能"));
    ui->labelLaserType->setText(Tr("类型"));
    // A stored laser type of 1 shows index 1; any other value shows index 0, and saving then
    // writes 0.
    ui->comboBoxLaserType->addItems({Tr("M系列"), Tr("P系列")});

    ui->groupBoxLog->setTitle(Tr("写入日志"));
    ui->labelDays->setText(Tr("日志保留时间"));
    ui->pushButtonExportLog->setText(Tr("导出日志"));
    ui->checkBoxErrorMsg->setText(Tr("错误信息"));
    ui->checkBoxOpenCard->setText(Tr("打开卡"));
    ui->checkBoxCloseCard->setText(Tr("关闭卡"));
    ui->checkBoxMarkData->setText(Tr("打标数据"));
    ui->checkBoxOperator->setText(Tr("操作记录"));
    ui->checkBoxDebugData->setText(Tr("调试信息"));
    ui->checkBoxChangeParam->setText(Tr("修改参数"));
    ui->checkBoxSaveTriger->setText(Tr("触发记录"));
    ui->checkBoxCollectData->setText(Tr("采集板卡数据"));
    ui->checkBoxSaveRunningLog->setText(Tr("运行信息"));

    ui->groupBoxWorkModeSet->setTitle(Tr("工作模式设置"));
    ui->radioButtonMarkMode->setText(Tr("打标模式"));
    ui->radioButtonWeldMode->setText(Tr("焊接模式"));
    ui->radioButtonCustomMode->setText(Tr("自定义模式"));
    ui->radioButtonExControl->setText(Tr("中控模式"));
    ui->checkBoxCode->setText(Tr("二维码和文字"));
    ui->checkBoxWaveFormSet->setText(Tr("缓升缓降"));
    ui->checkBoxFlyMarkTool->setText(Tr("飞行打标工具"));
    ui->checkBoxCcdTool->setText(Tr("CCD工具"));
    ui->checkBoxSplitLaserSet->setText(Tr("高速分光设置"));
    ui->checkBoxCloseLoop->setText(Tr("启用闭环振镜"));
    ui->checkBoxSoftWareOut->setText(Tr("EnableSoftReady"));
    ui->labelEndType->setText(Tr("振镜终点停留方式"));
    // The index is stored as EndPointType.
    ui->comboBoxEndType->addItems({Tr("原点"), Tr("最后一个点")});
    ui->labelLaserDist->setText(Tr("出光最小间隔") + QStringLiteral("(us)"));
    ui->labelPCBuf->setText(QStringLiteral("PC") + Tr("缓存数据") + QStringLiteral("(us)"));
    ui->labelCardBuf->setText(Tr("板卡缓存数据"));
    ui->labelThreadBuf->setText(Tr("下载线程缓存数据"));
    ui->labelCutOff->setText(Tr("断流"));
    ui->labelCardName->setText(Tr("卡名称"));

    ui->groupBox->setTitle(Tr("Tcp设置"));
    ui->labelCCDTimeOut->setText(Tr("超时时间") + QStringLiteral("(ms)"));
    ui->labelCCDCircleDPI->setText(Tr("圆形分辨率 "));
    ui->checkBoxHasCCD->setText(Tr("CCD连接"));
    ui->labelScribePort->setText(Tr("主机响应端口"));
    ui->groupBoxCheckText->setTitle(Tr("防重码设置"));
    ui->labelCheckedDays->setText(Tr("防重天数"));
    ui->checkBoxForceCheckText->setText(Tr("强制防重"));
    ui->checkBoxBufLoop->setText(Tr("缓冲区循环工作"));
    ui->checkBoxEnableTriggerWhenRedLoop->setText(Tr("红光循环时允许触发工作"));
    ui->checkBoxMarkDebugMode->setText(Tr("运行时允许移动Z轴") + QStringLiteral("  ") + Tr("轴号"));

    ui->lineEditStaticIP->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString::fromLatin1(kAddressPattern)), ui->lineEditStaticIP));
    // Loaded here rather than in LoadValues. ApplyStaticIP compares against the stored address to
    // decide whether anything changed.
    ui->lineEditStaticIP->setText(SystemParam::Instance()->GetStaticIP());
    ui->checkBoxHasCCD->setChecked(HasCameraClient());
}

void SystemSet::LoadValues()
{
    // The interval shown and confirmed is the one the card uses for the
    // laser type in force, which may have changed since the settings were read.
    SystemParam::Instance()->ReadLaserOffOnInterval();
    const SystemParam* settings = SystemParam::Instance();
    const QRectF canvas = settings->GetCanvasRect();
    ui->checkBoxXInvert->setChecked(settings->InvertX());
    ui->checkBoxYInvert->setChecked(settings->InvertY());
    ui->doubleSpinBoxCanvasW->setValue(canvas.width());
    ui->doubleSpinBoxCanvasH->setValue(canvas.height());
    // The canvas is shown by its centre: left -50 with width 100 gives a centre X of 0.
    ui->doubleSpinBoxCanvasCX->setValue(canvas.left() + canvas.width() / 2);
    ui->doubleSpinBoxCanvasCY->setValue(canvas.top() + canvas.height() / 2);
    // The stored type is used directly as the combo index.
    ui->comboBoxCustomType->setCurrentIndex(settings->Type);
    ui->checkBoxEnableMenu->setChecked(settings->HideMenu != 0);
    ui->checkBoxEnableShortcut->setChecked(settings->EnableShortCut != 0);
    ui->checkBoxEnableIOFunction->setChecked(settings->EnableIO != 0);
    ui->checkBoxEnableMaxLaserHost->setChecked(settings->EnableLaserHost_MAX() != 0);
    ui->spinBoxLayerDelay->setValue(settings->GetChangeLayerDelay());
    ui->spinBoxDA->setValue(settings->GetMaxDA());
    const int startUp = settings->GetStartUpMark();
    ui->comboBoxStartUp->setCurrentIndex(startUp >= 0 && startUp < ui->comboBoxStartUp->count() ? startUp : 0);
    double pasteX = 0;
    double pasteY = 0;
    settings->GetPasteOffSet(pasteX, pasteY);
    ui->spinBoxPasteOffX->setValue(pasteX);
    ui->spinBoxPasteOffY->setValue(pasteY);
    ui->checkBoxFirstPointDelay->setChecked(settings->FirstPointDelay);
    ui->spinBoxFirstPointDelayTime->setValue(settings->FirstPointDelayTime);
    ui->checkBoxEnableUser->setChecked(settings->IsEnableUserManager());
    // Auto logout comes from the atomics, not from SystemParam, and AuthorityManager saves it on
    // its own.
    ui->checkBoxEnableAutoLoginOut->setChecked(g_bAutoLoginOut.load());
    ui->spinBoxTime->setValue(g_LoginOutSecond.load());
    ui->checkBoxEnableLayLaser->setChecked(settings->GetEnableLayLaser());
    ui->comboBoxLaserType->setCurrentIndex(settings->GetLayLaserType() == 1 ? 1 : 0);

    ui->spinBoxDays->setValue(settings->GetLogDays());
    ui->checkBoxOpenCard->setChecked(settings->GetSaveOpenCard());
    ui->checkBoxCloseCard->setChecked(settings->GetSaveCloseCard());
    ui->checkBoxMarkData->setChecked(settings->GetSaveMarkData());
    ui->checkBoxOperator->setChecked(settings->GetSaveOperator());
    ui->checkBoxDebugData->setChecked(settings->GetSaveDebug());
    ui->checkBoxChangeParam->setChecked(settings->GetSaveChangeParam());
    ui->checkBoxSaveTriger->setChecked(settings->GetSaveTriger());
    ui->checkBoxCollectData->setChecked(settings->bRecordInThread);
    ui->checkBoxSaveRunningLog->setChecked(settings->GetSaveRunningLog());

    ui->checkBoxCloseLoop->setChecked(settings->bCloseFeedback);
    ui->checkBoxSoftWareOut->setChecked(settings->EnableSoftReady());
    ui->comboBoxEndType->setCurrentIndex(settings->EndPointType);
    ui->spinBoxLaserDIst->setValue(settings->LASER_OFF_ON_INTEVAL);
    ui->spinBoxPCBuf->setValue(settings->HowLongTimeFirstBuf);
    ui->doubleSpinBoxCardBuf->setValue(settings->dbValideBufferSpacePercent);
    ui->doubleSpinBoxThreadBuf->setValue(settings->dbValideBufPercentTransThread);
    ui->doubleSpinBoxCutOff->setValue(settings->dbCanSleepValidSpacePercent);
    ui->lineEditCardName->setText(settings->GetCardName());

    ui->spinBoxCCDTimeOut->setValue(settings->GetCCDTimeOut());
    ui->spinBoxCCDCircleDPI->setValue(settings->GetCCDCircleDPI());
    ui->lineEditScribePort->setText(QString::number(settings->GetScribePort()));
    ui->spinBoxCheckedDays->setValue(settings->CheckCodeTextDays());
    ui->checkBoxForceCheckText->setChecked(settings->ForceCheckCodeText());
    ui->checkBoxBufLoop->setChecked(settings->UsedBufLoop());
    ui->checkBoxEnableTriggerWhenRedLoop->setChecked(settings->EnableTriggerWhenRedLoop());
    ui->checkBoxMarkDebugMode->setChecked(settings->GetMarkDebugMode());
    ui->spinBoxZAxisnum->setValue(settings->GetZAxisnum());
}

void SystemSet::ShowWorkMode()
{
    const SystemParam* settings = SystemParam::Instance();
    switch (settings->GetWorkMode()) {
    case MarkMode:
        ui->radioButtonMarkMode->setChecked(true);
        SetFeatureBoxesVisible(false);
        break;
    case WeldMode:
        ui->radioButtonWeldMode->setChecked(true);
        SetFeatureBoxesVisible(false);
        break;
    case CustomMode:
        ui->radioButtonCustomMode->setChecked(true);
        SetFeatureBoxesVisible(true);
        break;
    case ExControlMode:
        ui->radioButtonExControl->setChecked(true);
        SetFeatureBoxesVisible(false);
        break;
    default:
        // No mode of ours: no button, and the features stay in view.
        break;
    }
    // Only a stored value of exactly 1 checks a box. A stored 2 or -1 shows unchecked, and saving
    // then writes 0.
    ui->checkBoxCode->setChecked(IsOne(settings->EnableCodeTool()));
    ui->checkBoxWaveFormSet->setChecked(IsOne(settings->EnableWaveForm()));
    ui->checkBoxFlyMarkTool->setChecked(IsOne(settings->EnableFlyMarkTool()));
    ui->checkBoxCcdTool->setChecked(IsOne(settings->EnableCcdTool()));
    ui->checkBoxSplitLaserSet->setChecked(IsOne(settings->EnableSplitLaserSet()));
}

void SystemSet::SetFeatureBoxesVisible(bool visible)
{
    for (QWidget* box : QList<QWidget*>{ui->checkBoxCode, ui->checkBoxWaveFormSet, ui->checkBoxFlyMarkTool,
                                        ui->checkBoxCcdTool, ui->checkBoxSplitLaserSet})
        box->setVisible(visible);
}

void SystemSet::UpdateCustomUI()
{
    // Hide menu can be edited only for index 1. Disabling the box keeps its checked state, and
    // TakeValues still saves it.
    ui->checkBoxEnableMenu->setEnabled(ui->comboBoxCustomType->currentIndex() == 1);
}

void SystemSet::on_comboBoxCustomType_currentIndexChanged(int index)
{
    Q_UNUSED(index)
    UpdateCustomUI();
}

void SystemSet::on_radioButtonCustomMode_toggled(bool checked)
{
    // Fires on both check and uncheck, so choosing another mode hides the boxes. Their checked
    // states are saved all the same.
    SetFeatureBoxesVisible(checked);
}

void SystemSet::on_checkBoxEnableUser_clicked(bool checked)
{
    // Turning user management on needs no password.
    if (checked)
        return;
    AdminPassWord dialog(this);
    // Any result other than Accepted checks the box again, so management stays on unless
    // AdminPassWord is accepted.
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        ui->checkBoxEnableUser->setChecked(true);
}

void SystemSet::on_pushButtonExportLog_clicked()
{
    WaitBackup dialog(nullptr);
    ModalSeam::ExecDialog(dialog);
}

void SystemSet::OnCCDClientChange()
{
    const bool connected = HasCameraClient();
    if (connected != ui->checkBoxHasCCD->isChecked())
        ui->checkBoxHasCCD->setChecked(connected);
}

void SystemSet::on_pushButtonOK_clicked()
{
    SetAndSaveData();
}

void SystemSet::ApplyWaveformSwitch(QRulerView* document)
{
    const SystemParam* settings = SystemParam::Instance();
    const int mode = settings->GetWorkMode();
    // Nothing changes in mark or central control mode, while the waveform feature is on, or when
    // there is no document. Otherwise both power-edit flags of each of the 20 layers are cleared.
    if (mode == MarkMode || mode == ExControlMode || settings->EnableWaveForm() != 0 || !document)
        return;
    LayerParamEx* layers = document->GetLayerParams();
    for (int n = 0; n < kLayerCount; ++n) {
        LayerData* layer = nullptr;
        // GetLayerData hands the layer back through the pointer reference.
        layers->GetLayerData(n, layer);
        layer->IsEditPower_ListPoint = 0;
        layer->IsEditPower_ListLine = 0;
    }
}

// The canvas is kept as its width, height and centre; left alone, it is not
// recomputed from the rectangle shown, which could move its last bit.
void SystemSet::TakeCanvas(SystemParam* settings) const
{
    const QRectF canvas = settings->GetCanvasRect();
    const double stored[] = {canvas.width(), canvas.height(), canvas.left() + canvas.width() / 2,
                             canvas.top() + canvas.height() / 2};
    const QDoubleSpinBox* fields[] = {ui->doubleSpinBoxCanvasW, ui->doubleSpinBoxCanvasH, ui->doubleSpinBoxCanvasCX,
                                      ui->doubleSpinBoxCanvasCY};
    double taken[4];
    bool changed = false;
    for (int n = 0; n < 4; ++n) {
        taken[n] = m_pEdits->ValueInRange(fields[n], stored[n]);
        // The comparison is exact. If any one field differs, all four go to SetCanvas; a width
        // changed from 100 to 120 passes the other three stored values along with it.
        changed = changed || taken[n] != stored[n];
    }
    if (changed)
        settings->SetCanvas(taken[0], taken[1], taken[2], taken[3]);
}

void SystemSet::TakeValues(SystemParam* settings) const
{
    // Writes every widget into the given object. SetAndSaveData passes a copy, so the live
    // settings are not touched here.
    settings->SetInvertX(ui->checkBoxXInvert->isChecked());
    settings->SetInvertY(ui->checkBoxYInvert->isChecked());
    TakeCanvas(settings);
    settings->SetChaneLayerDelay(ui->spinBoxLayerDelay->value());
    settings->SetMaxDA(m_pEdits->ValueInRange(ui->spinBoxDA, settings->GetMaxDA()));
    settings->SetStartUpMark(ui->comboBoxStartUp->currentIndex());
    double pasteX = 0;
    double pasteY = 0;
    // The current offsets are read first, to serve as the stored values for the two fields.
    settings->GetPasteOffSet(pasteX, pasteY);
    settings->SetPasteOffset(m_pEdits->ValueInRange(ui->spinBoxPasteOffX, pasteX), m_pEdits->ValueInRange(ui->spinBoxPasteOffY, pasteY));
    settings->FirstPointDelay = ui->checkBoxFirstPointDelay->isChecked();
    settings->FirstPointDelayTime = ui->spinBoxFirstPointDelayTime->value();
    settings->SetEnableUserManager(ui->checkBoxEnableUser->isChecked());
    settings->SetEnableLayLaser(ui->checkBoxEnableLayLaser->isChecked());
    // The combo index, 0 or 1, is converted directly to the laser type.
    settings->SetLayLaserType(LayLaserType(ui->comboBoxLaserType->currentIndex()));
    settings->SetLogDays(ui->spinBoxDays->value());
    settings->SetSaveOpenCard(ui->checkBoxOpenCard->isChecked());
    settings->SetSaveCloseCard(ui->checkBoxCloseCard->isChecked());
    settings->SetSaveMarkData(ui->checkBoxMarkData->isChecked());
    settings->SetSaveOperator(ui->checkBoxOperator->isChecked());
    settings->SetSaveDebug(ui->checkBoxDebugData->isChecked());
    settings->SetSaveChangeParam(ui->checkBoxChangeParam->isChecked());
    settings->SetSaveTriger(ui->checkBoxSaveTriger->isChecked());
    settings->bRecordInThread = ui->checkBoxCollectData->isChecked();
    settings->SetSaveRunningLog(ui->checkBoxSaveRunningLog->isChecked());
    settings->bCloseFeedback = ui->checkBoxCloseLoop->isChecked();
    settings->SetEnableSoftReady(ui->checkBoxSoftWareOut->isChecked());
    settings->EndPointType = ui->comboBoxEndType->currentIndex();
    settings->LASER_OFF_ON_INTEVAL = ui->spinBoxLaserDIst->value();
    settings->HowLongTimeFirstBuf = ui->spinBoxPCBuf->value();
    settings->dbValideBufferSpacePercent = m_pEdits->ValueInRange(ui->doubleSpinBoxCardBuf, settings->dbValideBufferSpacePercent);
    settings->dbValideBufPercentTransThread =
        m_pEdits->ValueInRange(ui->doubleSpinBoxThreadBuf, settings->dbValideBufPercentTransThread);
    settings->dbCanSleepValidSpacePercent = m_pEdits->ValueInRange(ui->doubleSpinBoxCutOff, settings->dbCanSleepValidSpacePercent);
    // The card name is one line of the settings file and of the status.
    settings->SetCardName(OneLine(ui->lineEditCardName->text()));
    settings->SetCCDTimeOut(ui->spinBoxCCDTimeOut->value());
    settings->SetCCDCircleDPI(ui->spinBoxCCDCircleDPI->value());
    settings->SetCheckCodeTextDays(ui->spinBoxCheckedDays->value());
    settings->SetForceCheckCodeText(ui->checkBoxForceCheckText->isChecked());
    settings->SetEnableTriggerWhenRedLoop(ui->checkBoxEnableTriggerWhenRedLoop->isChecked());
    settings->SetMarkDebugMode(ui->checkBoxMarkDebugMode->isChecked());
    settings->SetZAxisnum(ui->spinBoxZAxisnum->value());

    // Mark is the result when no radio button is checked, as after loading a mode the switch did
    // not know.
    int mode = MarkMode;
    if (ui->radioButtonWeldMode->isChecked())
        mode = WeldMode;
    else if (ui->radioButtonCustomMode->isChecked())
        mode = CustomMode;
    else if (ui->radioButtonExControl->isChecked())
        mode = ExControlMode;
    settings->SetWorkMode(mode);
    settings->SetEnableCodeTool(ui->checkBoxCode->isChecked() ? 1 : 0);
    settings->SetEnableWaveForm(ui->checkBoxWaveFormSet->isChecked() ? 1 : 0);
    settings->SetEnableFlyMarkTool(ui->checkBoxFlyMarkTool->isChecked() ? 1 : 0);
    settings->SetEnableCcdTool(ui->checkBoxCcdTool->isChecked() ? 1 : 0);
    settings->SetEnableSplitLaserSet(ui->checkBoxSplitLaserSet->isChecked() ? 1 : 0);
    // toInt gives 0 for empty or non-numeric text, and 0 is then stored.
    settings->SetScribePort(ui->lineEditScribePort->text().toInt());
    settings->SetBufLoop(ui->checkBoxBufLoop->isChecked());

    settings->Type = ui->comboBoxCustomType->currentIndex();
    settings->HideMenu = ui->checkBoxEnableMenu->isChecked() ? 1 : 0;
    settings->EnableShortCut = ui->checkBoxEnableShortcut->isChecked() ? 1 : 0;
    settings->EnableIO = ui->checkBoxEnableIOFunction->isChecked() ? 1 : 0;
    settings->SetEnableLaserHost_MAX(ui->checkBoxEnableMaxLaserHost->isChecked() ? 1 : 0);
}

// The settings in use act at once (canvas mirroring, the log switches, runs
// reading them from their own threads), so the operator's values go into a
// copy, which is saved first; only what reached the files is taken over, and
// only a written card settings file is announced to the card library. On a
// failure the widgets keep the values for the next "确认".
void SystemSet::SetAndSaveData()
{
    QStringList failed;
    // Auto logout is saved first and on its own. Its failure is reported with the rest but does
    // not stop the main store.
    if (!AuthorityManager::SetAutoLoginOut(ui->checkBoxEnableAutoLoginOut->isChecked(), ui->spinBoxTime->value()))
        failed << QStringLiteral("AutoLoginOut.ini");

    // A copy of the live settings. StoreEdited returns the names of the files it could not write.
    SystemParam edited(*SystemParam::Instance());
    TakeValues(&edited);
    const QStringList unwritten = SystemParam::StoreEdited(edited);
    failed += unwritten;
    // Tool visibility and the layer waveform flags are refreshed only when uisetting.ini was
    // written. Both read the settings in use.
    if (!unwritten.contains(kUiFile)) {
        MainWindow* window = MainWindow::Instance();
        if (window) {
            window->onCodeToolVisible();
            window->onSplitLaserSetVisible();
            window->onFlyMarkSetteingVisible();
        }
        ApplyWaveformSwitch(window ? window->GetCurDoc() : nullptr);
    }
    if (!unwritten.contains(kCardFile))
        TQ_SetCardParaFile(ProgramDir::filePath(QStringLiteral("/ini/REDuroRiza.cfg")).toLocal8Bit().constData());
    // The address is tried only when every settings file was written. A failed auto logout file
    // does not hold it back.
    if (unwritten.isEmpty())
        ApplyStaticIP(failed);
    // One box lists every file that failed, whichever step it came from.
    if (!failed.isEmpty())
        MachineBox::ShowSaveFailed(failed, this);
}

void SystemSet::ApplyStaticIP(QStringList& failed)
{
    const QString address = ui->lineEditStaticIP->text();
    // An address equal to the stored one, even an incomplete one, is neither checked nor stored.
    if (address == SystemParam::Instance()->GetStaticIP())
        return;
    if (!isValidIPAddress(address)) {
        MachineBox::Show(QMessageBox::Critical, "错误", "IP地址格式错误", this);
        return;
    }
    // A second copy, taken after the first store, so it carries the values just saved plus the new
    // address.
    SystemParam edited(*SystemParam::Instance());
    edited.SetStaticIP(address);
    const QStringList unwritten = SystemParam::StoreEdited(edited);
    if (!unwritten.isEmpty()) {
        failed += unwritten;
        return;
    }
    // The camera server is told only after the address has been stored.
    CCDServer::SetStaticIP();
}
