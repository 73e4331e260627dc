/*
 * Edits the laser host settings and, on OK, writes the operator's edits back through a copy of the
 * settings in use. The constructor fills the common widgets and the beam-split list, builds all
 * three type panels into one layout, shows only the current type's panel, and creates the edit
 * watcher last. OK gathers the edited fields of every panel into the copy, saves just those fields
 * plus the delay key, and then updates the settings in use, the layer delay and the card library
 * from what actually reached the files.
 */
#include "LaserParamSet.h"
#include "ui_LaserParamSet.h"

#include "EnterKey.h"
#include "LanguageManager.h"
#include "LaserParamFilber.h"
#include "LaserParamYAG.h"
#include "LaserParamYLR.h"
#include "LaserSelect.h"
#include "MachineBox.h"
#include "MarkingMParam_TQ.h"
#include "ModalSeam.h"
#include "OperatorEdits.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "RunLaserStart.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"

#include <QVBoxLayout>

LaserParamSet::LaserParamSet(QWidget* parent) : QDialog(parent), ui(new Ui::LaserParamSet)
{
    ui->setupUi(this);
    SetUIText();
    const char* const modes[] = {"无分光",
                                 "时间分光",
                                 "高速分光",
                                 "能量分光(主)",
                                 "能量分光(从)--2分光",
                                 "能量分光(从)--3分光",
                                 "能量分光(从)--4分光"};
    for (const char* mode : modes)
        ui->comboBoxLaserSpectral->addItem(LanguageManager::GetLanText(mode));
    const RunLaserStart* laser = RunLaserStart::Instance();
    // A stored mode outside the list leaves the first entry showing; it stays stored as it is
    // unless the operator picks a mode.
    if (laser->m_VknType >= 0 && laser->m_VknType < ui->comboBoxLaserSpectral->count())
        ui->comboBoxLaserSpectral->setCurrentIndex(laser->m_VknType);
    ui->checkBoxDAZero->setChecked(laser->m_MarkEndResetDaToZero == 1);
    ui->checkBoxEnableLock->setChecked(laser->m_LockLaserAllow == 1);
    ui->spinBoxLockIndex->setValue(laser->m_LockLaserSwitchIO);
    // The lock output number is editable only while locking is on; the check box's slot keeps this
    // in step afterwards.
    ui->spinBoxLockIndex->setEnabled(ui->checkBoxEnableLock->isChecked());

    // All three panels share ui->widget's layout; SetLaserParamUI hides them all and shows at most
    // one, so SPI, EP and unknown types show none.
    auto* layout = new QVBoxLayout(ui->widget);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pYLR = new LaserParamYLR(ui->widget);
    m_pYAG = new LaserParamYAG(ui->widget);
    m_pFilber = new LaserParamFilber(ui->widget);
    for (QWidget* panel : {static_cast<QWidget*>(m_pYLR), static_cast<QWidget*>(m_pYAG),
                           static_cast<QWidget*>(m_pFilber)})
        layout->addWidget(panel);
    ui->spinBox->setValue(SystemParam::Instance()->GetChangeLayerDelay());
    SetLaserParamUI();
    // Created after every widget holds its loaded value, so the loading precedes watching.
    m_pEdits = new OperatorEdits(this);
    m_pEdits->Watch({ui->comboBoxLaserSpectral, ui->checkBoxDAZero, ui->spinBox, ui->checkBoxEnableLock,
                     ui->spinBoxLockIndex});
    // Enter confirms; it never opens the laser choice.
    EnterKey::PressesOnly(*this, ui->pushButtonOK);
}

LaserParamSet::~LaserParamSet()
{
    delete ui;
}

void LaserParamSet::SetUIText()
{
    setWindowTitle(LanguageManager::GetLanText("激光器主机设置"));
    ui->labelWarning->setText(LanguageManager::GetLanText("注意:参数为重启软件生效"));
    ui->labelLaserSpectral->setText(LanguageManager::GetLanText("激光器分光选择"));
    ui->pushButtonSelectLaser->setText(LanguageManager::GetLanText("激光器选择"));
    ui->groupBoxCommonParam->setTitle(LanguageManager::GetLanText("激光器通用参数"));
    ui->checkBoxDAZero->setText(LanguageManager::GetLanText("工作文档完成后是否降DA置为0"));
    ui->label->setText(LanguageManager::GetLanText("切换波形延时(ms)"));
    ui->checkBoxEnableLock->setText(LanguageManager::GetLanText("启用锁光控制"));
    ui->labelLock->setText(LanguageManager::GetLanText("锁光输出号"));
    ui->pushButtonOK->setText(LanguageManager::GetLanText("确认"));
}

void LaserParamSet::SetLaserParamUI()
{
    m_pYLR->hide();
    m_pYAG->hide();
    m_pFilber->hide();
    switch (MarkingMParam_TQ::Instance()->GetMarkCardType()) {
    case MarkCard_FIBER:
        ui->groupBoxSpecialParam->setTitle(QStringLiteral("FILBER"));
        m_pFilber->show();
        break;
    case MarkCard_YLR:
    case MarkCard_YLM:
        ui->groupBoxSpecialParam->setTitle(QStringLiteral("YLR/YLM"));
        m_pYLR->show();
        break;
    case MarkCard_YAG:
        ui->groupBoxSpecialParam->setTitle(QStringLiteral("YAG"));
        m_pYAG->show();
        break;
    case MarkCard_SPI:
        ui->groupBoxSpecialParam->setTitle(QStringLiteral("SPI"));
        break;
    case MarkCard_EP:
        ui->groupBoxSpecialParam->setTitle(QStringLiteral("EP"));
        break;
    default:
        break;
    }
}

