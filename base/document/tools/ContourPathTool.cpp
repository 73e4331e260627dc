/*
 * Lays a generated pattern along each stored contour and keeps the result ready to draw, turned by
 * the tool angle. A Pattern pairs a generator with a pointer to the parameter that is one period
 * along the line. ReadPaths counts the points a pattern would make against the text's bounds
 * before GeneratePaths builds them. ResetEdges, under the tool mutex, rebuilds the display
 * contours and the edges from the unturned sets.
 */
#include "ContourPathTool.h"

#include "DissimilationGen.h"
#include "PathPatternRecord.h"
#include "ToolRecordReader.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

const ContourPathTool::Pattern ContourPathTool::Spiral = {&DissimilationGen::GenLineHelical,
                                                          &PointSpiralParam::m_HelicalSpace};
const ContourPathTool::Pattern ContourPathTool::Eight = {&DissimilationGen::GenEightHelical,
                                                         &PointSpiralParam::m_dbRX};
const ContourPathTool::Pattern ContourPathTool::Sine = {&DissimilationGen::GenSinHelical,
                                                        &PointSpiralParam::m_dbRX};

namespace {
// At most how many points the pattern lays along a contour, worked out as
// the generator does without generating them.
qint64 MostPointsAlong(const ContourPathTool::Pattern& pattern, const PointSpiralParam& param,
                       const Polyline& contour)
{
    const double period = param.*pattern.period;
    const double length = PathLength(contour);
    // Written as !(x > 0), so a zero, negative or NaN period or length counts as no points.
    if (!(period > 0) || !(length > 0))
        return 0;
    const double periods = length / period;
    // For a length of 100, a period of 10 and a resolution of 4, this is ceil(10 * 4) = 40 steps
    // plus one, so PatternPathPoints(41).
    return PatternPathPoints(std::max(1.0, std::ceil(periods * param.m_dbResolv)) + 1);
}
}

ContourPathTool::ContourPathTool(const QVector<QVector<QPointF>>& contours,
                                 const PointSpiralParam& param,
                                 const QVector<QVector<QPointF>>& paths)
    : m_Param(param),
      m_Contours(contours),
      m_Paths(paths)
{
}

// The display contours are not copied; ResetEdges makes them.
ContourPathTool::ContourPathTool(const ContourPathTool& other)
    : IMarkToolBase(other),
      m_Param(other.m_Param),
      m_Contours(other.m_Contours),
      m_Paths(other.m_Paths)
{
}

void ContourPathTool::GeneratePaths(const Pattern* pattern)
{
    m_Paths.clear();
    if (!pattern)
        return;
    for (const Polyline& contour : qAsConst(m_Contours)) {
        Polyline path;
        // A contour the generator turns down gets no path, so there may be fewer paths than
        // contours.
        if (pattern->generate(m_Param, path, contour))
            m_Paths.append(path);
    }
}

void ContourPathTool::ReadPaths(const Pattern* pattern)
{
    m_Paths.clear();
    qint64 most = 0;
    if (pattern) {
        for (const Polyline& contour : qAsConst(m_Contours))
            most += MostPointsAlong(*pattern, m_Param, contour);
    }
    // When the record is refused, the paths stay empty. Without a pattern the count is zero and
    // the paths are only cleared.
    if (ToolRecordReader::TakeRegenerated(most))
        GeneratePaths(pattern);
}

PolylineSet ContourPathTool::GetDisplayContours() const
{
    ToolLock lock(m_mutex);
    return m_DisplayContours;
}

void ContourPathTool::ResetEdges()
{
    ToolLock lock(m_mutex);
    ForgetBounds();
    const double angle = GetToolAngle();
    // An angle under a thousandth of a degree is taken as none, and both sets are copied unturned.
    if (std::fabs(angle) < 0.001) {
        m_DisplayContours = m_Contours;
        m_vEdges = m_Paths;
        return;
    }
    const double a = angle * 3.1415926 / 180;
    const double sine = std::sin(a), cosine = std::cos(a);
    // Both sets turn about the centre of the unturned contours, so each path keeps its place on
    // its contour.
    const QPointF c = GetBoundRect(m_Contours).center();
    const auto turn = [&](const PolylineSet& lines) {
        PolylineSet turned;
        turned.reserve(lines.size());
        for (const Polyline& line : lines) {
            Polyline out;
            out.reserve(line.size());
            for (const QPointF& p : line)
                out.append(RotatePoint(p, c, sine, cosine));
            turned.append(out);
        }
        return turned;
    };
    m_DisplayContours = turn(m_Contours);
    m_vEdges = turn(m_Paths);
}

void ContourPathTool::DrawSub(QPainter& painter, QRulerView* view)
{
    if (m_Param.m_bShowOrgImg) {
        IMarkToolBase::DrawSub(painter, view);
        return;
    }
    if (!m_bWork)
        return;
    // A copy taken under the lock, so drawing does not hold it; the caller's pen is put back
    // afterwards.
    const PolylineSet contours = GetDisplayContours();
    const QPen kept = painter.pen();
    painter.setPen(QPen(QBrush(GetLayerColor(view, m_nLayer), Qt::SolidPattern), m_Param.m_dbRX,
                        Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    for (const Polyline& contour : contours)
        painter.drawPolyline(contour.constData(), contour.size());
    painter.setPen(kept);
}
