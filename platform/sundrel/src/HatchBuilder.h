#pragma once

#include <QPointF>
#include <QVector>

// Hatch lines of a region given by closed contours (even-odd), in a frame in
// which the lines run along +X and are stacked along +Y: the first line lies
// half a distance above the lowest point, the next ones a distance apart.
// Links of the bow patterns follow the contours between two neighbouring
// lines, so nothing is ever drawn outside the region.
class HatchBuilder
{
public:
    enum Pattern { OneWay = 0, BackAndForth = 1, WholeBow = 2, SegmentedBow = 3 };

    HatchBuilder(QVector<QVector<QPointF>> contours, double distance);

    // Number of scan lines the region needs; callers check it against their
    // budget before Build.
    qint64 ScanLineCount() const;

    // Appends the polylines of the pattern to out. Answers false, leaving out
    // as it was, when more than maxLines hatch segments or more than maxPoints
    // points would be needed.
    bool Build(Pattern pattern, qint64 maxLines, qint64 maxPoints,
               QVector<QVector<QPointF>>& out) const;

    // The most points Build can give for contours of that many vertices whose
    // edges rise by rise millimetres all together, however they are shaped,
    // turned or split, when it gives at most maxLines segments.
    static double MostPoints(Pattern pattern, double rise, double vertices, double distance,
                             qint64 maxLines);

private:
    struct Hit {
        double x;
        int contour;
        int edge;
    };
    struct Segment {
        Hit low;
        Hit high;
    };
    struct ScanLine {
        int index;   // position in the stack of lines; neighbours differ by 1
        double y;
        QVector<Segment> segments; // ascending x
    };
    struct Edge {
        int contour;
        int index;
        QPointF from;
        QPointF to;
        double yLow;
        double yHigh;
    };
    struct Chain;

    bool Scan(qint64 maxLines, QVector<ScanLine>& lines) const;
    QVector<Hit> Crossings(QVector<int> const& active, double y) const;
    bool Link(Hit const& from, double yFrom, Hit const& to, double yTo,
              QVector<QPointF>& via) const;
    bool Walk(Hit const& from, Hit const& to, int step, double yLow, double yHigh,
              QVector<QPointF>& via) const;

    void BuildLines(QVector<ScanLine> const& lines, bool alternate,
                    QVector<QVector<QPointF>>& out) const;
    void BuildWholeBow(QVector<ScanLine> const& lines, QVector<QVector<QPointF>>& out) const;
    void BuildSegmentedBow(QVector<ScanLine> const& lines,
                           QVector<QVector<QPointF>>& out) const;

    QVector<QVector<QPointF>> m_contours;
    QVector<Edge> m_edges; // sorted by yLow
    double m_distance;
    double m_yMin = 0.0;
    double m_yMax = 0.0;
};
