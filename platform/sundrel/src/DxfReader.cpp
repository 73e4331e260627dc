/*
 * Collects a DXF drawing from the dxflib callbacks and turns it into millimetre polylines with
 * layer numbers. Entities are stored as they arrive, not drawn: between addBlock and endBlock they
 * go into that block, otherwise into model space, and each container keeps its curves and inserts
 * in file order. A polyline or spline stays open while its vertices, control points, knots and fit
 * points arrive, and is closed by the next entity, endSequence or Finish. Finish then emits model
 * space under the $INSUNITS scale, flattening arcs, bulges and splines to a 0.002 mm chord
 * tolerance and expanding inserts recursively through composed affine maps. Fail records only the
 * first reason, and after it every further entity is skipped.
 */
#include "DxfReader.h"

#include <dl_extrusion.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.14159265358979323846;
// The largest chord deviation of flattened curves, in output millimetres.
constexpr double kToleranceMm = 0.002;
// Limits nested inserts, which also stops a block that inserts itself.
constexpr int kMaxBlockDepth = 16;
// Cap on block instances over the whole file.
constexpr qint64 kMaxInstances = 1000000;
// Deepest halving of one spline span; a piece at this depth is taken as flat.
constexpr int kMaxSubdivision = 30;

// Millimetres per drawing unit for the header's $INSUNITS; unitless drawings
// are taken as millimetres.
double millimetresPerUnit(int insunits)
{
    // Codes not listed, 0 among them, give 1.0, so their coordinates are read as millimetres.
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
    // A zero bulge is a straight segment; coincident ends have no chord to bend.
    if (bulge == 0.0 || from == to) {
        out.append(to);
        return;
    }
    // The bulge is the tangent of a quarter of the sweep; a positive sweep runs counter-clockwise
    // with the centre left of the chord. Example: bulge 1 from (0,0) to (2,0) sweeps pi, and since
    // tan(pi/2) is huge, the centre is (1,0) and the radius 1.
    const double sweep = 4.0 * std::atan(bulge);
    const QPointF chord = to - from;
    const double half = std::hypot(chord.x(), chord.y()) / 2.0;
    const QPointF left(-chord.y() / (2.0 * half), chord.x() / (2.0 * half));
    const QPointF centre = (from + to) / 2.0 + left * (half / std::tan(sweep / 2.0));
    const QPointF radial = from - centre;
    const double radius = std::hypot(radial.x(), radial.y());
    const QVector<QPointF> arc = VectorDrawing::Arc(
        centre, radius, radius, 0.0, std::atan2(radial.y(), radial.x()), sweep, tolerance);
    // The arc's own first and last points are skipped: from is already in out and to is appended
    // exactly, so vertices are neither repeated nor moved by rounding.
    for (int i = 1; i + 1 < arc.size(); ++i)
        out.append(arc[i]);
    out.append(to);
}

double distanceToSegment(QPointF const& p, QPointF const& a, QPointF const& b)
{
    const QPointF ab = b - a;
    const double length2 = ab.x() * ab.x() + ab.y() * ab.y();
    // A zero-length segment is measured to its start point.
    double t = length2 > 0 ? ((p.x() - a.x()) * ab.x() + (p.y() - a.y()) * ab.y()) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + ab * t);
    return std::hypot(d.x(), d.y());
}

} // namespace

QPointF DxfReader::Affine::Map(QPointF const& p) const
{
    return QPointF(m11 * p.x() + m12 * p.y() + dx, m21 * p.x() + m22 * p.y() + dy);
}

