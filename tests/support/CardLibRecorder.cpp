/*
 * Defines the two card-library entry points with C linkage and keeps what they receive in one
 * process-wide record under one mutex. The motor call counts itself, runs the scripted hook and
 * returns the scripted result, and the interval call appends each interval it gets. Tests Reset
 * first, then script, then read the record back.
 */
#include "CardLibRecorder.h"

#include "TQMarkCardLib.h"

#include <mutex>

namespace {
struct Record
{
    std::mutex mutex;
    int motorParaCalls = 0;
    int motorParaResult = 0;
    std::function<void()> motorParaHook;
    QVector<int> intervals;
};

// A function-local static is built on first use, so the record exists before any caller, whatever
// order static objects start in.
Record& TheRecord()
{
    static Record record;
    return record;
}
}

void CardLibRecorder::Reset()
{
    Record& r = TheRecord();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.motorParaCalls = 0;
    r.motorParaResult = 0;
    r.motorParaHook = nullptr;
    r.intervals.clear();
}

int CardLibRecorder::MotorParaCalls()
{
    Record& r = TheRecord();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.motorParaCalls;
}

void CardLibRecorder::SetMotorParaResult(int result)
{
    Record& r = TheRecord();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.motorParaResult = result;
}

void CardLibRecorder::OnMotorPara(std::function<void()> hook)
{
    Record& r = TheRecord();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.motorParaHook = std::move(hook);
}

QVector<int> CardLibRecorder::LaserOffOnIntervals()
{
    Record& r = TheRecord();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.intervals;
}

extern "C" int TQ_VOR_SetMotorPara(void)
{
    Record& r = TheRecord();
    // The hook and result are copied under the lock and the hook runs only after the lock is
    // released, so a hook that reads the record does not block on this non-recursive mutex.
    std::function<void()> hook;
    int result = 0;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        ++r.motorParaCalls;
        hook = r.motorParaHook;
        result = r.motorParaResult;
    }
    if (hook)
        hook();
    return result;
}

extern "C" int TQ_SetLaserOffOnMinInteval(int interval)
{
    Record& r = TheRecord();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.intervals.append(interval);
    return 0;
}
