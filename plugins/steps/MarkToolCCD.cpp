/*
 * Runs a camera step that, by its work mode, clears the document's camera offset, marks a buffered
 * result, takes a fresh shot, or clears the result buffer, and then reports how a failure should
 * steer the run. Offset records go to the document as corrections, while shape records are kept
 * for drawing and added to the card as points or polylines. The kept shapes are read and replaced
 * only under m_mutex, through CCDDatas and SetShapes. Settings are written and read one value per
 * line, in a single fixed order.
 */
#include "MarkToolCCD.h"

#include "IMarkCardBase.h"
#include "LayerParamEx.h"
#include "MarkCardInstance.h"
#include "MarkLog.h"
#include "MarkShapeContainer.h"
#include "MarkToolCCDSet.h"
#include "QRulerView.h"
#include "SystemParam.h"

#include <QPainter>
#include <QTextStream>
#include <cmath>

namespace {
const double kFullTurn = 6.2831852;

void Note(const char* text)
{
    MarkLog::Instance()->ShowNode(NoteType::Debug, QString::fromUtf8(text));
}

// Writes the count and then each value, one per line, which is the shape ReadList reads back.
void SaveList(QTextStream& stream, const QVector<int>& list)
{
    stream << list.size() << '\n';
    for (int value : list)
        stream << value << '\n';
}

// A count from a damaged record reads no further than the text goes.
QVector<int> ReadList(QTextStream& stream)
{
    QVector<int> list;
    // A negative count reads nothing.
    const int count = IMarkToolBase::ReadInt(stream);
    for (int i = 0; i < count && !stream.atEnd(); ++i)
        list.append(IMarkToolBase::ReadInt(stream));
    return list;
}

// A circle as the polygon the card marks: from the angle 0 in steps of a
// full turn over the resolution, while the angle has not passed a full turn.
Polyline CirclePolygon(const QPointF& centre, double radius, int resolution)
{
    // The resolution must be at least 1, which AddShapes ensures; each step adds one point, so
    // resolution plus one points are reserved.
    const double step = kFullTurn / resolution;
    Polyline polygon;
    polygon.reserve(resolution + 1);
    polygon.append(QPointF(centre.x() + radius, centre.y()));
    for (double angle = step; angle <= kFullTurn; angle += step)
        polygon.append(QPointF(centre.x() + radius * std::cos(angle), centre.y() + radius * std::sin(angle)));
    return polygon;
}

// The whole-millimetre box of an element's circles, or an empty one.
QRectF CircleBounds(const CCDData& shape)
{
    // Centres and radii are paired by index, and entries beyond the shorter list are ignored.
    const int n = std::min(shape.m_vValuePoints.size(), shape.m_vValues.size());
    if (n == 0)
        return QRectF();
    double left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < n; ++i) {
        const QPointF& c = shape.m_vValuePoints[i];
        const double r = shape.m_vValues[i];
        // The first circle seeds all four edges, so no starting value can skew the box.
        if (i == 0 || c.x() - r < left)
            left = c.x() - r;
        if (i == 0 || c.y() - r < top)
            top = c.y() - r;
        if (i == 0 || c.x() + r > right)
            right = c.x() + r;
        if (i == 0 || c.y() + r > bottom)
            bottom = c.y() + r;
    }
    // Edges are truncated toward zero, so a circle spanning 0.4 to 2.7 gives 0 to 2, and a circle
    // narrower than a millimetre may give an empty box.
    left = std::trunc(left);
    top = std::trunc(top);
    right = std::trunc(right);
    bottom = std::trunc(bottom);
    return QRectF(left, top, right - left, bottom - top);
}
}

const char* const MarkToolCCD::OkAnswer = "TQCMDS;OK;TQCMDE\r\n";
const char* const MarkToolCCD::NgAnswer = "TQCMDS;NG;TQCMDE\r\n";

