#include "DocumentMarkRun.h"

#include "IMarkCardBase.h"
#include "IModbusLaser.h"
#include "IOOutputSet.h"
#include "LayerParamEx.h"
#include "MarkLog.h"
#include "MarkShapeContainer.h"
#include "MarkTool.h"
#include "QRulerView.h"
#include "RunDataGather.h"
#include "SystemParam.h"
#include "TQMarkCardLib.h"

#include <QMutex>
#include <climits>
#include <cmath>

namespace {
bool IsWaveNumber(int wave)
{
    return wave >= 0 && wave < LayerParamEx::WaveCount;
}

bool IsOutputBit(int bit)
{
    return bit >= 0 && bit < 32;
}

// Microseconds the card can take: never negative, never above the unsigned
// range, and 0 for a value that is not a number.
unsigned int ToCardMicroseconds(double us)
{
    if (!(us > 0))
        return 0;
    if (us >= static_cast<double>(UINT_MAX))
        return UINT_MAX;
    return static_cast<unsigned int>(us);
}

// The card library takes the interval as an int.
int ToIntervalMicroseconds(double us)
{
    if (!(us > 0))
        return 0;
    if (us >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(us);
}

// The laser's off time between pulses of a waveform record, in µs, from its
// pulse frequency and the share of power used. False when the record gives
// no frequency (a zero or broken divisor included) or a period no longer
// than the pulse: then the laser needs no off time.
bool LaserOffGap(const LYQCWWave& wave, double& gapUs)
{
    const double pulseUs = wave.PulseWidth * 1000;
    const double divisor = wave.PulseWidth * wave.Peck / 1000;
    if (divisor == 0 || !std::isfinite(divisor))
        return false;
    const double frequency = wave.MeanPower / divisor;
    if (frequency == 0 || !std::isfinite(frequency))
        return false;
    const double period = 1000000 / frequency;
    if (!(period > pulseUs))
        return false;
    const double used = wave.PowerUsed / 100;
    if (used == 0 || !std::isfinite(used))
        return false;
    gapUs = period / used - pulseUs;
    return std::isfinite(gapUs);
}

QString Pair(double x, double y)
{
    return QString::number(x, 'g', 6) + "," + QString::number(y, 'g', 6);
}

// How long a pass waits for the GUI thread to apply the nudges the last pass
// held; those still held afterwards wait for the next pass end.
const int kHeldNudgesWaitMs = 200;

// The document's view in a marking pass while this lives (see
// QRulerView::BeginMarkPass); a document without a view has no nudges.
class PassGate
{
public:
    explicit PassGate(QRulerView* view) : m_pView(view) { Begin(); }
    ~PassGate() { End(); }
    PassGate(const PassGate&) = delete;
    PassGate& operator=(const PassGate&) = delete;

    void Begin()
    {
        if (m_pView && !m_bIn)
            m_pView->BeginMarkPass(kHeldNudgesWaitMs);
        m_bIn = true;
    }
    void End()
    {
        if (m_pView && m_bIn)
            m_pView->EndMarkPass();
        m_bIn = false;
    }

private:
    QRulerView* m_pView;
    bool m_bIn = false;
};
}

DocumentMarkRun::DocumentMarkRun(MarkShapeContainer& doc, IMarkCardBase& card, LayerParamEx& layers,
                                 const QVector<MarkTool*>& picked, bool loop)
    : m_doc(doc),
      m_card(card),
      m_layers(layers),
      m_settings(*SystemParam::Instance()),
      m_picked(picked),
      m_type(card.GetMarkType()),
      m_bLoop(loop)
{
}

bool DocumentMarkRun::Run()
{
    if (IsWork())
        MarkShapeContainer::ResetFinishIO();
    const QDateTime start = QDateTime::currentDateTime();
    RunDataGather::Instance()->SetStartTimeStamp(start);
    RunDataGather::Instance()->SetRunStatus(RunStatus_Marking);
    // Nudges wait between passes: each pass marks the objects of one moment.
    PassGate gate(m_doc.GetOwerView());
    if (IsWork()) {
        SendWaveforms();
        MoveToFirstPoint();
    }
    m_card.InitList(m_settings.EndPointType);
    ReadLoopSettings();
    for (;;) {
        GasOn();
        MarkPass();
        gate.End();
        if (!NextPass())
            break;
        gate.Begin();
    }
    m_card.StartMark();
    const bool result = !Stopped() && m_bRunOk;
    RecordStatistics(start, result);
    return result;
}

bool DocumentMarkRun::Stopped() const
{
    return m_card.IsMarkStop();
}

// Every distinct waveform of the run goes to the Modbus laser once, before
// the first vector.
void DocumentMarkRun::SendWaveforms()
{
    IModbusLaser* laser = IModbusLaser::Instance();
    if (!laser)
        return;
    QVector<int> waves;
    for (MarkTool* record : m_picked) {
        LayerData layer;
        m_layers.GetLayerData(record->GetTool()->GetLayerNumber(), layer);
        if (IsWaveNumber(layer.Waveform) && !waves.contains(layer.Waveform))
            waves.append(layer.Waveform);
    }
    for (int w : waves) {
        const LYQCWWave& wave = m_layers.m_QCWWave[w];
        laser->SetQCWParam(wave.LaserMode, w, wave.Peck, wave.PulseWidth, wave.PWMPeak, wave.PWMFRE,
                           wave.PWM, wave.GasDelay, wave.EyeDelay);
    }
}

// The scanner waits on the first point before the list starts, so the first
// vector does not begin with a long jump.
void DocumentMarkRun::MoveToFirstPoint()
{
    if (!m_settings.FirstPointDelay)
        return;
    for (MarkTool* record : m_picked) {
        IMarkToolBase* tool = record->GetTool();
        if (!tool->HasMarkData())
            continue;
        m_bMovedToFirst = true;
        // The marking copy is built from the run's (cleared) corrections
        // first: a tool never marked before has none yet.
        m_doc.SetCCDOffSet(record);
        const QPointF first = tool->GetFirstPoint();
        LayerData layer;
        m_layers.GetLayerData(tool->GetLayerNumber(), layer);
        m_card.MoveMirrorPos(first.x(), first.y(), layer.JumpVel, 0);
        return;
    }
}

void DocumentMarkRun::ReadLoopSettings()
{
    double delayMs = 0;
    QString caption;
    IOOutputSet::Instance()->GetProtectGas(m_nGasBit, delayMs, caption);
    if (!IsOutputBit(m_nGasBit))
        m_nGasBit = -1;
    m_nGasDelayUs = ToCardMicroseconds(delayMs * 1000);
    m_bBufLoop = m_settings.UsedBufLoop();
    m_nLoopDelayUs = ToCardMicroseconds(std::trunc(m_settings.LoopMarkDelay()) * 1000);
}

void DocumentMarkRun::GasOn()
{
    if (!IsWork() || m_nGasBit < 0)
        return;
    const unsigned int mask = 1u << m_nGasBit;
    m_card.AddBufOutput(mask, mask, 0, 0);
    m_card.AddBufDelay(m_nGasDelayUs);
}

void DocumentMarkRun::MarkPass()
{
    m_nPrevWave = -1;
    const int count = m_picked.size();
    for (int i = 0; i < count; ++i) {
        MarkTool* record = m_picked[i];
        IMarkToolBase* tool = record->GetTool();
        if (m_bLoop && !IsWork())
            WaitForPainter();
        if (m_doc.TakeRefreshRedView()) {
            m_card.StartMark();
            m_card.InitList(m_settings.EndPointType);
        }
        if (IsWork())
            SetLaserOffInterval(*tool);
        if (i == 0 && m_bMovedToFirst)
            m_card.AddBufDelay(ToCardMicroseconds(m_settings.FirstPointDelayTime));
        if (Stopped()) {
            m_bRunOk = false;
            return;
        }
        tool->setMarkShapeContainer(&m_doc);
        m_doc.SetCCDOffSet(record);
        if (tool->HasMarkData())
            LogPosition(*tool);
        m_result = record->Mark(&m_card, &m_layers, m_picked, i);
        if (m_result.m_nStatus == 1) {
            m_messages.append(QString::number(i + 1) + "." + tool->GetMarkToolName()
                              + QString::fromUtf8("：") + m_result.m_strMessage);
            if (m_result.m_nAction == MarkToolResult::EndRun) {
                m_bRunOk = false;
                m_bLoop = false;
                return;
            }
            Follow(m_result, i);
        }
        if (Stopped()) {
            m_bRunOk = false;
            return;
        }
    }
}

// The index before the object the run continues with; the loop's increment
// takes it there.
void DocumentMarkRun::Follow(const MarkToolResult& result, int& index)
{
    if (result.m_nAction == MarkToolResult::ContinueAfterCursor)
        index = MarkShapeContainer::FindCursor(m_picked, 0, result.m_nTarget);
    else if (result.m_nAction == MarkToolResult::ContinueAtIndex)
        index = result.m_nTarget < 0 ? m_picked.size() - 1 : result.m_nTarget - 1;
}

// Gas off, then whether another pass follows.
bool DocumentMarkRun::NextPass()
{
    if (IsWork() && m_nGasBit >= 0) {
        const unsigned int mask = 1u << m_nGasBit;
        if (Stopped())
            m_card.SetOutput(mask, 0);
        else
            m_card.AddBufOutput(mask, 0, 0, 0);
    }
    if (m_bLoop && m_bBufLoop) {
        if (Stopped())
            return false;
        m_card.AddBufDelay(m_nLoopDelayUs);
        return !Stopped();
    }
    if (m_bLoop && !IsWork())
        return !Stopped();
    return false;
}

// A looping preview lets a paint of the canvas finish before it takes the
// next object.
void DocumentMarkRun::WaitForPainter()
{
    QRulerView* view = m_doc.GetOwerView();
    if (!view)
        return;
    QRulerView::PaintLocker wait(view->GetPaintLock());
}

void DocumentMarkRun::SetLaserOffInterval(IMarkToolBase& tool)
{
    LayerData layer;
    m_layers.GetLayerData(tool.GetLayerNumber(), layer);
    const int wave = layer.Waveform;
    if (wave == m_nPrevWave || !m_settings.GetEnableLayLaser())
        return;
    double gap = 0;
    if (!IsWaveNumber(wave) || !LaserOffGap(m_layers.m_QCWWave[wave], gap))
        TQ_SetLaserOffOnMinInteval(0);
    else if (gap >= 0)
        TQ_SetLaserOffOnMinInteval(ToIntervalMicroseconds(gap));
    double previousGap = 0;
    if (IsWaveNumber(m_nPrevWave) && LaserOffGap(m_layers.m_QCWWave[m_nPrevWave], previousGap)
        && previousGap > 0)
        m_card.AddBufDelay(ToCardMicroseconds(previousGap));
    m_nPrevWave = wave;
}

void DocumentMarkRun::LogPosition(IMarkToolBase& tool)
{
    MarkLog* log = MarkLog::Instance();
    if (!log->EnableNote(NoteType::Debug))
        return;
    const QPointF centre = tool.BoundRect().center();
    const QPointF first = tool.GetFirstPoint();
    log->ShowNode(NoteType::Debug, QString::fromUtf8("中心坐标:") + Pair(centre.x(), centre.y()));
    log->ShowNode(NoteType::Debug, QString::fromUtf8("首点坐标:") + Pair(first.x(), first.y()));
}

void DocumentMarkRun::RecordStatistics(const QDateTime& start, bool result)
{
    RunDataGather* stats = RunDataGather::Instance();
    stats->SetRunCount(stats->GetRunCount() + 1);
    stats->SetRunResult(result);
    QRulerView* view = m_doc.GetOwerView();
    stats->SetDocName(view ? view->GetFileName() : QString());
    stats->SetRunStatus(RunStatus_Idle);
    const QVector<int> numbers = UsedLayers();
    QVector<LayerData> list;
    for (int n : numbers) {
        LayerData layer;
        m_layers.GetLayerData(n, layer);
        list.append(layer);
    }
    stats->SetLayerList(list);
    stats->SetLayerNums(numbers);
    const QDateTime end = QDateTime::currentDateTime();
    stats->SetEndTimeStamp(end);
    stats->SetRunTime(start.msecsTo(end));
}

// Fill layers of the first three fill records, then the object's own layer
// when it marks anything; layer 0 when nothing was found.
QVector<int> DocumentMarkRun::UsedLayers() const
{
    const int kCountedFills = 3;
    QVector<int> numbers;
    for (MarkTool* record : m_picked) {
        bool markEdge = false;
        bool fillFirst = false;
        bool showSimple = false;
        QVector<FillParam> fills = record->GetFillParam(markEdge, fillFirst, showSimple);
        fills.resize(kCountedFills);
        for (const FillParam& fill : fills) {
            if (fill.m_bEnable && !numbers.contains(fill.m_nLayer))
                numbers.append(fill.m_nLayer);
        }
        IMarkToolBase* tool = record->GetTool();
        if (!numbers.contains(tool->GetLayerNumber()) && tool->HasMarkData())
            numbers.append(tool->GetLayerNumber());
    }
    if (numbers.isEmpty())
        numbers.append(0);
    return numbers;
}
