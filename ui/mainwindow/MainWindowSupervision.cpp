// The main window's supervision of the machine: every 30 ms one cycle in the
// GUI thread reads the card's inputs, keeps the safety-alarm word, drives the
// tower light and the indicators, and turns run, stop, pause and preview
// inputs into run commands.

#include "MainWindow.h"
#include "QRulerView.h"

#include "CalibrationMarking.h"

#include "AlarmCtrl.h"
#include "GlassParam.h"
#include "IOCheckedSys.h"
#include "IOFunctionEdge.h"
#include "IOOutputSet.h"
#include "LanguageManager.h"
#include "LaserAlarmPara.h"
#include "LaserAlarmSet.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "MarkingMParam_TQ.h"
#include "RunDataGather.h"
#include "RunLaserStart.h"
#include "StatuseView.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"
#include "UpdateInputThread.h"

#include <QLabel>
#include <QMutexLocker>
#include <QTimer>

namespace {
// Number of show events the window has seen; the first starts the IO polling.
int m_FirstLoad = 0;
// No configured input function has been evaluated yet.
bool g_bFirst = true;

const unsigned int kAllSafetyBitsButLaser = ~unsigned(MainWindow::SafeLaserAlarm);

QString Name(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The functions whose bit stops runs: each reports its state at its first
// evaluation after the IO table was read, so a door open at start counts.
bool IsSafetyFunction(const QString& name)
{
    static const QStringList names = {
        Name("机台安全门1"), Name("机台安全门2"), Name("机台安全门3"), Name("机台安全门4"),
        Name("机台安全门5"), Name("安全光栅"),    Name("急停按钮"),    Name("激光器报警"),
        Name("水冷机报警"),
    };
    return names.contains(name);
}
}

void MainWindow::ResetSupervision()
{
    m_FirstLoad = 0;
    g_bFirst = true;
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_FirstLoad == 0) {
        m_pUpdateInputThread = new UpdateInputThread(Instance());
        m_pUpdateInputThread->setObjectName(QStringLiteral("UpdateInput"));
        m_pUpdateInputThread->start(QThread::InheritPriority);
    }
    ++m_FirstLoad;
}

int MainWindow::IsAccess(const QString& name, unsigned int input)
{
    return IOFunctionEdge(IOCheckedSys::Instance()->GetFunObject(name), input, g_bFirst,
                          IsSafetyFunction(name));
}

bool MainWindow::IsSafeAlarm(unsigned int bits)
{
    QMutexLocker locker(&m_mutexSafe);
    return (m_nSafeAlarm & bits) != 0;
}

void MainWindow::SetSafeAlarm(bool set, unsigned int bits)
{
    QMutexLocker locker(&m_mutexSafe);
    if (set)
        m_nSafeAlarm |= bits;
    else
        m_nSafeAlarm &= ~bits;
}

unsigned int MainWindow::GetSafeAlarm()
{
    QMutexLocker locker(&m_mutexSafe);
    return m_nSafeAlarm;
}

QVector<QString> MainWindow::GetAlarmInfos()
{
    const unsigned int word = GetSafeAlarm();
    QVector<QString> texts;
    for (unsigned int bit : m_vecAlarmBits) {
        if (word & bit)
            texts << m_mapAlarmInfo.value(bit, LanguageManager::GetLanText("未知错误"));
    }
    if (!texts.isEmpty())
        ShowDebugIno::ShowText(texts, QVector<DebugInfoType>(texts.size(), DebugInfoStatus));
    return texts;
}

bool MainWindow::CheckAlarmStatus()
{
    return GetAlarmInfos().isEmpty();
}

void MainWindow::timerUpDate()
{
    emit TimerUpDate();
}

void MainWindow::OnTimerUpDate()
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card || !card->IsCardOpend())
        return;
    OnResetAlarmStatus();
    CheckInput(card->GetInput());
    CheckFilberLaserAlarm();
    // The host's status reply tells whether the laser is in alarm, whichever
    // way it was found.
    RunDataGather::Instance()->SetLaserAlarm(IsSafeAlarm(SafeLaserAlarm) || m_bDetectedLaserAlarm);
    OnResetAlarmStatus();
}

