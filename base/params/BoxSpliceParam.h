#pragma once

#include "MarkCardTypes.h"

#include <QPointF>
#include <QString>
#include <QVector>

// The splice compensation: while enabled, every marked point is shifted and
// then turned about the origin. Group "System" of "ini/BoxSpliceCalib.ini".
class BoxSpliceParam
{
public:
    BoxSpliceParam() = delete;

    // Re-reads the four values; a missing key keeps the value in memory.
    static void Read();
    // Writes the given values (not the ones in memory, which stay); false
    // when the file could not be written.
    static bool Save(int enable, double x, double y, double angle);

    static QPointF ChangeManualBox(QPointF point);
    static void ChangeManualBox(DOT3& point);
    static void ChangeManualBox(DOT3* points, int n);
    static QVector<QPointF> ChangeManualBox(QVector<QPointF> points);
    static QVector<QVector<QPointF>> ChangeManualBox(QVector<QVector<QPointF>> lines);

    static bool IsEnabled() { return m_EnableSplice == 1; }

    // 1 enables splicing; any other value disables it.
    static int m_EnableSplice;
    static double m_OffsetX;
    static double m_OffsetY;
    // Turn after the shift, in degrees as ChangeAngle takes them.
    static double m_OffsetA;
    static QString m_strFileName;
};
