#pragma once

#include "CCDBufdata.h"
#include "MarkTool.h"
#include "MirrorType.h"

#include <QCursor>
#include <QImage>
#include <QMutex>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QString>
#include <QVector>
#include <atomic>
#include <condition_variable>
#include <mutex>

class LayerParamEx;
class QPainter;
class QRulerView;
class QTextStream;

// The marking document: its tools in marking order (which is also their order
// in the file), the selection kept on the tools, and the camera corrections of
// the current run. The document owns every MarkTool; the pointers it hands out
// stay owned by it.
class MarkShapeContainer
{
public:
    // The handle boxes of the selection frame, in window terms.
    enum CursorOnSelectRect : int {
        CursorNone = 0,
        CursorCenter = 1,
        CursorLeft = 2,
        CursorTopLeft = 3,
        CursorTop = 4,
        CursorTopRight = 5,
        CursorRight = 6,
        CursorBottomRight = 7,
        CursorBottom = 8,
        CursorBottomLeft = 9,
    };

    static const char* const MimeType;

    MarkShapeContainer();
    // Exact copies of the tools (selection included) and the base index; no
    // view, corrections off, no sort state.
    MarkShapeContainer(MarkShapeContainer& other);
    MarkShapeContainer& operator=(const MarkShapeContainer& other);
    ~MarkShapeContainer();

    void CopyData(const MarkShapeContainer& other);
    void ReleaseData();

    void SetOwerView(QRulerView* view) { m_pOwerView = view; }
    QRulerView* GetOwerView() const { return m_pOwerView; }
    void RepaintOwerView();
    void RepaintOwerView(const QRegion& region);
    // Asks the view to write the document file; false when nothing was
    // written. A text object saves its document after each step of its text,
    // during a run: a failed save is logged and noted for the run to report
    // (TakeSaveFailure), since the file then lags what the objects hold.
    bool SaveDoc();
    // A text object that steps on a thread of its own after its marking
    // counts the step from before its marking returns until the step has
    // saved (or found nothing to save).
    void BeginStepSave();
    void EndStepSave();
    // The name of the document when its last save failed and no run has
    // taken the note yet, or nothing; the note is cleared. The steps counted
    // above are waited for first, so a save slower to fail than the marking
    // is still the failure of the run that marked; one still pending after
    // StepSaveWaitMs counts as failed, the file lagging what the objects hold.
    QString TakeSaveFailure();
    static constexpr int StepSaveWaitMs = 30000;

    int Size() const { return m_vMarkTools.size(); }
    MarkTool* operator[](int index) { return m_vMarkTools[index]; }
    const MarkTool* operator[](int index) const { return m_vMarkTools[index]; }
    QVector<MarkTool*> GetMarkTools() const { return m_vMarkTools; }
    // Appends the record as the only selected tool and the base tool.
    void AddMarkTool(MarkTool* record);
    // 0 <= index <= Size(); any other index leaves the record with the caller.
    bool InsertMarkTool(MarkTool* record, int index);
    void RemoveAt(int index);
    // Takes the record out of the list and hands it to the caller; null for
    // an index out of range.
    MarkTool* TakeAt(int index);

    // The object section of the document file.
    void Save(QTextStream& stream);
    // Appends the tools of an object-section body, each shifted by (dx, dy);
    // records that cannot be created are skipped.
    void Read(QString& text, double dx, double dy);

    // The clipboard under the MIME type "Orbisk". The text on the clipboard
    // has no line for every field of a tool (the work flag, for one), so the
    // process keeps exact copies of what it put there: while the clipboard
    // still holds those bytes, a paste appends copies of the kept tools.
    void CopySelectObj();
    static bool ClipboardHasData();
    void Paste();
    // Drops the kept copies; before the plug-ins that made them unload.
    static void ForgetClipboardCopies();

    bool IsEditFromList() const { return m_bEditFromList; }
    void SetEditFromList(bool fromList) { m_bEditFromList = fromList; }
    bool IsRefreshRedView() const { return m_bRefreshRedView.load(); }
    void SetRefreshRedView(bool refresh) { m_bRefreshRedView.store(refresh); }
    // Clears the flag; true when it was set.
    bool TakeRefreshRedView() { return m_bRefreshRedView.exchange(false); }
    const QImage& GetSelectImage() const { return m_imgSelect; }

    // Selection.
    void SelectAll();
    void UnselectAll();
    void SelectItem(int index);
    void UnselectItem(int index);
    void SelectItems(QVector<int> indexes);
    int GetSelectedToolCnt() const;
    int GetFirstSelectedIndex() const;
    QVector<int> GetSelectedIndex() const;
    void SetBaseSelectedIndex(int index) { m_nBaseSelectedIndex = index; }
    int GetBaseSelectedIndex() const { return m_nBaseSelectedIndex; }
    int GetSelectedToolWorkType() const;
    // mode 1 replaces the selection, mode 0 toggles; true when the view must repaint.
    bool selectMarkToolNearPoint(const QPointF& point, QRulerView* view, int mode);
    bool selectMarkToolNearPoint(const QPointF& point, QRulerView* view);
    void selectMarkToolInRect(const QRectF& band);
    bool IsPtInMarkShape(const QPointF& point, MarkTool* record, QRulerView* view) const;

