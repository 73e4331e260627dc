// The default marking of a tool: its marking copies of edges and fills become
// DOT3 arrays queued into the open card list.
#include "IMarkToolBase.h"

#include "BoxSpliceParam.h"
#include "DissimilationGen.h"
#include "IMarkCardBase.h"
#include "LanguageManager.h"
#include "LayerData.h"
#include "LayerParamEx.h"
#include "MarkLog.h"

#include <vector>

namespace {
// These floors keep a wobble built from a zero or tiny layer setting from having no size or no
// step.
const double kMinWobRadius = 0.005;
const double kMinWobDiameter = 0.01;
const double kMinWobSpace = 0.01;

PointSpiralParam WobbleParam(const LayerData& layer)
{
    PointSpiralParam param;
    // A diameter below 0.01 gives radius 0.005, so 0.004 becomes 0.005; a diameter of 0.3 gives
    // 0.15.
    const double radius = layer.WobDiameter < kMinWobDiameter ? kMinWobRadius : layer.WobDiameter / 2;
    param.m_dbRX = radius;
    param.m_dbRY = radius;
    param.m_HelicalSpace = std::max(layer.WobSpace, kMinWobSpace);
    return param;
}

// A wobble needs somewhere to go: a polyline whose points all coincide has
// no direction, so it is marked as it stands, like a single point.
bool HasLength(const Polyline& line)
{
    for (const QPointF& p : line) {
        if (p != line.first())
            return true;
    }
    return false;
}

// Each point becomes a DOT3 with z set to 0. Empty polylines are dropped, so the card never
// receives an empty list.
void QueuePolyline(const Polyline& line, IMarkCardBase* card, int layer)
{
    if (line.isEmpty())
        return;
    std::vector<DOT3> dots;
    dots.reserve(line.size());
    for (const QPointF& p : line)
        dots.push_back(DOT3{p.x(), p.y(), 0});
    card->AddList(dots.data(), static_cast<int>(dots.size()), layer);
}
}

// A snapshot of the marking copies of edges and fills (m_vMarkEdges, m_vMarkFills), not of the
// displayed ones. edgeLayers pairs with edges only when the two sizes match.
struct IMarkToolBase::MarkingData
{
    bool markEdge = true;
    bool fillFirst = false;
    int layer = 0;
    PolylineSet edges;
    QVector<int> edgeLayers;
    QVector<FillParam> fillParams;
    FillGroups fills;
};

// One set of polylines ready for the card: either the whole set count times
// for one layer, or each polyline with its own layer and count.
struct IMarkToolBase::MarkBatch
{
    PolylineSet lines;
    bool perLine = false;
    int layer = 0;
    int count = 0;
    QVector<int> layers;
    QVector<int> counts;
};

// Taken under the tool's lock, so the marking thread works on a consistent copy.
IMarkToolBase::MarkingData IMarkToolBase::TakeMarkingData() const
{
    ToolLock lock(m_mutex);
    MarkingData data;
    data.markEdge = m_bMarkEdge;
    data.fillFirst = m_bFillFirst;
    data.layer = m_nLayer;
    data.edges = m_vMarkEdges;
    data.edgeLayers = m_vEdgeLayers;
    data.fillParams = m_vFillParam;
    data.fills = m_vMarkFills;
    return data;
}

MarkToolResult IMarkToolBase::Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>&,
                                   int)
{
    // A tool that is not working, or a call without a card or layers, marks nothing and returns
    // the default result.
    if (!IsWork() || !card || !layers)
        return MarkToolResult();
    const MarkingData data = TakeMarkingData();
    // Everything is built before anything is queued, so a tool whose wobble
    // cannot be built leaves nothing half-marked in the list.
    QVector<MarkBatch> edges;
    QVector<MarkBatch> fills;
    const bool canFill = CanFill();
    if (!PrepareEdges(data, *layers, edges))
        return WobbleFailure();
    if (canFill && !PrepareFills(data, *layers, fills))
        return WobbleFailure();
    // Fills go first only when the tool can fill and asks for it; otherwise edges always lead.
    if (canFill && data.fillFirst) {
        Queue(fills, card);
        Queue(edges, card);
    } else {
        Queue(edges, card);
        Queue(fills, card);
    }
    return MarkToolResult();
}

bool IMarkToolBase::MarkEdge(IMarkCardBase* card, LayerParamEx* layers)
{
    // MarkEdge and MarkFill prepare and queue one part alone. A missing card or missing layers
    // count as success.
    return MarkPart(card, layers, &IMarkToolBase::PrepareEdges);
}

bool IMarkToolBase::MarkFill(IMarkCardBase* card, LayerParamEx* layers)
{
    return MarkPart(card, layers, &IMarkToolBase::PrepareFills);
}

bool IMarkToolBase::MarkPart(IMarkCardBase* card, LayerParamEx* layers, PreparePart prepare)
{
    if (!card || !layers)
        return true;
    QVector<MarkBatch> batches;
    // Each call takes a fresh snapshot. When the prepare step fails, nothing is queued and false
    // is returned.
    if (!(this->*prepare)(TakeMarkingData(), *layers, batches))
        return false;
    Queue(batches, card);
    return true;
}

