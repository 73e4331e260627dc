#include "IMarkToolBase.h"

#include "FillMarkTool.h"
#include "LayerData.h"
#include "LayerParamEx.h"
#include "MarkLog.h"
#include "MarkTool.h"
#include "MarkToolCombine.h"
#include "MarkToolImportVectorFile.h"
#include "QRulerView.h"
#include "RecordNumbers.h"
#include "ReservedText.h"
#include "ToolRecordReader.h"

#include <QMouseEvent>
#include <QTextStream>
#include <cmath>

namespace {
const int kDefaultFillCount = 3;
// The shape tools turn degrees into radians with this value of pi.
const double kPi8 = 3.1415926;
const double kMaxFillLines = 1000000;

void WriteFill(QTextStream& stream, const FillParam& fill)
{
    stream << (fill.m_bEnable ? 1 : 0) << '\n'
           << fill.m_dbDistance << '\n'
           << fill.m_dbAngle << '\n'
           << fill.m_nLayer << '\n'
           << fill.m_dbOffset << '\n'
           << fill.m_nEdgeCnt << '\n'
           << fill.m_nFillType << '\n';
}

// Grows over the points it is given, so the bounds of many polylines need
// no copy of them all; (0, 0, 0, 0) when it saw no point.
class Bounds
{
public:
    void Add(const Polyline& points)
    {
        for (const QPointF& p : points) {
            if (m_empty) {
                m_left = m_right = p.x();
                m_top = m_bottom = p.y();
                m_empty = false;
                continue;
            }
            m_left = std::min(m_left, p.x());
            m_right = std::max(m_right, p.x());
            m_top = std::min(m_top, p.y());
            m_bottom = std::max(m_bottom, p.y());
        }
    }
    QRectF Rect() const
    {
        return m_empty ? QRectF(0, 0, 0, 0) : QRectF(m_left, m_top, m_right - m_left, m_bottom - m_top);
    }

private:
    bool m_empty = true;
    double m_left = 0;
    double m_right = 0;
    double m_top = 0;
    double m_bottom = 0;
};

PolylineSet MapPolylines(const PolylineSet& in, const double* m)
{
    PolylineSet out;
    out.reserve(in.size());
    for (const Polyline& line : in) {
        Polyline mapped;
        mapped.reserve(line.size());
        for (const QPointF& p : line)
            mapped.append(QPointF(m[0] * p.x() + m[1] * p.y() + m[2],
                                  m[3] * p.x() + m[4] * p.y() + m[5]));
        out.append(mapped);
    }
    return out;
}
}

IMarkToolBase::IMarkToolBase()
    : m_vFillParam(kDefaultFillCount)
{
}

IMarkToolBase::IMarkToolBase(const IMarkToolBase& other)
    : m_vFillParam(other.m_vFillParam),
      m_dbAngle(other.m_dbAngle),
      m_nLayer(other.m_nLayer),
      m_bSelected(other.m_bSelected),
      m_strName(other.m_strName),
      m_imgTool(other.m_imgTool)
{
}

IMarkToolBase::~IMarkToolBase() = default;

bool IMarkToolBase::CanWobb() { return m_bCanWobb; }
void IMarkToolBase::SetParam(int) {}
void IMarkToolBase::SetParam(MotionType, AxisMove*, int, double, double) {}
void IMarkToolBase::SetParam(const QVector<QPointF>&) {}
void IMarkToolBase::SetParam(bool*, double*) {}
bool IMarkToolBase::HasMarkData() { return false; }
bool IMarkToolBase::UnCombine(QVector<MarkTool*>&) { return false; }
bool IMarkToolBase::Split(QVector<MarkTool*>&) { return false; }
bool IMarkToolBase::CanSplit() { return false; }
bool IMarkToolBase::IsPolygon() { return false; }
bool IMarkToolBase::IsPoint() { return false; }
bool IMarkToolBase::CanDissimilation() { return false; }
bool IMarkToolBase::SupportEditLine() { return false; }
int IMarkToolBase::GetCursorIndex() { return -1; }
bool IMarkToolBase::CanFill() { return false; }
bool IMarkToolBase::SetSub(const IMarkToolBase*, MarkShapeContainer*, bool) { return false; }
bool IMarkToolBase::SetSub(const QPointF&, bool, int, MarkShapeContainer*) { return false; }
QString IMarkToolBase::GetRunText() { return QString(); }
bool IMarkToolBase::HasRunText() { return false; }

