/*
 * Shared helpers for the path-pattern tools: copying the spiral shape, writing and reading spiral
 * parameters and contours one value per line, and estimating path size. Each reader takes values
 * with IMarkToolBase::ReadDouble and ReadInt in the order its writer emits them. PathLength and
 * PatternPathPoints let a tool weigh a record before it generates anything.
 */
#include "PathPatternRecord.h"

#include <QTextStream>
#include <cmath>

namespace {
// The generators refuse a path of more points than this.
const double kMostPathPoints = 10000000;
}

void CopySpiralShape(const PointSpiralParam& from, PointSpiralParam& to)
{
    // Only these ten members are copied; any other member of the target keeps its value.
    to.m_dbRX = from.m_dbRX;
    to.m_dbRY = from.m_dbRY;
    to.m_dbMinR = from.m_dbMinR;
    to.m_HelicalSpace = from.m_HelicalSpace;
    to.m_dbResolv = from.m_dbResolv;
    to.m_nInCircleNum = from.m_nInCircleNum;
    to.m_nOutCircleNum = from.m_nOutCircleNum;
    to.m_dbRIncrease = from.m_dbRIncrease;
    to.m_bIn2Outer = from.m_bIn2Outer;
    to.m_bShowOrgImg = from.m_bShowOrgImg;
}

void WriteSpiralParam(QTextStream& stream, const PointSpiralParam& param)
{
    // The order here must match ReadSpiralParam, and the flags are written as 1 or 0.
    stream << param.m_dbRX << '\n'
           << param.m_dbRY << '\n'
           << param.m_dbMinR << '\n'
           << param.m_dbResolv << '\n'
           << (param.m_bIn2Outer ? 1 : 0) << '\n'
           << (param.m_bShowOrgImg ? 1 : 0) << '\n'
           << param.m_dbRIncrease << '\n'
           << param.m_HelicalSpace << '\n'
           << param.m_nInCircleNum << '\n'
           << param.m_nOutCircleNum << '\n';
}

void ReadSpiralParam(QTextStream& stream, PointSpiralParam& param)
{
    param.m_dbRX = IMarkToolBase::ReadDouble(stream);
    param.m_dbRY = IMarkToolBase::ReadDouble(stream);
    param.m_dbMinR = IMarkToolBase::ReadDouble(stream);
    param.m_dbResolv = IMarkToolBase::ReadInt(stream);
    param.m_bIn2Outer = IMarkToolBase::ReadInt(stream) != 0;
    param.m_bShowOrgImg = IMarkToolBase::ReadInt(stream) != 0;
    param.m_dbRIncrease = IMarkToolBase::ReadDouble(stream);
    param.m_HelicalSpace = IMarkToolBase::ReadDouble(stream);
    param.m_nInCircleNum = IMarkToolBase::ReadInt(stream);
    param.m_nOutCircleNum = IMarkToolBase::ReadInt(stream);
}

void WriteContours(QTextStream& stream, const PolylineSet& contours)
{
    // Every count comes before its values, so the reader knows how many values to take.
    stream << contours.size() << '\n';
    for (const Polyline& contour : contours) {
        stream << contour.size() << '\n';
        for (const QPointF& p : contour)
            stream << p.x() << '\n' << p.y() << '\n';
    }
}

PolylineSet ReadContours(QTextStream& stream)
{
    PolylineSet contours;
    const int count = IMarkToolBase::ReadInt(stream);
    // Reading stops at the end of the text, so a count larger than the text gives fewer contours,
    // and a negative count gives none.
    for (int i = 0; i < count && !stream.atEnd(); ++i) {
        const int points = IMarkToolBase::ReadInt(stream);
        Polyline contour;
        for (int j = 0; j < points && !stream.atEnd(); ++j) {
            const double x = IMarkToolBase::ReadDouble(stream);
            const double y = IMarkToolBase::ReadDouble(stream);
            contour.append(QPointF(x, y));
        }
        // A contour cut short is still appended with the points it got.
        contours.append(contour);
    }
    return contours;
}

double PathLength(const Polyline& line)
{
    double length = 0;
    // Adds the segment lengths: (0,0), (3,4), (3,10) gives 5 + 6 = 11. Fewer than two points gives
    // 0.
    for (int i = 1; i < line.size(); ++i)
        length += std::hypot(line[i].x() - line[i - 1].x(), line[i].y() - line[i - 1].y());
    return length;
}

qint64 PatternPathPoints(double points)
{
    // A count that is no number fails both tests and gives 0. A fraction is cut off, so 2.9 gives
    // 2, and 10000001 gives 0.
    return points > 0 && points <= kMostPathPoints ? static_cast<qint64>(points) : 0;
}
