#pragma once

// The large document the benchmarks share: polylines tiled over the field,
// one per tile, on four layers, every tenth closed and filled at 0.1 mm. Open
// lines are waves, closed ones five-lobed loops, so no two neighbours draw or
// hit-test alike.

class MarkShapeContainer;

// The field the tiles cover (mm, square, centred on the origin).
constexpr double kBenchFieldMm = 100;

// Appends `count` polylines of `pointsPerLine` points to the document, on a
// square grid of tiles as wide as the smallest square that holds them; the
// objects are left unselected.
void FillBenchDocument(MarkShapeContainer& doc, int count, int pointsPerLine);
