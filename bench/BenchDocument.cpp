/*
 * Appends one polyline per grid tile, each a curve around its tile's centre, with its layer and
 * whether it is closed taken from its index.
 */
#include "BenchDocument.h"

#include "MarkShapeContainer.h"
#include "MarkTool.h"
#include "MarkToolLine.h"

#include <QVector>
#include <cmath>

void FillBenchDocument(MarkShapeContainer& doc, int count, int pointsPerLine)
{
    // The smallest square grid that holds count: 10000 gives 100 per side, 10 gives 4 and leaves 6
    // tiles empty.
    const int perSide = int(std::ceil(std::sqrt(double(count))));
    const double tile = kBenchFieldMm / perSide;
    QVector<FillParam> fills(3);
    fills[0].m_bEnable = true;
    fills[0].m_dbDistance = 0.1;
    for (int index = 0; index < count; ++index) {
        const int row = index / perSide;
        const int column = index % perSide;
        const bool closed = index % 10 == 0;
        const QPointF centre(-kBenchFieldMm / 2 + (column + 0.5) * tile, -kBenchFieldMm / 2 + (row + 0.5) * tile);
        QVector<QPointF> points;
        for (int i = 0; i < pointsPerLine; ++i) {
            // A closed loop ends on its first point; an open one is a wave.
            const double t = closed ? 2 * M_PI * i / (pointsPerLine - 1) : 2 * M_PI * i / pointsPerLine;
            // The radius swings between 0.6 and 1.0 times 0.4 tile, so each curve stays inside its
            // own tile.
            const double r = 0.4 * tile * (0.8 + 0.2 * std::cos(5 * t));
            points << centre + QPointF(r * std::cos(t), r * std::sin(t));
        }
        auto* line = new MarkToolLine(points);
        line->SetLayerNumber(index % 4);
        if (closed)
            line->SetFillParam(fills, true, false, false);
        // Inserting at the current size appends, so object i sits in tile i.
        doc.InsertMarkTool(new MarkTool(line), doc.Size());
    }
    doc.UnselectAll();
}