DxfReader::Affine DxfReader::Affine::operator*(Affine const& other) const
{
    // other is applied first, then this: (A * B).Map(p) equals A.Map(B.Map(p)), and the new
    // translation is other's translation mapped through this.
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

double DxfReader::Affine::MaxScale() const
{
    // The largest singular value of the linear part, from t, the sum of squares, and d, the
    // determinant. For a 3 by 1 scale, t = 10 and d = 3, giving sqrt((10 + 8) / 2) = 3. The max
    // keeps rounding from making the inner root negative.
    const double t = m11 * m11 + m12 * m12 + m21 * m21 + m22 * m22;
    const double d = m11 * m22 - m12 * m21;
    return std::sqrt((t + std::sqrt(std::max(0.0, t * t - 4 * d * d))) / 2);
}

DxfReader::Affine DxfReader::Affine::Rotate(double degrees)
{
    const double r = degrees * kPi / 180.0;
    // Positive degrees turn +X toward +Y.
    return {std::cos(r), -std::sin(r), std::sin(r), std::cos(r), 0, 0};
}

// Maps an object coordinate system onto world X and Y by the DXF arbitrary-axis rule: its X axis
// is world Y or world Z crossed with the normal, its Y axis is the normal crossed with that, the
// elevation moves the plane along the normal, and world Z is dropped. A missing, zero, non-finite
// or plain +Z direction gives the identity.
DxfReader::Affine DxfReader::Affine::FromExtrusion(const double* direction, double elevation)
{
    if (!direction)
        return Affine();
    double n[3] = {direction[0], direction[1], direction[2]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0) || !std::isfinite(length))
        return Affine();
    for (double& c : n)
        c /= length;
    if (n[0] == 0 && n[1] == 0 && n[2] > 0)
        return Affine();
    const auto cross = [](const double* a, const double* b, double* out) {
        out[0] = a[1] * b[2] - a[2] * b[1];
        out[1] = a[2] * b[0] - a[0] * b[2];
        out[2] = a[0] * b[1] - a[1] * b[0];
        const double l = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
        for (int i = 0; i < 3; ++i)
            out[i] /= l;
    };
    static const double worldY[3] = {0, 1, 0}, worldZ[3] = {0, 0, 1};
    double ax[3], ay[3];
    // World Y is used when the normal lies within 1/64 of the Z axis in both X and Y. Example:
    // normal (0,0,-1) gives axes (-1,0,0) and (0,1,0), which mirrors the entity's x.
    cross(std::fabs(n[0]) < 1.0 / 64 && std::fabs(n[1]) < 1.0 / 64 ? worldY : worldZ, n, ax);
    cross(n, ax, ay);
    return {ax[0], ay[0], ax[1], ay[1], n[0] * elevation, n[1] * elevation};
}

bool DxfReader::Finish(QString& error)
{
    FinishOpenEntity();
    // Geometry is made only now, so $INSUNITS applies wherever the header sets it, and inserts
    // resolve blocks defined anywhere in the file.
    if (m_ok)
        Emit(m_model, Affine::Scale(m_unitScale, m_unitScale), std::string(), 0);
    error = m_error;
    return m_ok;
}

bool DxfReader::Skip()
{
    FinishOpenEntity();
    // Each entity callback first closes a polyline or spline still gathering points; entities in
    // paper space, and every entity after a failure, are dropped.
    return !m_ok || getAttributes().isInPaperSpace();
}

DxfReader::Curve DxfReader::NewCurve()
{
    Curve curve;
    curve.layer = getAttributes().getLayer();
    return curve;
}

void DxfReader::Add(Curve curve)
{
    // Counted against the file-wide cap when a curve is stored, before flattening adds points.
    m_storedPoints += curve.points.size();
    if (m_storedPoints > VectorDrawing::kMaxPoints) {
        Fail(QStringLiteral("too many points"));
        return;
    }
    // order stores a curve as its non-negative index and an insert as -1 minus its index, so Emit
    // can replay both in file order.
    m_current->order.push_back(int(m_current->curves.size()));
    m_current->curves.push_back(std::move(curve));
}

void DxfReader::addBlock(const DL_BlockData& data)
{
    FinishOpenEntity();
    // Defining a block name again replaces the earlier content; later entities go into this block
    // until endBlock.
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
    if (Skip())
        return;
    Curve curve = NewCurve();
    curve.points = {QPointF(data.x, data.y)};
    Add(std::move(curve));
}

void DxfReader::addLine(const DL_LineData& data)
{
    if (Skip())
        return;
    Curve curve = NewCurve();
    curve.points = {QPointF(data.x1, data.y1), QPointF(data.x2, data.y2)};
    Add(std::move(curve));
}