// Anchors the step at the origin.
MarkToolCCD::MarkToolCCD()
    : MarkToolCCD(0, 0)
{
}

MarkToolCCD::MarkToolCCD(double x, double y)
    : StepTool(QStringLiteral("CCD"), ":/Steppel/Res/11CCD.bmp", 0)
{
    SetAnchor(QPointF(x, y));
    InitCCD();
}

// The shapes of the last result stay with the original.
MarkToolCCD::MarkToolCCD(const MarkToolCCD& other)
    : StepTool(other),
      CCDStepSettings(other)
{
}

// Appends rather than replaces, so the three lists must be empty, as they are when the constructor
// calls it.
void MarkToolCCD::InitCCD()
{
    m_WorkMode = Shot;
    m_CCDCnt = 1;
    m_RetakeDelay = 10;
    m_FailMode = FailEnds;
    m_CursorNum = 0;
    m_Exposure.append(-1);
    m_ModelIndex.append(0);
    m_CCDPosIndex.append(0);
}

bool MarkToolCCD::SetSub(const QPointF& point, bool place, int, MarkShapeContainer*)
{
    MarkToolCCDSet dialog(this, nullptr);
    return RunDialog(dialog, point, place);
}

void MarkToolCCD::SaveSub(QTextStream& stream)
{
    // This order is the file format: ReadSub reads the same fields in the same order, so a field
    // added to one must go at the same place in the other.
    stream << m_WorkMode << '\n' << m_CCDCnt << '\n' << m_RetakeDelay << '\n';
    SaveList(stream, m_Exposure);
    SaveList(stream, m_ModelIndex);
    SaveList(stream, m_CCDPosIndex);
    stream << m_FailMode << '\n'
           << m_CursorNum << '\n'
           << (m_MainSystem ? 1 : 0) << '\n'
           << (m_MotionSystem ? 1 : 0) << '\n'
           << m_OffSetX << '\n'
           << m_OffSetY << '\n'
           << (m_SaveInBuf ? 1 : 0) << '\n';
}

void MarkToolCCD::ReadSub(QTextStream& stream)
{
    m_WorkMode = ReadInt(stream);
    m_CCDCnt = ReadInt(stream);
    m_RetakeDelay = ReadInt(stream);
    m_Exposure = ReadList(stream);
    m_ModelIndex = ReadList(stream);
    m_CCDPosIndex = ReadList(stream);
    m_FailMode = ReadInt(stream);
    m_CursorNum = ReadInt(stream);
    m_MainSystem = ReadFlag(stream);
    m_MotionSystem = ReadFlag(stream);
    m_OffSetX = ReadDouble(stream);
    m_OffSetY = ReadDouble(stream);
    m_SaveInBuf = ReadFlag(stream);
}

QVector<CCDData> MarkToolCCD::CCDDatas() const
{
    // Callers get a copy taken under the lock and can read it without holding m_mutex.
    ToolLock lock(m_mutex);
    return m_CCDDatas;
}

// The bounds follow the shapes.
void MarkToolCCD::SetShapes(const QVector<CCDData>& shapes)
{
    ToolLock lock(m_mutex);
    m_CCDDatas = shapes;
    ForgetBounds();
}

