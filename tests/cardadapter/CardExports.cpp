/*
 * Implements the TQ_ card-library exports so that each call is recorded as the text
 * "name(arg,...)" in one process-wide State and returns a result the test scripted. Tests script
 * results with SetResults, set the values the exports report through the setters, attach callbacks
 * with OnCall, and read back the calls and the data sent. Every State access goes through one
 * mutex. The condition variable lets a test hold TQ_MarkEnd on one thread while another waits
 * until it is entered. Reset restores the defaults between tests.
 */
#include "CardExports.h"

#include <QHash>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {
struct Axis
{
    unsigned int status = 0;
    double position = 0;
};

struct State
{
    // Standard locks, which thread checkers see through (the test runs the
    // adapter from several threads at once).
    std::mutex mutex;
    std::condition_variable changed;
    QStringList calls;
    QHash<QString, QVector<int>> results;
    QHash<QString, int> callCounts;
    QHash<QString, std::function<void()>> hooks;
    // Word reported by TQ_GetHdVer; Reset restores this same value.
    unsigned int hardware = 0x300;
    unsigned int inputs = 0;
    unsigned int outputs = 0;
    unsigned int markInfo = 0;
    unsigned int markTime = 0;
    unsigned int alarm = 0;
    QByteArray waitInfo;
    QByteArray errorText = "error text";
    Axis axes[8];
    SBoxPara cali{};
    SBoxPara sentCali{};
    QByteArray markPara;
    // -1 until TQ_SetMarkPara is called.
    int markParaCount = -1;
    QVector<DOT3> vectorPoints;
    // holdMarkEnd makes TQ_MarkEnd block; markEndEntered and stopped report its progress and
    // release it.
    bool holdMarkEnd = false;
    bool markEndEntered = false;
    bool stopped = false;
};

State& S()
{
    // A function-local static: built on first use and shared by every thread.
    static State state;
    return state;
}

QString Arg(double value)
{
    // 'g' with 12 significant digits: 0.5 prints as "0.5" and 1.0 as "1".
    return QString::number(value, 'g', 12);
}
QString Arg(int value)
{
    return QString::number(value);
}
QString Arg(unsigned int value)
{
    return QString::number(value);
}
QString Arg(short value)
{
    return QString::number(value);
}
QString Arg(bool value)
{
    // Records true as 1 and false as 0.
    return QString::number(value ? 1 : 0);
}

template <class... Args>
QString Join(Args... args)
{
    // Join(1, 2.5) gives "1,2.5"; with no arguments the list is empty, so the call is recorded as
    // "TQ_InitCard()".
    const QStringList parts{Arg(args)...};
    return parts.join(QLatin1Char(','));
}

// Records the call and returns the scripted result; runs the hook unlocked.
template <class... Args>
int Record(const char* name, Args... args)
{
    State& s = S();
    std::function<void()> hook;
    int result = 0;
    {
        std::unique_lock<std::mutex> locker(s.mutex);
        const QString key = QString::fromLatin1(name);
        s.calls.append(key + QLatin1Char('(') + Join(args...) + QLatin1Char(')'));
        // Counts every call of this name, starting from 0 after SetResults.
        const int index = s.callCounts[key]++;
        const QVector<int> scripted = s.results.value(key);
        if (!scripted.isEmpty())
            result = scripted[qMin(index, scripted.size() - 1)];
        // The hook is copied under the lock and run after it is released, since std::mutex is not
        // recursive; a hook may then call other exports or Calls().
        hook = s.hooks.value(key);
        // Wakes any waiter, such as WaitForMarkEndEntered.
        s.changed.notify_all();
    }
    if (hook)
        hook();
    return result;
}

template <class T>
T Locked(T State::*member)
{
    std::unique_lock<std::mutex> locker(S().mutex);
    // Returns a copy taken under the lock, so callers never read State unlocked.
    return S().*member;
}

Axis AxisOf(int axis)
{
    std::unique_lock<std::mutex> locker(S().mutex);
    // An axis outside 0 to 7 reads as a zero status at position 0.
    return axis >= 0 && axis < 8 ? S().axes[axis] : Axis{};
}
}

