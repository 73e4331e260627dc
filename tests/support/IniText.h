#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// What an ini file holds on disk, read without the settings backend (which
// shares unsaved changes between objects of one process): "Group/key" to the
// raw value text, UTF-8. Keys before any section header go to "General/key".
QMap<QString, QString> ParseIniText(const QByteArray& content);
