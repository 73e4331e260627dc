/*
 * Keeps the figures of the current run in one singleton, each read and write under a single mutex.
 * Get hands back a copy taken under the lock, and Set moves the new value in under it. The setters
 * for start, end and open times, run count, program name and result also log a note through
 * MarkLog once the lock is released; the remaining setters log nothing.
 */
#include "RunDataGather.h"

#include "MarkLog.h"

#include <mutex>

RunDataGather* RunDataGather::m_pInstance = nullptr;

RunDataGather* RunDataGather::Instance()
{
    static std::once_flag once;
    // call_once makes the first creation safe when several threads ask at once; the instance is
    // never deleted.
    std::call_once(once, [] { m_pInstance = new RunDataGather(); });
    return m_pInstance;
}

RunDataGather::RunDataGather()
{
    // All three times start at construction, so none reads as null before its setter runs.
    const QDateTime now = QDateTime::currentDateTime();
    m_StartTime = now;
    m_EndTime = now;
    m_OpenTime = now;
}

template <class T>
T RunDataGather::Get(const T& field) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return field;
}

template <class T>
void RunDataGather::Set(T& field, T value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    field = std::move(value);
}

void RunDataGather::Note(const QString& text)
{
    // Called after Set has dropped the lock, so logging never holds m_mutex.
    MarkLog::Instance()->ShowNode(NoteType::Running, text);
}

QDateTime RunDataGather::GetStartTimeStamp() const { return Get(m_StartTime); }
QDateTime RunDataGather::GetEndTimeStamp() const { return Get(m_EndTime); }
QDateTime RunDataGather::GetOpenTimeStamp() const { return Get(m_OpenTime); }
int RunDataGather::GetRunCount() const { return Get(m_nRunCount); }
QString RunDataGather::GetDocName() const { return Get(m_strDocName); }
bool RunDataGather::GetRunResult() const { return Get(m_bRunResult); }
RunStatus RunDataGather::GetRunStatus() const { return Get(m_RunStatus); }
QString RunDataGather::GetCurDocName() const { return Get(m_strCurDocName); }
QString RunDataGather::GetErrInfo() const { return Get(m_strErrInfo); }
long long RunDataGather::GetRunTime() const { return Get(m_llRunTime); }
bool RunDataGather::GetLaserAlarm() const { return Get(m_bLaserAlarm); }
QVector<LayerData> RunDataGather::GetLayerList() const { return Get(m_LayerList); }
QVector<int> RunDataGather::GetLayerNums() const { return Get(m_LayerNums); }

void RunDataGather::SetStartTimeStamp(QDateTime time)
{
    Set(m_StartTime, time);
    // A reader on another thread may see the new time before the note is logged.
    Note(QString::fromUtf8("运行开始"));
}

void RunDataGather::SetEndTimeStamp(QDateTime time)
{
    Set(m_EndTime, time);
    Note(QString::fromUtf8("运行完成"));
}

void RunDataGather::SetOpenTimeStamp(QDateTime time)
{
    Set(m_OpenTime, time);
    Note(QString::fromUtf8("软件开机"));
}

void RunDataGather::SetRunCount(int count)
{
    Set(m_nRunCount, count);
    Note(QString::fromUtf8("运行次数") + QString::number(count));
}

void RunDataGather::SetDocName(QString name)
{
    // name is copied, not moved, because the note below still needs it.
    Set(m_strDocName, name);
    Note(QString::fromUtf8("运行程序名") + name);
}

void RunDataGather::SetRunResult(bool success)
{
    Set(m_bRunResult, success);
    Note(QString::fromUtf8(success ? "运行成功" : "运行失败"));
}

// These setters change the value without writing a note.
void RunDataGather::SetRunStatus(RunStatus status) { Set(m_RunStatus, status); }
void RunDataGather::SetCurDocName(QString name) { Set(m_strCurDocName, std::move(name)); }
void RunDataGather::SetErrInfo(QString text) { Set(m_strErrInfo, std::move(text)); }
void RunDataGather::SetRunTime(long long milliseconds) { Set(m_llRunTime, milliseconds); }
void RunDataGather::SetLaserAlarm(bool alarm) { Set(m_bLaserAlarm, alarm); }
void RunDataGather::SetLayerList(QVector<LayerData> layers) { Set(m_LayerList, std::move(layers)); }
void RunDataGather::SetLayerNums(QVector<int> numbers) { Set(m_LayerNums, std::move(numbers)); }