void CardExports::Reset()
{
    State& s = S();
    std::unique_lock<std::mutex> locker(s.mutex);
    s.calls.clear();
    s.results.clear();
    s.callCounts.clear();
    s.hooks.clear();
    s.hardware = 0x300;
    s.inputs = s.outputs = s.markInfo = s.markTime = s.alarm = 0;
    s.waitInfo.clear();
    s.errorText = "error text";
    for (Axis& axis : s.axes)
        axis = Axis{};
    s.cali = SBoxPara{};
    s.sentCali = SBoxPara{};
    s.markPara.clear();
    s.markParaCount = -1;
    s.vectorPoints.clear();
    s.holdMarkEnd = false;
    s.markEndEntered = false;
    s.stopped = false;
}

QStringList CardExports::Calls()
{
    return Locked(&State::calls);
}

// Matches on the name plus "(", so CallsOf("TQ_Mark") does not pick up "TQ_MarkEnd(0)".
QStringList CardExports::CallsOf(const QString& name)
{
    QStringList out;
    for (const QString& call : Calls()) {
        if (call.startsWith(name + QLatin1Char('(')))
            out.append(call);
    }
    return out;
}

void CardExports::ClearCalls()
{
    std::unique_lock<std::mutex> locker(S().mutex);
    // Only the call list is cleared; scripted results, counts and hooks stay.
    S().calls.clear();
}

void CardExports::SetResults(const QString& name, const QVector<int>& results)
{
    std::unique_lock<std::mutex> locker(S().mutex);
    S().results[name] = results;
    // Resetting the count restarts the script at its first entry.
    S().callCounts[name] = 0;
}

void CardExports::OnCall(const QString& name, std::function<void()> hook)
{
    std::unique_lock<std::mutex> locker(S().mutex);
    S().hooks[name] = std::move(hook);
}

// Each generated setter stores one State member under the lock.
#define ORBISK_STANDIN_SETTER(function, member, type)                                              \
    void CardExports::function(type value)                                                         \
    {                                                                                              \
        std::unique_lock<std::mutex> locker(S().mutex);                                                           \
        S().member = value;                                                                        \
    }
ORBISK_STANDIN_SETTER(SetHardwareWord, hardware, unsigned int)
ORBISK_STANDIN_SETTER(SetInputs, inputs, unsigned int)
ORBISK_STANDIN_SETTER(SetOutputs, outputs, unsigned int)
ORBISK_STANDIN_SETTER(SetMarkInfo, markInfo, unsigned int)
ORBISK_STANDIN_SETTER(SetMarkTime, markTime, unsigned int)
ORBISK_STANDIN_SETTER(SetAlarmWord, alarm, unsigned int)
ORBISK_STANDIN_SETTER(SetWaitInfo, waitInfo, const QByteArray&)
ORBISK_STANDIN_SETTER(SetErrorText, errorText, const QByteArray&)
ORBISK_STANDIN_SETTER(SetCaliRecord, cali, const SBoxPara&)
#undef ORBISK_STANDIN_SETTER

void CardExports::SetAxis(int axis, unsigned int status, double position)
{
    std::unique_lock<std::mutex> locker(S().mutex);
    // Writes to an out-of-range axis are ignored.
    if (axis >= 0 && axis < 8)
        S().axes[axis] = Axis{status, position};
}

SBoxPara CardExports::LastSentCaliRecord()
{
    return Locked(&State::sentCali);
}

QByteArray CardExports::LastMarkPara()
{
    return Locked(&State::markPara);
}

int CardExports::LastMarkParaCount()
{
    return Locked(&State::markParaCount);
}

QVector<DOT3> CardExports::VectorPoints()
{
    return Locked(&State::vectorPoints);
}

void CardExports::HoldMarkEnd(bool hold)
{
    std::unique_lock<std::mutex> locker(S().mutex);
    // Also clears entered and stopped, so each hold starts a fresh round.
    S().holdMarkEnd = hold;
    S().markEndEntered = false;
    S().stopped = false;
}

void CardExports::ReleaseMarkEnd()
{
    std::unique_lock<std::mutex> locker(S().mutex);
    S().holdMarkEnd = false;
    // Wakes a TQ_MarkEnd blocked in its wait so it can return.
    S().changed.notify_all();
}

bool CardExports::WaitForMarkEndEntered(int timeoutMs)
{
    State& s = S();
    std::unique_lock<std::mutex> locker(s.mutex);
    // The predicate is checked before waiting, so an entry that already happened returns true at
    // once; a timeout returns false.
    return s.changed.wait_for(locker, std::chrono::milliseconds(timeoutMs), [&] { return s.markEndEntered; });
}

// ---- the exports -------------------------------------------------------------

