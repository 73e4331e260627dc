/*
 * Reads shape-font files of three header kinds into a list of shapes, each a name plus definition
 * bytes, found by number through an index. GetPolygon turns one shape into polylines by running a
 * ShapeInterpreter over its definition. The interpreter moves a pen through vectors,
 * displacements, arcs, bulges and subshapes and collects the pen-down paths. It shares one Budget
 * of points and steps with every subshape, so a character cannot grow without bound. Arcs are
 * flattened from one octant, walked by the midpoint circle algorithm and mirrored onto the others.
 * ShapePointPool, when given, recycles the kept polylines' buffers by capacity.
 */
#include "ShapeFont.h"

#include "MarkLog.h"

#include <QFile>
#include <QTextCodec>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Single-precision angle constants; kQuarterPi is one octant in radians, which getRang divides by.
const float kPi = 3.1415926f;
const float kQuarterPi = 0.78539815f;
const double kTwoPi = 6.2831852;

// Load looks for these in the header's first 23 characters before any NUL.
const char* const kShapesHeader = "AutoCAD-86 shapes 1.";
const char* const kUniFontHeader = "AutoCAD-86 unifont 1.";
const char* const kBigFontHeader = "AutoCAD-86 bigfont 1.";

// Unit steps of the sixteen vector directions.
const float kDirections[16][2] = {
    {1, 0},   {1, 0.5f},   {1, 1},   {0.5f, 1},   {0, 1},  {-0.5f, 1},  {-1, 1}, {-1, 0.5f},
    {-1, 0},  {-1, -0.5f}, {-1, -1}, {-0.5f, -1}, {0, -1}, {0.5f, -1},  {1, -1}, {1, -0.5f},
};

bool IsFinite(const QPointF& p)
{
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Wraps any integer, negatives included, into 0 to 7: -1 gives 7 and 9 gives 1.
int Mod8(int value)
{
    return ((value % 8) + 8) % 8;
}

// Whether the base octant of this radius is short enough to be drawn.
bool BaseOctantFits(float radius, int octants)
{
    if (!std::isfinite(radius))
        return false;
    // The walk ends where x meets y, near radius / sqrt(2), so an octant has about radius * 0.7072
    // + 2 points. That estimate, times the octants, must stay within MaxArcPoints. A zero or
    // negative radius always fits; a NaN or infinite one never does.
    return !(radius > 0 && (double(radius) * 0.7072 + 2) * octants > ShapeFont::MaxArcPoints);
}

// Every point the arc flattening made on this thread, kept or not.
thread_local qint64 t_flattened = 0;

// The first octant of the midpoint circle algorithm, from 90 degrees down to
// 45, in single precision: each point handed to visit in order.
template <class Visit> void WalkBaseOctant(float radius, Visit&& visit)
{
    // At each unit step in x, the decision value d picks whether y stays or drops by one, and the
    // walk stops once x reaches y. Example: radius 3 starts with d = -3 and visits (0,3), (1,3)
    // and (2,2). A radius of 0 or less visits only (0, radius).
    qint64 made = 1;
    visit(0.0f, radius);
    if (radius > 0) {
        float x = 0;
        float y = radius;
        float d = 3 - 2 * radius;
        while (x < y) {
            if (d < 0) {
                d += 4 * x + 6;
            } else {
                d += 4 * (x - y) + 10;
                y -= 1;
            }
            x += 1;
            ++made;
            visit(x, y);
        }
    }
    // Counts every visited point into this thread's total, whether the caller keeps it or not.
    t_flattened += made;
}

// The base octant's points; empty when it would be too long.
QVector<QPointF> BaseOctant(float radius, int octants)
{
    QVector<QPointF> base;
    if (!BaseOctantFits(radius, octants))
        return base;
    WalkBaseOctant(radius, [&base](float x, float y) { base.append(QPointF(x, y)); });
    return base;
}

// The last point of the base octant, without keeping the others; walked
// tells how many points that took.
QPointF BaseOctantEnd(float radius, qint64& walked)
{
    QPointF end;
    walked = 0;
    WalkBaseOctant(radius, [&](float x, float y) {
        end = QPointF(x, y);
        ++walked;
    });
    return end;
}

// A point of the base octant placed on octant 0 to 7, then taken as
// (origin + point) / divisor.
QPointF Placed(const QPointF& p, int octant, QPointF origin, double divisor)
{
    // Octant 1 is the base itself, 45 to 90 degrees; the others swap and negate its coordinates,
    // as octant 0 turns (0, r) into (r, 0). Arcs are flattened at ten or five times their radius,
    // and the divisor brings the points back to scale.
    const double x = p.x();
    const double y = p.y();
    QPointF q;
    switch (octant) {
    case 0: q = QPointF(y, x); break;
    case 1: q = QPointF(x, y); break;
    case 2: q = QPointF(-x, y); break;
    case 3: q = QPointF(-y, x); break;
    case 4: q = QPointF(-y, -x); break;
    case 5: q = QPointF(-x, -y); break;
    case 6: q = QPointF(x, -y); break;
    default: q = QPointF(y, -x); break;
    }
    return QPointF((origin.x() + q.x()) / divisor, (origin.y() + q.y()) / divisor);
}

// Whether an octant takes the base points last to first: the base runs
// clockwise in the odd octants and counter-clockwise in the even ones.
bool Reversed(int octant, bool counterClockwise)
{
    // Example: in octant 0 the base runs from 0 towards 45 degrees, so a counter-clockwise arc
    // keeps its order there. It reverses the order in octant 1, where the base runs 90 down to 45.
    return (octant % 2 == 1) == counterClockwise;
}

// The base octant placed on octant 0 to 7 and ordered by the direction, each
// point then taken as (origin + point) / divisor, appended to out.
void AppendPlaced(const QVector<QPointF>& base, int octant, bool counterClockwise, QPointF origin,
                  double divisor, QVector<QPointF>& out)
{
    const bool reversed = Reversed(octant, counterClockwise);
    const int n = base.size();
    t_flattened += n;
    const int at = out.size();
    // Grows the vector once and fills the new tail in place.
    out.resize(at + n);
    QPointF* target = out.data() + at;
    for (int i = 0; i < n; ++i)
        target[i] = Placed(base[reversed ? n - 1 - i : i], octant, origin, divisor);
}

// Whole degrees the offsets add to an octant boundary.
int OffsetDegrees(int offset)
{
    // Offsets are 256ths of an octant, truncated to whole degrees: 128 gives 22 and 255 gives 44.
    return offset * 45 / 256;
}
}

