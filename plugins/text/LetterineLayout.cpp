// The layout of a text tool: outlines in the source's units become edges in
// millimetres, scaled to the text height, spaced, straight or on an arc.
#include "Letterine.h"

#include "BarCodeManager.h"
#include "GeometryHelpers.h"
#include "ShapeFontManager.h"
#include "TTFManager.h"

#include <cmath>

namespace {
// The arc layout keeps the rounded pi of the program's shape tools.
const double kPi8 = 3.1415926;
// Every value in the arc layout passes through these two constants, and kTwoPi8 is exactly twice
// kPi8. So an angle computed as d * kTwoPi8 / (2 * r * kPi8) comes out as d / r radians.
const double kTwoPi8 = 6.2831852;
// Mapped points whose x and y differences with the previous kept point sum to less than this are
// dropped. In the tool's layout that is 0.01 mm, so points that map onto each other leave one.
const double kMinStep = 0.01;

// The matrix gives x' = s * (x - cx), and likewise for y, so it scales and also carries (cx, cy)
// to the origin. For example, with s = 2 and cx = 3, x = 3 maps to 0 and x = 4 maps to 2.
void SetScaleAbout(double s, double cx, double cy, double* m)
{
    const double values[9] = {s, 0, -s * cx, 0, s, -s * cy, 0, 0, 1};
    std::copy(values, values + 9, m);
}

// Only the first two rows are used, so this is an affine map with no perspective divide.
QPointF Apply(const double* m, const QPointF& p)
{
    return QPointF(m[0] * p.x() + m[1] * p.y() + m[2], m[3] * p.x() + m[4] * p.y() + m[5]);
}

QRectF GlyphBox(const QVector<QVector<QPointF>>& glyph)
{
    return IMarkToolBase::GetBoundRect(glyph);
}

QRectF GlyphsBox(const Glyphs& glyphs)
{
    return IMarkToolBase::GetBoundRect(glyphs);
}

// Decides which glyphs count as the first and last ones in the arc's alignment.
bool HasPoints(const QVector<QVector<QPointF>>& glyph)
{
    for (const QVector<QPointF>& line : glyph) {
        if (!line.isEmpty())
            return true;
    }
    return false;
}

void Shift(Glyphs& glyphs, double dx, double dy)
{
    for (auto& glyph : glyphs) {
        for (auto& line : glyph) {
            for (QPointF& p : line)
                p += QPointF(dx, dy);
        }
    }
}

// Maps the outlines; each character i moves i steps along the direction in
// spacing mode 1, or has its box centre put i steps from the first
// character's in mode 2 (only along x when alongXOnly). The mapped points go
// into the pool's buffers where it has them.
void MapGlyphs(const Glyphs& in, const double* m, int distMode, double dist, QPointF direction,
               bool alongXOnly, Glyphs& out, ShapePointPool* pool = nullptr)
{
    // Without a caller's pool, a local pool supplies the buffers.
    ShapePointPool fresh;
    ShapePointPool& buffers = pool ? *pool : fresh;
    out.clear();
    out.reserve(in.size());
    QPointF reference;
    for (int i = 0; i < in.size(); ++i) {
        QVector<QVector<QPointF>> glyph;
        glyph.reserve(in[i].size());
        // In mode 1, character i is offset by i * dist along the direction. For example, with dist
        // 1 and direction (1, 0), the fourth character (i = 3) moves by (3, 0).
        const QPointF step = distMode == 1 ? direction * (i * dist) : QPointF();
        for (const QVector<QPointF>& line : in[i]) {
            QVector<QPointF> mapped = buffers.Buffer(line.size());
            // The pool's buffer is cleared so that its memory is reused while its old points are
            // not.
            mapped.clear();
            for (const QPointF& p : line) {
                const QPointF q = Apply(m, p) + step;
                if (!mapped.isEmpty()) {
                    const QPointF& last = mapped.last();
                    if (std::abs(q.x() - last.x()) + std::abs(q.y() - last.y()) < kMinStep)
                        continue;
                }
                mapped.append(q);
            }
            glyph.append(mapped);
        }
        // The reference advances dist along the direction with each character. For example, with
        // dist 2, a first centre of (0, 0) and a third centre of (5, 1), along x only, the
        // reference is (4, 0) and the move is (-1, 0).
        if (distMode == 2) {
            const QPointF centre = GlyphBox(glyph).center();
            if (i == 0) {
                reference = centre;
            } else {
                reference += direction * dist;
                const QPointF move = alongXOnly ? QPointF(reference.x() - centre.x(), 0)
                                                : reference - centre;
                for (auto& line : glyph) {
                    for (QPointF& p : line)
                        p += move;
                }
            }
        }
        out.append(glyph);
    }
}

// The arc settings that BendOnArc reads, copied from the tool or from the preview's arguments.
struct ArcLayout
{
    double radius;
    bool outside;
    bool reverse;
    double baseAngle;
    int align;
    double toolAngle;
};

// Bends mapped outlines round a circle about the centre of their extent.
void BendOnArc(const Glyphs& glyphs, const ArcLayout& arc, PolylineSet& edges)
{
    // The circle's centre is the centre of the whole mapped extent. Each glyph is rotated about it
    // as a unit.
    const QRectF extent = GlyphsBox(glyphs);
    const QPointF centre = extent.center();
    // This is the distance from the circle centre to the text's middle line: half the text height
    // less than the radius when outside, more when not.
    const double middle = arc.outside ? arc.radius - extent.height() / 2
                                      : arc.radius + extent.height() / 2;
    QVector<QPointF> boxCentres;
    QVector<double> angles;
    int first = -1;
    int last = -1;
    for (int k = 0; k < glyphs.size(); ++k) {
        const QPointF c = GlyphBox(glyphs[k]).center();
        const double d = centre.x() - c.x();
        boxCentres.append(c);
        // Each glyph's angle is its centre's horizontal distance from the extent centre divided by
        // the radius, which is the arc length over the radius. For example, radius 10 and a glyph
        // 5 mm left of the centre give 0.5 rad, negated when reversed.
        angles.append((arc.reverse ? -d : d) * kTwoPi8 / (2 * arc.radius * kPi8));
        if (HasPoints(glyphs[k])) {
            if (first < 0)
                first = k;
            last = k;
        }
    }
    // A base angle of 90 degrees gives no extra turn. With align 1 the middle of the extent, whose
    // angle is 0, stands on the base angle.
    double t = (arc.baseAngle - 90) * kPi8 / 180;
    // Blanks at either end have no box to stand on the base angle.
    if (arc.align == 0 && first >= 0)
        t -= angles[first];
    else if (arc.align != 0 && arc.align != 1 && last >= 0)
        t -= angles[last];
    // The tool angle is added last, so rotating the tool turns the whole arc about the extent
    // centre.
    const double theta = arc.toolAngle * kPi8 / 180 + t;
    for (int k = 0; k < glyphs.size(); ++k) {
        const double phi = theta + angles[k];
        const double c = std::cos(phi);
        const double s = std::sin(phi);
        for (const QVector<QPointF>& line : glyphs[k]) {
            Polyline edge;
            edge.reserve(line.size());
            for (const QPointF& p : line) {
                // Outside text is mirrored about the extent's middle row before it is bent.
                const double y = arc.outside ? 2 * centre.y() - p.y() : p.y();
                // u is taken from the glyph's own box centre, so each character stays upright
                // along its radius instead of being sheared across the arc.
                const double u = p.x() - boxCentres[k].x();
                const double v = y - centre.y() + middle;
                edge.append(QPointF(centre.x() + c * u - s * v, centre.y() + s * u + c * v));
            }
            edges.append(edge);
        }
    }
}

// The first corner is repeated at the end, so the five points draw a closed frame.
Polyline ClosedRect(double left, double top, double right, double bottom)
{
    return {QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom),
            QPointF(left, top)};
}

