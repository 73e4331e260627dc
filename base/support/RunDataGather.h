#pragma once

#include "LayerData.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <mutex>

enum RunStatus : int {
    RunStatus_Idle = 0,
    RunStatus_Marking = 1,
    RunStatus_LaserAlarm = 3,
};

// The in-memory record of the runs since the program started, written by the
// marking threads and the GUI thread and read by the host links. Every getter
// and setter holds the record's lock while it copies a field; the notes to
// the operation log are written after the lock is released. Nothing is saved.
class RunDataGather
{
public:
    static RunDataGather* Instance();

    QDateTime GetStartTimeStamp() const;
    void SetStartTimeStamp(QDateTime time);
    QDateTime GetEndTimeStamp() const;
    void SetEndTimeStamp(QDateTime time);
    QDateTime GetOpenTimeStamp() const;
    void SetOpenTimeStamp(QDateTime time);
    int GetRunCount() const;
    void SetRunCount(int count);
    QString GetDocName() const;
    void SetDocName(QString name);
    bool GetRunResult() const;
    void SetRunResult(bool success);
    RunStatus GetRunStatus() const;
    void SetRunStatus(RunStatus status);
    QString GetCurDocName() const;
    void SetCurDocName(QString name);
    QString GetErrInfo() const;
    void SetErrInfo(QString text);
    long long GetRunTime() const;
    void SetRunTime(long long milliseconds);
    bool GetLaserAlarm() const;
    void SetLaserAlarm(bool alarm);
    QVector<LayerData> GetLayerList() const;
    void SetLayerList(QVector<LayerData> layers);
    QVector<int> GetLayerNums() const;
    void SetLayerNums(QVector<int> numbers);

    static RunDataGather* m_pInstance;

private:
    RunDataGather();

    template <class T>
    T Get(const T& field) const;
    template <class T>
    void Set(T& field, T value);
    static void Note(const QString& text);

    QDateTime m_StartTime;
    QDateTime m_EndTime;
    QDateTime m_OpenTime;
    int m_nRunCount = 0;
    QVector<LayerData> m_LayerList;
    QString m_strDocName;
    QString m_strCurDocName;
    bool m_bRunResult = false;
    RunStatus m_RunStatus = RunStatus_Idle;
    QString m_strErrInfo;
    long long m_llRunTime = 0;
    mutable std::mutex m_mutex;
    QVector<int> m_LayerNums;
    bool m_bLaserAlarm = false;
};