void MainWindow::CheckInput(unsigned int input)
{
    RunDataGather* runData = RunDataGather::Instance();
    LaserAlarmPara* laserAlarm = LaserAlarmPara::Instance();
    if (laserAlarm->m_EnableLaserAlarm) {
        // Each cycle judges afresh: a custom rule never lowers the flag itself.
        bool alarm = false;
        const QString text = laserAlarm->DetectAlarm(alarm);
        m_bDetectedLaserAlarm = alarm;
        emit LaserAlarm(alarm, text);
        if (alarm)
            runData->SetRunStatus(RunStatus_LaserAlarm);
        else if (runData->GetRunStatus() == RunStatus_LaserAlarm)
            runData->SetRunStatus(RunStatus_Idle);
    } else {
        m_bDetectedLaserAlarm = false;
        emit LaserAlarm(false, QString());
        if (runData->GetRunStatus() == RunStatus_LaserAlarm) {
            runData->SetRunStatus(RunStatus_Idle);
            TQ_OutputError(0);
        }
    }
    if (!SystemParam::Instance()->EnableIO)
        return;
    CheckSafe(input);
    CheckRunStop(input);
    CheckMultiDoc(input);
    CheckAutoManual(input);
    if (m_pCurDoc)
        runData->SetCurDocName(m_pCurDoc->GetFileName());
}

void MainWindow::CheckSafe(unsigned int input)
{
    const unsigned int oldWord = GetSafeAlarm();
    IMarkCardBase* card = MarkCardInstance::Instance();
    bool mayStop = true;
    if (GlassParam::Instance()->IsCheckeSafeInRun())
        mayStop = card && card->GetMarkStatus() != MarkStatus_Stop;

    const int ready = IsAccess(Name("机台就绪"), input);
    if (ready == IOFunction_Active) {
        SetSafeAlarm(true, SafeMachineReady);
        if (mayStop)
            IOStopRun();
    } else if (ready == IOFunction_Inactive || (ready == IOFunction_NotActive && IsSafeAlarm(SafeMachineReady))) {
        SetSafeAlarm(false, SafeMachineReady);
    }

    const std::pair<const char*, unsigned int> doors[] = {
        {"机台安全门1", SafeDoor1}, {"机台安全门2", SafeDoor2}, {"机台安全门3", SafeDoor3},
        {"机台安全门4", SafeDoor4}, {"机台安全门5", SafeDoor5}, {"安全光栅", SafeLightCurtain},
    };
    for (const auto& door : doors)
        CheckSafeDoor(Name(door.first), mayStop, input, door.second);

    const std::pair<const char*, unsigned int> stops[] = {
        {"急停按钮", SafeEmergencyStop}, {"激光器报警", SafeLaserAlarm}, {"水冷机报警", SafeChillerAlarm},
    };
    for (const auto& stop : stops) {
        const int result = IsAccess(Name(stop.first), input);
        const bool laser = stop.second == SafeLaserAlarm;
        if (laser && result != IOFunction_Unchanged)
            m_bLaserInputAlarm = result == IOFunction_Active;
        if (result == IOFunction_Active) {
            IOStopRun();
            SetSafeAlarm(true, stop.second);
        } else if (result == IOFunction_Inactive || (result == IOFunction_NotActive && IsSafeAlarm(stop.second))) {
            // The card's own laser alarm holds the bit while it lasts.
            if (!(laser && m_bFiberAlarm))
                SetSafeAlarm(false, stop.second);
        }
    }

    const unsigned int word = GetSafeAlarm();
    m_pSafeAlarmCtrl->SetStatus((word & kAllSafetyBitsButLaser) ? AlarmColor_Red : AlarmColor_Green);
    IOOutputSet* lights = IOOutputSet::Instance();
    if (word != 0)
        lights->SetRed(card);
    else if (oldWord != 0)
        lights->SetYellow(card);
}

int MainWindow::CheckSafeDoor(const QString& name, bool mayStop, unsigned int input, unsigned int bit)
{
    const int result = IsAccess(name, input);
    if (result == IOFunction_Active) {
        SafetyStop(mayStop);
        SetSafeAlarm(true, bit);
    } else if (result == IOFunction_Inactive || (result == IOFunction_NotActive && IsSafeAlarm(bit))) {
        SetSafeAlarm(false, bit);
    }
    return result;
}