QPointF IMarkToolBase::GetFirstPoint()
{
    ToolLock lock(m_mutex);
    if (m_vMarkEdges.isEmpty() || m_vMarkEdges.first().isEmpty())
        return QPointF(0, 0);
    return m_vMarkEdges.first().first();
}

QRectF IMarkToolBase::BoundRectSub()
{
    return GetBoundRect(m_vEdges);
}

void IMarkToolBase::GetMarkEdgesSub(PolylineSet& edges, QVector<int>& layers)
{
    edges = m_vEdges;
    if (m_vEdgeLayers.size() == m_vEdges.size()) {
        layers = m_vEdgeLayers;
        return;
    }
    for (int i = 0; i < m_vEdges.size(); ++i)
        layers.append(m_nLayer);
}

void IMarkToolBase::FillMarkTool()
{
    ToolLock lock(m_mutex);
    m_vFills.clear();
    // While its record is read, a tool weighs its fills before it lays a
    // line: a record asking for more than a document may hold is left out at
    // once. An edit lays what the operator asked for unweighed.
    if (ToolRecordReader::WeighsFills(this) && !ToolRecordReader::TakeFills(MostFillPoints())) {
        m_vFills.fill(PolylineSet(), m_vFillParam.size());
        return;
    }
    for (const FillParam& fill : qAsConst(m_vFillParam)) {
        if (!fill.m_bEnable) {
            m_vFills.append(PolylineSet());
            continue;
        }
        m_vFills.append(::FillMarkTool::FillEdges(m_vEdges, fill));
        if (m_vFills.last().isEmpty() && NeedsTooManyFillLines(fill))
            MarkLog::Instance()->ShowNode(
                NoteType::Error, QString::fromUtf8("填充线数超过上限,未生成填充:") + m_strName
                                     + QString::fromUtf8(" 线距 ") + QString::number(fill.m_dbDistance));
    }
}

// Summed no further than a document may hold: a damaged record may ask for
// many passes.
qint64 IMarkToolBase::MostFillPoints() const
{
    qint64 most = 0;
    for (const FillParam& fill : m_vFillParam) {
        if (!fill.m_bEnable)
            continue;
        most += ::FillMarkTool::MostPoints(m_vEdges, fill);
        if (most > MarkShapeContainer::MaxDocumentPoints)
            break;
    }
    return most;
}

// The hatcher refuses fills of more than a million lines; such a record is
// worth a note, since the operator sees an object without its fill.
bool IMarkToolBase::NeedsTooManyFillLines(const FillParam& fill) const
{
    const QRectF bounds = GetBoundRect(m_vEdges);
    const double span = std::hypot(bounds.width(), bounds.height());
    if (!(fill.m_dbDistance > 0) || !std::isfinite(fill.m_dbDistance) || !std::isfinite(span))
        return false;
    return span / fill.m_dbDistance > kMaxFillLines;
}

void IMarkToolBase::SetWork(bool work)
{
    m_bWork = work;
    // Only the leaves: a nested group keeps its own flag.
    if (auto* group = dynamic_cast<MarkToolCombine*>(this)) {
        for (MarkTool* leaf : group->GetMarkTools())
            leaf->GetTool()->SetWork(work);
    }
}

void IMarkToolBase::SetLayerNumber(int layer)
{
    m_nLayer = layer;
    // A group and an imported drawing give the layer to all they hold.
    if (auto* group = dynamic_cast<MarkToolCombine*>(this))
        group->SetLayers(layer);
    else if (auto* drawing = dynamic_cast<MarkToolImportVectorFile*>(this))
        drawing->SetLayers(layer);
}

// An edit rebuilds the edges from the new parameters; the fills follow them
// here, before anything draws or marks the tool, as after a transform.
bool IMarkToolBase::Set(const QPointF& point, bool place, int index, MarkShapeContainer* doc)
{
    m_pMarkShapeContainer = doc;
    const bool accepted = SetSub(point, place, index, doc);
    ForgetBounds();
    if (accepted)
        FillMarkTool();
    return accepted;
}

bool IMarkToolBase::Set(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply)
{
    m_pMarkShapeContainer = doc;
    const bool applied = SetSub(source, doc, apply);
    ForgetBounds();
    if (applied)
        FillMarkTool();
    return applied;
}

QVector<FillParam> IMarkToolBase::GetFillParam(bool& markEdge, bool& fillFirst,
                                               bool& showSimple) const
{
    ToolLock lock(m_mutex);
    markEdge = m_bMarkEdge;
    fillFirst = m_bFillFirst;
    showSimple = m_bShowSimple;
    return m_vFillParam;
}