MarkToolResult MarkToolCCD::Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>&, int)
{
    // A step that is not working returns a default result and leaves its shapes alone.
    if (!IsWork())
        return MarkToolResult();
    // Shapes from the last run are dropped before each run.
    SetShapes({});
    MarkShapeContainer* doc = GetMarkShapeContainer();
    bool succeeded = true;
    switch (m_WorkMode) {
    case ClearOffset:
        Note("清除CCD偏移量");
        if (doc)
            doc->ClearCCD();
        break;
    case TakeBuffered: {
        Note("取缓存列表数据");
        CCDBufdata record;
        succeeded = MarkShapeContainer::GetCCDBuf(record);
        if (succeeded)
            CCDMarkData(record, layers);
        break;
    }
    case Shot: {
        CCDBufdata record;
        succeeded = TakeShot(card, record);
        // With m_SaveInBuf set, the shot's record is not marked here.
        if (succeeded && !m_SaveInBuf)
            CCDMarkData(record, layers);
        break;
    }
    // Any other mode clears the result buffer.
    default:
        Note("清除缓存列表");
        MarkShapeContainer::ClearCCDBuf();
        break;
    }

    // The fail action and cursor target are filled in whether or not the step succeeded; only
    // m_nStatus, 0 on success and 1 on failure, tells the two outcomes apart.
    MarkToolResult result;
    result.m_nTarget = m_CursorNum;
    if (m_FailMode == FailEnds) {
        result.m_nAction = MarkToolResult::EndRun;
        Note("失败后终止流程");
    } else if (m_FailMode == FailGoesOn) {
        // Neither a jump nor the end: the loop goes on with the next object.
        result.m_nAction = 2;
        Note("失败后无补偿执行");
    } else {
        result.m_nAction = MarkToolResult::ContinueAfterCursor;
        Note("失败后跳转游标");
    }
    result.m_nStatus = succeeded ? 0 : 1;
    if (doc)
        doc->RepaintOwerView();
    // A card asked to stop turns the result into a failure that ends the run, whatever the step
    // did.
    if (card && card->IsMarkStop()) {
        result.m_nStatus = 1;
        result.m_nAction = MarkToolResult::EndRun;
    }
    return result;
}

void MarkToolCCD::CCDMarkData(const CCDBufdata& record, LayerParamEx* layers)
{
    SetShapes({});
    if (record.m_nKind == CCDBufdata::Offset) {
        Note("偏移量");
        MarkShapeContainer* doc = GetMarkShapeContainer();
        if (!doc)
            return;
        // Offsets go to the mirror correction, the motion correction or both, as the two flags
        // say; with neither flag set, the record changes nothing.
        if (m_MainSystem)
            doc->SetCCDMirror(record.m_dbOffsetX, record.m_dbOffsetY, record.m_dbAngle, record.m_dbCenterX,
                              record.m_dbCenterY);
        if (m_MotionSystem)
            doc->SetCCDMotion(record.m_dbOffsetX, record.m_dbOffsetY, record.m_dbAngle, record.m_dbCenterX,
                              record.m_dbCenterY, record.m_dbOffsetX2, record.m_dbOffsetY2);
        return;
    }
    // Records of any other kind are ignored.
    if (record.m_nKind != CCDBufdata::Shapes)
        return;
    Note("绝对坐标");
    // The shapes are kept for drawing and bounds before they are added for marking.
    SetShapes(record.m_vShapes);
    for (const CCDData& shape : record.m_vShapes)
        AddShapes(shape, layers);
}

// Points are dotted once each with the layer's dot time; circles and
// polylines are marked as often as the step's own layer says.
void MarkToolCCD::AddShapes(const CCDData& shape, LayerParamEx* layers)
{
    // Marking goes to the process-wide card instance rather than to the card Mark was given, and
    // without that instance nothing is added.
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card)
        return;
    // Without a layer table, a default-built one is read instead.
    static const LayerParamEx kDefaultTable;
    const LayerParamEx& table = layers ? *layers : kDefaultTable;
    int layer = GetLayerNumber();
    LayerData own;
    table.GetLayerData(layer, own);
    // The repeat count comes from the step's own layer and is read before the shape's number can
    // replace the layer, so a shape numbered 3 marks on layer 3 with the step layer's count.
    const int count = own.Workcount;
    if (shape.m_nNumber >= 0)
        layer = shape.m_nNumber;
    switch (shape.m_nKind) {
    case CCDData::Points: {
        QVector<DOT3> dots;
        dots.reserve(shape.m_vPoints.size());
        for (const QPointF& p : shape.m_vPoints)
            dots.append(DOT3{p.x(), p.y(), 0});
        card->AddMarkPoints(table, layer, dots.constData(), dots.size(), 0);
        break;
    }
    case CCDData::ValuePoints: {
        // A resolution below 1 would never close the polygon.
        const SystemParam* settings = SystemParam::Instance();
        // Without system settings, the resolution is 72.
        const int resolution = std::max(1, settings ? settings->GetCCDCircleDPI() : 72);
        PolylineSet polygons;
        const int n = std::min(shape.m_vValuePoints.size(), shape.m_vValues.size());
        polygons.reserve(n);
        for (int i = 0; i < n; ++i)
            polygons.append(CirclePolygon(shape.m_vValuePoints[i], shape.m_vValues[i], resolution));
        AddMarkData(polygons, card, layer, count);
        break;
    }
    case CCDData::Polylines:
        AddMarkData(shape.m_vPolylines, card, layer, count);
        break;
    default:
        break;
    }
}

