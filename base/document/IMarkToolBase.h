#pragma once

#include "AxisMove.h"
#include "DissimilationParam.h"
#include "FillParam.h"
#include "MarkToolResult.h"

#include <QColor>
#include <QImage>
#include <QMatrix>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QVector>
#include <mutex>

class IMarkCardBase;
class LayerData;
class LayerParamEx;
class MarkShapeContainer;
class MarkTool;
class MarkToolPointArraySpiral;
class QMouseEvent;
class QPainter;
class QRulerView;
class QTextStream;

using Polyline = QVector<QPointF>;
using PolylineSet = QVector<Polyline>;
using FillGroups = QVector<PolylineSet>;

// A marking object of a document. The built-in shapes and every tool a
// plug-in creates derive from it; the host deletes plug-in tools through the
// virtual destructor, so the order of the virtual operations below is part of
// the plug-in contract and must not change.
//
// A tool keeps its outline as edge polylines in millimetres (rebuilt from its
// own parameters by ResetEdges), one fill group per fill record, and marking
// copies of both that carry the camera correction of the current run.
//
// A tool is edited in the GUI thread while a marking thread reads it (a
// red-light preview moves objects as it runs). The tool mutex guards edges,
// fills, their marking copies and the parameters they are built from:
// Transform, SetToolAngle, SetFillParam and every ResetEdges hold it while
// they rebuild, and the marking side reads under it or from a copy taken
// under it. It is recursive because a rebuild calls ResetEdges inside the
// locked section. A group never holds it while it calls into a child. Never
// take a view's paint lock while holding it: the paint handler takes the two
// in the other order.
class IMarkToolBase
{
public:
    static const int RecordVersion = 3;

    IMarkToolBase();
    // Copies fill records, name, icon, angle, layer and selection only; a
    // derived copy constructor copies its own parameters and rebuilds its edges.
    IMarkToolBase(const IMarkToolBase& other);
    IMarkToolBase& operator=(const IMarkToolBase&) = delete;

