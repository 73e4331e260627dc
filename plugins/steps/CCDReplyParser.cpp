// The camera's reply frame: TQCMDS;TrigerCCD;kind;flag;data;T (the stretch
// up to the first character of the end marker). Kind 0 carries offset
// measurements "dx,dy,angle,cx,cy" separated by "#"; kind 1 carries shape
// elements separated by "|": "0,n,x1,y1,...", "1,n,x,y,r,..." or
// "2,n,c1..cn,x,y,...". Counts are taken in 64 bits and must match the
// parts exactly, so a huge or negative count never sizes anything.
//
// A reply may hold a hundred thousand numbers: the frame is cut into views
// of its own bytes, and numbers are read from them in place.
#include "MarkToolCCD.h"

#include "DebugInfoType.h"
#include "ShowDebugInfo.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {
struct Part
{
    const char* begin;
    const char* end;
};
using Parts = std::vector<Part>;

void Show(const QString& text)
{
    ShowDebugInfo::Instance()->AddShowText(text, DebugInfoDebug);
}

void SplitAt(Part text, char separator, Parts& out)
{
    out.clear();
    const char* from = text.begin;
    for (;;) {
        const char* at = static_cast<const char*>(std::memchr(from, separator, text.end - from));
        if (!at) {
            out.push_back({from, text.end});
            return;
        }
        out.push_back({from, at});
        from = at + 1;
    }
}

// Blanks around a number are allowed, as is a leading plus sign.
Part Trimmed(Part p)
{
    while (p.begin < p.end && (*p.begin == ' ' || *p.begin == '\t'))
        ++p.begin;
    while (p.end > p.begin && (p.end[-1] == ' ' || p.end[-1] == '\t'))
        --p.end;
    if (p.end - p.begin > 1 && *p.begin == '+' && p.begin[1] != '-')
        ++p.begin;
    return p;
}

// Text that is not wholly a number counts as 0.
template <typename T>
T Number(Part p)
{
    p = Trimmed(p);
    T value{};
    const auto read = std::from_chars(p.begin, p.end, value);
    return read.ec == std::errc() && read.ptr == p.end ? value : T{};
}

// As above, but a number too large for a double reads as the infinity it
// stands for, so the reply is refused rather than its number taken as 0
// (a number too small reads as 0, which it nearly is).
template <>
double Number<double>(Part p)
{
    p = Trimmed(p);
    double value = 0;
    const auto read = std::from_chars(p.begin, p.end, value);
    if (read.ptr != p.end)
        return 0;
    if (read.ec == std::errc::result_out_of_range)
        return std::strtod(std::string(p.begin, p.end).c_str(), nullptr);
    return read.ec == std::errc() ? value : 0;
}

bool Finite(const QVector<QPointF>& points)
{
    for (const QPointF& p : points) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return false;
    }
    return true;
}

// "nan" and "inf" read as numbers; taken as a correction they would move
// the marking nowhere, or stop the card with a misleading complaint.
bool Finite(const CCDBufdata& record)
{
    for (double v : {record.m_dbOffsetX, record.m_dbOffsetY, record.m_dbAngle, record.m_dbCenterX,
                     record.m_dbCenterY}) {
        if (!std::isfinite(v))
            return false;
    }
    for (const CCDData& shape : record.m_vShapes) {
        if (!Finite(shape.m_vPoints) || !Finite(shape.m_vValuePoints))
            return false;
        for (double v : shape.m_vValues) {
            if (!std::isfinite(v))
                return false;
        }
        for (const Polyline& line : shape.m_vPolylines) {
            if (!Finite(line))
                return false;
        }
    }
    return true;
}

int RefuseNonFinite(QVector<CCDBufdata>& records)
{
    for (const CCDBufdata& record : records) {
        if (!Finite(record)) {
            Show(QStringLiteral("CCDerr number"));
            records.clear();
            return MarkToolCCD::ReplyMalformed;
        }
    }
    return MarkToolCCD::ReplyOk;
}

bool Equals(Part p, const char* text)
{
    const size_t length = std::strlen(text);
    return static_cast<size_t>(p.end - p.begin) == length && std::memcmp(p.begin, text, length) == 0;
}

QPointF PointAt(const Parts& parts, qint64 index)
{
    return QPointF(Number<double>(parts[index]), Number<double>(parts[index + 1]));
}

bool ReadPoints(const Parts& parts, qint64 n, CCDData& shape)
{
    if (static_cast<qint64>(parts.size()) != (n + 1) * 2)
        return false;
    shape.m_nKind = CCDData::Points;
    shape.m_vPoints.reserve(static_cast<int>(n));
    for (qint64 i = 0; i < n; ++i)
        shape.m_vPoints.append(PointAt(parts, 2 + 2 * i));
    return true;
}

