/*
 * Stands in for the card functions by recording each call as "name(arg,...)" in one process-wide
 * list behind a mutex, then running the hook set for that name, if any. Record returns 0 for every
 * function here. Reset empties both the list and the hooks, so a test calls it first, sets hooks
 * with OnCall, and reads the list afterwards with Calls.
 */
#include "PluginCardCalls.h"

#include "TQMarkCardLib.h"

#include <QHash>
#include <mutex>

namespace {
struct State
{
    std::mutex mutex;
    QStringList calls;
    QHash<QString, std::function<void()>> hooks;
};

// A function-local static is built on first use, and the language makes that first construction
// thread-safe.
State& S()
{
    static State state;
    return state;
}

int Record(const QString& name, const QStringList& args)
{
    // The hook is copied out under the lock and run after the lock is released, so a hook may
    // itself call Calls or OnCall without blocking on the same mutex.
    std::function<void()> hook;
    {
        std::lock_guard<std::mutex> lock(S().mutex);
        S().calls.append(name + "(" + args.join(',') + ")");
        // An unknown name yields an empty std::function, so nothing runs.
        hook = S().hooks.value(name);
    }
    if (hook)
        hook();
    return 0;
}

QString Number(double value)
{
    // Twelve significant digits in 'g' form print 0.1 + 0.2 as "0.3" rather than the double's full
    // expansion.
    return QString::number(value, 'g', 12);
}
}

void PluginCardCalls::Reset()
{
    std::lock_guard<std::mutex> lock(S().mutex);
    S().calls.clear();
    S().hooks.clear();
}

QStringList PluginCardCalls::Calls()
{
    std::lock_guard<std::mutex> lock(S().mutex);
    return S().calls;
}

void PluginCardCalls::OnCall(const QString& name, std::function<void()> hook)
{
    std::lock_guard<std::mutex> lock(S().mutex);
    // insert replaces any hook already set for the same name.
    S().hooks.insert(name, std::move(hook));
}

extern "C" {

int TQ_MarkInputWait(unsigned int mask, unsigned int levels, unsigned int edgeMask, unsigned int edgeRising,
                     unsigned int limit)
{
    return Record("TQ_MarkInputWait", {QString::number(mask), QString::number(levels), QString::number(edgeMask),
                                       QString::number(edgeRising), QString::number(limit)});
}

int TQ_MarkEncReset(void)
{
    return Record("TQ_MarkEncReset", {});
}

int TQ_MarkEncWait(int target)
{
    // A negative target such as -1 is recorded as 4294967295 where unsigned int has 32 bits.
    return Record("TQ_MarkEncWait", {QString::number(static_cast<unsigned int>(target))});
}

int TQ_MarkFlySwitch(int on)
{
    return Record("TQ_MarkFlySwitch", {QString::number(on)});
}

int TQ_MarkFlyOnEnc(int distance, int resetEncoder, int switchFly, int unused)
{
    return Record("TQ_MarkFlyOnEnc", {QString::number(distance), QString::number(resetEncoder),
                                      QString::number(switchFly), QString::number(unused)});
}

int TQ_MarkSetCountAndWait(unsigned int lead)
{
    return Record("TQ_MarkSetCountAndWait", {QString::number(lead)});
}

int TQ_MarkLaserByEnc(unsigned int layer, int mode, int exposureUs, int position, int levels)
{
    return Record("TQ_MarkLaserByEnc", {QString::number(layer), QString::number(mode), QString::number(exposureUs),
                                        QString::number(position), QString::number(levels)});
}

int TQ_MarkBufScanPos(const DOT3* position, int layer)
{
    return Record("TQ_MarkBufScanPos",
                  {Number(position->x), Number(position->y), Number(position->z), QString::number(layer)});
}
}
