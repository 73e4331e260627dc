#pragma once

// Which files of a folder a window changed: their names rather than their
// bytes, so a failure reads as a list.

#include "DialogRules.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The files under folder whose bytes differ from before (a snapshot taken
// with DialogRules::Files), or that came or went since.
inline QStringList FilesChangedSince(const QString& folder, const QMap<QString, QByteArray>& before)
{
    const QMap<QString, QByteArray> now = DialogRules::Files(folder);
    QStringList changed;
    for (const QString& name : before.keys() + now.keys()) {
        if (before.value(name) != now.value(name) || before.contains(name) != now.contains(name))
            changed << name;
    }
    changed.removeDuplicates();
    return changed;
}
