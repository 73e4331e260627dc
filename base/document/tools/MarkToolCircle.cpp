/*
 * Circle, ellipse or arc tool whose outline is a single polyline in m_vEdges, generated from
 * radii, angles, segments per turn and centre. CanBuildArc and ArcPointCount gate each path that
 * could build a huge outline: the dialog, reading a saved record and ArcPoints itself. Shape
 * changes from the dialog or from another circle rebuild the edges at once; drawing and bounds
 * rebuild them only when the edge list does not hold exactly one entry.
 */
#include "MarkToolCircle.h"

#include "CricleSet.h"
#include "ModalSeam.h"
#include "ToolRecordReader.h"

#include <QTextStream>
#include <cmath>

namespace {
const double kPi = 3.141592653589793;
const double kTwoPi = 6.283185307179586;

void SetIdentity(IMarkToolBase& tool)
{
    tool.SetMarkToolName(QString::fromUtf8("圆(弧)"));
    tool.SetMarkToolImg(QImage(QStringLiteral(":/Image/res/04circle.bmp")));
}
}

MarkToolCircle::MarkToolCircle()
{
    SetIdentity(*this);
}

MarkToolCircle::MarkToolCircle(QPointF centre, double radiusX, double radiusY, double start,
                               double end)
    : MarkToolCircle(centre, radiusX, radiusY, DefaultSegments, start, end)
{
}

MarkToolCircle::MarkToolCircle(QPointF centre, double radiusX, double radiusY, int segments,
                               double start, double end)
    : m_dbRadiusX(radiusX),
      m_dbRadiusY(radiusY),
      m_dbStartAngle(start),
      m_dbEndAngle(end),
      m_nSegments(segments),
      m_dbCenterX(centre.x()),
      m_dbCenterY(centre.y())
{
    SetIdentity(*this);
}

MarkToolCircle::MarkToolCircle(const MarkToolCircle& other)
    : IMarkToolBase(other),
      m_dbRadiusX(other.m_dbRadiusX),
      m_dbRadiusY(other.m_dbRadiusY),
      m_dbStartAngle(other.m_dbStartAngle),
      m_dbEndAngle(other.m_dbEndAngle),
      m_nSegments(other.m_nSegments),
      m_dbCenterX(other.m_dbCenterX),
      m_dbCenterY(other.m_dbCenterY)
{
}

void MarkToolCircle::SetShape(double radiusX, double radiusY, int segments, double start,
                              double end)
{
    m_dbRadiusX = radiusX;
    m_dbRadiusY = radiusY;
    m_nSegments = segments;
    m_dbStartAngle = start;
    m_dbEndAngle = end;
}

IMarkToolBase* MarkToolCircle::CloneSub()
{
    return new MarkToolCircle(*this);
}

bool MarkToolCircle::SetSub(const IMarkToolBase* source, MarkShapeContainer*, bool apply)
{
    // Copies shape only, keeping this circle's centre; a source that is not a circle, or apply
    // false, changes nothing and returns false.
    const auto* other = dynamic_cast<const MarkToolCircle*>(source);
    if (!apply || !other)
        return false;
    SetShape(other->m_dbRadiusX, other->m_dbRadiusY, other->m_nSegments, other->m_dbStartAngle,
             other->m_dbEndAngle);
    ResetEdges();
    return true;
}

bool MarkToolCircle::SetSub(const QPointF&, bool, int, MarkShapeContainer* doc)
{
    // The dialog writes the shape on OK; only then are the edges rebuilt.
    CricleSet dialog(this, doc, nullptr);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    ResetEdges();
    return true;
}

void MarkToolCircle::DrawSub(QPainter& painter, QRulerView* view)
{
    EnsureEdges();
    IMarkToolBase::DrawSub(painter, view);
}

void MarkToolCircle::SaveSub(QTextStream& stream)
{
    // Seven values, one a line; ReadSub reads them back in this same order.
    stream << m_dbRadiusX << '\n'
           << m_dbRadiusY << '\n'
           << m_dbStartAngle << '\n'
           << m_dbEndAngle << '\n'
           << m_nSegments << '\n'
           << m_dbCenterX << '\n'
           << m_dbCenterY << '\n';
}