bool IMarkToolBase::PrepareEdges(const MarkingData& data, const LayerParamEx& layers,
                                 QVector<MarkBatch>& out)
{
    if (!data.markEdge)
        return true;
    // Per-edge layers apply only when there is one layer per edge. Example: 3 edges with 2 layers
    // puts the whole set on the tool's own layer.
    if (data.edgeLayers.size() != data.edges.size())
        return PrepareSet(data.edges, data.layer, layers, out);
    MarkBatch batch;
    PolylineSet lines;
    for (int i = 0; i < data.edges.size(); ++i) {
        LayerData layer;
        layers.GetLayerData(data.edgeLayers[i], layer);
        // The whole batch is discarded if any edge's wobble fails, so nothing from a failing edge
        // list reaches the output.
        batch.counts.append(layer.Workcount);
        Polyline line;
        if (!GenMarkEdges(data.edges[i], line, layer))
            return false;
        lines.append(line);
    }
    // AddMarkData later pairs these lines with layers and counts by index, up to the shortest of
    // the three lists.
    batch.lines = BoxSpliceParam::ChangeManualBox(lines);
    batch.perLine = true;
    batch.layers = data.edgeLayers;
    out.append(batch);
    return true;
}

bool IMarkToolBase::PrepareFills(const MarkingData& data, const LayerParamEx& layers,
                                 QVector<MarkBatch>& out)
{
    for (int i = 0; i < data.fillParams.size(); ++i) {
        const FillParam& fill = data.fillParams[i];
        // Fill record i goes with fill group i. An enabled record without a group is skipped, and
        // the first failing group stops the loop.
        if (fill.m_bEnable && i < data.fills.size() && !PrepareSet(data.fills[i], fill.m_nLayer, layers, out))
            return false;
    }
    return true;
}

bool IMarkToolBase::PrepareSet(const PolylineSet& set, int layerNumber, const LayerParamEx& layers,
                               QVector<MarkBatch>& out)
{
    LayerData layer;
    layers.GetLayerData(layerNumber, layer);
    PolylineSet lines;
    if (!GenMarkEdges(set, lines, layer))
        return false;
    MarkBatch batch;
    batch.lines = BoxSpliceParam::ChangeManualBox(lines);
    batch.layer = layerNumber;
    batch.count = layer.Workcount;
    out.append(batch);
    return true;
}

void IMarkToolBase::Queue(const QVector<MarkBatch>& batches, IMarkCardBase* card)
{
    for (const MarkBatch& batch : batches) {
        if (batch.perLine)
            AddMarkData(batch.lines, card, batch.layers, batch.counts);
        else
            AddMarkData(batch.lines, card, batch.layer, batch.count);
    }
}

// Logs the error with the tool's name. Status 1 with action EndRun tells the caller to stop the
// run.
MarkToolResult IMarkToolBase::WobbleFailure() const
{
    MarkLog::Instance()->ShowNode(NoteType::Error,
                                  QString::fromUtf8("摆动路径无法生成,停止打标:") + GetMarkToolName());
    MarkToolResult result;
    result.m_nStatus = 1;
    result.m_nAction = MarkToolResult::EndRun;
    result.m_strMessage = LanguageManager::GetLanText("摆动路径点数超出上限或参数无效,打标已停止");
    return result;
}

bool IMarkToolBase::GenMarkEdges(const Polyline& in, Polyline& out, const LayerData& layer)
{
    // The polyline is copied unchanged unless the tool can wobble, the layer enables wobble, and
    // the line has two or more points that are not all coincident.
    if (!CanWobb() || !layer.EnableWob || in.size() < 2 || !HasLength(in)) {
        out = in;
        return true;
    }
    return DissimilationGen::GenLineHelical(WobbleParam(layer), out, in);
}

// Appends to out in the wobble case, so callers pass an empty set.
bool IMarkToolBase::GenMarkEdges(const PolylineSet& in, PolylineSet& out, const LayerData& layer)
{
    if (!CanWobb() || !layer.EnableWob) {
        out = in;
        return true;
    }
    for (const Polyline& line : in) {
        Polyline path;
        if (!GenMarkEdges(line, path, layer))
            return false;
        out.append(path);
    }
    return true;
}

void IMarkToolBase::AddMarkData(const PolylineSet& lines, IMarkCardBase* card, int layer, int count)
{
    if (!card)
        return;
    // Passes repeat the whole set, so count 2 with lines A and B queues A, B, A, B. A count of 0
    // or less queues nothing.
    for (int pass = 0; pass < count; ++pass) {
        for (const Polyline& line : lines)
            QueuePolyline(line, card, layer);
    }
}

void IMarkToolBase::AddMarkData(const PolylineSet& lines, IMarkCardBase* card, const QVector<int>& layers,
                                const QVector<int>& counts)
{
    if (!card)
        return;
    // Each line repeats its own count back to back. Counts 2 and 1 for lines A and B queue A, A,
    // B.
    const int n = std::min({lines.size(), layers.size(), counts.size()});
    for (int i = 0; i < n; ++i) {
        for (int pass = 0; pass < counts[i]; ++pass)
            QueuePolyline(lines[i], card, layers[i]);
    }
}
