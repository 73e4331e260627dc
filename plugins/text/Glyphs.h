#pragma once

#include <QPointF>
#include <QVector>

// Glyph outlines: one list of polylines per character, in the units of the
// source that drew them, y upward, the baseline at y = 0.
using Glyphs = QVector<QVector<QVector<QPointF>>>;