    // Union rectangles in millimetres; EmptyUnion() when there is nothing to unite.
    static QRectF EmptyUnion() { return QRectF(100000, 100000, -200000, -200000); }
    static QRectF UniteBounds(const QVector<MarkTool*>& records);
    QRectF GetAllToolBoundRect() const;
    QRectF GetBoundRect(const QVector<MarkTool*>& records) const;
    QRectF GetSelectToolBoundRect() const;
    QRect GetSelectToolDrawRect(QRulerView* view) const;
    int CursorStatus(QPoint windowPoint, QRulerView* view) const;
    QCursor OperatorCursor(QPoint windowPoint, QRulerView* view) const;
    // angle: the common angle, 360 with nothing selected, -360 when they differ.
    void GetSelectObjPos(QRectF& rect, double& angle) const;

    // Moving and transforming.
    void MoveAllObjectRelative(double dx, double dy);
    void MoveSelectedObjectRelative(double dx, double dy);
    void TranslateObj(const QMatrix& matrix, QVector<MarkTool*>& records);
    void TranslateSelectObj(const QMatrix& matrix);
    void SetSelectObjAngle(double angle);

    // Arranging the selection. The copies that mirroring and arrays make are
    // handed to the caller, who adds them; in-place mirroring holds the
    // view's paint lock itself (the dialog opens first), everything else is
    // locked by the caller.
    // Runs the mirror dialog; false when the operator cancelled.
    bool MirrorSelectObj(MirrorType type, QVector<MarkTool*>& copies);
    void MirrorSelectObj(MirrorType type, double distance, QVector<MarkTool*>& copies);
    // Align the selection to the base tool on the line the view's base point
    // picks; AlignRight and AlignBottom compute the same as AlignLeft and
    // AlignTop.
    void AlignLeft();
    void AlignRight();
    void AlignTop();
    void AlignBottom();
    // Space the centres of three or more selected tools evenly in X (V) or Y (H).
    void AlignCenterV();
    void AlignCenterH();
    // The base tool's size, width or height, each tool about its own centre.
    void SameSelectedSize();
    void SameSelectedWidth();
    void SameSelectedHeight();
    // Runs the array dialog; false when cancelled or when the request passes
    // the bounds of a document (then nothing is made).
    bool ArraySelectObj(QVector<MarkTool*>& copies);
    // How many copies of the selection the document can still take: at most
    // MaxDocumentPoints points and MaxDocumentObjects objects afterwards.
    int AllowedCopiesOfSelection() const;
    static const qint64 MaxDocumentPoints = 20000000;
    static const qint64 MaxDocumentObjects = 100000;

    // Properties and copies of the selection.
    void SetSelectObjLayer(int layer);
    // Only 0 and 1 are taken.
    void SetSelectObjWorkType(int type);
    void FillSelectObj(const QVector<FillParam>& fills, bool markEdge, bool fillFirst, bool showSimple);
    // Appends an exact copy of every selected record, in document order.
    void CloneSelectObj(QVector<MarkTool*>& copies);

    // Groups and curves. The forms with a list hand the records they take
    // out of the document to the caller, who deletes them (a view does so
    // after releasing its paint lock); the others delete them.
    void Combine();
    void UnCombine();
    void UnCombine(QVector<MarkTool*>& removed);
    bool CanCombineCurve() const;
    void CombineCurve();
    void CombineCurve(bool asLine);
    void CombineCurve(bool asLine, QVector<MarkTool*>& removed);
    void SplitCurve();
    void SplitCurve(QVector<MarkTool*>& removed);

    // Removes and deletes the selected tools; the base index stays.
    void DeletSelectTool();
    // Takes the selected records out, in document order, for the caller to
    // delete (a view deletes them after releasing its paint lock).
    QVector<MarkTool*> TakeSelectTools();

    // Drawing on the view's painter: tools, sort numbers, selection overlay.
    void Draw(QPainter& painter, QRulerView* view);
    // The two halves of Draw: the tools (with their sort numbers in sort
    // mode), then the overlay of the selection.
    void DrawTools(QPainter& painter, QRulerView* view);
    void DrawSelection(QPainter& painter, QRulerView* view);
    QRect GetSortRect(MarkTool* record, QRulerView* view) const;
    void DrawSortRect(QPainter& painter, int number, MarkTool* record, QRulerView* view);
    void DrawAround(QPainter& painter, const QRectF& frame);
    void DisplayTools(QPainter& painter, QRulerView* view, bool work);

