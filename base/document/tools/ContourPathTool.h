#pragma once

#include "IMarkToolBase.h"
#include "PointSpiralParam.h"

// What the figure-path tools share: a pattern laid along source contours.
// The contours and paths are kept unturned; ResetEdges turns them by the tool
// angle about the centre of the contours into the display contours and the
// edges that are drawn and marked.
class ContourPathTool : public IMarkToolBase
{
public:
    // A pattern the generators lay along a contour: the generator, and the
    // member of the parameters that is the length of one turn or figure
    // along the line.
    struct Pattern {
        bool (*generate)(const PointSpiralParam&, QVector<QPointF>&, const QVector<QPointF>&);
        double PointSpiralParam::*period;
    };
    static const Pattern Spiral;
    static const Pattern Eight;
    static const Pattern Sine;

    const PointSpiralParam& GetParam() const { return m_Param; }
    const PolylineSet& GetContours() const { return m_Contours; }
    const PolylineSet& GetPaths() const { return m_Paths; }
    PolylineSet GetDisplayContours() const;

    bool HasMarkData() override { return true; }
    // The object can be joined into an imported drawing.
    bool IsPolygon() override { return true; }
    // With the real path hidden the contours show as strokes as wide as the
    // pattern's X radius.
    void DrawSub(QPainter& painter, QRulerView* view) override;
    // The angle is applied by ResetEdges.
    void SetToolAngleSub(double) override {}
    void ResetEdges() override;

protected:
    ContourPathTool() = default;
    ContourPathTool(const QVector<QVector<QPointF>>& contours, const PointSpiralParam& param,
                    const QVector<QVector<QPointF>>& paths);
    ContourPathTool(const ContourPathTool& other);

    // The paths again from the contours, one for each contour the generator
    // takes; none without a pattern.
    void GeneratePaths(const Pattern* pattern);
    // The same for a record being read. A few numbers can ask for millions
    // of points: the points the paths would take are counted first, and a
    // record asking for more than the text being read may still regenerate
    // is refused with none made.
    void ReadPaths(const Pattern* pattern);

    PointSpiralParam m_Param;
    PolylineSet m_Contours;
    PolylineSet m_DisplayContours;
    PolylineSet m_Paths;
};
