#include "DxfReader.h"

#include <dl_extrusion.h>

#include <QList>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kToleranceMm = 0.002;
constexpr int kMaxBlockDepth = 16;
constexpr qint64 kMaxInstances = 1000000;
constexpr qint64 kMaxAnnouncedCount = 1000000;
constexpr int kSplineSamplesPerControl = 8;
constexpr int kMaxSplineSamples = 10000;

bool finite(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Millimetres per drawing unit for the header's $INSUNITS; unitless drawings
// are taken as millimetres.
double millimetresPerUnit(int insunits)
{
    switch (insunits) {
    case 1: return 25.4;
    case 2: return 304.8;
    case 5: return 10.0;
    case 6: return 1000.0;
    case 8: return 25.4e-6;
    case 9: return 0.0254;
    case 10: return 914.4;
    case 13: return 0.001;
    case 14: return 100.0;
    default: return 1.0;
    }
}

// The points of one polyline segment: the end point, preceded by the arc's
// inner points when the segment bulges.
void appendSegment(QVector<QPointF>& out, QPointF const& from, QPointF const& to, double bulge,
                   double tolerance)
{
    if (bulge == 0.0 || from == to) {
        out.append(to);
        return;
    }
    const double sweep = 4.0 * std::atan(bulge);
    const QPointF chord = to - from;
    const double half = std::hypot(chord.x(), chord.y()) / 2.0;
    const QPointF left(-chord.y() / (2.0 * half), chord.x() / (2.0 * half));
    const QPointF centre = (from + to) / 2.0 + left * (half / std::tan(sweep / 2.0));
    const QPointF radial = from - centre;
    const double radius = std::hypot(radial.x(), radial.y());
    const QVector<QPointF> arc = VectorDrawing::Arc(
        centre, radius, radius, 0.0, std::atan2(radial.y(), radial.x()), sweep, tolerance);
    for (int i = 1; i + 1 < arc.size(); ++i)
        out.append(arc[i]);
    out.append(to);
}

} // namespace

struct DxfReader::Affine
{
    double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

    QPointF Map(QPointF const& p) const
    {
        return QPointF(m11 * p.x() + m12 * p.y() + dx, m21 * p.x() + m22 * p.y() + dy);
    }

    // This transform applied after other.
    Affine operator*(Affine const& other) const
    {
        Affine r;
        r.m11 = m11 * other.m11 + m12 * other.m21;
        r.m12 = m11 * other.m12 + m12 * other.m22;
        r.m21 = m21 * other.m11 + m22 * other.m21;
        r.m22 = m21 * other.m12 + m22 * other.m22;
        const QPointF d = Map(QPointF(other.dx, other.dy));
        r.dx = d.x();
        r.dy = d.y();
        return r;
    }

    static Affine Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine Rotate(double degrees)
    {
        const double r = degrees * kPi / 180.0;
        return {std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0, 0};
    }
};

bool DxfReader::CountsAreSane(QByteArray const& text)
{
    QByteArray entity;
    int pos = 0;
    while (pos < text.size()) {
        int end = text.indexOf('\n', pos);
        const QByteArray codeLine = text.mid(pos, (end < 0 ? text.size() : end) - pos).trimmed();
        if (end < 0)
            break;
        pos = end + 1;
        end = text.indexOf('\n', pos);
        const QByteArray value = text.mid(pos, (end < 0 ? text.size() : end) - pos).trimmed();
        pos = end < 0 ? text.size() : end + 1;

        const int code = codeLine.toInt();
        if (code == 0) {
            entity = value;
            continue;
        }
        const bool announcesCount = (entity == "LWPOLYLINE" && code == 90)
                                    || (entity == "SPLINE" && code >= 72 && code <= 74)
                                    || (entity == "LEADER" && code == 76)
                                    || (entity == "HATCH" && code >= 91 && code <= 93);
        if (announcesCount && value.toLongLong() > kMaxAnnouncedCount)
            return false;
    }
    return true;
}

bool DxfReader::IsComplete(QByteArray const& text)
{
    const QList<QByteArray> tail = text.right(64).trimmed().split('\n');
    return tail.size() >= 2 && tail.last().trimmed() == "EOF"
           && tail[tail.size() - 2].trimmed() == "0";
}

bool DxfReader::Finish(QString& error)
{
    FinishOpenEntity();
    if (m_ok)
        Emit(m_model, Affine(), std::string(), 0);
    if (m_ok)
        m_drawing.Scale(m_unitScale);
    error = m_error;
    return m_ok;
}

void DxfReader::addBlock(const DL_BlockData& data)
{
    FinishOpenEntity();
    Block& block = m_blocks[data.name];
    block = Block();
    block.base = QPointF(data.bpx, data.bpy);
    m_current = &block;
}

void DxfReader::endBlock()
{
    FinishOpenEntity();
    m_current = &m_model;
}

void DxfReader::addPoint(const DL_PointData& data)
{
    FinishOpenEntity();
    AddShape({QPointF(data.x, data.y)}, CurrentStyle(false));
}