// The file's bytes with every read checked against its length. Bytes a
// definition needs beyond the end read as zero.
class ShapeFont::Reader
{
public:
    // Keeps a reference, so the byte array must outlive the reader.
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}

    qint64 Size() const { return m_bytes.size(); }
    bool Has(qint64 offset, qint64 count) const
    {
        // Example: a 100-byte file has (96, 4) but not (97, 4).
        return offset >= 0 && count >= 0 && offset + count <= Size();
    }
    int U8(qint64 offset) const { return quint8(m_bytes[int(offset)]); }
    // Little-endian: the bytes 0x34, 0x12 read as 0x1234.
    int U16(qint64 offset) const { return U8(offset) | (U8(offset + 1) << 8); }
    quint32 U32(qint64 offset) const { return quint32(U16(offset)) | (quint32(U16(offset + 2)) << 16); }
    // length bytes from the offset; cut tells whether the end was reached first.
    QByteArray Record(qint64 offset, int length, bool& cut) const
    {
        cut = false;
        QByteArray record;
        if (length <= 0)
            return record;
        // Example: in a 100-byte file, offset 90 with length 20 copies 10 bytes, adds 10 zeros and
        // sets cut. An offset at or past the end yields only zeros.
        const qint64 there = std::max<qint64>(0, std::min<qint64>(length, Size() - offset));
        record = m_bytes.mid(int(offset), int(there));
        if (there < length) {
            cut = true;
            record.append(QByteArray(int(length - there), '\0'));
        }
        return record;
    }

private:
    const QByteArray& m_bytes;
};

// Draws one shape definition: pen, scale, position stack, current polyline.
// One interpreter per shape; a subshape gets its own, one level deeper, and
// shares the character's budget.
class ShapeInterpreter
{
public:
    // Shared by reference across a character's interpreter and all its subshapes. Points and steps
    // are totals for the whole character, checked against MaxCharPoints and MaxCharSteps.
    struct Budget {
        qint64 points = 0;
        qint64 steps = 0;
        // The end of the last base octant a pen-up arc walked, by its radius:
        // a font repeats its radii, so the walk is paid for once.
        float walkedRadius = std::numeric_limits<float>::quiet_NaN();
        // The radius starts as NaN, which never compares equal, so the first pen-up arc always
        // walks. walkedEnd holds that walk's last base point at ten times the radius.
        QPointF walkedEnd;
        // Optional; when set, Flush copies kept polylines into its recycled buffers.
        ShapePointPool* pool = nullptr;
    };

    ShapeInterpreter(const ShapeFont& font, Budget& budget, int depth)
        : m_font(font), m_budget(budget), m_depth(depth)
    {
    }

    // Appends the shape's polylines to result; false when the character must
    // give no outline (it left the finite plane or outgrew its budget).
    bool Run(const QVector<qint8>& bytes, QPointF start, float scale, ShapeFont::Polylines& result,
             QPointF& end);

private:
    // Definition bytes are read as unsigned codes and parameters (U) or as signed offsets (S).
    int U(int k) const { return quint8((*m_bytes)[k]); }
    int S(int k) const { return qint8((*m_bytes)[k]); }
    // True when the command at i has count parameter bytes after it, so Fits(i, 2) needs i + 2 to
    // be a valid index.
    bool Fits(int i, int count) const { return i + count < m_size; }
    int CommandLength(int j) const;
    bool Append(const QPointF& p);
    bool Append(const QVector<QPointF>& points);
    bool Flush();
    bool DrawTo();
    bool Displace(int dx, int dy);
    bool Arc(int radius, int octantByte, int startOffset, int endOffset);
    bool MovePastArc(int start, float radius, int count, bool ccw, int startOffset, int endOffset);
    bool Bulge(int dx, int dy, int bulge);
    bool Subshape(int number);
    // Codes 9 and 13: displacements (with bulges) up to the pair 0, 0 or the last byte.
    bool List(int& i, bool bulges);

    const ShapeFont& m_font;
    Budget& m_budget;
    const int m_depth;
    const QVector<qint8>* m_bytes = nullptr;
    int m_size = 0;
    ShapeFont::Polylines* m_result = nullptr;
    QPointF m_pen;
    float m_scale = 1.0f;
    // Every interpreter, a subshape's included, starts with the pen down.
    bool m_penDown = true;
    QVector<QPointF> m_current;
    QVector<QPointF> m_stack;
};

bool ShapeInterpreter::Append(const QPointF& p)
{
    m_current.append(p);
    // Counts one point against the character's budget; false once the total passes MaxCharPoints,
    // which ends the character.
    return ++m_budget.points <= ShapeFont::MaxCharPoints;
}

bool ShapeInterpreter::Append(const QVector<QPointF>& points)
{
    m_current += points;
    m_budget.points += points.size();
    return m_budget.points <= ShapeFont::MaxCharPoints;
}

bool ShapeInterpreter::Flush()
{
    // A polyline of fewer than two points is dropped, and the call still succeeds.
    if (m_current.size() < 2)
        return true;
    // A copy of just its points: the current polyline keeps its room (an arc
    // reserves plenty) for the next one, and a kept polyline never holds more
    // than it needs.
    m_result->append(m_budget.pool ? m_budget.pool->Copy(m_current)
                                   : QVector<QPointF>(m_current.cbegin(), m_current.cend()));
    // The kept copy is counted again, on top of the count taken when its points were appended.
    m_budget.points += m_current.size();
    return m_budget.points <= ShapeFont::MaxCharPoints;
}

