/*
 * Keeps a mutex-guarded list of owner and query pairs that any thread may add to, remove from or
 * ask. Each query is called while the list is locked, so a query must not call Register,
 * Unregister or AnotherActive itself.
 */
#include "ActiveRuns.h"

#include "CalibrationMarking.h"

#include <QMutexLocker>

QMutex ActiveRuns::s_mutex;
QVector<ActiveRuns::Entry> ActiveRuns::s_entries;

void ActiveRuns::Register(const void* owner, Query isActive)
{
    QMutexLocker locker(&s_mutex);
    for (Entry& entry : s_entries) {
        if (entry.owner == owner) {
            entry.isActive = std::move(isActive);
            return;
        }
    }
    s_entries.append({owner, std::move(isActive)});
}

void ActiveRuns::Unregister(const void* owner)
{
    QMutexLocker locker(&s_mutex);
    // Walks backwards so that a removal does not shift entries still to be checked. Every entry of
    // the owner goes, although Register keeps at most one.
    for (int i = s_entries.size() - 1; i >= 0; --i)
        if (s_entries[i].owner == owner)
            s_entries.remove(i);
}

bool ActiveRuns::AnotherActive(const void* owner)
{
    // Calibration markings keep a registry of their own, filled by dialogs,
    // host tasks and pool workers alike.
    if (CalibrationMarking::IsBusy())
        return true;
    QMutexLocker locker(&s_mutex);
    for (const Entry& entry : s_entries)
        if (entry.owner != owner && entry.isActive())
            return true;
    return false;
}
