/*
 * Answers IMarkCardBase's hardware calls from scripted fields and logs each call as a text line in
 * m_calls under m_mutex. List items go through Queued, which logs them and sets the has-data
 * event; InitList opens the list once, and StartMark closes it and clears that event. The input
 * and output words are atomics changed without the mutex, while downloaded tables and lists are
 * copied under it. GetInputSub notes which threads read inputs, so CloseCardSub can tell whether
 * the last reader had finished.
 */
#include "FakeMarkCard.h"

namespace {
// Ten significant digits in 'g' form: 12345.678 logs as "12345.678" and 2.0 as "2", with no
// trailing zeros.
QString Number(double value)
{
    return QString::number(value, 'g', 10);
}
}

FakeMarkCard::FakeMarkCard() = default;

FakeMarkCard::~FakeMarkCard()
{
    // CloseCard runs here, while this class's members still exist; a virtual call from the base
    // destructor would not reach these overrides.
    CloseCard();
}

void FakeMarkCard::Record(const QString& call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append(call);
}

void FakeMarkCard::Queued(const QString& call)
{
    Record(call);
    m_EventHasData.Set();
}

QStringList FakeMarkCard::Calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

void FakeMarkCard::ClearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

QVector<LayerParamEx> FakeMarkCard::DownloadedTables() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tables;
}

QVector<QVector<LayerData>> FakeMarkCard::DownloadedLists() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lists;
}

QVector<LayerParamEx> FakeMarkCard::MarkPointTables() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_markPointTables;
}

int FakeMarkCard::ReaderThreads() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readers.size();
}

void FakeMarkCard::InitList(int endPointType)
{
    IMarkCardBase::InitList(endPointType);
    // A second InitList while the list is still open returns after the base call, so queued data
    // and the log stay as they were.
    if (m_EventListOpen.WaitOne(0))
        return;
    m_EventListOpen.Set();
    m_EventHasData.Reset();
    // Clears a stop left by StopMark, so the new list starts unstopped.
    m_bTrigerStop.store(false);
    Record(QStringLiteral("InitList(%1,%2)").arg(GetMarkType()).arg(m_EndPointType));
}

void FakeMarkCard::StartMark()
{
    // With no open list, StartMark neither logs nor changes anything.
    if (!m_EventListOpen.WaitOne(0))
        return;
    Record(QStringLiteral("StartMark(%1)").arg(m_EndPointType));
    m_dbMarkTime = markTimeMs;
    m_EventHasData.Reset();
    m_EventListOpen.Reset();
}

void FakeMarkCard::StopMark()
{
    m_bTrigerStop.store(true);
    Record(QStringLiteral("StopMark"));
}

void FakeMarkCard::PauseMark() { Record(QStringLiteral("PauseMark")); }
void FakeMarkCard::ReStartMark() { Record(QStringLiteral("ReStartMark")); }
void FakeMarkCard::ResetCardFlash() { Record(QStringLiteral("ResetCardFlash")); }

bool FakeMarkCard::SetAlarmTime(int limit)
{
    alarmTime = limit;
    Record(QStringLiteral("SetAlarmTime(%1)").arg(limit));
    return true;
}

int FakeMarkCard::SystemIsAlarmSub(unsigned int& alarm)
{
    Record(QStringLiteral("SystemIsAlarmSub"));
    alarm = alarmWord;
    return alarmResult;
}

int FakeMarkCard::GetMarkInfoSub()
{
    Record(QStringLiteral("GetMarkInfoSub"));
    return markInfo;
}

int FakeMarkCard::GetScanStateSub()
{
    Record(QStringLiteral("GetScanStateSub"));
    return scanState;
}

QString FakeMarkCard::GetWaitInfoSub()
{
    Record(QStringLiteral("GetWaitInfoSub"));
    return waitInfo;
}

int FakeMarkCard::ClearAlarmSub()
{
    Record(QStringLiteral("ClearAlarmSub"));
    return clearAlarmResult;
}

void FakeMarkCard::AddBufOutputSub(unsigned int mask, unsigned int value, unsigned int arg3, unsigned int arg4)
{
    Queued(QStringLiteral("AddBufOutputSub(%1,%2,%3,%4)").arg(mask).arg(value).arg(arg3).arg(arg4));
}

void FakeMarkCard::SetOutputSubBit(int n, int level)
{
    Record(QStringLiteral("SetOutputSubBit(%1,%2)").arg(n).arg(level));
    // With n = 3 the bit is 0x8: level 0 clears it and any other level sets it. The loop retries
    // with the freshly read word whenever another thread changed the word in between, so
    // concurrent changes are not lost.
    const unsigned int bit = 1u << n;
    unsigned int word = m_outputWord.load();
    while (!m_outputWord.compare_exchange_weak(word, level ? (word | bit) : (word & ~bit))) {
    }
}

