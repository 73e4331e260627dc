#pragma once

#include "DocumentImageCache.h"
#include "LayerParamEx.h"
#include "MarkShapeContainer.h"

#include <QCursor>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QRegion>
#include <QSizeF>
#include <QString>
#include <QVector>
#include <QWidget>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class MarkTool;
class QAction;
class QHideEvent;
class QKeyEvent;
class QListWidgetItem;
class QMenu;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QWheelEvent;
class TQListViewEx;

// The reference point of the selection box, row by row in window terms.
enum BasePoint : int {
    BasePointTopLeft = 0,
    BasePointTop = 1,
    BasePointTopRight = 2,
    BasePointLeft = 3,
    BasePointCenter = 4,
    BasePointRight = 5,
    BasePointBottomLeft = 6,
    BasePointBottom = 7,
    BasePointBottomRight = 8,
};

// The canvas's editing mode; 1 to 9 are the handle codes of the selection frame.
enum OperatorOnView : int {
    OperatorSelect = 0,
    OperatorMoveSelection = 1,
    OperatorPlaceTool = 10,
    OperatorPoint = 11,
    OperatorRectangle = 12,
    OperatorTeach = 13,
    OperatorSort = 14,
    OperatorLine = 15,
    OperatorCircle = 16,
    OperatorTeachCircle = 17,
    OperatorTeachArc = 18,
    OperatorZoomRegion = 19,
    OperatorText = 20,
    OperatorCross = 21,
};

// Cursor per editing mode, built by QRulerView::Init; modes without an entry
// show g_CursorDefault.
extern QMap<OperatorOnView, QCursor> g_Cursors;
extern QCursor g_CursorDefault;

// The canvas of one document: it owns the document, its 20 layers, the object
// list beside it and the undo copies, maps document millimetres to widget
// pixels (with zoom, pan and the axis inversion of the settings), paints the
// field, the objects and the rulers, is edited with the mouse in one editing
// mode at a time and with the keyboard, and reads and writes the document
// file "MarkFile/<name>.mkf" of the program directory.
//
// Threads: everything runs in the GUI thread except UpdateRect, SaveDoc (a
// text object saves from the marking thread) and OnKeyUpDonwEvent. The paint
// lock is held for a whole paint and around every change of the tools and of
// the tool list, never across a dialog, and no tool is deleted while it is
// held, so a reader off the GUI thread that takes it sees a whole list.
class QRulerView : public QWidget
{
    Q_OBJECT
public:
    explicit QRulerView(QWidget* parent = nullptr);
    ~QRulerView() override;

    // The cursors of the editing modes; once, before the first canvas.
    static void Init();

    // View.
    void ResetView();
    void Enlarge(bool zoomIn);
    void Enlarge(bool zoomIn, QPointF windowPoint);
    void EnlargeRectangle(QRectF rect);
    void ScaleSelectObjRegion();
    double GetScale() const { return m_dbScale; }
    QPointF GetPan() const { return QPointF(m_dbPanX, m_dbPanY); }
    int GetZoomCount() const { return m_nZoomCount; }
    double GetLabelStep() const { return m_dbLabelStep; }
    double GetTickSpacing() const { return m_dbTickSpacing; }
    bool IsInvertX() const { return m_bInvertX; }
    bool IsInvertY() const { return m_bInvertY; }

    // Mapping between millimetres and widget pixels.
    QPointF WindPos2MirrorPos(const QPointF& point) const;
    QPointF MirrorPos2WindPos(const QPointF& point) const;
    QSizeF MirrorSizeToDevice(const QSizeF& size) const;
    QRectF MirrorRect2WindRect(const QRectF& rect) const;
    QRectF WindRect2MirrorRect(const QRectF& rect) const;
    static bool EqulaPt(const QPointF& a, const QPointF& b);
    // Every mouse position counts in whole pixels.
    static QPoint RoundedPos(const QMouseEvent* event);
    // The event takes the mouse away from the widget: another window took it
    // (a box, a menu, another program) or the widget was hidden, so the
    // release of a drag will not reach it.
    static bool LosesMouse(const QEvent* event);
    static int DecimalPlaces(double value);