    virtual bool CanWobb();
    virtual void SetParam(int value);
    virtual void SetParam(MotionType mode, AxisMove* rows, int delayMs, double speed, double acc);
    virtual void SetParam(const QVector<QPointF>& points);
    virtual void SetParam(bool* flags, double* values);
    virtual bool HasMarkData();
    virtual QPointF GetFirstPoint();
    virtual bool UnCombine(QVector<MarkTool*>& out);
    virtual bool Split(QVector<MarkTool*>& out);
    virtual bool CanSplit();
    virtual bool IsPolygon();
    virtual bool IsPoint();
    virtual bool Dissimilation(IMarkToolBase** out, const DissimilationParam& param);
    virtual bool CanDissimilation();
    virtual bool SupportEditLine();
    virtual int GetCursorIndex();
    virtual bool CanFill();
    virtual IMarkToolBase* CloneSub() = 0;
    virtual bool SetSub(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply);
    virtual bool SetSub(const QPointF& point, bool place, int index, MarkShapeContainer* doc);
    virtual void DrawSub(QPainter& painter, QRulerView* view);
    virtual void SetToolAngleSub(double angle) = 0;
    virtual void SaveSub(QTextStream& stream) = 0;
    virtual QString GetToolClassName() const = 0;
    virtual QString GetToolModuleName() const = 0;
    virtual void ReadSub(QTextStream& stream) = 0;
    virtual MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers,
                                const QVector<MarkTool*>& tools, int index);
    virtual QRectF BoundRectSub();
    virtual void TransformSub(const QMatrix& matrix) = 0;
    virtual void ResetEdges() = 0;
    virtual void GetMarkEdgesSub(PolylineSet& edges, QVector<int>& layers);
    virtual void FillMarkTool();
    virtual QString GetRunText();
    virtual bool HasRunText();
    virtual ~IMarkToolBase();

    // Flags and plain state.
    double GetToolAngle() const { return m_dbAngle; }
    bool IsWork() const { return m_bWork; }
    void SetWork(bool work);
    bool IsSelected() const { return m_bSelected; }
    void SetSelected(bool selected) { m_bSelected = selected; }
    bool GetAngleChanged() const { return m_bAngleChanged; }
    void SetAngleChanged(bool changed) { m_bAngleChanged = changed; }
    // The name is a line of the tool's record: line breaks become blanks.
    void SetMarkToolName(const QString& name);
    QString GetMarkToolName() const { return m_strName; }
    void SetMarkToolImg(const QImage& image) { m_imgTool = image; }
    QImage GetMarkToolImg() const { return m_imgTool; }
    int GetLayerNumber() const { return m_nLayer; }
    void SetLayerNumber(int layer);
    bool EnableMarkCnt() const { return m_bMarkCnt; }
    bool IsMark() const { return m_bIsMark; }
    MarkShapeContainer* GetMarkShapeContainer() const { return m_pMarkShapeContainer; }
    void setMarkShapeContainer(MarkShapeContainer* doc) { m_pMarkShapeContainer = doc; }
    int GetReadVersion() const { return m_nReadVersion; }
    int GetWriteVersion() const { return m_nWriteVersion; }

    // Edit entry points: both set the document first.
    bool Set(const QPointF& point, bool place, int index, MarkShapeContainer* doc);
    bool Set(const IMarkToolBase* source, MarkShapeContainer* doc, bool apply);

    // Fill records and the three fill flags.
    QVector<FillParam> GetFillParam(bool& markEdge, bool& fillFirst, bool& showSimple) const;
    bool SetFillParam(const QVector<FillParam>& fills, bool markEdge, bool fillFirst,
                      bool showSimple);

    IMarkToolBase* Clone();
    // A copy that keeps every field, the edges, fills and marking copies
    // included (shared, not rebuilt); only the document link is left null,
    // since a copy belongs to whichever document takes it.
    IMarkToolBase* CloneExact();
    void CloneBase(IMarkToolBase& other);

    // The tool record: "TOOL_BEG", common lines, the class's own lines, "TOOL_END".
    void Save(QTextStream& stream);
    void SaveBase(QTextStream& stream);
    // Reads what follows the class and module lines, then rebuilds edges and fills.
    void Read(QTextStream& stream);
    void ReadBase(QTextStream& stream);
    static int ReadInt(QTextStream& stream);
    static double ReadDouble(QTextStream& stream);

    void GetMarkEdges(PolylineSet& edges, QVector<int>& layers) { GetMarkEdgesSub(edges, layers); }
    const PolylineSet& GetEdges() const { return m_vEdges; }
    const FillGroups& GetFills() const { return m_vFills; }
    const PolylineSet& GetMarkingEdges() const { return m_vMarkEdges; }
    const FillGroups& GetMarkingFills() const { return m_vMarkFills; }

    // Geometry. The bounds are kept until the edges change (or the tool is
    // transformed, turned, read or set up again): hit tests and the rubber
    // band ask every tool of a large document at each click.
    QRectF BoundRect();
    static QRectF GetBoundRect(const Polyline& points);
    static QRectF GetBoundRect(const PolylineSet& polylines);
    static QRectF GetBoundRect(const FillGroups& groups);
    void Transform(const QMatrix& matrix);
    void SetToolAngle(double angle);
    QPointF TransPoint(const QPointF& point, const QMatrix& matrix) const;
    QPointF TransPoint(const QPointF& point, const double* values) const;
    QPointF TransAngle(const QPointF& point, double angle, double cx, double cy) const;
    static QPointF RotatePoint(QPointF point, QPointF centre, double sine, double cosine);
    static void TransFormPolys(const PolylineSet& in, QMatrix matrix, PolylineSet& out);
    QColor GetLayerColor(QRulerView* view, int layer) const;
    QColor GetEdgeColor(QRulerView* view) const { return GetLayerColor(view, m_nLayer); }
    void mousePressEvent(QMouseEvent* event, const QPointF& point);

    // Drawing goes through here so every tool shares the framing.
    void Draw(QPainter& painter, QRulerView* view)
    {
        DrawBase(painter, view);
        DrawSub(painter, view);
    }
    bool DrawBase(QPainter&, QRulerView*) { return IsWork(); }
    // What the base drawing of a tool is made of, held as shared copies: any
    // later change of the tool detaches it from them, so SameAs sees it.
    struct DrawingInputs {
        PolylineSet edges;
        QVector<int> edgeLayers;
        FillGroups fills;
        QVector<FillParam> fillParams;
        int layer = 0;
        bool work = false;
        bool markEdge = false;
        bool showSimple = false;
        bool SameAs(const DrawingInputs& other) const;
    };
    DrawingInputs TakeDrawingInputs() const;
    // True for the built-in shapes, whose drawing follows from their drawing
    // inputs alone; other tools may draw from data of their own.
    bool DrawsFromInputs() const;
    // The mark of a single point: a black cross reaching 6 pixels from the
    // window point and a 4 x 4 square in the colour, the same at every zoom.
    static void DrawPointMark(QPainter& painter, const QPointF& windowPoint, const QColor& colour);

    // Dissimilation of the edge polylines (the base Dissimilation's work):
    // types 1, 3 and 5 make a line-spiral object (or, when the line record
    // asks to continue, a point array along its paths), type 2 a point array;
    // any other type, or a generator refusing one polyline, makes nothing.
    // The new tool takes this tool's layer; this tool is not changed.
    bool DissimilationEdges(IMarkToolBase** out, const DissimilationParam& param);
    // A point array along the paths with this tool's layer; null when the
    // generator refuses one of them.
    MarkToolPointArraySpiral* GenMarkToolPointArraySpiral(const QVector<QVector<QPointF>>& paths,
                                                          const PointSprialArrayParam& param);

    // Reverses the marking direction of lines, rectangles, circles and
    // imported vectors until their edges are next rebuilt.
    void LineInvert();

    // Camera corrections: store the two six-value matrices and rebuild the
    // marking copies (only the galvo correction moves marked points).
    void SetCCDOffSet(const double* galvo, bool galvoOn, const double* motion, bool motionOn);
    void SetCCDOffSet();
    bool IsCCDMirrorOn() const { return m_bCCDMirror; }
    bool IsCCDMotionOn() const { return m_bCCDMotion; }
    const double* GetCCDMirror() const { return m_dbCCDMirror; }
    const double* GetCCDMotion() const { return m_dbCCDMotion; }

    // The default marking: edge polylines and fill groups go to the card as
    // DOT3 arrays, each layer's pass count times, as wobble paths where the
    // layer asks for them, with the splice compensation applied. MarkEdge
    // and MarkFill answer false, having queued nothing, when a wobble path
    // cannot be built (it would exceed the generator's point limit).
    bool MarkEdge(IMarkCardBase* card, LayerParamEx* layers);
    bool MarkFill(IMarkCardBase* card, LayerParamEx* layers);
    // The wobble path of a polyline, or the polyline unchanged when wobble
    // does not apply; false with an empty output when the path cannot be built.
    bool GenMarkEdges(const Polyline& in, Polyline& out, const LayerData& layer);
    // Appends one polyline per input polyline to out; false when a wobble
    // path cannot be built.
    bool GenMarkEdges(const PolylineSet& in, PolylineSet& out, const LayerData& layer);
    // The whole set count times for one layer; empty polylines are skipped.
    static void AddMarkData(const PolylineSet& lines, IMarkCardBase* card, int layer, int count);
    // Polyline i counts[i] times in a row with layers[i]; a polyline without
    // an entry in both lists is skipped.
    static void AddMarkData(const PolylineSet& lines, IMarkCardBase* card, const QVector<int>& layers,
                            const QVector<int>& counts);