    // Sort mode: every tool keeps its position until the operator renumbers.
    void ResetSortList();
    const QVector<int>& GetSortList() const { return m_vSortList; }
    // Gives the tool whose number box holds the window point the next position.
    void ChangeSequence(QPoint windowPoint, QRulerView* view);
    // A double click in sort mode: 0 numbering restarted at the clicked tool,
    // 1 the new order applied, 2 the order dropped.
    int SortObj(QPoint windowPoint, QRulerView* view);

    // The shared buffer of camera and host results, first in, first out.
    static void AddCCDBuf(const CCDBufdata& data);
    static bool GetCCDBuf(CCDBufdata& data);
    static void ClearCCDBuf();

    // Corrections of the current run. Non-finite values are refused.
    void ClearCCD();
    void SetCCDMirror(double dx, double dy, double angle, double cx, double cy);
    void SetCCDMotion(double unused1, double unused2, double angle, double cx, double cy,
                      double dx, double dy);
    void SetCCDOffSet(MarkTool* record);
    bool IsCCDMirrorOn() const { return m_bCCDMirror; }
    bool IsCCDMotionOn() const { return m_bCCDMotion; }
    const double* GetCCDMirror() const { return m_dbCCDMirror; }
    const double* GetCCDMotion() const { return m_dbCCDMotion; }

    // The marking loop of the whole document (or its selected objects) on
    // the card of MarkCardInstance, in the caller's marking thread. The caller
    // has set the card's mark status to 0, its mark type and the layers. Blocks
    // until the card has executed the list; true when the run ended normally.
    bool StartMark(bool selectedOnly, bool loop, LayerParamEx* layers);
    // The records a run marks. In border preview a new frame rectangle that
    // the caller deletes; otherwise the document's own records.
    QVector<MarkTool*> SelectMarkTools(bool selectedOnly);
    // The first index from start on whose tool has the cursor number; the
    // list size when there is none or the number is negative.
    static int FindCursor(QVector<MarkTool*>& records, int start, int cursor);
    // After objects moved during a looping red-light preview: the loop
    // reopens the card list before the next object (any thread).
    void UpdateRedViewTools();

    // The protective gas and the finish-signal handshake after a work run.
    static void OpenProcGas();
    static void CloseProcGas();
    static void DealFinishIO();
    // Waits about timeoutMs for an input to reach the level; a stopped card
    // ends the wait as if it had.
    static bool WaitFinishInput(int input, int level, int timeoutMs);
    // The finish output back to its inactive level. Needs no document, so
    // the background reset cannot outlive one.
    static void ResetFinishIO();

    static QVector<CCDBufdata> g_ccdBufer;
    static QMutex m_lockCCDBufer;

private:
    static void BuildCorrection(double angle, double cx, double cy, double dx, double dy,
                                double* matrix);
    bool HasSelectedWorking() const;
    void DrawSelectedFrames(QPainter& painter, QRulerView* view);
    // Edits the sort numbers of one that fell out of step with the tools
    // (tools added or removed in sort mode, a copied document) restart them.
    void KeepSortListInStep();
    int SortBoxAt(QPoint windowPoint, QRulerView* view) const;
    // The base tool's rectangle; false when the base index is not a tool.
    bool BaseRect(QRectF& rect) const;
    void AlignX();
    void AlignY();
    void AlignCentres(bool alongX);
    void SameSelected(bool width, bool height);
    void InsertRecords(int index, const QVector<MarkTool*>& records);
    QVector<MarkTool*> SelectedRecords() const;
    // Appends a copy of each record, linked to this document, unselected and
    // moved by (dx, dy).
    void AppendCopies(const QVector<MarkTool*>& records, double dx, double dy);

    QRulerView* m_pOwerView = nullptr;
    // Plain std::mutex: the marking, step and GUI threads share the note,
    // and thread checkers see this lock, unlike Qt's futex-based one.
    std::mutex m_lockSaveFailure;
    // Under m_lockSaveFailure.
    QString m_strSaveFailure;
    int m_nStepSaves = 0;
    std::condition_variable m_stepSaved;
    QVector<MarkTool*> m_vMarkTools;
    int m_nBaseSelectedIndex = -1;
    QImage m_imgSelect;
    QVector<int> m_vSortList;
    int m_nSortIndex = 0;
    int m_nLastSortIndex = -1;
    std::atomic<bool> m_bRefreshRedView{false};
    double m_dbCCDMirror[6] = {1, 0, 0, 0, 1, 0};
    bool m_bCCDMirror = false;
    double m_dbCCDMotion[6] = {1, 0, 0, 0, 1, 0};
    bool m_bCCDMotion = false;
    bool m_bEditFromList = false;
};