bool ShapeInterpreter::DrawTo()
{
    if (!IsFinite(m_pen))
        return false;
    // With the pen up only the pen moves; a non-finite pen ends the character.
    return !m_penDown || Append(m_pen);
}

bool ShapeInterpreter::Displace(int dx, int dy)
{
    // Offsets are multiplied by the current scale, so dx 3 at scale 0.5 moves 1.5.
    const float x = m_scale * float(dx);
    const float y = m_scale * float(dy);
    m_pen += QPointF(x, y);
    return DrawTo();
}

bool ShapeInterpreter::Arc(int radius, int octantByte, int startOffset, int endOffset)
{
    // Octant byte: bits 4 to 6 give the starting octant, bits 0 to 2 the count with 0 meaning all
    // eight, and bit 7 set means clockwise. Example: 0x34 starts at octant 3 and runs 4 octants
    // counter-clockwise; 0xA1 starts at 2 and runs 1 clockwise. A radius of 0 is taken as 1.
    const int start = (octantByte >> 4) & 7;
    const int count = (octantByte & 7) == 0 ? 8 : (octantByte & 7);
    const bool ccw = (octantByte & 0x80) == 0;
    const float r = float(radius == 0 ? 1 : radius) * m_scale;
    if (!m_penDown)
        return MovePastArc(start, r, count, ccw, startOffset, endOffset) && IsFinite(m_pen);
    // Straight into the current polyline: arcs are most of a font's points.
    const int added = ShapeFont::AppendCircle(m_current, m_pen, start, r, count, ccw, startOffset,
                                              endOffset);
    // An arc too long to flatten adds nothing and leaves the pen where it was.
    if (added == 0)
        return true;
    m_budget.points += added;
    m_pen = m_current.last();
    return m_budget.points <= ShapeFont::MaxCharPoints && IsFinite(m_pen);
}

// With the pen up an arc only moves the pen, to the very point its flattened
// form would end on. A whole arc ends on the first or last point of the base
// octant, so its other points are never made; an arc cut at its offsets ends
// where the cut leaves it, so it is made, and counts against the budget.
bool ShapeInterpreter::MovePastArc(int start, float radius, int count, bool ccw, int startOffset,
                                   int endOffset)
{
    // The same fits test as AppendCircle, so an arc too long to draw leaves the pen unmoved
    // whether the pen is up or down.
    const float r10 = 10 * radius;
    if (!BaseOctantFits(r10, count))
        return true;
    if (startOffset != 0 || endOffset != 0) {
        QVector<QPointF> points;
        const int made = ShapeFont::AppendCircle(points, m_pen, start, radius, count, ccw,
                                                 startOffset, endOffset);
        m_budget.points += made;
        if (made > 0)
            m_pen = points.last();
        return m_budget.points <= ShapeFont::MaxCharPoints;
    }
    // The octant the arc finishes in. Where that octant takes the base in reverse, the arc ends on
    // the base's first point, (0, r10); otherwise it ends on the base's last point, the one the
    // walk finds. Example: counter-clockwise from octant 0 for 2 octants finishes in octant 1,
    // which is reversed, so the pen lands at the top of the circle.
    const int last = ccw ? Mod8(start + count - 1) : Mod8(start - count);
    QPointF end(0, r10);
    if (!Reversed(last, ccw)) {
        if (!(m_budget.walkedRadius == r10)) {
            qint64 walked = 0;
            m_budget.walkedEnd = BaseOctantEnd(r10, walked);
            m_budget.walkedRadius = r10;
            m_budget.points += walked;
            if (m_budget.points > ShapeFont::MaxCharPoints)
                return false;
        }
        end = m_budget.walkedEnd;
    }
    // The centre at ten times scale, as AppendCircle computes it, so the placed end matches the
    // flattened arc's last point.
    const QPointF centre = ShapeFont::getArcPt(m_pen, start, count, radius, ccw, 0, 0);
    m_pen = Placed(end, last, centre, 10);
    return true;
}

bool ShapeInterpreter::Bulge(int dx, int dy, int bulge)
{
    // A bulge arc runs from the pen to the pen plus the scaled offset; with the pen up only the
    // pen moves there.
    const QPointF end = m_pen + QPointF(m_scale * float(dx), m_scale * float(dy));
    if (!IsFinite(end))
        return false;
    if (m_penDown) {
        if (!Append(ShapeFont::getArc(m_pen, end, bulge)) || !Append(end))
            return false;
    }
    m_pen = end;
    return true;
}

bool ShapeInterpreter::Subshape(int number)
{
    // The current path is kept and emptied before the subshape draws, so the subshape's polylines
    // follow it in order.
    if (!Flush())
        return false;
    m_current.clear();
    // Past MaxSubshapeDepth, or for an unknown number, the subshape draws nothing; this also stops
    // a shape that refers to itself.
    const ShapeChar* shape = m_depth < ShapeFont::MaxSubshapeDepth ? m_font.FindShape(number) : nullptr;
    if (shape && !shape->m_vDefBytes.isEmpty()) {
        // The nested interpreter writes into the same result and budget, starting from this pen
        // and scale with the pen down.
        ShapeInterpreter sub(m_font, m_budget, m_depth + 1);
        QPointF end;
        if (!sub.Run(shape->m_vDefBytes, m_pen, m_scale, *m_result, end))
            return false;
        m_pen = end;
    }
    // A pen-down path resumes from where the subshape left the pen.
    if (m_penDown)
        return Append(m_pen);
    return true;
}

bool ShapeInterpreter::List(int& i, bool bulges)
{
    // i starts on code 9 or 13, followed by pairs (9) or triples with a bulge (13) up to the pair
    // 0, 0. Example: 9, 2, 0, 0, 3, 0, 0 moves by (2, 0), then (0, 3), and leaves i just past the
    // terminator.
    i += 1;
    while (i + 1 < m_size) {
        const int dx = S(i);
        const int dy = S(i + 1);
        if (dx == 0 && dy == 0) {
            i += 2;
            return true;
        }
        // A triple missing its bulge byte, like a list with no terminator, ends the definition: i
        // becomes the size.
        if (bulges && i + 2 >= m_size)
            break;
        const bool ok = bulges ? Bulge(dx, dy, S(i + 2)) : Displace(dx, dy);
        i += bulges ? 3 : 2;
        if (!ok)
            return false;
    }
    i = m_size;
    return true;
}

