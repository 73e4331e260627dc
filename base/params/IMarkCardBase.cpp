/*
 * Implements the shared part of a marking card. Most state queries answer a fixed value while the
 * card is closed, and otherwise forward to the card class's "Sub" operation. OpenCard starts the
 * cache thread only after a successful open, and CloseCard joins it before the card closes.
 * UpdateInput, called from that thread, refreshes the input and output words under separate locks,
 * and IO reads serve those caches with the output inversion applied. Layer parameters are copied,
 * with default-flagged layers replaced, before they reach the card class.
 */
#include "IMarkCardBase.h"

#include "IOOutputSet.h"
#include "MarkLog.h"
#include "SystemParam.h"
#include "UpdataIOThread.h"

#include <chrono>

// There are six names, matching MarkCardCount.
const QString IMarkCardBase::MarkCardTypeName[6] = {
    QStringLiteral("FIBER"), QStringLiteral("YLR"), QStringLiteral("YAG"),
    QStringLiteral("SPI"),   QStringLiteral("EP"),  QStringLiteral("YLM"),
};

namespace {
bool OutputsInverted()
{
    return IOOutputSet::Instance()->IsOutputInv();
}

// Replaces every layer flagged UseDefault by the global default, when there
// is one. A new layer is a copy of the default taken under its lock, as the
// GUI thread may replace the default meanwhile.
template <class Layers>
void ReplaceDefaultLayers(Layers& layers)
{
    // Without a global default, every layer passes through unchanged.
    if (!LayerData::GetDefaultLayerData())
        return;
    // Built once outside the loop, so every flagged layer receives the same copy.
    const LayerData standard;
    for (LayerData& layer : layers) {
        if (layer.UseDefault)
            layer = standard;
    }
}

bool BitOf(uint32_t word, int n)
{
    if (n < 0)
        return false;
    // n of 33 reads bit 1.
    return (word >> (n % 32)) & 1u;
}
}

IMarkCardBase::IMarkCardBase()
{
    m_StandardCalib.Read();
}

IMarkCardBase::~IMarkCardBase()
{
    StopIOThread();
}

bool IMarkCardBase::OpenCard()
{
    // A second open keeps the card and the one running cache thread.
    if (m_bCardOpen.load())
        return true;
    const bool opened = OpenCardSub();
    m_bCardOpen.store(opened);
    if (!opened)
        return false;
    // The thread starts only after the open flag is set, so its first card calls find the card
    // open.
    m_pIOThread = std::make_unique<UpdataIOThread>(this);
    m_pIOThread->start(QThread::InheritPriority);
    return true;
}

void IMarkCardBase::CloseCard()
{
    if (!m_bCardOpen.load())
        return;
    // The thread is joined before the card closes, so none of its card calls
    // can overlap the close.
    StopIOThread();
    CloseCardSub();
    m_bCardOpen.store(false);
}

void IMarkCardBase::StopIOThread()
{
    if (!m_pIOThread)
        return;
    // Stop, then Join, then reset: the object must not be destroyed while its thread still runs.
    m_pIOThread->Stop();
    m_pIOThread->Join();
    m_pIOThread.reset();
}

void IMarkCardBase::UpdateInput()
{
    // The card is read outside the lock, so a slow card call never blocks the readers of the
    // cache.
    const uint32_t input = GetInputSub();
    uint32_t last;
    {
        std::lock_guard<std::mutex> lock(m_InputLock);
        // The previous word is kept only to detect and log a change.
        last = m_InputCache;
        m_InputCache = input;
    }
    // Written after the lock is released: every input read of every thread
    // waits on that lock, and a log line is a file write.
    if (input != last)
        MarkLog::Instance()->ShowNode(NoteType::Other,
            QString::asprintf("UpdateInput InputChanged:Last->%X,Input->%X", last, input));
    const uint32_t output = GetOutputSub();
    std::lock_guard<std::mutex> lock(m_OutputLock);
    m_OutputCache = output;
}

int IMarkCardBase::GetMarkInfo()
{
    return IsCardOpend() ? GetMarkInfoSub() : -1;
}

int IMarkCardBase::GetScanState()
{
    return IsCardOpend() ? GetScanStateSub() : -1;
}

QString IMarkCardBase::GetWaitInfo()
{
    return IsCardOpend() ? GetWaitInfoSub() : QString();
}

int IMarkCardBase::SystemIsAlarm(unsigned int& alarm)
{
    return IsCardOpend() ? SystemIsAlarmSub(alarm) : -1;
}

int IMarkCardBase::ClearAlarm()
{
    return IsCardOpend() ? ClearAlarmSub() : -1;
}

QString IMarkCardBase::GetCardVersion()
{
    return IsCardOpend() ? GetCardVersionSub() : QStringLiteral("-1");
}

void IMarkCardBase::MoveMirrorPos(double x, double y, double speed, int mode)
{
    if (IsCardOpend())
        MoveMirrorPosSub(x, y, speed, mode);
}

void IMarkCardBase::CheckRtn(unsigned int code)
{
    if (IsCardOpend())
        CheckRtnSub(code);
}

void IMarkCardBase::AddList(DOT3* points, int n, int layer)
{
    AddListSub(points, n, layer);
}