bool IMarkToolBase::SetFillParam(const QVector<FillParam>& fills, bool markEdge, bool fillFirst,
                                 bool showSimple)
{
    ToolLock lock(m_mutex);
    m_vFillParam = fills;
    m_bMarkEdge = markEdge;
    m_bFillFirst = fillFirst;
    m_bShowSimple = showSimple;
    const bool canFill = CanFill();
    if (canFill)
        FillMarkTool();
    return canFill;
}

IMarkToolBase* IMarkToolBase::Clone()
{
    IMarkToolBase* copy = CloneSub();
    if (!copy)
        return nullptr;
    copy->m_vFillParam = m_vFillParam;
    copy->m_strName = m_strName;
    copy->m_imgTool = m_imgTool;
    copy->m_bSelected = m_bSelected;
    copy->m_bWork = m_bWork;
    copy->m_nLayer = m_nLayer;
    copy->m_dbAngle = m_dbAngle;
    return copy;
}

IMarkToolBase* IMarkToolBase::CloneExact()
{
    // A group's children are copied exactly too, not rebuilt as CloneSub
    // would: the history copies the whole document at every change. They
    // copy themselves under their own locks, before the group takes its own.
    auto* group = dynamic_cast<MarkToolCombine*>(this);
    IMarkToolBase* copy = group ? group->CopyChildrenExact() : nullptr;
    ToolLock lock(m_mutex);
    if (!group)
        copy = CloneSub();
    if (!copy)
        return nullptr;
    copy->m_dbPreAngle = m_dbPreAngle;
    copy->m_nWriteVersion = m_nWriteVersion;
    copy->m_nReadVersion = m_nReadVersion;
    copy->m_vFillParam = m_vFillParam;
    copy->m_bMarkEdge = m_bMarkEdge;
    copy->m_bFillFirst = m_bFillFirst;
    copy->m_bMarkCnt = m_bMarkCnt;
    copy->m_bCanWobb = m_bCanWobb;
    copy->m_bIsMark = m_bIsMark;
    copy->m_bShowSimple = m_bShowSimple;
    copy->m_bAngleChanged = m_bAngleChanged;
    copy->m_pMarkShapeContainer = nullptr;
    std::copy(m_dbCCDMirror, m_dbCCDMirror + 6, copy->m_dbCCDMirror);
    copy->m_bCCDMirror = m_bCCDMirror;
    std::copy(m_dbCCDMotion, m_dbCCDMotion + 6, copy->m_dbCCDMotion);
    copy->m_bCCDMotion = m_bCCDMotion;
    copy->m_dbAngle = m_dbAngle;
    copy->m_nRecordVersion = m_nRecordVersion;
    copy->m_nLayer = m_nLayer;
    copy->m_bSelected = m_bSelected;
    copy->m_bWork = m_bWork;
    copy->m_strName = m_strName;
    copy->m_imgTool = m_imgTool;
    copy->m_vEdges = m_vEdges;
    copy->m_vEdgeLayers = m_vEdgeLayers;
    copy->m_vFills = m_vFills;
    copy->m_vMarkFills = m_vMarkFills;
    copy->m_vMarkEdges = m_vMarkEdges;
    copy->m_boundsCache = m_boundsCache;
    copy->m_boundsEdges = m_boundsEdges;
    copy->m_nGeometryGeneration = m_nGeometryGeneration;
    copy->m_nBoundsGeneration = m_nBoundsGeneration;
    copy->m_bKeepBounds = m_bKeepBounds;
    return copy;
}

void IMarkToolBase::CloneBase(IMarkToolBase& other)
{
    m_strName = other.m_strName;
    m_imgTool = other.m_imgTool;
    m_dbAngle = other.m_dbAngle;
    m_nLayer = other.m_nLayer;
    m_bSelected = other.m_bSelected;
    m_vFillParam = other.m_vFillParam;
}

void IMarkToolBase::SetMarkToolName(const QString& name)
{
    m_strName = OneRecordLine(name);
}

void IMarkToolBase::Save(QTextStream& stream)
{
    // The record is written twice for its numbers; the two must see one
    // state of the tool. A group never holds its lock while it calls into a
    // child.
    std::unique_lock<std::recursive_mutex> lock(m_mutex, std::defer_lock);
    if (!IsGroup())
        lock.lock();
    RecordNumbers::Write(stream, [this](QTextStream& out) {
        out << "TOOL_BEG" << '\n';
        SaveBase(out);
        SaveSub(out);
        out << "TOOL_END" << '\n';
    });
}

