#pragma once

// The large document of the benchmarks: 10,000 polylines of 100 points
// (1,000,000 edge points) tiled over a 100 x 100 mm field on four layers,
// every tenth closed and filled at 0.1 mm; nothing selected afterwards.
// FillTiles makes documents of other sizes the same way.

#include "MarkShapeContainer.h"
#include "MarkToolLine.h"

#include <QPointF>
#include <QVector>
#include <cmath>

namespace LargeDocument {

constexpr int kTilesPerSide = 100;
constexpr double kFieldMm = 100;
constexpr int kPointsPerLine = 100;

// Appends `count` polylines of `pointsPerLine` points, on a square grid of
// tiles as wide as the smallest square that holds them.
inline void FillTiles(MarkShapeContainer& doc, int count, int pointsPerLine)
{
    const int perSide = int(std::ceil(std::sqrt(double(count))));
    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_dbDistance = 0.1;
    const double tile = kFieldMm / perSide;
    for (int index = 0; index < count; ++index) {
        const int row = index / perSide;
        const int column = index % perSide;
        const bool closed = index % 10 == 0;
        const QPointF centre(-kFieldMm / 2 + (column + 0.5) * tile, -kFieldMm / 2 + (row + 0.5) * tile);
        QVector<QPointF> points;
        for (int i = 0; i < pointsPerLine; ++i) {
            // A closed loop ends on its first point; an open one is a wave.
            const double t = closed ? 2 * M_PI * i / (pointsPerLine - 1) : 2 * M_PI * i / pointsPerLine;
            const double r = 0.4 * tile * (0.8 + 0.2 * std::cos(5 * t));
            points << centre + QPointF(r * std::cos(t), r * std::sin(t));
        }
        auto* line = new MarkToolLine(points);
        line->SetLayerNumber(index % 4);
        if (closed)
            line->SetFillParam(fills, true, false, false);
        doc.InsertMarkTool(new MarkTool(line), doc.Size());
    }
    doc.UnselectAll();
}

inline void Fill(MarkShapeContainer& doc)
{
    FillTiles(doc, kTilesPerSide * kTilesPerSide, kPointsPerLine);
}

}
