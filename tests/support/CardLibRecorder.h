#pragma once

#include <QVector>
#include <functional>

// Stands in for the card-library functions that the base library resolves
// from the process, in test programs that do not load the card library. It
// records every call; a test may script the answer and run a hook at the
// moment of the call (to look at what was on disk then, say).
namespace CardLibRecorder {
void Reset();

int MotorParaCalls();
void SetMotorParaResult(int result);
void OnMotorPara(std::function<void()> hook);

QVector<int> LaserOffOnIntervals();
}
