// Turning a tool into a generated path pattern along its edges.
#include "IMarkToolBase.h"

#include "DissimilationGen.h"
#include "MarkToolLineSpiral.h"
#include "MarkToolPointArraySpiral.h"

namespace {
using Generator = bool (*)(const PointSpiralParam&, QVector<QPointF>&, const QVector<QPointF>&);

// The line-spiral type each path type makes, with its generator.
bool LinePattern(int pathType, Generator& generate, int& toolType)
{
    // LineSpiral gives tool type 0, Eight gives 1 and Sine gives 3. Any other path type returns
    // false, so the caller gives up before it builds anything.
    switch (pathType) {
    case DissimilationParam::LineSpiral:
        generate = &DissimilationGen::GenLineHelical;
        toolType = 0;
        return true;
    case DissimilationParam::Eight:
        generate = &DissimilationGen::GenEightHelical;
        toolType = 1;
        return true;
    case DissimilationParam::Sine:
        generate = &DissimilationGen::GenSinHelical;
        toolType = 3;
        return true;
    default:
        return false;
    }
}
}

bool IMarkToolBase::Dissimilation(IMarkToolBase** out, const DissimilationParam& param)
{
    // When the tool refuses, *out is left exactly as the caller passed it. Only past this check is
    // it reset to null.
    if (!CanDissimilation())
        return false;
    *out = nullptr;
    return DissimilationEdges(out, param);
}

bool IMarkToolBase::DissimilationEdges(IMarkToolBase** out, const DissimilationParam& param)
{
    // The edges are copied under the lock, and the lock is released at the closing brace.
    // Generation then runs on this snapshot without holding m_mutex.
    PolylineSet edges;
    {
        ToolLock lock(m_mutex);
        edges = m_vEdges;
    }
    if (param.m_nType == DissimilationParam::PointArray) {
        QVector<QPointF> dots;
        if (!GenPointRows(edges, param.m_PointArrayParam, dots))
            return false;
        *out = new MarkToolPointArraySpiral(edges, param.m_PointArrayParam, dots);
        (*out)->SetLayerNumber(m_nLayer);
        return true;
    }
    Generator generate = nullptr;
    int toolType = 0;
    if (!LinePattern(param.m_nType, generate, toolType))
        return false;
    const PointSpiralParam& line = param.m_LineSpiralParam;
    PolylineSet paths;
    // Each edge yields one generated path, in edge order. The first edge whose generator fails
    // ends the call before any tool is allocated.
    for (const Polyline& edge : qAsConst(edges)) {
        Polyline path;
        if (!generate(line, path, edge))
            return false;
        paths.append(path);
    }
    if (line.m_bToPointArray) {
        // A failing dot row makes nothing, yet the dissimilation succeeded.
        *out = GenMarkToolPointArraySpiral(paths, line.m_ToPointArrayParam);
        return true;
    }
    // The spiral keeps both the source edges and the generated paths.
    auto* spiral = new MarkToolLineSpiral(edges, line, paths);
    // Type 0 skips SetToolType, so a plain line spiral keeps whatever type its constructor gives.
    if (toolType != 0)
        spiral->SetToolType(toolType);
    spiral->SetLayerNumber(m_nLayer);
    *out = spiral;
    return true;
}

// Returns null when the dot rows cannot be built. The caller at the line-spiral branch passes that
// null straight to *out.
MarkToolPointArraySpiral* IMarkToolBase::GenMarkToolPointArraySpiral(
    const QVector<QVector<QPointF>>& paths, const PointSprialArrayParam& param)
{
    QVector<QPointF> dots;
    if (!GenPointRows(paths, param, dots))
        return nullptr;
    auto* array = new MarkToolPointArraySpiral(paths, param, dots);
    array->SetLayerNumber(m_nLayer);
    return array;
}
