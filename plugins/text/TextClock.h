#pragma once

#include <QDateTime>
#include <functional>

// "Now" for the steps of variable texts. Every step of a text takes its
// moment from here once, so the parts of one step agree, and a test can put
// the clock where it needs it.
class TextClock
{
public:
    using Source = std::function<QDateTime()>;

    static QDateTime Now();
    // Replaces the system clock; an empty source restores it.
    static void SetSource(Source source);
};