// Bytes used by the command at j, parameters included; a command whose
// parameters run past the end counts alone.
int ShapeInterpreter::CommandLength(int j) const
{
    // Code 14 uses this to skip the next command. Example: 14, 8, 2, 3 skips the whole
    // displacement and moves i by 4; 14, 14, 8, 2, 3 skips both 14s and the displacement.
    int skipped = 0;
    // A run of "vertical only" commands passes over what follows the last.
    while (j < m_size && U(j) == 14) {
        ++skipped;
        ++j;
    }
    if (j >= m_size)
        return skipped;
    const int code = U(j);
    auto fixed = [&](int length) { return skipped + (j + length <= m_size ? length : 1); };
    switch (code) {
    case 3:
    case 4: return fixed(2);
    // A subshape number takes one byte in a plain shapes file and two elsewhere, as in Run.
    case 7: return fixed(m_font.m_nType == ShapeFont::Shapes ? 2 : 3);
    case 8:
    case 10: return fixed(3);
    case 11: return fixed(6);
    case 12: return fixed(4);
    case 9:
    case 13: {
        const int step = code == 9 ? 2 : 3;
        int k = j + 1;
        // Walks the list to its 0, 0 pair; without one, the rest of the definition counts as the
        // command.
        while (k + 1 < m_size) {
            if (S(k) == 0 && S(k + 1) == 0)
                return skipped + (k + 2 - j);
            if (k + step > m_size)
                break;
            k += step;
        }
        return skipped + (m_size - j);
    }
    default: return skipped + 1;
    }
}

bool ShapeInterpreter::Run(const QVector<qint8>& bytes, QPointF start, float scale,
                           ShapeFont::Polylines& result, QPointF& end)
{
    // The path under construction starts at the start point, so a first vector drawn with the pen
    // down joins it.
    m_bytes = &bytes;
    m_size = bytes.size();
    m_result = &result;
    m_pen = start;
    m_scale = scale;
    m_current.clear();
    m_current.append(start);
    int i = 0;
    while (i < m_size) {
        // Every command, including those in subshapes, costs one step; past MaxCharSteps the
        // character gives no outline.
        if (++m_budget.steps > ShapeFont::MaxCharSteps)
            return false;
        const int code = U(i);
        bool ok = true;
        // A byte of 16 or more is a vector: the high nibble is the length and the low nibble an
        // index into kDirections. Example: 0x34 moves 3 units along direction 4, (0, 1), so by (0,
        // 3) times the scale.
        if (code >= 16) {
            const float length = float(code >> 4);
            const float* dir = kDirections[code & 15];
            m_pen += QPointF(m_scale * length * dir[0], m_scale * length * dir[1]);
            ok = DrawTo();
            i += 1;
        } else {
            switch (code) {
            // Code 0 flushes the current path and goes on with the following bytes.
            case 0:
                ok = Flush();
                i += 1;
                break;
            case 1:
                // Pen down: the pen position starts the next drawn path.
                ok = Append(m_pen);
                m_penDown = true;
                i += 1;
                break;
            case 2:
                // Pen up: the path so far is kept and the next one starts empty.
                ok = Flush();
                m_current.clear();
                m_penDown = false;
                i += 1;
                break;
            case 3:
            case 4:
                // Code 3 divides the scale by the next byte and code 4 multiplies it, so a
                // multiplier of 0 makes later moves zero-length. A lone code at the end is passed
                // over.
                if (!Fits(i, 1)) {
                    i += 1;
                    break;
                }
                // A divisor of 0 leaves the scale as it is.
                if (code == 4)
                    m_scale *= float(U(i + 1));
                else if (U(i + 1) != 0)
                    m_scale /= float(U(i + 1));
                i += 2;
                break;
            case 5:
                m_stack.append(m_pen);
                i += 1;
                break;
            case 6:
                // A pop on an empty stack is ignored. A path of two or more points is kept and a
                // new one starts at the popped position; otherwise only the pen moves.
                if (!m_stack.isEmpty()) {
                    m_pen = m_stack.takeLast();
                    if (m_current.size() >= 2) {
                        ok = Flush();
                        m_current.clear();
                        m_current.append(m_pen);
                    }
                }
                i += 1;
                break;
            case 7: {
                const int length = m_font.m_nType == ShapeFont::Shapes ? 2 : 3;
                if (!Fits(i, length - 1)) {
                    i += 1;
                    break;
                }
                // A big font's subshape refers to another font; nothing is drawn.
                if (m_font.m_nType == ShapeFont::BigFont) {
                    i += 3;
                    break;
                }
                // Two-byte numbers are high byte first, so 7, 0x01, 0x23 asks for shape 291.
                const int number = length == 2 ? U(i + 1) : U(i + 1) * 256 + U(i + 2);
                ok = Subshape(number);
                i += length;
                break;
            }
            case 8:
                if (!Fits(i, 2)) {
                    i += 1;
                    break;
                }
                // Signed offsets, -128 to 127 each, scaled like vectors.
                ok = Displace(S(i + 1), S(i + 2));
                i += 3;
                break;
            case 9:
                ok = List(i, false);
                break;
            case 10:
                if (!Fits(i, 2)) {
                    i += 1;
                    break;
                }
                ok = Arc(U(i + 1), U(i + 2), 0, 0);
                i += 3;
                break;
            case 11:
                if (!Fits(i, 5)) {
                    i += 1;
                    break;
                }
                // Parameters are start offset, end offset, radius high and low bytes, then the
                // octant byte. Example: 11, 128, 0, 0, 5, 0x02 draws two octants of radius 5
                // counter-clockwise from octant 0, starting 22 degrees in.
                ok = Arc(U(i + 3) * 256 + U(i + 4), U(i + 5), U(i + 1), U(i + 2));
                i += 6;
                break;
            case 12:
                if (!Fits(i, 3)) {
                    i += 1;
                    break;
                }
                ok = Bulge(S(i + 1), S(i + 2), S(i + 3));
                i += 4;
                break;
            case 13:
                ok = List(i, true);
                break;
            case 14:
                // Skips the following command with its parameters; at the last byte it skips only
                // itself.
                i += 1 + (i + 1 < m_size ? CommandLength(i + 1) : 0);
                break;
            default:
                i += 1;
                break;
            }
        }
        // A non-finite pen, even with the pen up, ends the character with no outline.
        if (!ok || !IsFinite(m_pen))
            return false;
    }
    end = m_pen;
    return true;
}