void MainWindow::SafetyStop(bool mayStop)
{
    if (!mayStop)
        return;
    if (GlassParam::Instance()->GetSafeTrigerType() != SafeTriger_Stop)
        IOPauseRun();
    else
        IOStopRun();
}

void MainWindow::CheckRunStop(unsigned int input)
{
    const int visible = MarkWindowIsVisible();
    // The first function that has just become active ends this cycle's
    // evaluation; the later ones are looked at in the next cycle.
    if (IsAccess(Name("终止"), input) == IOFunction_Active) {
        const IOFuncList* stop = IOCheckedSys::Instance()->GetFunObject(Name("终止"));
        if (stop && stop->m_bDelay)
            StopWithDelay(stop->m_DelayTime);
        else
            IOStopRun();
        return;
    }
    if (IsAccess(Name("运行"), input) == IOFunction_Active) {
        if (!CheckAlarmStatus())
            return;
        if (visible == MarkWindowNormal)
            IOStartRun();
        else if (visible == MarkWindowNone)
            ShowNormalMarkWindow();
        return;
    }
    if (IsAccess(Name("暂停"), input) == IOFunction_Active) {
        if (visible == MarkWindowNormal)
            IOPauseRun();
        return;
    }
    if (IsAccess(Name("红光预览"), input) == IOFunction_Active) {
        if (visible == MarkWindowNormal)
            IOStartPreview();
        else if (visible == MarkWindowNone)
            ShowNormalMarkWindow();
    }
}

void MainWindow::CheckAutoManual(unsigned int input)
{
    // Nothing hangs on manual and automatic: the evaluations only keep the
    // functions' remembered inputs current.
    IsAccess(Name("手动"), input);
    IsAccess(Name("自动"), input);
}

void MainWindow::CheckFilberLaserAlarm()
{
    if (MarkingMParam_TQ::Instance()->GetMarkCardType() != MarkCard_FIBER
        || !RunLaserStart::Instance()->m_FiberAlarm)
        return;
    IMarkCardBase* card = MarkCardInstance::Instance();
    unsigned int alarm = 0;
    card->SystemIsAlarm(alarm);
    const bool raised = (alarm & 1u) != 0;
    if (raised == m_bFiberAlarm)
        return;
    m_bFiberAlarm = raised;
    IOOutputSet* lights = IOOutputSet::Instance();
    if (raised) {
        // A laser in alarm ends what marks, as the alarm input does: a
        // calibration marking would otherwise go on firing.
        IOStopRun();
        SetSafeAlarm(true, SafeLaserAlarm);
        lights->SetRed(card);
        return;
    }
    if (!m_bLaserInputAlarm)
        SetSafeAlarm(false, SafeLaserAlarm);
    if (GetSafeAlarm() == 0)
        lights->SetYellow(card);
}

void MainWindow::StopWithDelay(int ms)
{
    // A timer of the window: a stop still pending when the window goes dies with it.
    QTimer::singleShot(ms, this, [this] { IOStopRun(); });
}

void MainWindow::OnResetAlarmStatus()
{
    bool red = false, green = false, yellow = false;
    IOOutputSet::Instance()->GetLightStatus(red, green, yellow);
    m_pLampRed->setEnabled(red);
    m_pLampGreen->setEnabled(green);
    m_pLampYellow->setEnabled(yellow);
}

void MainWindow::on_LaserAlarm(bool alarm, QString alarminfo)
{
    Q_UNUSED(alarminfo);
    if (alarm)
        m_pLaserAlarmCtrl->SetStatus(AlarmColor_Red, LanguageManager::GetLanText("激光器报警"));
    else
        m_pLaserAlarmCtrl->SetStatus(AlarmColor_Green, LanguageManager::GetLanText("激光器正常"));
}

void MainWindow::on_laserAlarm_clicked()
{
    auto* dialog = new LaserAlarmSet(nullptr);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

void MainWindow::UpdateIOSetting()
{
    IOOutputSet* outputs = IOOutputSet::Instance();
    int gas = -1;
    double delayMs = 0;
    QString gasName;
    outputs->GetProtectGas(gas, delayMs, gasName);
    int redLight = -1;
    QString redName;
    outputs->GetRedLight(redLight, redName);
    m_pStatusView->SetProtectGas(gas, gasName);
    m_pStatusView->SetRedLight(redLight, redName);
}