bool ReadCircles(const Parts& parts, qint64 n, CCDData& shape)
{
    if (static_cast<qint64>(parts.size()) != 3 * n + 2)
        return false;
    shape.m_nKind = CCDData::ValuePoints;
    shape.m_vValuePoints.reserve(static_cast<int>(n));
    shape.m_vValues.reserve(static_cast<int>(n));
    for (qint64 i = 0; i < n; ++i) {
        shape.m_vValuePoints.append(PointAt(parts, 2 + 3 * i));
        shape.m_vValues.append(Number<double>(parts[4 + 3 * i]));
    }
    return true;
}

bool ReadPolylines(const Parts& parts, qint64 n, CCDData& shape)
{
    const qint64 m = static_cast<qint64>(parts.size());
    if (n <= 0 || n + 2 >= m)
        return false;
    QVector<int> counts;
    qint64 total = 0;
    for (qint64 j = 0; j < n; ++j) {
        const qint64 c = Number<qint64>(parts[2 + j]);
        if (c < 0 || c > m)
            return false;
        counts.append(static_cast<int>(c));
        total += c;
    }
    if (m != n + 2 + 2 * total)
        return false;
    shape.m_nKind = CCDData::Polylines;
    qint64 next = n + 2;
    for (int c : counts) {
        Polyline line;
        line.reserve(c);
        for (int k = 0; k < c; ++k, next += 2)
            line.append(PointAt(parts, next));
        shape.m_vPolylines.append(line);
    }
    return true;
}

// An element the parts describe, or false for a piece that is skipped.
bool ReadShape(const Parts& parts, CCDData& shape)
{
    if (parts.size() < 3)
        return false;
    const qint64 n = Number<qint64>(parts[1]);
    // A count beyond the parts can match nothing; below it every product fits.
    if (n < 0 || n > static_cast<qint64>(parts.size()))
        return false;
    switch (Number<int>(parts[0])) {
    case CCDData::Points:
        return ReadPoints(parts, n, shape);
    case CCDData::ValuePoints:
        return ReadCircles(parts, n, shape);
    case CCDData::Polylines:
        return ReadPolylines(parts, n, shape);
    default:
        return false;
    }
}
}

int MarkToolCCD::ParseCCDCmd(const QByteArray& frame, QVector<CCDBufdata>& records) const
{
    records.clear();
    Parts fields;
    SplitAt({frame.constData(), frame.constData() + frame.size()}, ';', fields);
    if (fields.size() != 6 || !Equals(fields[1], "TrigerCCD")) {
        Show(QStringLiteral("CCDerr TrigerCCD ") + QString::number(fields.size()));
        return ReplyMalformed;
    }
    const int kind = Number<int>(fields[2]);
    if (Number<int>(fields[3]) != 1)
        return ReplyNg;

    CCDBufdata fresh;
    fresh.m_dbOffsetX2 = m_OffSetX;
    fresh.m_dbOffsetY2 = m_OffSetY;
    fresh.m_bGalvo = m_MainSystem;
    fresh.m_bMotion = m_MotionSystem;

    Parts pieces;
    Parts parts;
    if (kind == CCDBufdata::Offset) {
        SplitAt(fields[4], '#', pieces);
        for (size_t k = 0; k < pieces.size(); ++k) {
            SplitAt(pieces[k], ',', parts);
            if (parts.size() != 5) {
                Show(QString::number(k) + QStringLiteral("# CCDerr size ") + QString::number(parts.size()));
                records.clear();
                return ReplyMalformed;
            }
            CCDBufdata record = fresh;
            record.m_nKind = CCDBufdata::Offset;
            record.m_dbOffsetX = Number<double>(parts[0]);
            record.m_dbOffsetY = Number<double>(parts[1]);
            record.m_dbAngle = Number<double>(parts[2]);
            record.m_dbCenterX = Number<double>(parts[3]);
            record.m_dbCenterY = Number<double>(parts[4]);
            records.append(record);
        }
        return RefuseNonFinite(records);
    }
    if (kind == CCDBufdata::Shapes) {
        CCDBufdata record = fresh;
        record.m_nKind = CCDBufdata::Shapes;
        SplitAt(fields[4], '|', pieces);
        for (const Part& piece : pieces) {
            SplitAt(piece, ',', parts);
            CCDData shape;
            if (ReadShape(parts, shape))
                record.m_vShapes.append(shape);
        }
        records.append(record);
        return RefuseNonFinite(records);
    }
    Show(QStringLiteral("CCDerr mode"));
    return ReplyMalformed;
}
