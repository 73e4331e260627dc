#pragma once

#include <QStringList>
#include <functional>

// Stands in for the card-library functions that the step and fly plug-ins
// resolve from the process, in test programs that do not load the card
// library. Every call is recorded as text with its arguments, e.g.
// "TQ_MarkInputWait(5,1,0,0,100)" or "TQ_MarkEncWait(2147484148)" (the
// encoder value as the unsigned word the card takes).
namespace PluginCardCalls {
void Reset();
QStringList Calls();
// Runs in the calling thread at every call of the function, after recording.
void OnCall(const QString& name, std::function<void()> hook);
}