void IMarkToolBase::SaveBase(QTextStream& stream)
{
    stream << GetToolClassName() << '\n'
           << GetToolModuleName() << '\n'
           << m_nWriteVersion << '\n'
           << m_nRecordVersion << '\n'
           << m_dbAngle << '\n'
           << m_nLayer << '\n'
           << (m_bMarkEdge ? 1 : 0) << '\n'
           << (m_bFillFirst ? 1 : 0) << '\n'
           << m_vFillParam.size() << '\n';
    for (const FillParam& fill : qAsConst(m_vFillParam))
        WriteFill(stream, fill);
    stream << m_strName << '\n'
           << (m_bIsMark ? 1 : 0) << '\n'
           << (m_bShowSimple ? 1 : 0) << '\n';
}

void IMarkToolBase::Read(QTextStream& stream)
{
    ForgetBounds();
    ReadBase(stream);
    // A turn that is no number would turn every point into none; such a
    // record is damaged and left out before it builds anything.
    if (!std::isfinite(m_dbAngle) && ToolRecordReader::RefuseDamaged())
        return;
    ReadSub(stream);
    ResetEdges();
    FillMarkTool();
}

void IMarkToolBase::ReadBase(QTextStream& stream)
{
    m_nReadVersion = ReadInt(stream);
    const int version = ReadInt(stream);
    m_dbAngle = ReadDouble(stream);
    m_nLayer = ReadInt(stream);
    m_bMarkEdge = ReadInt(stream) != 0;
    m_bFillFirst = ReadInt(stream) != 0;
    const int count = ReadInt(stream);
    m_vFillParam.clear();
    // A count from a damaged record is bounded by the text that is left.
    for (int i = 0; i < count && !stream.atEnd(); ++i) {
        FillParam fill;
        fill.Read(stream);
        m_vFillParam.append(fill);
    }
    if (version >= 1)
        m_strName = stream.readLine();
    if (version >= 2)
        m_bIsMark = ReadInt(stream) != 0;
    m_bShowSimple = version >= 3 ? ReadInt(stream) != 0 : true;
}

int IMarkToolBase::ReadInt(QTextStream& stream)
{
    return stream.readLine().toInt();
}

double IMarkToolBase::ReadDouble(QTextStream& stream)
{
    return stream.readLine().toDouble();
}

QRectF IMarkToolBase::GetBoundRect(const Polyline& points)
{
    Bounds bounds;
    bounds.Add(points);
    return bounds.Rect();
}

QRectF IMarkToolBase::GetBoundRect(const PolylineSet& polylines)
{
    Bounds bounds;
    for (const Polyline& line : polylines)
        bounds.Add(line);
    return bounds.Rect();
}

QRectF IMarkToolBase::GetBoundRect(const FillGroups& groups)
{
    Bounds bounds;
    for (const PolylineSet& group : groups)
        for (const Polyline& line : group)
            bounds.Add(line);
    return bounds.Rect();
}

// A group walks its children with its own lock released: each child locks
// itself, and a lock held for every level of nesting (up to 64 at once) is
// more than the thread checker's deadlock detection follows. The group's own
// fields are still changed under its lock.
bool IMarkToolBase::IsGroup() const
{
    return dynamic_cast<const MarkToolCombine*>(this) != nullptr;
}

QRectF IMarkToolBase::BoundRect()
{
    if (IsGroup())
        return BoundRectSub();
    ToolLock lock(m_mutex);
    if (m_bKeepBounds && m_nBoundsGeneration == m_nGeometryGeneration
        && m_vEdges.isSharedWith(m_boundsEdges))
        return m_boundsCache;
    m_boundsCache = BoundRectSub();
    // Taken after the call: a tool may build its edges on first need.
    m_boundsEdges = m_vEdges;
    m_nBoundsGeneration = m_nGeometryGeneration;
    return m_boundsCache;
}

void IMarkToolBase::Transform(const QMatrix& matrix)
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    ForgetBounds();
    if (IsGroup())
        lock.unlock();
    TransformSub(matrix);
    ResetEdges();
    FillMarkTool();
}

void IMarkToolBase::SetToolAngle(double angle)
{
    std::unique_lock<std::recursive_mutex> lock(m_mutex);
    ForgetBounds();
    m_dbPreAngle = m_dbAngle;
    m_dbAngle = angle;
    if (IsGroup())
        lock.unlock();
    SetToolAngleSub(angle);
    ResetEdges();
    FillMarkTool();
}