void DxfReader::addArc(const DL_ArcData& data)
{
    if (Skip())
        return;
    // A zero, negative or NaN radius is skipped and counted under its entity type.
    if (!(data.radius > 0)) {
        ++m_degenerate["ARC"];
        return;
    }
    // Degrees here; the sweep is brought into (0, 360], so equal angles give a full circle, and
    // 350 to 10 sweeps 20.
    double sweep = std::fmod(data.angle2 - data.angle1, 360.0);
    if (sweep <= 0.0)
        sweep += 360.0;
    Curve curve = NewCurve();
    curve.kind = Curve::Kind::Arc;
    curve.points = {QPointF(data.cx, data.cy)};
    curve.rx = curve.ry = data.radius;
    curve.start = data.angle1 * kPi / 180.0;
    curve.sweep = sweep * kPi / 180.0;
    curve.ocs = Affine::FromExtrusion(getExtrusion()->getDirection(), data.cz);
    Add(std::move(curve));
}

void DxfReader::addCircle(const DL_CircleData& data)
{
    if (Skip())
        return;
    if (!(data.radius > 0)) {
        ++m_degenerate["CIRCLE"];
        return;
    }
    Curve curve = NewCurve();
    curve.kind = Curve::Kind::Arc;
    curve.points = {QPointF(data.cx, data.cy)};
    curve.rx = curve.ry = data.radius;
    curve.sweep = 2 * kPi;
    curve.ocs = Affine::FromExtrusion(getExtrusion()->getDirection(), data.cz);
    Add(std::move(curve));
}

void DxfReader::addEllipse(const DL_EllipseData& data)
{
    if (Skip())
        return;
    // Centre and major axis are world points; the minor axis runs along the
    // extrusion crossed with the major axis, ratio as long.
    const double* n = getExtrusion()->getDirection();
    double normal[3] = {0, 0, 1};
    if (n) {
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (length > 0)
            for (int i = 0; i < 3; ++i)
                normal[i] = n[i] / length;
    }
    const double m[3] = {data.mx, data.my, data.mz};
    const double v[3] = {normal[1] * m[2] - normal[2] * m[1], normal[2] * m[0] - normal[0] * m[2],
                         normal[0] * m[1] - normal[1] * m[0]};
    // A ratio outside (0, 1] or a zero-length major axis is skipped and counted.
    if (!(data.ratio > 0) || data.ratio > 1 || std::hypot(std::hypot(m[0], m[1]), m[2]) == 0) {
        ++m_degenerate["ELLIPSE"];
        return;
    }
    // Ellipse angles are parameters in radians, brought into (0, 2 pi] like arc sweeps.
    double sweep = std::fmod(data.angle2 - data.angle1, 2 * kPi);
    if (sweep <= 0.0)
        sweep += 2 * kPi;
    Curve curve = NewCurve();
    curve.kind = Curve::Kind::Arc;
    curve.points = {QPointF(0, 0)};
    curve.rx = curve.ry = 1;
    curve.start = data.angle1;
    curve.sweep = sweep;
    // The columns (m[0], m[1]) and ratio times (v[0], v[1]) carry the unit circle onto the
    // ellipse, with their z dropped, and the centre is its translation.
    curve.ocs = {m[0], data.ratio * v[0], m[1], data.ratio * v[1], data.cx, data.cy};
    Add(std::move(curve));
}

void DxfReader::addPolyline(const DL_PolylineData& data)
{
    if (Skip())
        return;
    // Stays open until the next entity, endSequence or Finish; its vertices arrive through
    // addVertex.
    m_open = true;
    m_openCurve = NewCurve();
    m_openCurve.kind = Curve::Kind::Polyline;
    m_openCurve.closed = (data.flags & 1) != 0;
    // A 2-D POLYLINE carries its elevation as the z of its own point, an
    // LWPOLYLINE in group 38.
    const double elevation = data.elevation != 0.0 ? data.elevation : getExtrusion()->getElevation();
    m_openCurve.ocs = Affine::FromExtrusion(getExtrusion()->getDirection(), elevation);
}

void DxfReader::addVertex(const DL_VertexData& data)
{
    if (!m_open || m_openCurve.kind != Curve::Kind::Polyline)
        return;
    m_openCurve.points.append(QPointF(data.x, data.y));
    // values holds each vertex's bulge, used for the segment that starts there.
    m_openCurve.values.append(data.bulge);
}

void DxfReader::endSequence()
{
    FinishOpenEntity();
}