    // Repaint from any thread.
    void UpdateRect();
    void UpdateRect(const QRegion& region);

    QString GetFileName() const { return m_strFileName; }
    void SetFileName(const QString& name);
    LayerParamEx* GetLayerParams() { return &m_LayerParams; }
    MarkShapeContainer* GetMarkTools() const { return m_pMarkTools; }
    TQListViewEx* GetObjListView() const { return m_pObjList; }
    TQListViewEx* GetShowObjList() const { return m_pObjList; }
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
    // Off: destroying the view reports no closing (SubWndClosed), as at
    // shutdown, when the open documents stay listed for the next start.
    void SetCloseNotify(bool notify) { m_bCloseNotify = notify; }
    bool IsReadOnly() const { return m_bReadOnly; }
    BasePoint GetBasePoint() const { return m_nBasePoint; }
    void SetBasePoint(BasePoint point) { m_nBasePoint = point; }
    int GetCurrentLayer() const { return m_nCurrentLayer; }
    void SetCurrentLayerWithOutChangeLayer(int layer) { m_nCurrentLayer = layer; }
    // Makes the layer current; with objects selected it asks whether they
    // move to it.
    void SetCurrentLayer(int layer);
    bool GetActiveVariable() const { return m_bActive; }
    void SetActiveVariable(bool active) { m_bActive = active; }
    // Called with the document point of a click in teaching mode.
    void SetCallBackMirrorPt(void (*callback)(QPointF)) { m_pCallBackMirrorPt = callback; }
    OperatorOnView GetOperatorOnView() const { return m_nOperatorOnView; }
    // Takes over the object that clicks place in mode 10; the previous one is deleted.
    void SetCurAddMarkTool(MarkTool* record);
    MarkTool* GetCurAddMarkTool() const { return m_pAddMarkTool; }
    int GetSelectedToolCnt() const;
    // The selection's position at the base point, its size and common angle;
    // false when nothing is selected.
    bool GetSelectObjPos(double& x, double& y, double& width, double& height, double& angle) const;
    void GetSelectMarkToolPro(QRectF& box, double& angle) const;
    void UpdateListView();

    // Held for a whole paint and around every change of the document; a
    // looping preview takes it between objects.
    QMutex* GetPaintLock() { return &m_mutexPaint; }

    // Holds a paint lock for its scope, so that ThreadSanitizer also sees the
    // hand-over: the system's Qt is not built for the tool, and a lock that a
    // waiting thread gets inside Qt orders nothing the tool can see. Code
    // that reads the document under the lock off the GUI thread takes it
    // through this.
    class PaintLocker
    {
    public:
        explicit PaintLocker(QMutex* lock);
        ~PaintLocker();
        PaintLocker(const PaintLocker&) = delete;
        PaintLocker& operator=(const PaintLocker&) = delete;

    private:
        QMutex* m_lock;
    };

    // Keeps the view, and with it its document, for as long as something
    // holds them across a nested event loop: a dialog, box or menu opened on
    // the document. GUI thread.
    class Hold
    {
    public:
        explicit Hold(QRulerView* view);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        QPointer<QRulerView> m_view;
    };
    // The end of a closed document's view: deleted at once, or, while held,
    // reported closed (SubWndClosed) and hidden at once and deleted once the
    // last hold has ended, so what holds it finishes on a whole document
    // that no one else sees any more.
    static void Dispose(QRulerView* view);
    bool IsHeld() const { return m_nHolds > 0; }

    // Editing modes.
    void SetOperatorOnView(OperatorOnView mode);
    void SetCurentCursor();
    void SetSelectRectStatus(const MarkShapeContainer::CursorOnSelectRect& handle);
    void Sort();
    // F6 in teaching mode: the mouse position goes to the visible shared
    // photo-position dialog, else a point object is added there.
    void F6Pressed();
    void EmitSelectChanged();

