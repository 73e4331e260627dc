/*
 * Keeps figure-eight paths along contours. Saving writes the contours, five zero lines and the
 * spiral parameters. Reading takes these back, skips the five lines, and regenerates the paths
 * with the Eight pattern before rebuilding the edges.
 */
#include "MarkToolLemniscate.h"

#include "PathPatternRecord.h"

#include <QTextStream>

MarkToolLemniscate::MarkToolLemniscate()
{
    SetMarkToolName(QString::fromUtf8("8字螺旋"));
    SetMarkToolImg(QImage(QStringLiteral(":/Image/res/32Eight00.bmp")));
}

MarkToolLemniscate::MarkToolLemniscate(const MarkToolLemniscate& other)
    : ContourPathTool(other)
{
    // The copy rebuilds its edges from the copied contours and paths.
    ResetEdges();
}

IMarkToolBase* MarkToolLemniscate::CloneSub()
{
    return new MarkToolLemniscate(*this);
}

void MarkToolLemniscate::SaveSub(QTextStream& stream)
{
    WriteContours(stream, m_Contours);
    for (int i = 0; i < 5; ++i)
        stream << 0 << '\n';
    WriteSpiralParam(stream, m_Param);
}

void MarkToolLemniscate::ReadSub(QTextStream& stream)
{
    m_Paths.clear();
    m_Contours = ReadContours(stream);
    for (int i = 0; i < 5; ++i)
        stream.readLine();
    ReadSpiralParam(stream, m_Param);
    ReadPaths(&Eight);
    ResetEdges();
}

QRectF MarkToolLemniscate::BoundRectSub()
{
    return GetBoundRect(GetDisplayContours());
}

void MarkToolLemniscate::TransformSub(const QMatrix& matrix)
{
    for (PolylineSet* lines : {&m_Contours, &m_Paths})
        for (Polyline& line : *lines)
            for (QPointF& p : line)
                p = TransPoint(p, matrix);
    ResetEdges();
}
