#pragma once

#include "TQMarkCardLib.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <functional>

// Stands in for the card library's exports that the card adapter calls, so
// the adapter's own decisions (which call, which arguments in which order,
// what happens on each result) show without a card. The test program defines
// these functions, so they take precedence over the card library's own.
// Every call is recorded as text, e.g. "TQ_MarkBufIO(5,3,0,0)", doubles in
// shortest form. TQ_VOR_SetMotorPara is the shared card-function recorder's.
namespace CardExports {
void Reset();
QStringList Calls();
// Calls of one function, by name.
QStringList CallsOf(const QString& name);
void ClearCalls();

// Results a function returns, in order; the last one repeats (default 0).
void SetResults(const QString& name, const QVector<int>& results);
// Runs in the calling thread at every call of the function, after recording.
void OnCall(const QString& name, std::function<void()> hook);

void SetHardwareWord(unsigned int word);
void SetInputs(unsigned int word);
void SetOutputs(unsigned int word);
void SetMarkInfo(unsigned int word);
void SetMarkTime(unsigned int us);
void SetAlarmWord(unsigned int word);
// The raw 1024 bytes the wait-information export writes.
void SetWaitInfo(const QByteArray& bytes);
void SetErrorText(const QByteArray& text);
void SetAxis(int axis, unsigned int status, double position);
// The record TQ_GetCaliPara hands out.
void SetCaliRecord(const SBoxPara& record);
SBoxPara LastSentCaliRecord();

// The bytes and count of the last TQ_SetMarkPara.
QByteArray LastMarkPara();
int LastMarkParaCount();
// Every point of every TQ_MarkVector, in order.
QVector<DOT3> VectorPoints();

// While held, TQ_MarkEnd blocks until released or until TQ_Mark_Stop is called.
void HoldMarkEnd(bool hold);
void ReleaseMarkEnd();
bool WaitForMarkEndEntered(int timeoutMs);
}