    // Keys. Queues an arrow key unless one is waiting; any thread.
    bool QueueKey(int key);
    // Applies the queued arrow key (any thread; the move itself runs in the
    // GUI thread, at once when called there, else as a queued call).
    void OnKeyUpDonwEvent(int redView, bool onlySelected);
    static void SetKeyMoveDist(double distance);
    static double GetKeyMoveDist();
    // Nudges (GUI thread). During a marking pass of this document the nudge
    // waits until the pass has ended.
    void MoveSelectObjRelative(double dx, double dy);
    // The same move; with refreshPreview a running red-light preview then
    // rebuilds its card list between two passes, as after an arrow key, so
    // the card shows the move at once rather than after the passes it holds.
    void NudgeSelectObj(double dx, double dy, bool refreshPreview);
    void MoveAllObjRelative(double dx, double dy);

    // Marking passes (the marking thread). A run reads the objects'
    // geometry only inside a pass; a nudge that comes meanwhile is held and
    // applied by the GUI thread once the pass has ended, so every pass marks
    // the objects as they stood at one moment, and the next pass shows the
    // nudge. A pass begins after the nudges held by the last one are
    // applied, waiting for the GUI thread at most `waitMs`; those still held
    // then wait for the next pass end.
    void BeginMarkPass(int waitMs);
    void EndMarkPass();

    // Undo history: up to 16 copies of the document, oldest first.
    void AddContainer();
    void Undo();
    void Redo();
    void RedoUndoStatus(bool& redo, bool& undo) const;
    void ClearMarkShape();
    int GetUndoIndex() const { return m_nUndoIndex; }
    int GetUndoCount() const { return m_vUndoContainers.size(); }
    void CopySelectObj();
    void Paste();
    void DeletSelectObj();
    void SelectAllObj();

    // Object operations.
    // Takes over a new record with the current layer, as the only selected
    // tool. What it copies (the record's edges on the layer, the history
    // copy) comes before any change: should the memory run out there, it
    // throws std::bad_alloc with the record still the caller's and the
    // document, the object list and the history as they were.
    void AddMarkTool(MarkTool* record);
    void AddMarkPoint(const QPointF& point);
    // Asks for a PLT or DXF file on the USB drive and adds its drawing as one
    // object; a file that cannot be read adds nothing and is logged.
    void ImportVectorFile();
    // Asks the operator for a new name of the object; false when refused.
    bool RenameObj(int index, QString& name);
    void MoveIndex(int from, int to);
    void MoveSelectedObjStep(int how, bool up, QVector<int>& oldIndexes, QVector<int>& newIndexes);
    void MoveSelectedObjStepInner(int step, QVector<int>& oldIndexes, QVector<int>& newIndexes);

    // Changing the selection: each records one undo copy and repaints. The
    // gated ones (UnCombine, CombineCurve, UnCombineLine) write their note
    // also when the gate refuses, and then do nothing else.
    void Combine();
    void UnCombine();
    // The plain join; with the flag, points join into a line.
    void CombineCurve();
    void CombineCurve(bool asLine);
    void UnCombineLine();
    void AlignLeft();
    void AlignRight();
    void AlignTop();
    void AlignBottom();
    void AlignCenterH();
    void AlignCenterV();
    void SameSelectedSize();
    void SameSelectedWidth();
    void SameSelectedHeight();
    void FillSelectedObj(const QVector<FillParam>& fills, bool markEdge, bool fillFirst, bool showSimple);
    void ChangeSelectedObjAngle(double angle);
    // Scales the selection about the document point (cx, cy).
    void ScaleSelectedObj(double sx, double sy, double cx, double cy);
    // Moves the selection's reference point onto the origin.
    void MoveSelected2Center();
    // Through the document's dialogs; the copies they make join the document.
    void ArraySelectObj();
    void MirrorSelectObj(MirrorType type);
    // Appends a path variant of every selected object that makes one.
    void DissimilationSelectObj(DissimilationParam* param);