void DxfReader::addSpline(const DL_SplineData& data)
{
    if (Skip())
        return;
    m_open = true;
    m_openCurve = NewCurve();
    m_openCurve.kind = Curve::Kind::Spline;
    m_openCurve.degree = int(data.degree);
    m_openCurve.closed = (data.flags & 1) != 0;
}

void DxfReader::addControlPoint(const DL_ControlPointData& data)
{
    if (!m_open || m_openCurve.kind != Curve::Kind::Spline)
        return;
    m_openCurve.points.append(QPointF(data.x, data.y));
    // A missing or non-positive weight counts as 1.
    m_openCurve.weights.append(data.w > 0.0 ? data.w : 1.0);
}

void DxfReader::addKnot(const DL_KnotData& data)
{
    if (m_open && m_openCurve.kind == Curve::Kind::Spline)
        m_openCurve.values.append(data.k);
}

void DxfReader::addFitPoint(const DL_FitPointData& data)
{
    if (m_open && m_openCurve.kind == Curve::Kind::Spline)
        m_fits.append(QPointF(data.x, data.y));
}

void DxfReader::addInsert(const DL_InsertData& data)
{
    if (Skip())
        return;
    // The layer and the OCS are taken now, while the attributes and extrusion still belong to this
    // entity.
    m_current->order.push_back(-1 - int(m_current->inserts.size()));
    m_current->inserts.push_back({data.name, getAttributes().getLayer(), data,
                                  Affine::FromExtrusion(getExtrusion()->getDirection(), data.ipz)});
}

void DxfReader::setVariableInt(const std::string& key, int value, int)
{
    if (key == "$INSUNITS")
        m_unitScale = millimetresPerUnit(value);
}

void DxfReader::FinishOpenEntity()
{
    if (!m_open)
        return;
    m_open = false;
    // The open state is reset before anything can fail, so a later entity never appends to this
    // one.
    Curve curve = std::move(m_openCurve);
    m_openCurve = Curve();
    // The fit points are taken out too, so none carry over to the next spline.
    QVector<QPointF> fits;
    fits.swap(m_fits);
    if (curve.kind == Curve::Kind::Spline) {
        // Fit points count only where no control points are given.
        const bool fitsOnly = curve.points.isEmpty();
        if (fitsOnly)
            curve.points = fits;
        // Example: degree 3 with 4 control points needs 8 non-decreasing knots, with knot 4 above
        // knot 3 so that the domain is not empty.
        const int n = curve.points.size(), p = curve.degree;
        bool fits = fitsOnly ? n >= 2
                             : p >= 1 && n >= p + 1 && curve.values.size() == n + p + 1
                                   && curve.values[n] > curve.values[p];
        for (int i = 1; fits && !fitsOnly && i < curve.values.size(); ++i)
            fits = curve.values[i] >= curve.values[i - 1];
        // Bad knots fail the whole import rather than dropping one spline.
        if (!fits) {
            Fail(QStringLiteral("a spline's knots do not fit its control points and degree"));
            return;
        }
        if (fitsOnly) {
            // Drawn through its fit points.
            curve.kind = Curve::Kind::Points;
            curve.values.clear();
        }
    } else if (curve.points.isEmpty()) {
        // A polyline that received no vertices is dropped without an error.
        return;
    }
    Add(std::move(curve));
}