void FakeMarkCard::SetOutputSub(unsigned int mask, unsigned int value)
{
    Record(QStringLiteral("SetOutputSub(0x%1,0x%2)").arg(mask, 0, 16).arg(value, 0, 16));
    unsigned int word = m_outputWord.load();
    // Only the masked bits change: word 0xF0, mask 0x0F and value 0x05 give 0xF5.
    while (!m_outputWord.compare_exchange_weak(word, (word & ~mask) | (value & mask))) {
    }
}

unsigned int FakeMarkCard::GetInputSub()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Each reading thread is listed once. The last one is held in a QPointer, which reads null
        // once that thread object is deleted.
        QThread* reader = QThread::currentThread();
        if (!m_readers.contains(reader))
            m_readers.append(reader);
        m_lastReader = reader;
    }
    ++m_inputReads;
    return m_inputWord.load();
}

unsigned int FakeMarkCard::GetOutputSub()
{
    return m_outputWord.load();
}

void FakeMarkCard::AddJumpPointSub(const LayerParamEx&, int layer, DOT3 point)
{
    Queued(QStringLiteral("AddJumpPointSub(%1,%2,%3)").arg(layer).arg(Number(point.x), Number(point.y)));
}

void FakeMarkCard::AddMarkPointSub(const LayerParamEx& layers, int layer, DOT3 point, double ms)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_markPointTables.append(layers);
    }
    Queued(QStringLiteral("AddMarkPointSub(%1,%2,%3,%4)")
               .arg(layer).arg(Number(point.x), Number(point.y), Number(ms)));
}

void FakeMarkCard::AddListSub(DOT3* points, int n, int layer)
{
    // Fewer than two points is no polyline: no hook, no event and no log line.
    if (!points || n < 2)
        return;
    if (onPolyline) {
        QVector<QPointF> line;
        for (int i = 0; i < n; ++i)
            line.append(QPointF(points[i].x, points[i].y));
        onPolyline(line, layer);
    }
    // With recording off, the list still gets its has-data event, but no log line.
    if (!recordPolylines.load()) {
        m_EventHasData.Set();
        return;
    }
    QStringList coordinates;
    for (int i = 0; i < n; ++i)
        coordinates << Number(points[i].x) + QLatin1Char(' ') + Number(points[i].y);
    // Three points on layer 2 log as "AddListSub(2,3:0 0;1.5 0;1.5 2)".
    Queued(QStringLiteral("AddListSub(%1,%2:%3)").arg(layer).arg(n).arg(coordinates.join(QLatin1Char(';'))));
}

void FakeMarkCard::CheckRtnSub(unsigned int code)
{
    Record(QStringLiteral("CheckRtnSub(%1)").arg(code));
}

bool FakeMarkCard::OpenCardSub()
{
    Record(QStringLiteral("OpenCardSub"));
    return openResult.load();
}

void FakeMarkCard::CloseCardSub()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The mutex is the one GetInputSub holds while setting m_lastReader. The result is true when
    // no thread ever read inputs, when the thread object is gone, or when the thread has finished.
    // The line is appended directly because Record would lock the mutex a second time.
    m_readerGoneAtClose.store(m_lastReader.isNull() || m_lastReader->isFinished());
    m_calls.append(QStringLiteral("CloseCardSub"));
}

void FakeMarkCard::MoveMirrorPosSub(double x, double y, double speed, int mode)
{
    Record(QStringLiteral("MoveMirrorPosSub(%1,%2,%3,%4)").arg(Number(x), Number(y), Number(speed)).arg(mode));
    if (onMirrorMove)
        onMirrorMove();
}

void FakeMarkCard::DownLayerParaSub(QVector<LayerData>& layers)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lists.append(layers);
    }
    Record(QStringLiteral("DownLayerParaSub(list of %1)").arg(layers.size()));
}

void FakeMarkCard::DownLayerParaSub(LayerParamEx* layers, int n)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Only the first of the n tables is kept, while the log line shows n.
        m_tables.append(*layers);
    }
    Record(QStringLiteral("DownLayerParaSub(table,%1)").arg(n));
}

int FakeMarkCard::SetCalibrationParamSub()
{
    Record(QStringLiteral("SetCalibrationParamSub"));
    return calibrationResult.load();
}

int FakeMarkCard::SetCalibrationParamSub(StandardCalibParam* calib)
{
    // Logs the calibration's MaxArea, or "null" when none is passed.
    Record(QStringLiteral("SetCalibrationParamSub(%1)").arg(calib ? Number(calib->MaxArea) : QStringLiteral("null")));
    return calibrationResult.load();
}

void FakeMarkCard::AddBufDelaySub(unsigned int delayUs)
{
    Queued(QStringLiteral("AddBufDelaySub(%1)").arg(delayUs));
}

QString FakeMarkCard::GetCardVersionSub()
{
    Record(QStringLiteral("GetCardVersionSub"));
    return versionText;
}