    // Layer, work flag and queries.
    void SetSelectObjLayer(int layer);
    // Only 0 and 1 are taken.
    void SetSelectObjWorkType(int type);
    // 1 every selected object marks, 0 none does, -1 mixed or nothing selected.
    int GetSelectObjWorkType() const;
    // -1 for an index outside the document.
    int GetToolLayer(int index) const;
    int GetFirstSelectedToolIndex() const;
    bool CanSplit() const;
    bool CanUnCombine() const;
    bool CanCombineCurve() const;

    // Writes the document file; false when it was not written (no name, a
    // name that is not a plain file name, or a failed write). The old file
    // stays whole when a write fails.
    bool SaveDoc();
    bool SaveDocAs();
    // False when the file does not exist.
    bool ReadDoc();
    // What reading the document file found: a document (one section is
    // enough), no file, or a file that exists but could not be opened or
    // holds neither section. Only a loaded document changes the view.
    enum DocReadResult { DocLoaded, DocMissing, DocUnreadable };
    DocReadResult ReadDocChecked();
    // A document handed over as text (by a host); false for a name that is
    // empty or not a plain file name, and for a text that is not empty but
    // holds neither section. Empty text is an empty document.
    bool ReadDoc(QString text, QString name);
    // The document file of a name in the program directory.
    static QString DocFilePath(const QString& name);
    static bool IsPlainFileName(const QString& name);

signals:
    void SelectChanged(double x, double y, double width, double height, double angle,
                       int workType, int count);
    void MouseMoveEvent(QPointF ptMirror, QPoint ptWnd);
    void RedoUnDo(bool bRedo, bool bUndo);
    void SubWndClosed(QString strFileName);
    void ChangeOperatorOnView();
    void UpdateClientRect();
    void UpdateClientRect(const QRegion& rect);
    void KeyUpDownEvent(bool Up);

protected:
    // Every event holds the view: a click may open a dialog on the document.
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    void leftMousePressEvent(QMouseEvent* event);
    void rightMousePressEvent(QMouseEvent* event);
    void mouseMoveEnventWithLeftMouse(QMouseEvent* event);
    void leftMouseReleaseEvent(QMouseEvent* event);

private slots:
    void ObjViewSelectedChange();
    void ObjDoubleClicked(QListWidgetItem* item);
    void ObjDoubleClicked(int nIndex);
    void OnCopy();
    void OnPaste();
    void OnEdit();
    void OnDelete();
    void OnUndo();
    void OnRedo();
    void OnLineInvert();
    void OnUpdateClientRect();
    void OnUpdateClientRect(const QRegion& rect);
    void ApplyQueuedKeyMove();
    void ApplyHeldNudges();

private:
    // An arrow key taken by a call from another thread, waiting for the GUI thread.
    struct KeyMove {
        int key = 0;
        int redView = 0;
        bool onlySelected = false;
    };
    struct Nudge {
        double dx = 0;
        double dy = 0;
        // Every object, or only the selected ones.
        bool all = false;
        // A running red-light preview rebuilds its card list afterwards.
        bool refreshPreview = false;
    };

    QPointF Reference() const;
    double SignX() const { return m_bInvertX ? -1.0 : 1.0; }
    double SignY() const { return m_bInvertY ? -1.0 : 1.0; }
    void LabelStepDown();
    void LabelStepUp();
    void LoadText(const QString& text);
    void RestartHistory();
    void BuildContextMenu();
    void ShowContextMenu();
    void EndLostGesture();
    void SelectPress(const QPoint& pressPoint, const QPointF& m, bool ctrl);
    void HandleRelease();
    void SortDoubleClick(const QPoint& p);
    void TeachPoint(const QPointF& m);
    void AddTextTool(const QPointF& m);
    void PlaceTool(const QPointF& m);
    void ApplyKeyMove(int key, int redView, bool onlySelected);
    // Applies the nudge now, or holds it while a marking pass runs.
    void NudgeObjects(const Nudge& nudge);
    // Under the pass lock, outside a pass.
    void MoveObjects(const QVector<Nudge>& nudges);
    // Makes doc the document (it takes the view) and deletes the old one
    // after the paint lock is released.
    void ReplaceDocument(MarkShapeContainer* doc);
    // A change of the selected tools' geometry or properties: the document
    // call under the paint lock, then the undo copy and the repaint.
    void ChangeSelection(const std::function<void(MarkShapeContainer&)>& change);
    // A change of the tool list: the call under the paint lock, the removed
    // records deleted after it, the object list rebuilt, an undo copy, a repaint.
    void RestructureSelection(
        const std::function<void(MarkShapeContainer&, QVector<MarkTool*>& removed)>& change);
    // Copies made by a document dialog join the document and the object list.
    void AddCopies(const QVector<MarkTool*>& copies);
    void EmitRedoUndoStatus();
    MarkShapeContainer* Snapshot();
    void AddContainer(std::unique_ptr<MarkShapeContainer> copy);
    QRect SelectionFrame() const;
    bool SelectionOfOneClass() const;
    static bool SameEditKind(const IMarkToolBase& a, const IMarkToolBase& b);
    bool IsGuiThread() const;

