#pragma once

#include <QMetaType>
#include <QVector>

// Travels with every status or debug line; the windows show all types alike.
enum DebugInfoType : int {
    DebugInfoStatus = 0,  // lines for the status sink
    DebugInfoDebug = 2,   // lines for the debug window
};

Q_DECLARE_METATYPE(DebugInfoType)
Q_DECLARE_METATYPE(QVector<DebugInfoType>)
