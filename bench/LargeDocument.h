#pragma once

// The large document of the benchmarks: 10,000 polylines of 100 points
// (1,000,000 edge points) tiled over a 100 x 100 mm field on four layers,
// every tenth closed and filled at 0.1 mm; nothing selected afterwards.

#include "MarkShapeContainer.h"
#include "MarkToolLine.h"

#include <QPointF>
#include <QVector>
#include <cmath>

namespace LargeDocument {

constexpr int kTilesPerSide = 100;
constexpr double kFieldMm = 100;
constexpr int kPointsPerLine = 100;

inline void Fill(MarkShapeContainer& doc)
{
    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_dbDistance = 0.1;
    const double tile = kFieldMm / kTilesPerSide;
    for (int row = 0; row < kTilesPerSide; ++row) {
        for (int column = 0; column < kTilesPerSide; ++column) {
            const int index = row * kTilesPerSide + column;
            const bool closed = index % 10 == 0;
            const QPointF centre(-kFieldMm / 2 + (column + 0.5) * tile, -kFieldMm / 2 + (row + 0.5) * tile);
            QVector<QPointF> points;
            for (int i = 0; i < kPointsPerLine; ++i) {
                // A closed loop ends on its first point; an open one is a wave.
                const double t = closed ? 2 * M_PI * i / (kPointsPerLine - 1) : 2 * M_PI * i / kPointsPerLine;
                const double r = 0.4 * tile * (0.8 + 0.2 * std::cos(5 * t));
                points << centre + QPointF(r * std::cos(t), r * std::sin(t));
            }
            auto* line = new MarkToolLine(points);
            line->SetLayerNumber(index % 4);
            if (closed)
                line->SetFillParam(fills, true, false, false);
            doc.InsertMarkTool(new MarkTool(line), doc.Size());
        }
    }
    doc.UnselectAll();
}

}