    void DrawField(QPainter& painter);
    void DrawTeachMarks(QPainter& painter);
    void DrawRuler(QPainter& painter);
    void DrawModeMarks(QPainter& painter);

    std::mutex m_mutexKey;
    QList<int> m_listKeys;
    QList<KeyMove> m_listKeyMoves;
    // Guards the marking passes and the nudges they hold; taken before the
    // paint lock, never while a tool lock is held.
    std::mutex m_mutexPass;
    std::condition_variable m_passChanged;
    int m_nMarkPasses = 0;
    QVector<Nudge> m_vecHeldNudges;
    QMutex m_mutexPaint;
    // Taken before the paint lock by every save.
    std::mutex m_mutexSave;
    QMenu* m_pContextMenu = nullptr;
    QAction* m_pActionDelete = nullptr;
    QAction* m_pActionCopy = nullptr;
    QAction* m_pActionPaste = nullptr;
    QAction* m_pActionEdit = nullptr;
    QAction* m_pActionLineInvert = nullptr;
    QAction* m_pActionUndo = nullptr;
    QAction* m_pActionRedo = nullptr;
    bool m_bCloseNotify = true;
    int m_nHolds = 0;
    // Closed while held: waits for the last hold to end.
    bool m_bRetired = false;
    QVector<QPointF> m_vLinePoints;
    bool m_bListSync = true;
    void (*m_pCallBackMirrorPt)(QPointF) = nullptr;
    int m_nCurrentLayer = 0;
    LayerParamEx m_LayerParams;
    QString m_strFileName;
    TQListViewEx* m_pObjList = nullptr;
    BasePoint m_nBasePoint = BasePointCenter;
    OperatorOnView m_nOperatorOnView = OperatorSelect;
    MarkShapeContainer* m_pMarkTools = nullptr;
    int m_nUndoIndex = -1;
    QVector<MarkShapeContainer*> m_vUndoContainers;
    QVector<QPointF> m_vTeachPoints;
    QPointF m_ptPress;
    QRectF m_rectRubber;
    bool m_bRubberSelecting = false;
    // A left press began a gesture (a drag, a band, a placement) whose
    // release has not come.
    bool m_bLeftGesture = false;
    QRectF m_rectMove;
    QRectF m_rectMoveStart;
    double m_dbScale = 1.0;
    bool m_bInvertX = false;
    bool m_bInvertY = false;
    double m_dbPanX = 0;
    double m_dbPanY = 0;
    double m_dbZoomDivisor = 10.0;
    int m_nZoomInLimit = 65;
    int m_nZoomOutLimit = -41;
    int m_nZoomCount = 0;
    double m_dbTickSpacing = 6.0;
    double m_dbLabelStep = 10.0;
    double m_dbRulerWidth = 24.0;
    double m_dbRulerHeight = 24.0;
    QPointF m_ptMouse;
    QPointF m_ptMouseMirror;
    QRectF m_rectField = QRectF(-50, -50, 100, 100);
    int m_nLabelStepState = 0;
    bool m_bReadOnly = false;
    MarkTool* m_pAddMarkTool = nullptr;
    bool m_bActive = false;
    DocumentImageCache m_drawCache;
};