// Flattens a rational B-spline straight into output coordinates: points go through full before
// they are measured, which is why Place passes the plain millimetre tolerance.
bool DxfReader::SplinePoints(Curve const& curve, Affine const& full, double tolerance,
                             QVector<QPointF>& out)
{
    const QVector<QPointF>& controls = curve.points;
    const QVector<double>& knots = curve.values;
    const int n = controls.size(), p = curve.degree;
    // Numbers that far out overflow the flattening's distances, which then
    // never pass, and every span would be split down to the point cap.
    const bool inRange =
        std::all_of(controls.begin(), controls.end(),
                    [&](QPointF const& c) {
                        const QPointF placed = full.Map(c);
                        return VectorDrawing::IsUsable(placed.x()) && VectorDrawing::IsUsable(placed.y());
                    })
        && std::all_of(curve.weights.begin(), curve.weights.end(), VectorDrawing::IsUsable)
        && std::all_of(knots.begin(), knots.end(), VectorDrawing::IsUsable);
    if (!inRange) {
        Fail(QStringLiteral("a spline's control points, weights or knots are not finite or beyond 1,000,000"));
        return false;
    }
    // de Boor on homogeneous points, so weighted splines come out right.
    QVector<double> x(p + 1), y(p + 1), w(p + 1);
    const auto at = [&](double u) {
        // The span is the last k in [p, n-1] whose knot does not exceed u, so u at the domain's
        // end stays in the last span.
        int k = p;
        while (k < n - 1 && u >= knots[k + 1])
            ++k;
        for (int j = 0; j <= p; ++j) {
            const int c = j + k - p;
            w[j] = curve.weights[c];
            x[j] = controls[c].x() * w[j];
            y[j] = controls[c].y() * w[j];
        }
        for (int r = 1; r <= p; ++r) {
            for (int j = p; j >= r; --j) {
                // Zero-length spans from repeated knots take a = 0 instead of dividing by zero.
                const double span = knots[j + 1 + k - r] - knots[j + k - p];
                const double a = span > 0.0 ? (u - knots[j + k - p]) / span : 0.0;
                x[j] = (1 - a) * x[j - 1] + a * x[j];
                y[j] = (1 - a) * y[j - 1] + a * y[j];
                w[j] = (1 - a) * w[j - 1] + a * w[j];
            }
        }
        // Dividing by the weight leaves homogeneous space.
        return full.Map(QPointF(x[p] / w[p], y[p] / w[p]));
    };
    bool ok = true;
    // Halves a piece until its chord stays within the tolerance at its
    // middle and quarter points.
    std::function<void(double, double, QPointF, QPointF, int)> refine =
        [&](double a, double b, QPointF pa, QPointF pb, int depth) {
            if (!ok)
                return;
            const double m = (a + b) / 2;
            const QPointF pm = at(m);
            const double middle = distanceToSegment(pm, pa, pb);
            // No halving makes such a piece flat.
            if (!std::isfinite(middle)) {
                Fail(QStringLiteral("a spline's points are not finite"));
                ok = false;
                return;
            }
            // depth >= 1 halves every span at least once, so a span whose middle happens to lie on
            // its chord is not taken as flat at once.
            const bool flat = depth >= 1 && middle <= tolerance
                              && distanceToSegment(at((a + m) / 2), pa, pb) <= tolerance
                              && distanceToSegment(at((m + b) / 2), pa, pb) <= tolerance;
            if (flat || depth >= kMaxSubdivision) {
                // Reaching the point cap stops further refinement, and Emit reports it as too many
                // points.
                if (m_storedPoints + out.size() >= VectorDrawing::kMaxPoints)
                    ok = false;
                out.append(pb);
                return;
            }
            refine(a, m, pa, pm, depth + 1);
            refine(m, b, pm, pb, depth + 1);
        };
    // Evaluation starts at knots[p], the domain start, and each non-empty span continues from the
    // last point, so spans join without repeating points.
    out.append(at(knots[p]));
    for (int i = p; i < n && ok; ++i) {
        const double a = knots[i], b = knots[i + 1];
        if (b <= a)
            continue;
        const QPointF from = out.last();
        refine(a, b, from, at(b), 0);
    }
    return ok;
}

bool DxfReader::Place(Curve const& curve, Affine const& transform, QVector<QPointF>& out)
{
    const Affine full = transform * curve.ocs;
    // The chord tolerance in the file's own units, from the largest stretch.
    const double stretch = full.MaxScale();
    // Dividing by the largest stretch keeps the mapped points within kToleranceMm; for inches
    // (25.4 mm per unit) the tolerance is about 0.0000787 units.
    const double tolerance = stretch > 0 ? kToleranceMm / stretch : kToleranceMm;
    QVector<QPointF> source;
    switch (curve.kind) {
    case Curve::Kind::Points:
        source = curve.points;
        break;
    case Curve::Kind::Polyline: {
        const QVector<QPointF>& v = curve.points;
        // The first vertex starts the list, and each segment adds its inner arc points and its
        // end.
        source.append(v.first());
        for (int i = 0; i + 1 < v.size(); ++i)
            appendSegment(source, v[i], v[i + 1], curve.values[i], tolerance);
        // The closing segment, using the last vertex's bulge, is added only past two vertices; a
        // single vertex yields one point.
        if (curve.closed && v.size() > 2)
            appendSegment(source, v.last(), v.first(), curve.values.last(), tolerance);
        break;
    }
    case Curve::Kind::Arc:
        source = VectorDrawing::Arc(curve.points.first(), curve.rx, curve.ry, curve.rotation,
                                    curve.start, curve.sweep, tolerance);
        break;
    case Curve::Kind::Spline:
        // Splines map and cap their own points.
        return SplinePoints(curve, full, kToleranceMm, out);
    }
    out.reserve(source.size());
    for (const QPointF& p : qAsConst(source))
        out.append(full.Map(p));
    return true;
}

