#pragma once

#include <QMutex>
#include <QVector>
#include <functional>

// The runs that may mark on the card: the run box, the job window, the
// host's own runs and every calibration marking. Only one marks at a time; a
// second one started beside it would set the card idle when it ends, under
// the first. Each source registers a query of its own; calibration markings
// are asked through their own registry. Any thread may ask.
class ActiveRuns
{
public:
    using Query = std::function<bool()>;

    // `owner` identifies the source; a second registration replaces the first.
    static void Register(const void* owner, Query isActive);
    static void Unregister(const void* owner);
    // Whether a source other than `owner` runs now (a calibration marking
    // always counts: no owner stands for it).
    static bool AnotherActive(const void* owner);
    static bool AnyActive() { return AnotherActive(nullptr); }

private:
    struct Entry {
        const void* owner;
        Query isActive;
    };
    static QMutex s_mutex;
    static QVector<Entry> s_entries;
};
