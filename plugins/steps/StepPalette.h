#pragma once

#include <QString>
#include <QVector>

class IMarkToolBase;
class MarkToolBaseInfo;

// The palette entries this machine offers, appended in palette order: the
// IO, delay and cursor steps always, the camera step in the marking mode
// and, with the camera switch on, in the custom and central-control modes,
// the two motion steps when motion is enabled. The settings are read now;
// the caller owns the new entries.
void AppendStepPalette(QVector<MarkToolBaseInfo*>& palette);

// A new step of the class name its records and palette use, whatever the
// palette offers, so documents holding any step read on every machine;
// null for any other name.
IMarkToolBase* CreateStepTool(const QString& className);