protected:
    using ToolLock = std::lock_guard<std::recursive_mutex>;

    // The rotation matrix of the shape tools, in the tools' own convention.
    static QMatrix RotationMatrix(double degrees, double dx, double dy);
    // The point a tool marks with its camera correction applied.
    QPointF CorrectedPoint(const QPointF& point) const;
    bool NeedsTooManyFillLines(const FillParam& fill) const;
    // The most points the enabled fill records can lay on the edges.
    qint64 MostFillPoints() const;

private:
    bool IsGroup() const;
    struct MarkingData;
    struct MarkBatch;
    // What marking reads of the tool, copied under the tool mutex.
    MarkingData TakeMarkingData() const;
    bool PrepareEdges(const MarkingData& data, const LayerParamEx& layers, QVector<MarkBatch>& out);
    bool PrepareFills(const MarkingData& data, const LayerParamEx& layers, QVector<MarkBatch>& out);
    // One set marked whole with one layer, its pass count times.
    bool PrepareSet(const PolylineSet& set, int layerNumber, const LayerParamEx& layers,
                    QVector<MarkBatch>& out);
    using PreparePart = bool (IMarkToolBase::*)(const MarkingData&, const LayerParamEx&,
                                                QVector<MarkBatch>&);
    bool MarkPart(IMarkCardBase* card, LayerParamEx* layers, PreparePart prepare);
    static void Queue(const QVector<MarkBatch>& batches, IMarkCardBase* card);
    MarkToolResult WobbleFailure() const;

protected:
    double m_dbPreAngle = 0;
    int m_nWriteVersion = 0;
    int m_nReadVersion = 0;
    QVector<FillParam> m_vFillParam;
    bool m_bMarkEdge = true;
    bool m_bFillFirst = false;
    bool m_bMarkCnt = true;
    bool m_bCanWobb = false;
    bool m_bIsMark = true;
    bool m_bShowSimple = true;
    bool m_bAngleChanged = false;
    mutable std::recursive_mutex m_mutex;
    MarkShapeContainer* m_pMarkShapeContainer = nullptr;
    double m_dbCCDMirror[6] = {0, 0, 0, 0, 0, 0};
    bool m_bCCDMirror = false;
    double m_dbCCDMotion[6] = {0, 0, 0, 0, 0, 0};
    bool m_bCCDMotion = false;
    double m_dbAngle = 0;
    int m_nRecordVersion = RecordVersion;
    int m_nLayer = 0;
    bool m_bSelected = false;
    bool m_bWork = true;
    QString m_strName;
    QImage m_imgTool;
    PolylineSet m_vEdges;
    QVector<int> m_vEdgeLayers;
    FillGroups m_vFills;
    FillGroups m_vMarkFills;
    PolylineSet m_vMarkEdges;

protected:
    // For a tool whose bounds follow data of its own (not its edges) and
    // change outside Transform, SetToolAngle, Set and Read.
    void ForgetBounds() { ++m_nGeometryGeneration; }
    // For a tool whose bounds are those of other tools (a group's children),
    // which change without it: its bounds are never kept.
    void BoundsFollowOtherTools() { m_bKeepBounds = false; }

private:
    // The bounds last computed and the edges they were computed from. The
    // edges are held as a shared copy: any change of m_vEdges, even in
    // place, then detaches it from this copy, which is how the change shows.
    QRectF m_boundsCache;
    PolylineSet m_boundsEdges;
    int m_nBoundsGeneration = -1;
    int m_nGeometryGeneration = 0;
    bool m_bKeepBounds = true;
};
