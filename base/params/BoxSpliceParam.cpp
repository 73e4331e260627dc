/*
 * Holds the splice offsets in static members, read from and saved to an ini file under the program
 * directory, and applies them to points only when m_EnableSplice is exactly 1. Every
 * ChangeManualBox overload funnels into Compensate, so single points, DOT3 values, point lists and
 * nested polylines all get the same shift-then-turn. When splicing is disabled, each one returns
 * or leaves its input unchanged.
 */
#include "BoxSpliceParam.h"

#include "GeometryHelpers.h"
#include "IniRecordFile.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"

int BoxSpliceParam::m_EnableSplice = 0;
double BoxSpliceParam::m_OffsetX = 0;
double BoxSpliceParam::m_OffsetY = 0;
double BoxSpliceParam::m_OffsetA = 0;
QString BoxSpliceParam::m_strFileName = QStringLiteral("BoxSpliceCalib.ini");

namespace {
const char* const kGroup = "System";

QString SplicePath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/") + BoxSpliceParam::m_strFileName);
}

QPointF Compensate(QPointF point)
{
    // The shift comes first, and the turn is about (0,0), not about the shifted point. With
    // offsets X 0.5 and Y -0.2, (10, 20) becomes (10.5, 19.8) and is then turned by m_OffsetA.
    const QPointF shifted(point.x() + BoxSpliceParam::m_OffsetX, point.y() + BoxSpliceParam::m_OffsetY);
    return ChangeAngle(shifted, QPointF(0, 0), BoxSpliceParam::m_OffsetA);
}
}

void BoxSpliceParam::Read()
{
    ProfIniFile ini(SplicePath());
    // The value in memory is the default, so a file without this key keeps it and reading an
    // absent file changes nothing.
    m_EnableSplice = ini.ReadInt(kGroup, "m_EnableSplice", m_EnableSplice);
    m_OffsetX = ini.ReadDouble(kGroup, "m_OffsetX", m_OffsetX);
    m_OffsetY = ini.ReadDouble(kGroup, "m_OffsetY", m_OffsetY);
    m_OffsetA = ini.ReadDouble(kGroup, "m_OffsetA", m_OffsetA);
}

bool BoxSpliceParam::Save(int enable, double x, double y, double angle)
{
    return IniRecordFile::Save(SplicePath(), [&](ProfIniFile& ini) {
        ini.WriteInt(kGroup, "m_EnableSplice", enable);
        ini.WriteDouble(kGroup, "m_OffsetX", x);
        ini.WriteDouble(kGroup, "m_OffsetY", y);
        ini.WriteDouble(kGroup, "m_OffsetA", angle);
    });
}

QPointF BoxSpliceParam::ChangeManualBox(QPointF point)
{
    return IsEnabled() ? Compensate(point) : point;
}

void BoxSpliceParam::ChangeManualBox(DOT3& point)
{
    if (!IsEnabled())
        return;
    // Only x and y pass through the compensation and are written back.
    const QPointF moved = Compensate(QPointF(point.x, point.y));
    point.x = moved.x();
    point.y = moved.y();
}

void BoxSpliceParam::ChangeManualBox(DOT3* points, int n)
{
    // A null array or a count below 1 leaves everything as it is.
    if (!points || n < 1 || !IsEnabled())
        return;
    for (int i = 0; i < n; ++i)
        ChangeManualBox(points[i]);
}

QVector<QPointF> BoxSpliceParam::ChangeManualBox(QVector<QPointF> points)
{
    if (!IsEnabled())
        return points;
    for (QPointF& point : points)
        point = Compensate(point);
    return points;
}

QVector<QVector<QPointF>> BoxSpliceParam::ChangeManualBox(QVector<QVector<QPointF>> lines)
{
    if (!IsEnabled())
        return lines;
    // Each line is moved out and its compensated result assigned back, so no line is copied.
    for (QVector<QPointF>& line : lines)
        line = ChangeManualBox(std::move(line));
    return lines;
}
