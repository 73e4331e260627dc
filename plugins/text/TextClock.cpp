/*
 * Holds one replaceable clock source behind a mutex; Now asks that source, or the system clock
 * while it is empty.
 */
#include "TextClock.h"

#include <mutex>

namespace {
std::mutex& SourceMutex()
{
    static std::mutex mutex;
    return mutex;
}

TextClock::Source& CurrentSource()
{
    static TextClock::Source source;
    return source;
}
}

QDateTime TextClock::Now()
{
    Source source;
    {
        std::lock_guard<std::mutex> lock(SourceMutex());
        source = CurrentSource();
    }
    // The source runs after the lock is released, so it may itself call Now or SetSource without
    // deadlocking on the non-recursive mutex.
    return source ? source() : QDateTime::currentDateTime();
}

void TextClock::SetSource(Source source)
{
    std::lock_guard<std::mutex> lock(SourceMutex());
    CurrentSource() = std::move(source);
}
