#pragma once

#include <QPointF>
#include <QString>
#include <QVector>

// Vector drawings brought in from files.
namespace ImportVecotrFiles {

// Reads a PLT (HP-GL) or DXF file, chosen by the file's extension, into
// polylines in millimetres and one layer (0 to 19) per polyline: in a PLT
// file the pen number less one, in a DXF file the order in which the file's
// layers first carry geometry. Coordinates keep the file's axes. DWG files
// cannot be read here. A file that cannot be read, holds no drawing, holds
// non-finite numbers or more than 10,000,000 points, or whose drawing does
// not fit in memory, answers false with both lists empty and a warning
// naming the reason.
bool ImportVectorFile(QString path, QVector<QVector<QPointF>>& polylines, QVector<int>& layers);

} // namespace ImportVecotrFiles