bool ShapeFont::Load(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file, or one shorter than the header, leaves the font as it was.
    if (!file.exists() || !file.open(QIODevice::ReadOnly) || file.size() < HeaderSize)
        return false;
    return Load(file.readAll(), path);
}

bool ShapeFont::Load(const QByteArray& content, const QString& path)
{
    // Everything is reset first, so content that is too short or has an unknown header leaves an
    // empty font.
    m_vShapes.clear();
    m_shapeIndex.clear();
    m_nIndexed = 0;
    m_nType = Shapes;
    m_nAbove = DefaultAbove;
    m_nBelow = 0;
    m_nModes = 0;
    m_strDesc.clear();
    if (content.size() < HeaderSize)
        return false;
    const QByteArray header = content.left(HeaderSize);
    const int zero = header.indexOf('\0');
    const QString title = QString::fromLatin1(zero < 0 ? header : header.left(zero)).left(23);
    const Reader file(content);
    bool whole = true;
    if (title.contains(QLatin1String(kShapesHeader)))
        whole = ReadShapes(file, header);
    else if (title.contains(QLatin1String(kUniFontHeader)))
        whole = ReadUniFont(file, header);
    else if (title.contains(QLatin1String(kBigFontHeader)))
        whole = ReadBigFont(file, header);
    // Any content of header length counts as loaded. An unknown header gives no shapes, and a cut
    // or inconsistent file keeps the shapes read before the fault.
    if (!whole)
        MarkLog::Instance()->ShowNote_Error(
            QStringLiteral("Letterine: SHX font %1 is cut or inconsistent; its shapes after the fault are not read")
                .arg(path));
    return true;
}

// The record is description text followed by tail bytes, the first three of which are above, below
// and modes. Example: a 20-byte record with tail 4 takes its text from the first 15 bytes, cut at
// any NUL. It takes above, below and modes from bytes 16, 17 and 18.
void ShapeFont::ReadFontInfo(const QByteArray& record, int tail)
{
    const int length = record.size();
    // A record without room for its values counts as absent.
    if (length < tail)
        return;
    QByteArray text = record.left(length - tail);
    const int zero = text.indexOf('\0');
    if (zero >= 0)
        text.truncate(zero);
    text.truncate(std::max(0, std::min(length - tail - 1, MaxDescription)));
    m_strDesc = QString::fromLatin1(text);
    m_nAbove = quint8(record[length - tail]);
    m_nBelow = quint8(record[length - tail + 1]);
    m_nModes = quint8(record[length - tail + 2]);
}

// The name is the bytes before the first NUL and the definition the bytes after it. A record with
// no NUL is all name and no definition, which GetPolygon draws as nothing.
void ShapeFont::AddShape(int number, const QByteArray& record)
{
    ShapeChar shape;
    shape.m_nNumber = number;
    const int zero = record.indexOf('\0');
    shape.m_strName = QString::fromLatin1(zero < 0 ? record : record.left(zero));
    if (zero >= 0) {
        shape.m_vDefBytes.reserve(record.size() - zero - 1);
        for (int k = zero + 1; k < record.size(); ++k)
            shape.m_vDefBytes.append(qint8(record[k]));
    }
    shape.m_nDefLength = shape.m_vDefBytes.size();
    AddShape(shape);
}

void ShapeFont::AddShape(const ShapeChar& shape)
{
    // The index keeps the first shape with a number; a later duplicate is stored but never found
    // through it.
    if (!m_shapeIndex.contains(shape.m_nNumber))
        m_shapeIndex.insert(shape.m_nNumber, m_vShapes.size());
    m_vShapes.append(shape);
    // Marks the index as covering the whole list, which FindShape relies on.
    m_nIndexed = m_vShapes.size();
}

bool ShapeFont::ReadShapes(const Reader& file, const QByteArray&)
{
    m_nType = Shapes;
    m_strDesc = QStringLiteral("Shape Definition");
    // Layout: the shape count at byte 28, four-byte (number, length) entries from byte 30, then
    // the definitions back to back in table order. Example: a count of 2 puts the table at bytes
    // 30 to 37 and the first definition at 38.
    const int count = file.U16(28);
    struct Entry {
        int number;
        int length;
    };
    QVector<Entry> entries;
    bool whole = true;
    // A table cut short keeps the entries that fit and reports the file as not whole.
    for (int k = 0; k < count; ++k) {
        const qint64 at = 30 + 4 * qint64(k);
        if (!file.Has(at, 4)) {
            whole = false;
            break;
        }
        entries.append({file.U16(at), file.U16(at + 2)});
    }
    qint64 offset = 30 + 4 * qint64(count);
    for (int k = 0; k < entries.size(); ++k) {
        const Entry& entry = entries[k];
        // A non-empty record starting at or past the end stops reading.
        if (entry.length > 0 && offset >= file.Size())
            return false;
        bool cut = false;
        const QByteArray record = file.Record(offset, entry.length, cut);
        // The offset moves on for every entry, number 0 or not, since each one's bytes are in the
        // file.
        offset += entry.length;
        // Only a first entry numbered 0 is font information, with a four-byte tail; a later 0 is
        // skipped.
        if (k == 0 && entry.number == 0)
            ReadFontInfo(record, 4);
        else if (entry.number != 0)
            AddShape(entry.number, record);
        if (cut)
            return false;
    }
    return whole;
}