void MarkToolCircle::ReadSub(QTextStream& stream)
{
    m_dbRadiusX = ReadDouble(stream);
    m_dbRadiusY = ReadDouble(stream);
    m_dbStartAngle = ReadDouble(stream);
    m_dbEndAngle = ReadDouble(stream);
    m_nSegments = ReadInt(stream);
    m_dbCenterX = ReadDouble(stream);
    m_dbCenterY = ReadDouble(stream);
    // A few bytes of angles and segments can ask for millions of points.
    const double points = ArcPointCount(m_dbStartAngle, m_dbEndAngle, m_nSegments);
    // Example: 0 to 360360 degrees at 1000 segments gives 1,001,000 points, so the record is
    // refused, and ArcPoints would build no outline from it.
    if (points > MaxArcPoints) {
        ToolRecordReader::RefuseDamaged();
        return;
    }
    ToolRecordReader::TakeRegenerated(static_cast<qint64>(points) + 2);
}

QRectF MarkToolCircle::BoundRectSub()
{
    EnsureEdges();
    return GetBoundRect(m_vEdges);
}

void MarkToolCircle::TransformSub(const QMatrix& matrix)
{
    // Only the centre and one corner are mapped; with radii (5, 3) at (0, 0), a matrix taking (5,
    // 3) to (-5, 3) leaves radius X at -5. The start and end angles are not changed.
    const QPointF centre = TransPoint(GetCenter(), matrix);
    const QPointF corner =
        TransPoint(GetCenter() + QPointF(m_dbRadiusX, m_dbRadiusY), matrix);
    m_dbCenterX = centre.x();
    m_dbCenterY = centre.y();
    // The radii keep their sign: a mirror leaves a negative radius.
    m_dbRadiusX = corner.x() - centre.x();
    m_dbRadiusY = corner.y() - centre.y();
}

void MarkToolCircle::EnsureEdges()
{
    // The list holds one outline once built; any other size, such as empty after a clear, means
    // rebuild.
    if (m_vEdges.size() != 1)
        ResetEdges();
}

void MarkToolCircle::ResetEdges()
{
    // Clearing and refilling happen while a ToolLock on m_mutex is held.
    ToolLock lock(m_mutex);
    m_vEdges.clear();
    m_vEdges.append(ArcPoints());
}

bool MarkToolCircle::CanBuildArc(double start, double end, int segments)
{
    // The difference is checked too: start -1e308 and end 1e308 are each finite, but their span
    // overflows to infinity.
    return segments >= 1 && std::isfinite(start) && std::isfinite(end)
           && std::isfinite(end - start);
}

double MarkToolCircle::ArcPointCount(double start, double end, int segments)
{
    if (!CanBuildArc(start, end, segments))
        return 0;
    // Turns times segments: 0 to 90 degrees at 72 segments gives 18.
    return std::abs(end - start) / 360 * segments;
}

// A segment count below 1, angles that are not numbers, or an arc of more
// than MaxArcPoints points give an empty outline; the stored values stay.
Polyline MarkToolCircle::ArcPoints() const
{
    Polyline points;
    const double count = ArcPointCount(m_dbStartAngle, m_dbEndAngle, m_nSegments);
    if (!CanBuildArc(m_dbStartAngle, m_dbEndAngle, m_nSegments) || count > MaxArcPoints)
        return points;
    const double s = m_dbStartAngle * kPi / 180;
    const double e = m_dbEndAngle * kPi / 180;
    // One step is a full turn divided by segments, in radians: 5 degrees at 72.
    const double step = kTwoPi / m_nSegments;
    // The first point, one a step, and rounding in the steps may add the
    // one that lands on the end.
    const long long limit = static_cast<long long>(count) + 3;
    const QMatrix rotation = RotationMatrix(m_dbAngle, m_dbCenterX, m_dbCenterY);
    const double turn = m_dbAngle * 3.1415926 / 180;
    double a = s;
    if (s > e) {
        do {
            points.append(TransPoint(QPointF(m_dbRadiusX * std::cos(a), m_dbRadiusY * std::sin(a)),
                                     rotation));
            a -= step;
        } while (a >= e && points.size() < limit);
        return points;
    }
    do {
        points.append(TransPoint(
            QPointF(m_dbRadiusX * std::cos(turn + a), m_dbRadiusY * std::sin(turn + a)), rotation));
        a += step;
    } while (a <= e && points.size() < limit);
    return points;
}