void LaserParamSet::on_checkBoxEnableLock_stateChanged(int)
{
    ui->spinBoxLockIndex->setEnabled(ui->checkBoxEnableLock->isChecked());
}

void LaserParamSet::on_pushButtonSelectLaser_clicked()
{
    // The type is taken before the choice dialog so the DA reset is reloaded only when the type
    // really changed.
    const MarkCardType before = MarkingMParam_TQ::Instance()->GetMarkCardType();
    LaserSelect select(this);
    ModalSeam::ExecDialog(select);
    // The panel is switched even when the type stayed the same.
    SetLaserParamUI();
    if (MarkingMParam_TQ::Instance()->GetMarkCardType() == before)
        return;
    // The card library reads the DA reset of the new type from another group.
    RunLaserStart* laser = RunLaserStart::Instance();
    laser->ReadMarkEndReset();
    // A DA-reset choice the operator already made is kept; otherwise the box shows the new type's
    // value.
    if (!m_pEdits->IsEdited(ui->checkBoxDAZero))
        ui->checkBoxDAZero->setChecked(laser->m_MarkEndResetDaToZero == 1);
}

void LaserParamSet::on_pushButtonOK_clicked()
{
    RunLaserStart* inUse = RunLaserStart::Instance();
    // Edits go into a copy so the settings in use change only after the files are written.
    RunLaserStart edited(*inUse);
    RunLaserStart::Fields fields;
    // Every panel applies, shown or hidden, so a panel hidden by a later type change still passes
    // on what was edited in it.
    m_pYLR->Apply(edited, fields);
    m_pYAG->Apply(edited, fields);
    m_pFilber->Apply(edited, fields);
    const OperatorEdits& edits = *m_pEdits;
    if (edits.IsEdited(ui->comboBoxLaserSpectral))
        edited.Take(fields, &RunLaserStart::m_VknType, ui->comboBoxLaserSpectral->currentIndex());
    if (edits.IsEdited(ui->checkBoxDAZero))
        edited.Take(fields, &RunLaserStart::m_MarkEndResetDaToZero, ui->checkBoxDAZero->isChecked() ? 1 : 0);
    if (edits.IsEdited(ui->checkBoxEnableLock))
        edited.Take(fields, &RunLaserStart::m_LockLaserAllow, ui->checkBoxEnableLock->isChecked() ? 1 : 0);
    if (edits.IsEdited(ui->spinBoxLockIndex))
        edited.Take(fields, &RunLaserStart::m_LockLaserSwitchIO, ui->spinBoxLockIndex->value());

    // The waveform-change delay is the card library's key, so it goes into
    // the file before the library reloads it.
    const bool delayEdited = edits.IsEdited(ui->spinBox);
    // The lambda captures the value, so the key writes what the spin box held when OK was pressed.
    const int delay = ui->spinBox->value();
    RunLaserStart::CardKeys delayKey;
    if (delayEdited) {
        delayKey = [delay](ProfIniFile& ini) {
            ini.Write(QStringLiteral("LASER"), QStringLiteral("ChangeWaveNoDelay_ms"), QString::number(delay));
        };
    }
    QStringList unwritten;
    QStringList written;
    // With nothing edited no file is touched; both lists stay empty, so the copy replaces the
    // settings in use unchanged and the card library still reloads its file.
    if (!fields.isEmpty() || delayEdited)
        edited.SaveFields(fields, delayKey, &unwritten, &written);

    // The settings in use, the laser and the card library take only what
    // the files hold; on a failure the dialog keeps the operator's values
    // for another "确认".
    const bool cardFileWritten = written.contains(QStringLiteral("REDuroRiza.cfg"));
    // Taken before the settings in use are replaced or reread, so a CW/QCW switch that reached the
    // files triggers ChangeYLRLaserType.
    const int modeBefore = inUse->m_YlrQcw;
    if (unwritten.isEmpty())
        *inUse = edited;
    else
        inUse->ReadParam();
    // The layer delay follows the spin box only when the card file holding its key was written.
    if (delayEdited && cardFileWritten)
        SystemParam::Instance()->SetChaneLayerDelay(delay);
    if (inUse->m_YlrQcw != modeBefore)
        inUse->ChangeYLRLaserType(inUse->m_YlrQcw);
    // The card library reloads when everything was written, or at least its own file was.
    if (unwritten.isEmpty() || cardFileWritten)
        TQ_SetCardParaFile(ProgramDir::filePath(QStringLiteral("/ini/REDuroRiza.cfg")).toLatin1().constData());
    // The dialog stays open after a failure so the operator can press OK again.
    if (!unwritten.isEmpty()) {
        MachineBox::ShowSaveFailed(unwritten, this);
        return;
    }
    accept();
}