void MarkToolCCD::DrawSub(QPainter& painter, QRulerView* view)
{
    const QVector<CCDData> shapes = CCDDatas();
    if (shapes.isEmpty() || !view)
        return;
    // Outlines keep the pen width the painter came in with.
    const qreal width = painter.pen().widthF();
    for (const CCDData& shape : shapes) {
        // This follows the same layer rule as marking: a shape number of 0 or more wins, and a
        // negative one keeps the step's layer.
        const int layer = shape.m_nNumber >= 0 ? shape.m_nNumber : GetLayerNumber();
        const QColor colour = GetLayerColor(view, layer);
        const QPen outline(QBrush(colour), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        switch (shape.m_nKind) {
        case CCDData::Points:
            // Crosses of a fixed size in pixels, whatever the zoom.
            for (const QPointF& point : shape.m_vPoints)
                DrawPointMark(painter, view->MirrorPos2WindPos(point), colour);
            break;
        case CCDData::ValuePoints: {
            painter.setPen(outline);
            const int n = std::min(shape.m_vValuePoints.size(), shape.m_vValues.size());
            for (int i = 0; i < n; ++i) {
                const QPointF& c = shape.m_vValuePoints[i];
                const double r = shape.m_vValues[i];
                painter.drawEllipse(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
            }
            break;
        }
        case CCDData::Polylines:
            painter.setPen(QPen(colour));
            for (const Polyline& line : shape.m_vPolylines) {
                painter.setPen(outline);
                // A polyline of fewer than two points draws nothing.
                if (line.size() >= 2)
                    painter.drawPolyline(line.constData(), line.size());
            }
            break;
        default:
            break;
        }
    }
}

QRectF MarkToolCCD::BoundRectSub()
{
    const QVector<CCDData> shapes = CCDDatas();
    // With nothing to bound, or only degenerate boxes, the result is a zero-size box at the step's
    // anchor.
    const QRectF atAnchor(Anchor(), QSizeF(0, 0));
    if (shapes.isEmpty())
        return atAnchor;
    // Edges start far outside any expected coordinate, so the first kept box replaces them.
    double left = 10000000, top = 10000000, right = -10000000, bottom = -10000000;
    for (const CCDData& shape : shapes) {
        QRectF box;
        if (shape.m_nKind == CCDData::Points)
            box = GetBoundRect(shape.m_vPoints);
        else if (shape.m_nKind == CCDData::Polylines)
            box = GetBoundRect(shape.m_vPolylines);
        else if (shape.m_nKind == CCDData::ValuePoints)
            box = CircleBounds(shape);
        // Boxes without width or height, such as an empty box from CircleBounds, are skipped, and
        // so are boxes whose sizes are NaN.
        if (!(box.width() > 0 && box.height() > 0))
            continue;
        left = std::min(left, box.left());
        top = std::min(top, box.top());
        right = std::max(right, box.right());
        bottom = std::max(bottom, box.bottom());
    }
    if (left < right && top < bottom)
        return QRectF(left, top, right - left, bottom - top);
    return atAnchor;
}