bool ShapeFont::ReadUniFont(const Reader& file, const QByteArray&)
{
    m_nType = UniFont;
    // Layout: the count at byte 25, then from byte 27 each entry is a four-byte head (number,
    // length) directly followed by its record.
    const int count = file.U16(25);
    qint64 offset = 27;
    for (int k = 0; k < count; ++k) {
        if (!file.Has(offset, 4))
            return false;
        const int number = file.U16(offset);
        const int length = file.U16(offset + 2);
        offset += 4;
        if (length > 0 && offset >= file.Size())
            return false;
        bool cut = false;
        const QByteArray record = file.Record(offset, length, cut);
        offset += length;
        // A first entry numbered 0 carries the font information with a six-byte tail; any other
        // entry, including a later number 0, becomes a shape.
        if (k == 0 && number == 0)
            ReadFontInfo(record, 6);
        else
            AddShape(number, record);
        if (cut)
            return false;
    }
    return true;
}

bool ShapeFont::ReadBigFont(const Reader& file, const QByteArray&)
{
    m_nType = BigFont;
    m_strDesc = QStringLiteral("BigFont Definition");
    // Layout: the count at 27, the range count at 29, four-byte ranges from 31, then eight-byte
    // entries of number, length and 32-bit offset. Example: one range puts the entries at byte 35.
    const int count = file.U16(27);
    const int ranges = file.U16(29);
    const qint64 index = 31 + 4 * qint64(ranges);
    // Entries may point at the same bytes: those share one copy. Bytes that
    // overlap others without being the same record are copied again, but no
    // more of them than the file could hold.
    QHash<quint64, int> records;
    qint64 held = 0;
    const qint64 allowed = file.Size() + MaxHeldBeyondFile;
    for (int k = 0; k < count; ++k) {
        const qint64 at = index + 8 * qint64(k);
        if (!file.Has(at, 8))
            return false;
        const int number = file.U16(at);
        const int length = file.U16(at + 2);
        const quint32 offset = file.U32(at + 4);
        // Entries of all zeros are passed over, as is any number 0 except the first entry's.
        if (number == 0 && length == 0 && offset == 0)
            continue;
        if (number == 0 && k != 0)
            continue;
        if (length > 0 && offset >= file.Size())
            return false;
        // Lengths fit in 16 bits, so offset and length pack into one key without overlap.
        const quint64 key = (quint64(offset) << 16) | quint64(length);
        const auto same = records.constFind(key);
        // A record already read at the same offset and length is shared: the stored shape is
        // copied under the new number.
        if (number != 0 && same != records.cend()) {
            ShapeChar shape = m_vShapes[*same];
            shape.m_nNumber = number;
            AddShape(shape);
            continue;
        }
        // held counts the bytes copied out of the file; once it passes the file's size plus
        // MaxHeldBeyondFile, reading stops.
        held += length;
        if (held > allowed)
            return false;
        bool cut = false;
        const QByteArray record = file.Record(offset, length, cut);
        if (number == 0) {
            ReadFontInfo(record, 4);
        } else {
            records.insert(key, m_vShapes.size());
            AddShape(number, record);
        }
        if (cut)
            return false;
    }
    return true;
}

bool ShapeFont::GetShapeChar(ShapeChar& shape, int number) const
{
    const ShapeChar* found = FindShape(number);
    if (!found)
        return false;
    shape = *found;
    return true;
}

const ShapeChar* ShapeFont::FindShape(int number) const
{
    // Shapes put into the list by hand, past the index, are searched for.
    if (m_nIndexed != m_vShapes.size()) {
        // Linear search returns the first matching shape in list order.
        for (const ShapeChar& shape : m_vShapes) {
            if (shape.m_nNumber == number)
                return &shape;
        }
        return nullptr;
    }
    const auto found = m_shapeIndex.constFind(number);
    return found == m_shapeIndex.cend() ? nullptr : &m_vShapes[*found];
}

int ShapeFont::GetInt(const QByteArray& bytes, int index)
{
    // Two bytes, little-endian, from index; 0 when either byte lies outside the array.
    if (index < 0 || index + 1 >= bytes.size())
        return 0;
    return quint8(bytes[index]) | (quint8(bytes[index + 1]) << 8);
}

bool ShapeFont::IsNumLetter(int code)
{
    // ASCII letters and digits only.
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9');
}

qint64 ShapeFont::FlattenedPoints()
{
    // This thread's running total; nothing here resets it.
    return t_flattened;
}

ShapeFont::Polylines ShapeFont::GetPolygon(QChar character, float& height, float& width,
                                           ShapePointPool* pool) const
{
    int number = character.unicode();
    // Codes from 256 up are looked up by their GBK bytes, high byte first, so the two bytes 0xB0,
    // 0xA1 give number 45217.
    if (number >= 256) {
        static QTextCodec* gbk = QTextCodec::codecForName("GBK");
        // -1 is kept when the codec is missing or the character has no GBK form. It matches no
        // shape read from a file, since those numbers are 16-bit unsigned.
        number = -1;
        if (gbk) {
            QTextCodec::ConverterState state(QTextCodec::ConvertInvalidToNull);
            const QByteArray bytes = gbk->fromUnicode(&character, 1, &state);
            if (state.invalidChars == 0 && !bytes.isEmpty() && bytes.size() <= 2) {
                number = 0;
                for (char b : bytes)
                    number = number * 256 + quint8(b);
            }
        }
    }
    return GetPolygon(number, height, width, pool);
}

