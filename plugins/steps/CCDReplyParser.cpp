// The camera's reply frame: TQCMDS;TrigerCCD;kind;flag;data;T (the stretch
// up to the first character of the end marker). Kind 0 carries offset
// measurements "dx,dy,angle,cx,cy" separated by "#"; kind 1 carries shape
// elements separated by "|": "0,n,x1,y1,...", "1,n,x,y,r,..." or
// "2,n,c1..cn,x,y,...". Counts are taken in 64 bits and must match the
// parts exactly, so a huge or negative count never sizes anything.
#include "MarkToolCCD.h"

#include "DebugInfoType.h"
#include "ShowDebugInfo.h"

#include <QList>

namespace {
using Parts = QList<QByteArray>;

void Show(const QString& text)
{
    ShowDebugInfo::Instance()->AddShowText(text, DebugInfoDebug);
}

QPointF PointAt(const Parts& parts, int index)
{
    return QPointF(parts[index].toDouble(), parts[index + 1].toDouble());
}

bool ReadPoints(const Parts& parts, qint64 n, CCDData& shape)
{
    if (parts.size() != (n + 1) * 2)
        return false;
    shape.m_nKind = CCDData::Points;
    shape.m_vPoints.reserve(static_cast<int>(n));
    for (int i = 0; i < n; ++i)
        shape.m_vPoints.append(PointAt(parts, 2 + 2 * i));
    return true;
}

bool ReadCircles(const Parts& parts, qint64 n, CCDData& shape)
{
    if (parts.size() != 3 * n + 2)
        return false;
    shape.m_nKind = CCDData::ValuePoints;
    shape.m_vValuePoints.reserve(static_cast<int>(n));
    shape.m_vValues.reserve(static_cast<int>(n));
    for (int i = 0; i < n; ++i) {
        shape.m_vValuePoints.append(PointAt(parts, 2 + 3 * i));
        shape.m_vValues.append(parts[4 + 3 * i].toDouble());
    }
    return true;
}

bool ReadPolylines(const Parts& parts, qint64 n, CCDData& shape)
{
    const int m = parts.size();
    if (n <= 0 || n + 2 >= m)
        return false;
    QVector<int> counts;
    qint64 total = 0;
    for (int j = 0; j < n; ++j) {
        const qint64 c = parts[2 + j].toLongLong();
        if (c < 0 || c > m)
            return false;
        counts.append(static_cast<int>(c));
        total += c;
    }
    if (m != n + 2 + 2 * total)
        return false;
    shape.m_nKind = CCDData::Polylines;
    int next = static_cast<int>(n) + 2;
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
bool ReadShape(const QByteArray& piece, CCDData& shape)
{
    const Parts parts = piece.split(',');
    if (parts.size() < 3)
        return false;
    const int kind = parts[0].toInt();
    const qint64 n = parts[1].toLongLong();
    // A count beyond the parts can match nothing; below it every product fits.
    if (n < 0 || n > parts.size())
        return false;
    switch (kind) {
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
    const Parts fields = frame.split(';');
    if (fields.size() != 6 || fields[1] != "TrigerCCD") {
        Show(QStringLiteral("CCDerr TrigerCCD ") + QString::number(fields.size()));
        return ReplyMalformed;
    }
    const int kind = fields[2].toInt();
    if (fields[3].toInt() != 1)
        return ReplyNg;

    CCDBufdata fresh;
    fresh.m_dbOffsetX2 = m_OffSetX;
    fresh.m_dbOffsetY2 = m_OffSetY;
    fresh.m_bGalvo = m_MainSystem;
    fresh.m_bMotion = m_MotionSystem;

    if (kind == CCDBufdata::Offset) {
        const Parts pieces = fields[4].split('#');
        for (int k = 0; k < pieces.size(); ++k) {
            const Parts numbers = pieces[k].split(',');
            if (numbers.size() != 5) {
                Show(QString::number(k) + QStringLiteral("# CCDerr size ") + QString::number(numbers.size()));
                records.clear();
                return ReplyMalformed;
            }
            CCDBufdata record = fresh;
            record.m_nKind = CCDBufdata::Offset;
            record.m_dbOffsetX = numbers[0].toDouble();
            record.m_dbOffsetY = numbers[1].toDouble();
            record.m_dbAngle = numbers[2].toDouble();
            record.m_dbCenterX = numbers[3].toDouble();
            record.m_dbCenterY = numbers[4].toDouble();
            records.append(record);
        }
        return ReplyOk;
    }
    if (kind == CCDBufdata::Shapes) {
        CCDBufdata record = fresh;
        record.m_nKind = CCDBufdata::Shapes;
        for (const QByteArray& piece : fields[4].split('|')) {
            CCDData shape;
            if (ReadShape(piece, shape))
                record.m_vShapes.append(shape);
        }
        records.append(record);
        return ReplyOk;
    }
    Show(QStringLiteral("CCDerr mode"));
    return ReplyMalformed;
}