bool DxfReader::Emit(Block const& block, Affine const& transform, std::string const& insertLayer,
                     int depth)
{
    // Entries run in file order: negative ones are inserts, the others curves.
    for (int entry : block.order) {
        if (entry < 0) {
            const Insert& insert = block.inserts[size_t(-1 - entry)];
            // An insert on layer "0" inside an inserted block takes the outer insert's layer; at
            // model level insertLayer is empty and "0" stays.
            const bool takesLayer = insert.layer == "0" && !insertLayer.empty();
            if (!EmitInsert(takesLayer ? Insert{insert.block, insertLayer, insert.data, insert.ocs}
                                       : insert,
                            transform, depth))
                return false;
            continue;
        }
        const Curve& curve = block.curves[size_t(entry)];
        QVector<QPointF> points;
        // Fail keeps the first reason, so a spline's own failure message outlives the one below.
        if (!Place(curve, transform, points)) {
            Fail(QStringLiteral("too many points"));
            return false;
        }
        // Entities on layer "0" inside a block take the layer of the insert.
        const std::string& layer = curve.layer == "0" && !insertLayer.empty() ? insertLayer : curve.layer;
        // Layer numbers are given out here, so they follow the order in which layers first carry
        // emitted geometry.
        if (!m_drawing.Add(points, LayerNumber(layer))) {
            Fail(QStringLiteral("too many points or a coordinate beyond 1,000,000 mm"));
            return false;
        }
    }
    return true;
}

bool DxfReader::EmitInsert(Insert const& insert, Affine const& transform, int depth)
{
    const auto found = m_blocks.find(insert.block);
    if (found == m_blocks.end()) {
        Fail(QStringLiteral("an insert of the block \"%1\", which the file does not define")
                 .arg(QString::fromStdString(insert.block)));
        return false;
    }
    // The depth check comes after the lookup, so a missing block is reported first.
    if (depth >= kMaxBlockDepth) {
        Fail(QStringLiteral("blocks nest too deep"));
        return false;
    }
    const DL_InsertData& d = insert.data;
    // Zero or negative column and row counts mean one.
    const int cols = std::max(1, d.cols), rows = std::max(1, d.rows);
    // Instances add up across the whole file, with each array cell counting once.
    m_instances += qint64(cols) * rows;
    if (m_instances > kMaxInstances) {
        Fail(QStringLiteral("too many block inserts"));
        return false;
    }
    const Block& block = found->second;
    // Read right to left: the base point moves to the origin, then the block is scaled, shifted to
    // its array cell, rotated, moved to the insertion point, and taken through the OCS and the
    // outer transform. Example: base (10, 0), scale 2, insertion (5, 5), no rotation: block point
    // (12, 0) becomes (2, 0), (4, 0), then (9, 5).
    const Affine place =
        transform * insert.ocs * Affine::Translate(d.ipx, d.ipy) * Affine::Rotate(d.angle);
    const Affine shape = Affine::Scale(d.sx, d.sy) * Affine::Translate(-block.base.x(), -block.base.y());
    // Each cell emits the whole block again one level deeper, and the first failure stops them
    // all.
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
    // Beyond the table every further name shares its last layer.
    const int number = std::min(int(m_layerNumbers.size()), VectorDrawing::kLayerCount - 1);
    m_layerNumbers.emplace(name, number);
    return number;
}

void DxfReader::Fail(QString const& reason)
{
    // Only the first reason is kept; later failures it causes do not replace it.
    if (m_ok)
        m_error = reason;
    m_ok = false;
}
