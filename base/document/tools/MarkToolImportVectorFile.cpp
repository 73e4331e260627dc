/*
 * Holds an imported drawing as polylines, each with one layer number. It keeps derived edges: the
 * polylines turned by the object's angle about their bounds centre, plus a matching layer list.
 * Moving maps the stored polylines, and saving and reading write and read them as plain numbers.
 * Split breaks the edges into separate line and point objects, joining touching runs of one layer.
 */
#include "MarkToolImportVectorFile.h"

#include "MarkTool.h"
#include "MarkToolLine.h"
#include "MarkToolPoint.h"

#include <QTextStream>
#include <cmath>

namespace {
void SetIdentity(IMarkToolBase& tool)
{
    tool.SetMarkToolName(QStringLiteral("CAD"));
    tool.SetMarkToolImg(QImage(QStringLiteral(":/Image/res/06plt.bmp")));
}

// Touching runs of one layer are joined when the next starts this close to
// where the run ends.
const double kJoinDistance = 0.05;

// Sets the layer on the tool before wrapping it, so the new record carries that layer.
MarkTool* PartWithLayer(IMarkToolBase* tool, int layer)
{
    tool->SetLayerNumber(layer);
    return new MarkTool(tool);
}
}

// Plain Euclidean distance. From (0, 0) to (0.03, 0.04) it is 0.05, which still counts as touching
// under kJoinDistance.
double DistanceP(double x1, double y1, double x2, double y2)
{
    return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

MarkToolImportVectorFile::MarkToolImportVectorFile()
{
    SetIdentity(*this);
}

MarkToolImportVectorFile::MarkToolImportVectorFile(const QVector<QVector<QPointF>>& polylines,
                                                   const QVector<int>& layers)
    : m_vPolylines(polylines),
      m_vLayers(layers)
{
    SetIdentity(*this);
    ResetEdges();
}

void MarkToolImportVectorFile::SetLayers(int layer)
{
    {
        // The lock is released at the end of its own scope, before ResetEdges, which takes m_mutex
        // itself.
        ToolLock lock(m_mutex);
        for (int& entry : m_vLayers)
            entry = layer;
    }
    ResetEdges();
}

IMarkToolBase* MarkToolImportVectorFile::CloneSub()
{
    return new MarkToolImportVectorFile(m_vPolylines, m_vLayers);
}

void MarkToolImportVectorFile::SaveSub(QTextStream& stream)
{
    // Layout, one number per line: the polyline count, then for each polyline its point count, its
    // layer, and x and y for each point.
    stream << m_vPolylines.size() << '\n';
    for (int i = 0; i < m_vPolylines.size(); ++i) {
        const Polyline& line = m_vPolylines[i];
        // LayerOf writes 0 where the layer list is shorter than the polyline list, so a reread
        // record has one layer per polyline.
        stream << line.size() << '\n' << LayerOf(i) << '\n';
        for (const QPointF& p : line)
            stream << p.x() << '\n' << p.y() << '\n';
    }
}

void MarkToolImportVectorFile::ReadSub(QTextStream& stream)
{
    // Both lists are emptied first, so a read replaces the drawing rather than adding to it.
    m_vPolylines.clear();
    m_vLayers.clear();
    const int count = ReadInt(stream);
    // Counts from a damaged record are bounded by the text that is left.
    for (int i = 0; i < count && !stream.atEnd(); ++i) {
        const int points = ReadInt(stream);
        m_vLayers.append(ReadInt(stream));
        Polyline line;
        for (int j = 0; j < points && !stream.atEnd(); ++j) {
            const double x = ReadDouble(stream);
            const double y = ReadDouble(stream);
            line.append(QPointF(x, y));
        }
        m_vPolylines.append(line);
    }
}

void MarkToolImportVectorFile::TransformSub(const QMatrix& matrix)
{
    for (Polyline& line : m_vPolylines)
        for (QPointF& p : line)
            p = TransPoint(p, matrix);
}

void MarkToolImportVectorFile::ResetEdges()
{
    ToolLock lock(m_mutex);
    m_vEdges.clear();
    const double theta = m_dbAngle * 3.1415926 / 180;
    const QPointF c = GetBoundRect(m_vPolylines).center();
    const double cosine = std::cos(theta), sine = std::sin(theta);
    // p goes to R p + (c - R c): a turn about the centre of the drawing.
    const QPointF turnedCentre(c.x() * cosine - c.y() * sine, c.x() * sine + c.y() * cosine);
    // With c at (10, 0) and an angle of 90 degrees, R c is (0, 10) and the offset part is (10,
    // -10).
    const QMatrix turn(cosine, -sine, sine, cosine, c.x() - turnedCentre.x(),
                       c.y() - turnedCentre.y());
    m_vEdges.reserve(m_vPolylines.size());
    for (const Polyline& line : qAsConst(m_vPolylines)) {
        Polyline edge;
        edge.reserve(line.size());
        for (const QPointF& p : line)
            edge.append(TransPoint(p, turn));
        m_vEdges.append(edge);
    }
    // The edge layers copy the stored ones and are padded with 0, so every edge has a layer.
    m_vEdgeLayers = m_vLayers;
    while (m_vEdgeLayers.size() < m_vEdges.size())
        m_vEdgeLayers.append(0);
}

bool MarkToolImportVectorFile::Split(QVector<MarkTool*>& parts)
{
    // parts is emptied first. The edges are copied under the lock, so splitting runs without
    // holding it.
    parts.clear();
    PolylineSet edges;
    {
        ToolLock lock(m_mutex);
        edges = m_vEdges;
    }
    Polyline current;
    int currentLayer = -1;
    const auto flush = [&] {
        if (!current.isEmpty())
            parts.append(PartWithLayer(new MarkToolLine(current), currentLayer));
        current.clear();
    };
    for (int i = 0; i < edges.size(); ++i) {
        const Polyline& edge = edges[i];
        const int layer = LayerOf(i);
        if (edge.size() >= 2) {
            if (current.isEmpty()) {
                current = edge;
                currentLayer = layer;
            } else if (layer == currentLayer
                       && DistanceP(current.last().x(), current.last().y(), edge.first().x(),
                                    edge.first().y())
                              <= kJoinDistance) {
                // Joining drops the next edge's first point. Edges (0,0)-(1,0) and (1.03,0)-(2,0)
                // on one layer become the single line (0,0), (1,0), (2,0).
                current += edge.mid(1);
            } else {
                flush();
                current = edge;
                currentLayer = layer;
            }
        } else if (edge.size() == 1) {
            // A one-point edge ends the current run and becomes a point object. Edges with no
            // points are passed over without breaking a run.
            flush();
            currentLayer = -1;
            parts.append(PartWithLayer(new MarkToolPoint(edge.first().x(), edge.first().y()), layer));
        }
    }
    // The last run is emitted here. Split returns true even when it makes no parts.
    flush();
    return true;
}