void IMarkCardBase::AddBufOutput(unsigned int mask, unsigned int value, unsigned int arg3, unsigned int arg4)
{
    AddBufOutputSub(mask, value, arg3, arg4);
}

void IMarkCardBase::AddBufDelay(unsigned int delayUs)
{
    AddBufDelaySub(delayUs);
}

int IMarkCardBase::SetCalibrationParam()
{
    return SetCalibrationParamSub();
}

int IMarkCardBase::SetCalibrationParam(StandardCalibParam* calib)
{
    return SetCalibrationParamSub(calib);
}

void IMarkCardBase::SetMarkType(MarkType type)
{
    m_MarkType.store(type);
}

MarkType IMarkCardBase::GetMarkType() const
{
    return m_MarkType.load();
}

void IMarkCardBase::SetMarkStaus(MarkStatus status)
{
    std::lock_guard<std::mutex> lock(m_StatusLock);
    m_MarkStatus = status;
}

MarkStatus IMarkCardBase::GetMarkStatus() const
{
    std::lock_guard<std::mutex> lock(m_StatusLock);
    return m_MarkStatus;
}

void IMarkCardBase::WaitTime(int ms)
{
    using Clock = std::chrono::steady_clock;
    const auto wanted = std::chrono::milliseconds(ms);
    Clock::duration elapsed{0};
    Clock::time_point t0 = Clock::now();
    do {
        // Only the time since the last pause check counts. With ms = 10 and a 50 ms pause in the
        // middle, the wait returns after about 10 ms of unpaused time.
        elapsed += Clock::now() - t0;
        MarkStatus status = GetMarkStatus();
        while (status == MarkStatus_Pause) {
            QThread::msleep(1);
            status = GetMarkStatus();
        }
        // Time spent paused does not count.
        t0 = Clock::now();
        // A stop ends the wait at once, even before any time has counted. For ms below 1, this is
        // the only exit.
        if (status == MarkStatus_Stop)
            return;
        QThread::msleep(1);
    } while (ms < 1 || elapsed < wanted);
}

unsigned int IMarkCardBase::GetInput()
{
    std::lock_guard<std::mutex> lock(m_InputLock);
    return m_InputCache;
}

bool IMarkCardBase::GetInputBit(int n)
{
    return BitOf(GetInput(), n);
}

unsigned int IMarkCardBase::GetOutput()
{
    uint32_t output;
    {
        std::lock_guard<std::mutex> lock(m_OutputLock);
        output = m_OutputCache;
    }
    // The cache holds the card's raw word. With inversion on, a raw 0x00000001 reads as
    // 0xFFFFFFFE.
    return OutputsInverted() ? ~output : output;
}

bool IMarkCardBase::GetOutputBit(int n)
{
    return BitOf(GetOutput(), n);
}

void IMarkCardBase::SetOutput(unsigned int mask, unsigned int value)
{
    // Only the value is inverted. The mask still selects the same outputs.
    SetOutputSub(mask, OutputsInverted() ? ~value : value);
}

void IMarkCardBase::SetOutput(unsigned int value)
{
    // Mask 0xFFFF: bits 16 and above stay as they are.
    SetOutput(0xFFFFu, value);
}

void IMarkCardBase::SetOutputBit(int n, int on)
{
    if (n < 0 || n > 31)
        return;
    // Any non-zero `on` counts as 1. Inversion turns 1 into 0 and 0 into 1.
    int level = on != 0 ? 1 : 0;
    if (OutputsInverted())
        level = 1 - level;
    SetOutputSubBit(n, level);
}

LayerParamEx IMarkCardBase::WithDefaultLayers(const LayerParamEx& layers)
{
    LayerParamEx copy(layers);
    ReplaceDefaultLayers(copy.m_LayerData);
    return copy;
}

void IMarkCardBase::DownLayerPara(LayerParamEx* layers, int n)
{
    if (!layers)
        return;
    // The card class gets a copy, so the caller's layers keep their UseDefault flags.
    LayerParamEx copy = WithDefaultLayers(*layers);
    DownLayerParaSub(&copy, n);
}

void IMarkCardBase::DownLayerPara(QVector<LayerData>& layers)
{
    QVector<LayerData> copy(layers);
    ReplaceDefaultLayers(copy);
    DownLayerParaSub(copy);
}

void IMarkCardBase::AddMarkPoint(const LayerParamEx& layers, int layer, DOT3 point, double ms)
{
    const LayerParamEx copy = WithDefaultLayers(layers);
    // One log line for each queued dot.
    MarkLog::Instance()->ShowNode(NoteType::MarkData,
        QString::asprintf("AddMarkPoint:%.3f,%.3f", point.x, point.y));
    AddMarkPointSub(copy, layer, point, ms);
}

void IMarkCardBase::AddJumpPoint(const LayerParamEx& layers, int layer, DOT3 point)
{
    AddJumpPointSub(WithDefaultLayers(layers), layer, point);
}

void IMarkCardBase::InitList(int)
{
    // The argument is not used. Without a settings instance, the previous end-point type stays.
    if (const SystemParam* settings = SystemParam::Instance())
        m_EndPointType = settings->EndPointType;
}

// The default does nothing and leaves both reply values untouched.
void IMarkCardBase::SendCtrlCmd(unsigned short, unsigned int, unsigned int, unsigned int*, unsigned int*)
{
}