extern "C" {

int TQ_GetErrInfo(int code, char** text, int size)
{
    const int result = Record("TQ_GetErrInfo", code, size);
    const QByteArray message = Locked(&State::errorText);
    // Copies at most size - 1 bytes and terminates them: size 4 with "error text" gives "err".
    if (text && *text && size > 0) {
        const int n = qMin(size - 1, message.size());
        std::memcpy(*text, message.constData(), size_t(n));
        (*text)[n] = '\0';
    }
    return result;
}

int TQ_InitCard(void) { return Record("TQ_InitCard"); }
int TQ_CloseCard(void) { return Record("TQ_CloseCard"); }
int TQ_SetCardParaFile(const char*) { return Record("TQ_SetCardParaFile"); }

int TQ_GetHdVer(unsigned int* version)
{
    const int result = Record("TQ_GetHdVer");
    // The version is written only when the scripted result is 0.
    if (result == 0 && version)
        *version = Locked(&State::hardware);
    return result;
}

int TQ_Enter_MarkEnv(void) { return Record("TQ_Enter_MarkEnv"); }
int TQ_Lever_MarkEnv(void) { return Record("TQ_Lever_MarkEnv"); }
int TQ_MarkStart(unsigned int type, int reserved, int keep) { return Record("TQ_MarkStart", type, reserved, keep); }

int TQ_MarkEnd(int keep)
{
    // Records first, then marks itself entered and, while held, blocks until ReleaseMarkEnd or
    // TQ_Mark_Stop.
    const int result = Record("TQ_MarkEnd", keep);
    State& s = S();
    std::unique_lock<std::mutex> locker(s.mutex);
    s.markEndEntered = true;
    s.changed.notify_all();
    while (s.holdMarkEnd && !s.stopped)
        s.changed.wait(locker);
    return result;
}

int TQ_Mark_Stop(int unused)
{
    const int result = Record("TQ_Mark_Stop", unused);
    std::unique_lock<std::mutex> locker(S().mutex);
    // Setting stopped releases a held TQ_MarkEnd just as ReleaseMarkEnd does.
    S().stopped = true;
    S().changed.notify_all();
    return result;
}

int TQ_Mark_Pause(void) { return Record("TQ_Mark_Pause"); }
int TQ_Mark_ReMark(void) { return Record("TQ_Mark_ReMark"); }
int TQ_ResetCardFlash(void) { return Record("TQ_ResetCardFlash"); }

int TQ_GetMarkTime(unsigned int* us)
{
    const int result = Record("TQ_GetMarkTime");
    *us = Locked(&State::markTime);
    return result;
}

int TQ_SendCtrlCmd(unsigned short code, unsigned int p1, unsigned int p2, unsigned int* r1, unsigned int* r2)
{
    const int result = Record("TQ_SendCtrlCmd", int(code), p1, p2);
    // The replies are p1 + 1 and p2 + 1, so tests can check that replies come from the values
    // sent.
    if (r1)
        *r1 = p1 + 1;
    if (r2)
        *r2 = p2 + 1;
    return result;
}

int TQ_SystemIsAlarm(unsigned int* alarm)
{
    const int result = Record("TQ_SystemIsAlarm");
    *alarm = Locked(&State::alarm);
    return result;
}

int TQ_GetMarkInfo(unsigned int* info)
{
    const int result = Record("TQ_GetMarkInfo");
    *info = Locked(&State::markInfo);
    return result;
}

int TQ_GetScanState(unsigned int* state)
{
    const int result = Record("TQ_GetScanState");
    *state = 0x55;
    return result;
}

int TQ_GetWaitInfo(char* text)
{
    const int result = Record("TQ_GetWaitInfo");
    const QByteArray bytes = Locked(&State::waitInfo);
    // Copies at most 1024 bytes of the set text, adding no terminator of its own.
    std::memcpy(text, bytes.constData(), size_t(qMin(bytes.size(), 1024)));
    return result;
}

int TQ_ClearAlarm(void) { return Record("TQ_ClearAlarm"); }

int TQ_MarkBufIO(unsigned int levels, unsigned int mask, unsigned int a, unsigned int b)
{
    return Record("TQ_MarkBufIO", levels, mask, a, b);
}

int TQ_MarkBufDelay(unsigned int us) { return Record("TQ_MarkBufDelay", us); }

int TQ_MarkBufScanPos(const DOT3* position, int layer)
{
    // Only the first point's x and y are recorded, along with the layer.
    return Record("TQ_MarkBufScanPos", position->x, position->y, layer);
}

int TQ_MarkDot(DOT3* dots, int count, double dotTimeUs, unsigned int layer)
{
    // Records the first dot's coordinates with the count, dot time and layer.
    return Record("TQ_MarkDot", dots->x, dots->y, count, dotTimeUs, layer);
}

int TQ_MarkVector(DOT3* points, int count, unsigned int layer)
{
    {
        std::unique_lock<std::mutex> locker(S().mutex);
        // The points are stored before Record runs, so a hook or a later VectorPoints() already
        // sees them.
        for (int i = 0; i < count; ++i)
            S().vectorPoints.append(points[i]);
    }
    return Record("TQ_MarkVector", count, layer);
}

int TQ_Output(unsigned int mask, unsigned int levels) { return Record("TQ_Output", mask, levels); }

int TQ_Input(unsigned int* levels)
{
    const int result = Record("TQ_Input");
    *levels = Locked(&State::inputs);
    return result;
}

int TQ_GetOutput(unsigned int* levels)
{
    const int result = Record("TQ_GetOutput");
    *levels = Locked(&State::outputs);
    return result;
}

int TQ_MicMoveScan(double x, double y, int mode) { return Record("TQ_MicMoveScan", x, y, mode); }

int TQ_SetMarkPara(void* records, int count)
{
    {
        std::unique_lock<std::mutex> locker(S().mutex);
        S().markParaCount = count;
        // Keeps count * 1696 raw bytes, and nothing for a count of zero or less.
        S().markPara = QByteArray(static_cast<const char*>(records), count > 0 ? count * 1696 : 0);
    }
    return Record("TQ_SetMarkPara", count);
}

int TQ_GetCaliPara(SBoxPara* out)
{
    const int result = Record("TQ_GetCaliPara");
    // The record is written only when the scripted result is 0.
    if (result == 0)
        *out = Locked(&State::cali);
    return result;
}

int TQ_SetCaliPara(SBoxPara* para)
{
    {
        std::unique_lock<std::mutex> locker(S().mutex);
        // Stored before Record, so a hook already sees the record sent.
        S().sentCali = *para;
    }
    return Record("TQ_SetCaliPara");
}

int TQ_MarkMotorStart(int en1, double pos1, double vel1, double acc1, int en2, double pos2, double vel2,
                      double acc2, int en3, double pos3, double vel3, double acc3, int en4, double pos4,
                      double vel4, double acc4)
{
    // All sixteen arguments are recorded in order, four per axis.
    return Record("TQ_MarkMotorStart", en1, pos1, vel1, acc1, en2, pos2, vel2, acc2, en3, pos3, vel3, acc3,
                  en4, pos4, vel4, acc4);
}

int TQ_MarkMotorEnd(void) { return Record("TQ_MarkMotorEnd"); }

int TQ_VOR_AxisMove(short axis, double acc, double dec, double vel, double pos)
{
    return Record("TQ_VOR_AxisMove", axis, acc, dec, vel, pos);
}

int TQ_VOR_AxisMoveJOG(short axis, int dir, double acc, double dec, double vel)
{
    return Record("TQ_VOR_AxisMoveJOG", axis, dir, acc, dec, vel);
}

int TQ_VOR_GetAxisPos(short axis, double* position)
{
    const int result = Record("TQ_VOR_GetAxisPos", axis);
    // The position is written only when the scripted result is 0.
    if (result == 0)
        *position = AxisOf(axis).position;
    return result;
}

int TQ_VOR_GetAxisSts(short axis, unsigned int* status)
{
    const int result = Record("TQ_VOR_GetAxisSts", axis);
    // The status is written only when the scripted result is 0.
    if (result == 0)
        *status = AxisOf(axis).status;
    return result;
}

int TQ_VOR_SearchHome(int axis) { return Record("TQ_VOR_SearchHome", axis); }
int TQ_VOR_StopAxis(int s1, int s2, int s3, int s4) { return Record("TQ_VOR_StopAxis", s1, s2, s3, s4); }
int TQ_VOR_SetCurPos(int axis, double pos) { return Record("TQ_VOR_SetCurPos", axis, pos); }

int TQ_VOR_SetSTKManualMode(bool mode, int enable, int axis, int ratio)
{
    // mode is recorded as 1 or 0.
    return Record("TQ_VOR_SetSTKManualMode", mode, enable, axis, ratio);
}

} // extern "C"
