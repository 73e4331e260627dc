#pragma once

#include <QByteArray>
#include <QHash>
#include <QPointF>
#include <QString>
#include <QVector>

// One shape of an SHX font: its number, the definition bytes after its name
// (up to and including the closing 0), and the name.
struct ShapeChar
{
    int m_nNumber = 0;
    int m_nDefLength = 0;
    QVector<qint8> m_vDefBytes;
    QString m_strName;
};

class ShapePointPool;

// One SHX shape font (a shapes file, a unifont or a big font) held in memory,
// and the interpreter of its shape definitions.
//
// The files are outside input: every count, length and offset is checked
// against the bytes that are there. A cut or inconsistent file keeps the
// shapes read before the fault and leaves one line in the error log. Entries
// that point at the same record share its bytes, and a font never holds more
// definition bytes than its file plus MaxHeldBeyondFile. The
// interpreter bounds what a definition can make it do: subshapes nest at most
// MaxSubshapeDepth deep, an arc of more than MaxArcPoints points draws
// nothing, and a character that leaves the finite plane or needs more than
// MaxCharPoints points (or MaxCharSteps commands) gives no outline.
class ShapeFont
{
public:
    enum FontType : int { Shapes = 0, UniFont = 2, BigFont = 3 };

    static constexpr int HeaderSize = 40;
    static constexpr int MaxDescription = 511;
    static constexpr int MaxSubshapeDepth = 10;
    static constexpr int MaxArcPoints = 100000;
    static constexpr int MaxCharPoints = 1000000;
    static constexpr int MaxCharSteps = 1000000;
    // Record bytes a font holds beyond its file's size: the zeros a record
    // cut by the end of the file reads, or big-font records that overlap.
    static constexpr int MaxHeldBeyondFile = 65536;
    // Above and below when a font carries no font information.
    static constexpr int DefaultAbove = 49;

    using Polylines = QVector<QVector<QPointF>>;

    // False when the file is missing, unreadable or shorter than the header.
    bool Load(const QString& path);
    // The same on the file's content; the path names the file in the log.
    bool Load(const QByteArray& content, const QString& path);

    bool GetShapeChar(ShapeChar& shape, int number) const;
    static int GetInt(const QByteArray& bytes, int index);
    static bool IsNumLetter(int code);

    // A character's outline from (0, 0), moved so its left edge is at x = 0;
    // height and width are its extent. Codes from 256 on are looked up by
    // their two-byte GBK code. The points go into buffers from the pool
    // where it has them.
    Polylines GetPolygon(QChar character, float& height, float& width,
                         ShapePointPool* pool = nullptr) const;
    Polylines GetPolygon(int number, float& height, float& width,
                         ShapePointPool* pool = nullptr) const;

    // Arc geometry (in the font's units; the octant arcs work at ten times
    // and the bulge arcs at five times the scale, as the flattening steps).
    static QVector<QPointF> drawCircle(QPointF position, int startOctant, float radius,
                                       int octants, bool counterClockwise, int startOffset,
                                       int endOffset);
    // The same arc appended to points; the number of points it added.
    static int AppendCircle(QVector<QPointF>& points, QPointF position, int startOctant,
                            float radius, int octants, bool counterClockwise, int startOffset,
                            int endOffset);
    static QVector<QPointF> drawArc(const QVector<QPointF>& base, int octant,
                                    bool counterClockwise);
    // The centre, at ten times the scale, of an octant arc that starts at the position.
    static QPointF getArcPt(QPointF position, int startOctant, int octants, float radius,
                            bool counterClockwise, int startOffset, int endOffset);
    static QVector<QPointF> getArc(QPointF start, QPointF end, int bulge);
    static int getRang(double angle);
    // Every arc point flattened on the calling thread so far, whether kept
    // or only walked past: what laying text out cost beyond what it keeps.
    static qint64 FlattenedPoints();

    int m_nType = Shapes;
    QString m_strName;
    QVector<ShapeChar> m_vShapes;
    int m_nAbove = DefaultAbove;
    int m_nBelow = 0;
    int m_nModes = 0;
    QString m_strDesc;

private:
    friend class ShapeInterpreter;
    class Reader;

    bool ReadShapes(const Reader& file, const QByteArray& header);
    bool ReadUniFont(const Reader& file, const QByteArray& header);
    bool ReadBigFont(const Reader& file, const QByteArray& header);
    void ReadFontInfo(const QByteArray& record, int tail);
    void AddShape(int number, const QByteArray& record);
    void AddShape(const ShapeChar& shape);
    const ShapeChar* FindShape(int number) const;

    // Where the first shape of each number is in m_vShapes, for the shapes
    // the readers added (the first m_nIndexed).
    QHash<int, int> m_shapeIndex;
    int m_nIndexed = 0;
};

// The point buffers of an earlier layout, by size, for the next layout to
// fill again: laying a text out anew then writes into memory already in use
// rather than into fresh pages. A buffer is taken only for exactly as many
// points as it holds, so a polyline never holds more room than its points.
// A buffer another copy still shares is left to that copy.
class ShapePointPool
{
public:
    // Takes the polylines' buffers; the list is left empty.
    void Reclaim(QVector<ShapeFont::Polylines>& glyphs);
    // A buffer with room for exactly n points, one of the pool's if it has
    // one; it may still hold the points of its last use.
    QVector<QPointF> Buffer(int n);
    // These points in a buffer of their size.
    QVector<QPointF> Copy(const QVector<QPointF>& points);

private:
    QHash<int, QVector<QVector<QPointF>>> m_free;
};