void DxfReader::addLine(const DL_LineData& data)
{
    FinishOpenEntity();
    AddShape({QPointF(data.x1, data.y1), QPointF(data.x2, data.y2)}, CurrentStyle(false));
}

void DxfReader::addArc(const DL_ArcData& data)
{
    FinishOpenEntity();
    double sweep = std::fmod(data.angle2 - data.angle1, 360.0);
    if (sweep <= 0.0)
        sweep += 360.0;
    AddShape(VectorDrawing::Arc(QPointF(data.cx, data.cy), data.radius, data.radius, 0.0,
                                data.angle1 * kPi / 180.0, sweep * kPi / 180.0,
                                kToleranceMm / m_unitScale),
             CurrentStyle(true));
}

void DxfReader::addCircle(const DL_CircleData& data)
{
    FinishOpenEntity();
    AddShape(VectorDrawing::Arc(QPointF(data.cx, data.cy), data.radius, data.radius, 0.0, 0.0,
                                2 * kPi, kToleranceMm / m_unitScale),
             CurrentStyle(true));
}

void DxfReader::addEllipse(const DL_EllipseData& data)
{
    FinishOpenEntity();
    const double major = std::hypot(data.mx, data.my);
    double sweep = std::fmod(data.angle2 - data.angle1, 2 * kPi);
    if (sweep <= 0.0)
        sweep += 2 * kPi;
    AddShape(VectorDrawing::Arc(QPointF(data.cx, data.cy), major, major * data.ratio,
                                std::atan2(data.my, data.mx), data.angle1, sweep,
                                kToleranceMm / m_unitScale),
             CurrentStyle(false));
}

void DxfReader::addPolyline(const DL_PolylineData& data)
{
    FinishOpenEntity();
    m_open = Open::Polyline;
    m_openStyle = CurrentStyle(true);
    m_closed = (data.flags & 1) != 0;
}

void DxfReader::addVertex(const DL_VertexData& data)
{
    if (m_open != Open::Polyline)
        return;
    m_vertices.append(QPointF(data.x, data.y));
    m_bulges.append(data.bulge);
}

void DxfReader::endSequence()
{
    FinishOpenEntity();
}

void DxfReader::addSpline(const DL_SplineData& data)
{
    FinishOpenEntity();
    m_open = Open::Spline;
    m_openStyle = CurrentStyle(false);
    m_degree = int(data.degree);
    m_closed = (data.flags & 1) != 0;
}

void DxfReader::addControlPoint(const DL_ControlPointData& data)
{
    if (m_open != Open::Spline)
        return;
    m_controls.append(QPointF(data.x, data.y));
    m_weights.append(data.w > 0.0 ? data.w : 1.0);
}

void DxfReader::addKnot(const DL_KnotData& data)
{
    if (m_open == Open::Spline)
        m_knots.append(data.k);
}

void DxfReader::addFitPoint(const DL_FitPointData& data)
{
    if (m_open == Open::Spline)
        m_fits.append(QPointF(data.x, data.y));
}

void DxfReader::addInsert(const DL_InsertData& data)
{
    FinishOpenEntity();
    if (getAttributes().isInPaperSpace())
        return;
    m_current->inserts.append({data.name, getAttributes().getLayer(), data});
}

void DxfReader::setVariableInt(const std::string& key, int value, int)
{
    if (key == "$INSUNITS")
        m_unitScale = millimetresPerUnit(value);
}

void DxfReader::FinishOpenEntity()
{
    if (m_open == Open::Polyline && !m_vertices.isEmpty()) {
        const double tolerance = kToleranceMm / m_unitScale;
        QVector<QPointF> points{m_vertices.first()};
        for (int i = 0; i + 1 < m_vertices.size(); ++i)
            appendSegment(points, m_vertices[i], m_vertices[i + 1], m_bulges[i], tolerance);
        if (m_closed && m_vertices.size() > 2)
            appendSegment(points, m_vertices.last(), m_vertices.first(), m_bulges.last(), tolerance);
        AddShape(points, m_openStyle);
    } else if (m_open == Open::Spline) {
        AddShape(SplinePoints(), m_openStyle);
    }
    m_open = Open::None;
    m_vertices.clear();
    m_bulges.clear();
    m_controls.clear();
    m_weights.clear();
    m_knots.clear();
    m_fits.clear();
}

DxfReader::Style DxfReader::CurrentStyle(bool planar)
{
    // Circles, arcs and polylines are given in their own plane; one seen from
    // below (extrusion toward -Z, as mirrored drawings have) runs mirrored.
    // Lines and points are in world coordinates.
    Style style;
    style.layer = getAttributes().getLayer();
    style.inPaperSpace = getAttributes().isInPaperSpace();
    const double* direction = getExtrusion()->getDirection();
    style.mirrored = planar && direction && direction[2] < 0.0;
    return style;
}