ShapeFont::Polylines ShapeFont::GetPolygon(int number, float& height, float& width,
                                           ShapePointPool* pool) const
{
    height = 0;
    width = 0;
    Polylines result;
    const ShapeChar* shape = FindShape(number);
    if (!shape || shape->m_vDefBytes.isEmpty())
        return result;
    // A fresh budget per character, so the limits apply to each glyph separately.
    ShapeInterpreter::Budget budget;
    budget.pool = pool;
    ShapeInterpreter interpreter(*this, budget, 0);
    QPointF end;
    // A character that exceeds its budget or leaves the finite plane gives no polylines and zero
    // size.
    if (!interpreter.Run(shape->m_vDefBytes, QPointF(0, 0), 1.0f, result, end))
        return Polylines();
    bool first = true;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const QVector<QPointF>& line : result) {
        for (const QPointF& p : line) {
            const float x = float(p.x());
            const float y = float(p.y());
            if (first) {
                minX = maxX = x;
                minY = maxY = y;
                first = false;
                continue;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // With no points at all, the result is returned as it is, with zero size.
    if (first)
        return result;
    // Only x is shifted: the leftmost point moves to 0 and y keeps the definition's origin.
    // Example: x from -2 to 5 becomes 0 to 7, width 7.
    if (minX != 0) {
        for (QVector<QPointF>& line : result) {
            for (QPointF& p : line)
                p.setX(p.x() - minX);
        }
    }
    height = maxY - minY;
    width = maxX - minX;
    return result;
}

// The arc's centre at ten times scale. The pen lies on the circle at 45 degrees per start octant,
// moved by the start offset's degrees in the arc's direction, so the centre is the pen minus the
// radius along that angle. Example: pen (0, 0), octant 0 and radius 1 give (-10, 0). The octant
// count and end offset are not used.
QPointF ShapeFont::getArcPt(QPointF position, int startOctant, int, float radius,
                            bool counterClockwise, int startOffset, int)
{
    const float r10 = 10 * radius;
    const int q = OffsetDegrees(startOffset);
    const int degrees = 45 * startOctant + (counterClockwise ? q : -q);
    const float angle = float(degrees) * kPi / 180.0f;
    return QPointF(10 * position.x() - double(r10 * std::cos(angle)),
                   10 * position.y() - double(r10 * std::sin(angle)));
}

QVector<QPointF> ShapeFont::drawArc(const QVector<QPointF>& base, int octant, bool counterClockwise)
{
    // An octant outside 0 to 7 returns the base as it is.
    if (octant < 0 || octant > 7)
        return base;
    QVector<QPointF> placed;
    AppendPlaced(base, octant, counterClockwise, QPointF(0, 0), 1, placed);
    return placed;
}

QVector<QPointF> ShapeFont::drawCircle(QPointF position, int startOctant, float radius, int octants,
                                       bool counterClockwise, int startOffset, int endOffset)
{
    QVector<QPointF> points;
    AppendCircle(points, position, startOctant, radius, octants, counterClockwise, startOffset,
                 endOffset);
    return points;
}

int ShapeFont::AppendCircle(QVector<QPointF>& points, QPointF position, int startOctant,
                            float radius, int octants, bool counterClockwise, int startOffset,
                            int endOffset)
{
    // Flattened at ten times the radius and divided back by ten, so a radius of 1 gets points 0.1
    // apart.
    const float r10 = 10 * radius;
    const QVector<QPointF> base = BaseOctant(r10, octants);
    if (base.isEmpty())
        return 0;
    const QPointF centre = getArcPt(position, startOctant, octants, radius, counterClockwise,
                                    startOffset, endOffset);
    const int start = points.size();
    // Room for what usually follows an arc too, so the next point does not
    // move the whole polyline.
    const int needed = start + base.size() * octants;
    if (points.capacity() < needed)
        points.reserve(needed + needed / 4);
    for (int k = 0; k < octants; ++k) {
        // Counter-clockwise runs the octants start, start + 1, and so on; clockwise runs start -
        // 1, start - 2, and so on. Example: clockwise from 0 for two octants covers 7, then 6.
        const int octant = counterClockwise ? Mod8(startOctant + k) : Mod8(startOctant - 1 - k);
        AppendPlaced(base, octant, counterClockwise, centre, 10, points);
    }
    if (startOffset == 0 && endOffset == 0)
        return points.size() - start;

    // The end angle in whole degrees. Example: counter-clockwise from octant 0 over 2 octants with
    // end offset 128 ends at 45 + 22 = 67 degrees. Clockwise from 2 over 1 octant with offset 128
    // ends at 90 - 22 = 68.
    int endDegrees = 0;
    if (counterClockwise) {
        int e = startOctant + octants;
        if (e > 8)
            e -= 8;
        endDegrees = endOffset == 0 ? 45 * e : 45 * (e - 1) + OffsetDegrees(endOffset);
    } else {
        const int e = Mod8(startOctant - octants);
        endDegrees = endOffset == 0 ? 45 * e : 45 * (e + 1) - OffsetDegrees(endOffset);
    }
    const float endAngle = float(endDegrees) * kPi / 180.0f;
    const double endX = (double(r10 * std::cos(endAngle)) + centre.x()) / 10;
    const double startX = position.x();
    const int first = counterClockwise ? Mod8(startOctant) : Mod8(startOctant - 1);
    const int last = counterClockwise ? Mod8(startOctant + octants - 1) : Mod8(startOctant - octants);
    // On the upper half of a circle a counter-clockwise arc moves to smaller x, and on the lower
    // half to larger x; clockwise is the opposite. The cut compares x only: against the pen for
    // the start and the computed end point for the end.
    auto beforeStart = [&](double x) {
        const bool lowerHalf = first >= 4;
        if (lowerHalf)
            return counterClockwise ? x < startX : x > startX;
        return counterClockwise ? x > startX : x < startX;
    };
    auto beyondEnd = [&](double x) {
        const bool lowerHalf = last >= 4;
        if (lowerHalf)
            return counterClockwise ? x > endX : x < endX;
        return counterClockwise ? x < endX : x > endX;
    };
    // Leading points short of the start and trailing points beyond the end are removed, and the
    // count of what remains is returned.
    int front = start;
    while (front < points.size() && beforeStart(points[front].x()))
        ++front;
    int back = points.size();
    while (back > front && beyondEnd(points[back - 1].x()))
        --back;
    points.erase(points.begin() + back, points.end());
    points.erase(points.begin() + start, points.begin() + front);
    return points.size() - start;
}

int ShapeFont::getRang(double angle)
{
    // One turn is added or removed; a NaN or an angle still out of range gives octant 0. Example:
    // 1.0 radians divided by an octant is 1.27, so octant 1.
    if (angle < 0)
        angle += kTwoPi;
    else if (angle > kTwoPi)
        angle -= kTwoPi;
    if (!(angle >= 0 && angle <= kTwoPi))
        return 0;
    return Mod8(int(std::floor(angle / double(kQuarterPi))));
}

QVector<QPointF> ShapeFont::getArc(QPointF start, QPointF end, int bulge)
{
    // Bulge 0 is a straight segment.
    if (bulge == 0)
        return {start, end};
    const bool ccw = bulge > 0;
    // theta shrinks as the bulge grows, half is the arc's half angle, and the radius follows from
    // the half chord. Example: bulge 127 gives theta 45 degrees, half 90 degrees and a radius of
    // half the chord: a half circle centred on the midpoint.
    const float theta = std::atan(127.0f / float(std::abs(bulge)));
    const float half = kPi - 2 * theta;
    const double chord = std::hypot(end.x() - start.x(), end.y() - start.y());
    const double radius = (chord / 2) / std::sin(double(half));
    const double toCentre = std::sqrt(std::max(0.0, radius * radius - chord * chord / 4));
    // A zero-length chord or an unusable radius falls back to the straight segment.
    if (!(chord > 0) || !std::isfinite(radius))
        return {start, end};
    const QPointF mid = (start + end) / 2;
    const double ux = (end.x() - start.x()) / chord;
    const double uy = (end.y() - start.y()) / chord;
    // Left of the direction start -> end for a counter-clockwise arc.
    const double side = ccw ? 1.0 : -1.0;
    // The centre lies on the chord's perpendicular through its midpoint, toCentre away: left of
    // the direction start to end when counter-clockwise, right when clockwise.
    const QPointF centre(float(mid.x() - side * uy * toCentre), float(mid.y() + side * ux * toCentre));

    auto angleOf = [&](const QPointF& p) {
        double a = std::atan2(p.y() - centre.y(), p.x() - centre.x());
        if (a < 0)
            a += 2 * M_PI;
        return a;
    };
    const double a1 = angleOf(start);
    const double a2 = angleOf(end);
    const int s = getRang(a1);
    const int e = getRang(a2);
    // Flattened at five times the radius with divisor 5, from the start's octant s to the end's
    // octant e inclusive. Example: counter-clockwise with s 6 and e 1 spans octants 6, 7, 0 and 1,
    // four in all.
    const float r5 = float(5 * radius);
    const int octantCount = ccw ? (e < s ? e + 8 : e) - s + 1 : (s < e ? s + 8 : s) - e + 1;
    const QVector<QPointF> base = BaseOctant(r5, octantCount);
    if (base.isEmpty())
        return {};
    QVector<QPointF> points;
    points.reserve(base.size() * octantCount);
    for (int k = 0; k < octantCount; ++k)
        AppendPlaced(base, Mod8(ccw ? s + k : (s < e ? s + 8 : s) - k), ccw, centre * 5, 5, points);

    const int m = base.size();
    const double quarter = kQuarterPi;
    // A first estimate of the points to drop at each end, from how much of each end octant lies
    // outside the arc. Example: with 40 base points and the start half way into its octant, 20 are
    // dropped.
    auto count = [&](double share) { return std::max(0, int(m * share / quarter)); };
    const int front = ccw ? count(a1 - s * quarter) : count((s + 1) * quarter - a1);
    const int back = ccw ? count((e + 1) * quarter - a2) : count(a2 - e * quarter);
    int from = std::min(front, int(points.size()));
    int to = std::max(from, int(points.size()) - back);

    // Within a quadrant both coordinates move one way along the arc, so a
    // point short of the start (or beyond the end) shows in one of them.
    auto reached = [&](const QPointF& p, const QPointF& q, int octant, bool atStart) {
        const int quadrant = octant / 2;
        // Counter-clockwise, from the start: quadrant 0 x <= , y >= ...
        static const bool kStartLessX[4] = {true, true, false, false};
        static const bool kStartGreaterY[4] = {true, false, false, true};
        bool lessX = kStartLessX[quadrant];
        bool greaterY = kStartGreaterY[quadrant];
        if (!atStart) {
            lessX = !lessX;
            greaterY = !greaterY;
        }
        if (!ccw) {
            lessX = !lessX;
            greaterY = !greaterY;
        }
        const bool xOk = lessX ? p.x() <= q.x() : p.x() >= q.x();
        const bool yOk = greaterY ? p.y() >= q.y() : p.y() <= q.y();
        return xOk && yOk;
    };
    // Refines the estimate point by point against the exact start and end, dropping points still
    // short of the start or beyond the end.
    while (from < to && !reached(points[from], start, s, true))
        ++from;
    while (to > from && !reached(points[to - 1], end, e, false))
        --to;
    points.erase(points.begin() + to, points.end());
    points.erase(points.begin(), points.begin() + from);
    return points;
}

// Moves every polyline of the given glyphs into the free list for its capacity, then leaves the
// glyph list empty.
void ShapePointPool::Reclaim(QVector<ShapeFont::Polylines>& glyphs)
{
    for (ShapeFont::Polylines& polylines : glyphs) {
        for (QVector<QPointF>& line : polylines)
            m_free[line.capacity()].append(std::move(line));
    }
    glyphs.clear();
}

QVector<QPointF> ShapePointPool::Buffer(int n)
{
    // Reuses a spare only when its capacity key equals n and its data is not shared with another
    // vector. Otherwise it returns a new vector reserved for n, and a shared spare is simply
    // dropped from the list.
    const auto spare = m_free.find(n);
    if (spare != m_free.end() && !spare->isEmpty()) {
        QVector<QPointF> line = spare->takeLast();
        if (line.isDetached())
            return line;
    }
    QVector<QPointF> line;
    line.reserve(n);
    return line;
}

QVector<QPointF> ShapePointPool::Copy(const QVector<QPointF>& points)
{
    // Sized to the points exactly, so a kept polyline holds no spare room, as Flush expects.
    QVector<QPointF> line = Buffer(points.size());
    line.resize(points.size());
    std::copy(points.cbegin(), points.cend(), line.begin());
    return line;
}