// A single non-finite coordinate makes the callers drop every edge.
bool AllFinite(const PolylineSet& edges)
{
    for (const Polyline& line : edges) {
        for (const QPointF& p : line) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                return false;
        }
    }
    return true;
}
}

void MatrixMult(const double* a, const double* b, double* c)
{
    // Each entry is overwritten below, so clearing first only sets the start values.
    for (int i = 0; i < 9; ++i)
        c[i] = 0;
    for (int i = 0; i < 3; ++i) {
        // Entry (i, j) is row i of a times column j of b.
        for (int j = 0; j < 3; ++j)
            c[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    }
}

void Letterine::TransFormPolysText(const Glyphs& in, const double* matrix, Glyphs& out,
                                   ShapePointPool* pool) const
{
    // The spacing runs along the tool angle, in radians here.
    const double a = GetToolAngle() * M_PI / 180;
    MapGlyphs(in, matrix, m_DistMode, m_Dist, QPointF(std::cos(a), std::sin(a)), false, out, pool);
}

void Letterine::TransFormPolysText(const Glyphs& in, const double* matrix, int distMode,
                                   double dist, Glyphs& out)
{
    // The preview spaces along x, and alongXOnly keeps mode 2 from moving characters vertically.
    MapGlyphs(in, matrix, distMode, dist, QPointF(1, 0), true, out);
}

void Letterine::TransFormPolysText(const Glyphs& in, const double* matrix, PolylineSet& out) const
{
    Glyphs mapped;
    // This uses the static form, so the spacing runs along x and not the tool angle.
    TransFormPolysText(in, matrix, m_DistMode, m_Dist, mapped);
    out.clear();
    for (const auto& glyph : mapped)
        out += glyph;
}

void Letterine::ResetEdges()
{
    // Swapping the old edges out leaves m_vEdges empty, so the layouts below only append.
    ToolLock lock(m_mutex);
    PolylineSet replaced;
    replaced.swap(m_vEdges);
    // Any other font type leaves the tool with no edges.
    if (m_FontType == TextFontType_TTF || m_FontType == TextFontType_SHX)
        LayOutFont();
    else if (m_FontType == TextFontType_BarCode)
        LayOutBarCode();
    // The replaced edges are the next SHX layout's buffers.
    if (m_FontType == TextFontType_SHX)
        m_SparePolys = Glyphs{replaced};
    SetAngleChanged(false);
}

void Letterine::LayOutFont()
{
    const QRectF box = GlyphsBox(m_TextPolys);
    // Empty or flat outlines leave no edges.
    if (m_TextPolys.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    // No edges rather than points nowhere: nothing not finite reaches the card.
    if (!(m_LineHeight != 0) || !std::isfinite(m_LineHeight) || (m_Arc && !(m_Radius > 0)))
        return;
    // This scales source units so that one line height becomes m_Height mm. For example, a line
    // height of 1000 units and a height of 5 give s = 0.005.
    const double s = m_Height / m_LineHeight;
    double scale[9];
    SetScaleAbout(s, box.center().x(), box.center().y(), scale);
    double placed[9];
    // placed = m_Matrix * scale, so the outlines are first scaled with their box centre at the
    // origin and then taken through the tool's matrix.
    MatrixMult(m_Matrix, scale, placed);
    // Into the spare buffers: the outlines a regeneration has just replaced,
    // or the edges replaced by the layout before.
    ShapePointPool pool;
    pool.Reclaim(m_SparePolys);
    Glyphs out;
    TransFormPolysText(m_TextPolys, placed, out, &pool);
    const QPointF middle = GlyphsBox(out).center();
    if (!m_Arc) {
        // A straight text is moved so that its mapped centre lands on (m_X, m_Y).
        Shift(out, m_X - middle.x(), m_Y - middle.y());
        for (const auto& glyph : out)
            m_vEdges += glyph;
    } else {
        // On an arc only x is centred on m_X. BendOnArc then bends the text about the centre of
        // this extent.
        Shift(out, m_X - middle.x(), 0);
        BendOnArc(out, {m_Radius, m_Outside, m_Reverse, m_BaseAngle, m_Align, GetToolAngle()},
                  m_vEdges);
    }
    if (!AllFinite(m_vEdges))
        m_vEdges.clear();
}

// Frames are added right after a regeneration only; later rebuilds find
// them among the outlines.
void Letterine::LayOutBarCode()
{
    QRectF box = GlyphsBox(m_TextPolys);
    if (m_TextPolys.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    const BarCodeParam& p = m_BarCodeParam;
    if (BarCodeManager::BarCodeCanInvert(MarkBarCodeType(p.m_Type)) && p.m_Invert && m_bNewPolys) {
        // The frame grows the box by one module width on each side. For example, a box from 0 to
        // 20 with a module width of 0.5 becomes -0.5 to 20.5.
        const QRectF frame = box.adjusted(-p.m_ModuleWidth, -p.m_ModuleWidth, p.m_ModuleWidth,
                                          p.m_ModuleWidth);
        m_TextPolys.append({ClosedRect(frame.left(), frame.top(), frame.right(), frame.bottom())});
        box = frame.normalized();
    }
    if (p.m_AddRect && m_bNewPolys) {
        const double left = box.left() - p.m_RectLeft;
        const double top = box.top() - p.m_RectTop;
        const double right = box.right() + p.m_RectRight;
        const double bottom = box.bottom() + p.m_RectBottom;
        m_TextPolys.append({ClosedRect(left, top, right, bottom)});
        // The box grows to take in the outer frame, so centring and fixed sizing below cover the
        // frames too.
        box = box.united(QRectF(QPointF(left, top), QPointF(right, bottom)).normalized());
    }
    const QPointF c = box.center();
    // The box centre to the origin, rows upwards.
    const double flip[9] = {1, 0, -c.x(), 0, -1, c.y(), 0, 0, 1};
    double form[9];
    std::copy(flip, flip + 9, form);
    if (p.m_FixSize) {
        // Width and height are both above zero here, because of the early return. For example, a
        // width of 10 with a fixed width of 20 gives fx = 2.
        const double fx = p.m_FixWidth / box.width();
        const double fy = p.m_FixHeight / box.height();
        const double fixed[9] = {fx, 0, (1 - fx) * c.x(), 0, fy, (1 - fy) * c.y(), 0, 0, 1};
        // form = flip * fixed, so the box is first stretched about its centre to the fixed size
        // and then flipped to the origin.
        MatrixMult(flip, fixed, form);
    }
    // The tool's position is taken through its matrix, and this is the point the bar code turns
    // about.
    const QPointF q = Apply(m_Matrix, QPointF(m_X, m_Y));
    const double a = GetToolAngle() * M_PI / 180;
    const double cs = std::cos(a);
    const double sn = std::sin(a);
    // This is a rotation by the tool angle that leaves q where it is.
    const double turn[9] = {cs, -sn, q.x() - q.x() * cs + q.y() * sn,
                            sn, cs,  q.y() - q.x() * sn - q.y() * cs,
                            0,  0,   1};
    double placed[9];
    double all[9];
    MatrixMult(m_Matrix, form, placed);
    // all = turn * m_Matrix * form, applied right to left to each outline point.
    MatrixMult(turn, placed, all);
    for (const auto& glyph : m_TextPolys) {
        for (const QVector<QPointF>& line : glyph) {
            Polyline edge;
            edge.reserve(line.size());
            for (const QPointF& point : line)
                edge.append(Apply(all, point));
            m_vEdges.append(edge);
        }
    }
    if (!AllFinite(m_vEdges))
        m_vEdges.clear();
}

void Letterine::TransformSub(const QMatrix& q)
{
    ToolLock lock(m_mutex);
    // The spacing becomes the length of the transformed x vector of length m_Dist, and the
    // translation cancels out. For example, a uniform scale of 2 turns a spacing of 1 into 2.
    m_Dist = DistancePP(TransPoint(QPointF(0, 0), q), TransPoint(QPointF(m_Dist, 0), q));
    const QPointF position = TransPoint(QPointF(m_X, m_Y), q);
    m_X = position.x();
    m_Y = position.y();
    const double form[9] = {q.m11(), q.m12(), q.dx(), q.m21(), q.m22(), q.dy(), 0, 0, 1};
    double product[9];
    // The new transform is multiplied on the left, so it acts after the ones already in m_Matrix.
    MatrixMult(form, m_Matrix, product);
    std::copy(product, product + 9, m_Matrix);
    // The edges are rebuilt from the new matrix, position and spacing.
    ResetEdges();
}

void Letterine::SetToolAngleSub(double angle)
{
    ToolLock lock(m_mutex);
    // An unchanged angle leaves the matrix as it is.
    if (m_dbPreAngle == angle)
        return;
    // Only the change is applied. For example, going from 30 to 45 degrees rotates the matrix by
    // 15 degrees more.
    const double delta = (angle - m_dbPreAngle) * M_PI / 180;
    const double rotation[9] = {std::cos(delta), -std::sin(delta), 0, std::sin(delta),
                                std::cos(delta), 0, 0, 0, 1};
    double product[9];
    MatrixMult(rotation, m_Matrix, product);
    std::copy(product, product + 9, m_Matrix);
}

void Letterine::ResetEdges(const Glyphs& glyphs, double lineHeight, int align, int distMode,
                           double dist, bool arc, double radius, bool outside, bool reverse,
                           double baseAngle, double toolAngle, PolylineSet& result, bool barCode)
{
    result.clear();
    // Bar code outlines are passed on as they are, with no scaling or spacing.
    if (barCode) {
        for (const auto& glyph : glyphs)
            result += glyph;
        return;
    }
    const QRectF box = GlyphsBox(glyphs);
    if (glyphs.isEmpty() || box.width() <= 0 || box.height() <= 0)
        return;
    if (!(lineHeight != 0) || !std::isfinite(lineHeight) || (arc && !(radius > 0)))
        return;
    // The preview is 5 mm high. For example, a line height of 100 gives s = 0.05, with no centring
    // or placing.
    const double s = 5.0 / lineHeight;
    const double scale[9] = {s, 0, 0, 0, s, 0, 0, 0, 1};
    Glyphs out;
    TransFormPolysText(glyphs, scale, distMode, dist, out);
    if (!arc) {
        for (const auto& glyph : out)
            result += glyph;
    } else {
        BendOnArc(out, {radius, outside, reverse, baseAngle, align, toolAngle}, result);
    }
    if (!AllFinite(result))
        result.clear();
}