void DxfReader::AddShape(QVector<QPointF> points, Style const& style)
{
    if (points.isEmpty() || style.inPaperSpace)
        return;
    for (QPointF& p : points) {
        if (!finite({p.x(), p.y()})) {
            Fail(QStringLiteral("a coordinate is not a finite number"));
            return;
        }
        if (style.mirrored)
            p.setX(-p.x());
    }
    m_storedPoints += points.size();
    if (m_storedPoints > VectorDrawing::kMaxPoints) {
        Fail(QStringLiteral("too many points"));
        return;
    }
    m_current->shapes.append({std::move(points), style.layer});
}

QVector<QPointF> DxfReader::SplinePoints() const
{
    const int n = m_controls.size();
    const int p = m_degree;
    if (p < 1 || n < p + 1 || m_knots.size() != n + p + 1)
        return m_fits.size() >= 2 ? m_fits : m_controls;

    const double u0 = m_knots[p], u1 = m_knots[n];
    if (!finite({u0, u1}) || !(u1 > u0))
        return m_controls;
    const int samples = std::clamp(n * kSplineSamplesPerControl, 16, kMaxSplineSamples);
    QVector<QPointF> points;
    points.reserve(samples + 1);
    for (int i = 0; i <= samples; ++i) {
        const double u = u0 + (u1 - u0) * i / samples;
        int k = p;
        while (k < n - 1 && u >= m_knots[k + 1])
            ++k;
        // de Boor on homogeneous points, so weighted splines come out right.
        QVector<double> x(p + 1), y(p + 1), w(p + 1);
        for (int j = 0; j <= p; ++j) {
            const int c = j + k - p;
            w[j] = m_weights[c];
            x[j] = m_controls[c].x() * w[j];
            y[j] = m_controls[c].y() * w[j];
        }
        for (int r = 1; r <= p; ++r) {
            for (int j = p; j >= r; --j) {
                const double span = m_knots[j + 1 + k - r] - m_knots[j + k - p];
                const double a = span > 0.0 ? (u - m_knots[j + k - p]) / span : 0.0;
                x[j] = (1 - a) * x[j - 1] + a * x[j];
                y[j] = (1 - a) * y[j - 1] + a * y[j];
                w[j] = (1 - a) * w[j - 1] + a * w[j];
            }
        }
        points.append(QPointF(x[p] / w[p], y[p] / w[p]));
    }
    return points;
}

bool DxfReader::Emit(Block const& block, Affine const& transform, std::string const& insertLayer,
                     int depth)
{
    for (const Shape& shape : block.shapes) {
        QVector<QPointF> points = shape.points;
        for (QPointF& p : points)
            p = transform.Map(p);
        // Entities on layer "0" inside a block take the layer of the insert.
        const std::string& layer = shape.layer == "0" && !insertLayer.empty() ? insertLayer : shape.layer;
        if (!m_drawing.Add(points, LayerNumber(layer))) {
            Fail(QStringLiteral("too many points or a coordinate out of range"));
            return false;
        }
    }
    for (const Insert& insert : block.inserts) {
        if (!EmitInsert(insert.layer == "0" && !insertLayer.empty()
                            ? Insert{insert.block, insertLayer, insert.data}
                            : insert,
                        transform, depth))
            return false;
    }
    return true;
}

bool DxfReader::EmitInsert(Insert const& insert, Affine const& transform, int depth)
{
    const auto found = m_blocks.find(insert.block);
    if (found == m_blocks.end())
        return true; // an insert of a missing block draws nothing
    if (depth >= kMaxBlockDepth) {
        Fail(QStringLiteral("blocks nest too deep"));
        return false;
    }
    const DL_InsertData& d = insert.data;
    if (!finite({d.ipx, d.ipy, d.sx, d.sy, d.angle, d.colSp, d.rowSp})) {
        Fail(QStringLiteral("an insert has a value that is not a finite number"));
        return false;
    }
    const int cols = std::max(1, d.cols), rows = std::max(1, d.rows);
    m_instances += qint64(cols) * rows;
    if (m_instances > kMaxInstances) {
        Fail(QStringLiteral("too many block inserts"));
        return false;
    }
    const Block& block = found->second;
    const Affine place = transform * Affine::Translate(d.ipx, d.ipy) * Affine::Rotate(d.angle);
    const Affine shape = Affine::Scale(d.sx, d.sy) * Affine::Translate(-block.base.x(), -block.base.y());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (!Emit(block, place * Affine::Translate(c * d.colSp, r * d.rowSp) * shape,
                      insert.layer, depth + 1))
                return false;
    return true;
}

int DxfReader::LayerNumber(std::string const& name)
{
    const auto found = m_layerNumbers.find(name);
    if (found != m_layerNumbers.end())
        return found->second;
    const int number = int(m_layerNumbers.size());
    m_layerNumbers.emplace(name, number);
    return number;
}

void DxfReader::Fail(QString const& reason)
{
    if (m_ok)
        m_error = reason;
    m_ok = false;
}