QPointF IMarkToolBase::TransPoint(const QPointF& point, const QMatrix& m) const
{
    return QPointF(m.m11() * point.x() + m.m12() * point.y() + m.dx(),
                   m.m21() * point.x() + m.m22() * point.y() + m.dy());
}

QPointF IMarkToolBase::TransPoint(const QPointF& point, const double* v) const
{
    return QPointF(v[0] * point.x() + v[1] * point.y() + v[2],
                   v[3] * point.x() + v[4] * point.y() + v[5]);
}

QPointF IMarkToolBase::TransAngle(const QPointF& point, double angle, double cx, double cy) const
{
    const double r = angle * kPi8 / 180;
    const double s = std::sin(r);
    const double k = std::cos(r);
    const double values[6] = {k, -s, cx - cx * k + cy * s, s, k, cy - cx * s - cy * k};
    return TransPoint(point, values);
}

QPointF IMarkToolBase::RotatePoint(QPointF point, QPointF centre, double sine, double cosine)
{
    const double x = point.x() - centre.x();
    const double y = point.y() - centre.y();
    return QPointF(centre.x() + cosine * x - sine * y, centre.y() + sine * x + cosine * y);
}

void IMarkToolBase::TransFormPolys(const PolylineSet& in, QMatrix m, PolylineSet& out)
{
    const double values[6] = {m.m11(), m.m12(), m.dx(), m.m21(), m.m22(), m.dy()};
    out += MapPolylines(in, values);
}

QMatrix IMarkToolBase::RotationMatrix(double degrees, double dx, double dy)
{
    const double r = degrees * kPi8 / 180;
    return QMatrix(std::cos(r), -std::sin(r), std::sin(r), std::cos(r), dx, dy);
}

QColor IMarkToolBase::GetLayerColor(QRulerView* view, int layer) const
{
    if (!view)
        return QColor();
    // Asked for every tool at every paint: read the colour in place.
    LayerData* data = nullptr;
    view->GetLayerParams()->GetLayerData(LayerParamEx::IsLayerNumber(layer) ? layer : 0, data);
    auto inRange = [](int c) { return c >= 0 && c <= 255; };
    if (!inRange(data->ColorR) || !inRange(data->ColorG) || !inRange(data->ColorB))
        return QColor();
    return QColor(data->ColorR, data->ColorG, data->ColorB);
}

void IMarkToolBase::mousePressEvent(QMouseEvent* event, const QPointF& point)
{
    if (!event || !(event->buttons() & Qt::LeftButton))
        return;
    const QRectF bounds = BoundRect();
    // A flat rectangle holds no point, so test by hand with the edges inside.
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    if (point.x() >= bounds.left() && point.x() <= bounds.right() && point.y() >= bounds.top()
        && point.y() <= bounds.bottom())
        m_bSelected = true;
}

void IMarkToolBase::LineInvert()
{
    static const QStringList classes = {"MarkToolLine", "MarkToolRectangle", "MarkToolCircle",
                                        "MarkToolImportVectorFile"};
    if (!classes.contains(GetToolClassName()))
        return;
    ToolLock lock(m_mutex);
    for (Polyline& line : m_vEdges)
        std::reverse(line.begin(), line.end());
}

void IMarkToolBase::SetCCDOffSet(const double* galvo, bool galvoOn, const double* motion,
                                 bool motionOn)
{
    ToolLock lock(m_mutex);
    std::copy(galvo, galvo + 6, m_dbCCDMirror);
    std::copy(motion, motion + 6, m_dbCCDMotion);
    m_bCCDMirror = galvoOn;
    m_bCCDMotion = motionOn;
    SetCCDOffSet();
}

void IMarkToolBase::SetCCDOffSet()
{
    ToolLock lock(m_mutex);
    if (!m_bCCDMirror) {
        m_vMarkEdges = m_vEdges;
        m_vMarkFills = m_vFills;
        return;
    }
    m_vMarkEdges = MapPolylines(m_vEdges, m_dbCCDMirror);
    m_vMarkFills.clear();
    for (const PolylineSet& group : qAsConst(m_vFills))
        m_vMarkFills.append(MapPolylines(group, m_dbCCDMirror));
}

QPointF IMarkToolBase::CorrectedPoint(const QPointF& point) const
{
    return m_bCCDMirror ? TransPoint(point, m_dbCCDMirror) : point;
}
