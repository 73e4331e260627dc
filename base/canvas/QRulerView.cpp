/*
 * Implements the document canvas. It maps document millimetres to widget pixels through a scale, a
 * pan and a ±1 sign per axis, and steps the zoom while the ruler's label step follows. Dispose and
 * Hold keep a closed view alive until nested event loops return through it. A document file is
 * read as UTF-8 text and cut at whole marker lines into an object section and a layer section,
 * which are loaded and followed by a fresh undo history. Saving serialises under the paint lock
 * and writes after releasing it, and a repaint asked for off the GUI thread travels through the
 * UpdateClientRect signals connected in the constructor.
 */
#include "QRulerView.h"

#include "MarkShapeContainer.h"
#include "ProgramDir.h"
#include "SystemParam.h"
#include "TQListViewEx.h"
#include "WholeFile.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPixmap>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <QWheelEvent>
#include <cmath>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {
const double kResetScale = 6.0;
const double kResetTickSpacing = 6.0;
const double kResetLabelStep = 10.0;
// Bounds on the pixel distance between ticks; Enlarge changes the label step once a zoom step
// crosses either one.
const double kMaxTickSpacing = 10.0;
const double kMinTickSpacing = 4.0;
const QString kObjectsBegin = QStringLiteral("MarkShapeBeg");
const QString kObjectsEnd = QStringLiteral("MarkShapeEnd");
const QString kLayersBegin = QStringLiteral("LayerParamExBeg");
const QString kLayersEnd = QStringLiteral("LayerParamExEnd");

// The start of the first line of the text that is exactly the marker (a line break of two characters allowed); -1 for none.
// Markers count only as whole lines: a text object may hold their words.
int MarkerLine(const QString& text, const QString& marker)
{
    // Every occurrence is tried, not just the first. In "xMarkShapeBeg\nMarkShapeBeg\n" the hit at
    // 1 is not at a line start, so the hit at 14 is returned.
    for (int at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
        const int after = at + marker.size();
        const bool lineStart = at == 0 || text.at(at - 1) == QLatin1Char('\n');
        // A line ends at the end of the text, at '\n', or at '\r' that is followed by '\n' or by
        // the end of the text.
        const bool lineEnd = after == text.size() || text.at(after) == QLatin1Char('\n')
            || (text.at(after) == QLatin1Char('\r')
                && (after + 1 == text.size() || text.at(after + 1) == QLatin1Char('\n')));
        if (lineStart && lineEnd)
            return at;
    }
    return -1;
}

// The lines between the first begin line and the first end line; false when
// either is missing or the end comes first.
bool Section(const QString& text, const QString& begin, const QString& end, QString& section)
{
    const int b = MarkerLine(text, begin);
    const int e = MarkerLine(text, end);
    // Also catches a missing end marker while the begin marker exists, since then e is -1 and b >=
    // e.
    if (b < 0 || b >= e)
        return false;
    const int lineBreak = text.indexOf(QLatin1Char('\n'), b);
    // Because the end marker starts a later line, a line break always lies between b and e.
    // Markers on consecutive lines give from == e and an empty section, which still counts as
    // found.
    const int from = lineBreak < 0 ? text.size() : lineBreak + 1;
    section = from < e ? text.mid(from, e - from) : QString();
    return true;
}

// A document holds at least one of its two sections.
bool HasSection(const QString& text)
{
    QString section;
    return Section(text, kObjectsBegin, kObjectsEnd, section) || Section(text, kLayersBegin, kLayersEnd, section);
}

// May return null; every caller here checks before use.
SystemParam* Settings()
{
    return SystemParam::Instance();
}
}

QMap<OperatorOnView, QCursor> g_Cursors;
// The arrow: a default cursor, safe to build before the application object.
QCursor g_CursorDefault;

// The sanitizer annotation comes after locking and, in the destructor, before unlocking, so it
// covers exactly the held span.
QRulerView::PaintLocker::PaintLocker(QMutex* lock)
    : m_lock(lock)
{
    m_lock->lock();
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(m_lock);
#endif
}

QRulerView::PaintLocker::~PaintLocker()
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(m_lock);
#endif
    m_lock->unlock();
}

QRulerView::QRulerView(QWidget* parent)
    : QWidget(parent),
      m_pMarkTools(new MarkShapeContainer)
{
    m_pMarkTools->SetOwerView(this);
    // The first undo copy is taken of the still empty document.
    AddContainer();
    ResetView();
    setMouseTracking(true);
    // The object list has no parent here; the destructor deletes it only when close notification
    // is on or the view was retired.
    m_pObjList = new TQListViewEx(nullptr);
    m_pObjList->SetOwerView(this);
    connect(m_pObjList, &TQListViewEx::itemSelectionChanged, this, &QRulerView::ObjViewSelectedChange);
    connect(m_pObjList, &TQListViewEx::itemDoubleClicked, this,
            qOverload<int>(&QRulerView::ObjDoubleClicked));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    BuildContextMenu();
    // A signal emitted from another thread reaches these slots as a queued call in the view's
    // thread, which is how UpdateRect repaints from any thread.
    connect(this, qOverload<>(&QRulerView::UpdateClientRect), this,
            qOverload<>(&QRulerView::OnUpdateClientRect));
    connect(this, qOverload<const QRegion&>(&QRulerView::UpdateClientRect), this,
            qOverload<const QRegion&>(&QRulerView::OnUpdateClientRect));
}

QRulerView::~QRulerView()
{
    // A retired view reported its close when it was retired, and its object
    // list is its own since then.
    if ((m_bCloseNotify || m_bRetired) && m_pObjList) {
        if (!m_bRetired)
            emit SubWndClosed(m_strFileName);
        m_pObjList->hide();
        m_pObjList->setParent(nullptr);
        delete m_pObjList;
        m_pObjList = nullptr;
    }
    ClearMarkShape();
    delete m_pMarkTools;
    m_pMarkTools = nullptr;
    // The pending placement record belongs to the view since SetCurAddMarkTool took it.
    delete m_pAddMarkTool;
}

QRulerView::Hold::Hold(QRulerView* view) : m_view(view)
{
    if (view)
        ++view->m_nHolds;
}

QRulerView::Hold::~Hold()
{
    // The QPointer is null if the view was destroyed meanwhile, so the count is not touched then.
    QRulerView* view = m_view.data();
    // Deleted later: whoever called into the view returns through it first.
    if (view && --view->m_nHolds == 0 && view->m_bRetired)
        view->deleteLater();
}

void QRulerView::Dispose(QRulerView* view)
{
    if (!view)
        return;
    // Not held, so nothing can return through the view: deleted at once.
    if (!view->IsHeld()) {
        delete view;
        return;
    }
    // A second Dispose of a retired view does nothing, so SubWndClosed goes out once.
    if (view->m_bRetired)
        return;
    view->m_bRetired = true;
    if (view->m_bCloseNotify)
        emit view->SubWndClosed(view->m_strFileName);
    view->hide();
    if (view->m_pObjList) {
        view->m_pObjList->hide();
        // Detaching the list hides it with its owner. The destructor deletes it later because
        // m_bRetired is set, and the last Hold ending schedules that destructor.
        view->m_pObjList->setParent(nullptr);
    }
}

bool QRulerView::event(QEvent* event)
{
    // A Dispose during a handler's nested loop therefore waits until this event returns.
    const Hold hold(this);
    if (LosesMouse(event))
        EndLostGesture();
    return QWidget::event(event);
}

void QRulerView::Init()
{
    const auto imageCursor = [](const char* path) {
        const QPixmap image(QString::fromLatin1(path));
        // Hotspot at the image centre; a 32×32 image gives (16, 16). Building a QPixmap needs the
        // application object, so Init must run after it exists.
        return QCursor(image, image.width() / 2, image.height() / 2);
    };
    const QCursor point = imageCursor(":/Image/res/DrawPointCursor.png");
    const QCursor rectangle = imageCursor(":/Image/res/DrawRectangleCursor.png");
    const QCursor curve = imageCursor(":/Image/res/DrawCurveCursor.png");
    const QCursor circle = imageCursor(":/Image/res/DrawCircleCursor.png");
    // Cleared first, so a second Init rebuilds the table rather than keeping stale entries.
    g_Cursors.clear();
    g_Cursors.insert(OperatorPoint, point);
    g_Cursors.insert(OperatorTeach, point);
    g_Cursors.insert(OperatorRectangle, rectangle);
    g_Cursors.insert(OperatorLine, curve);
    g_Cursors.insert(OperatorCircle, circle);
    g_Cursors.insert(OperatorTeachCircle, circle);
    g_Cursors.insert(OperatorTeachArc, circle);
    g_Cursors.insert(OperatorPlaceTool, QCursor(Qt::CrossCursor));
    g_Cursors.insert(OperatorText, QCursor(Qt::CrossCursor));
    g_Cursors.insert(OperatorCross, QCursor(Qt::CrossCursor));
    g_CursorDefault = QCursor(Qt::ArrowCursor);
}

void QRulerView::ResetView()
{
    m_dbScale = kResetScale;
    m_dbTickSpacing = kResetTickSpacing;
    m_dbLabelStep = kResetLabelStep;
    m_nLabelStepState = 0;
    m_nZoomCount = 0;
    SystemParam* settings = Settings();
    m_bInvertX = settings && settings->InvertX();
    m_bInvertY = settings && settings->InvertY();
    if (settings)
        m_rectField = settings->GetCanvasRect();
    const QPointF centre = m_rectField.center();
    // Places the field centre at the reference pixel. A field (0, 0, 200, 100) at scale 6 without
    // inversion gives pan (-600, -300); the default field centred on 0 gives pan 0.
    m_dbPanX = -SignX() * m_dbScale * centre.x();
    m_dbPanY = -SignY() * m_dbScale * centre.y();
}

QPointF QRulerView::Reference() const
{
    // The pixel of the document origin: the middle of the area outside the rulers, shifted by the
    // pan.
    return QPointF((width() - m_dbRulerWidth) / 2 + m_dbPanX,
                   (height() - m_dbRulerHeight) / 2 + m_dbPanY);
}

void QRulerView::Enlarge(bool zoomIn)
{
    // In the other overload dx and dy become 0, so the pan stays and the document origin keeps its
    // pixel.
    Enlarge(zoomIn, QPointF(width() / 2.0 + m_dbPanX, height() / 2.0 + m_dbPanY));
}

void QRulerView::Enlarge(bool zoomIn, QPointF p)
{
    const double s = m_dbZoomDivisor;
    const double dx = p.x() - (width() / 2.0 + m_dbPanX);
    const double dy = p.y() - (height() / 2.0 + m_dbPanY);
    if (zoomIn) {
        if (m_nZoomCount >= m_nZoomInLimit)
            return;
        // With the divisor 10, zooming in multiplies scale and tick spacing by 10/9 and zooming
        // out by 9/10, so one step each way cancels. The count stays between the out limit and the
        // in limit.
        m_dbScale += m_dbScale / (s - 1);
        m_dbTickSpacing += m_dbTickSpacing / (s - 1);
        if (m_dbTickSpacing > kMaxTickSpacing)
            LabelStepDown();
        m_dbPanX -= dx / (s - 1);
        m_dbPanY -= dy / (s - 1);
        ++m_nZoomCount;
        return;
    }
    if (m_nZoomCount <= m_nZoomOutLimit)
        return;
    m_dbPanX += dx / s;
    m_dbPanY += dy / s;
    m_dbTickSpacing -= m_dbTickSpacing / s;
    m_dbScale -= m_dbScale / s;
    if (m_dbTickSpacing < kMinTickSpacing)
        LabelStepUp();
    --m_nZoomCount;
}

// Labels follow 10, 5, 2, 1, 0.5 ... so ticks stay 4 to 10 pixels apart.
void QRulerView::LabelStepDown()
{
    // The states cycle 0→1→2→0. LabelStepUp applies the inverse factor and moves back to the state
    // before, so each up undoes the latest down exactly; from the reset, steps up give 20, 50,
    // 100.
    static const double factors[3] = {0.5, 1 / 2.5, 0.5};
    const double f = factors[m_nLabelStepState];
    m_dbLabelStep *= f;
    m_dbTickSpacing *= f;
    m_nLabelStepState = (m_nLabelStepState + 1) % 3;
}

void QRulerView::LabelStepUp()
{
    static const double factors[3] = {2, 2, 2.5};
    static const int next[3] = {2, 0, 1};
    const double f = factors[m_nLabelStepState];
    m_dbLabelStep *= f;
    m_dbTickSpacing *= f;
    m_nLabelStepState = next[m_nLabelStepState];
}

void QRulerView::EnlargeRectangle(QRectF r)
{
    // Written with negation so NaN sizes are rejected as well.
    if (!(r.width() > 0) || !(r.height() > 0))
        return;
    const int w = width();
    const int h = height();
    // For a width of 800 and ruler 24, the pivot x is 412 (the middle of the area right of the
    // ruler) and availW is 776. w / 2 is integer division.
    const QPointF pivot(std::trunc(w / 2 + m_dbRulerWidth / 2), std::trunc(h / 2 + m_dbRulerHeight / 2));
    const double availW = std::trunc(w - m_dbRulerWidth);
    const double availH = std::trunc(h - m_dbRulerHeight);
    auto size = [&] { return MirrorSizeToDevice(r.size()); };
    // First zoom out until the rectangle's pixel size fits, then in while it is strictly smaller.
    // The last step out undoes the in-step that made it stop fitting.
    while ((size().width() >= availW || size().height() > availH) && m_nZoomCount > m_nZoomOutLimit)
        Enlarge(false, pivot);
    while (size().width() < availW && size().height() < availH && m_nZoomCount < m_nZoomInLimit)
        Enlarge(true, pivot);
    Enlarge(false, pivot);
    const QPointF q = MirrorPos2WindPos(r.center());
    // Moves the pan so the rectangle's centre lands on the pivot.
    m_dbPanX += pivot.x() - q.x();
    m_dbPanY += pivot.y() - q.y();
}

void QRulerView::ScaleSelectObjRegion()
{
    if (GetSelectedToolCnt() == 0)
        return;
    QRectF box;
    double angle = 0;
    GetSelectMarkToolPro(box, angle);
    if (box.width() > 0 && box.height() > 0) {
        EnlargeRectangle(box);
        UpdateRect();
        return;
    }
    const QPointF q = MirrorPos2WindPos(box.topLeft());
    m_dbPanX += (m_dbRulerWidth / 2 + (width() - 1) / 2) - q.x();
    m_dbPanY += (m_dbRulerWidth / 2 + (height() - 1) / 2) - q.y();
    UpdateRect();
}

QPointF QRulerView::WindPos2MirrorPos(const QPointF& point) const
{
    const QPointF c = Reference();
    // The sign is ±1, so multiplying by it equals dividing by it.
    return QPointF((point.x() - c.x()) * SignX() / m_dbScale, (point.y() - c.y()) * SignY() / m_dbScale);
}

QPointF QRulerView::MirrorPos2WindPos(const QPointF& point) const
{
    const QPointF c = Reference();
    // At scale 6 with the origin at pixel (388, 288), the point (10, -5) maps to (448, 258); with
    // InvertY it maps to (448, 318).
    return QPointF(c.x() + SignX() * m_dbScale * point.x(), c.y() + SignY() * m_dbScale * point.y());
}

QSizeF QRulerView::MirrorSizeToDevice(const QSizeF& size) const
{
    // Truncated to whole pixels; EnlargeRectangle compares these with the available area.
    return QSizeF(std::trunc(m_dbScale * size.width()), std::trunc(m_dbScale * size.height()));
}

QRectF QRulerView::MirrorRect2WindRect(const QRectF& rect) const
{
    const QPointF a = MirrorPos2WindPos(rect.topLeft());
    const QPointF b = MirrorPos2WindPos(QPointF(rect.x() + rect.width(), rect.y() + rect.height()));
    // Normalised because an inverted axis swaps which corner is the smaller one.
    return QRectF(a, b).normalized();
}

QRectF QRulerView::WindRect2MirrorRect(const QRectF& rect) const
{
    const QPointF a = WindPos2MirrorPos(rect.topLeft());
    const QPointF b = WindPos2MirrorPos(QPointF(rect.x() + rect.width(), rect.y() + rect.height()));
    // Not normalised: on an inverted axis the width or height comes out negative.
    return QRectF(a.x(), a.y(), b.x() - a.x(), b.y() - a.y());
}

bool QRulerView::EqulaPt(const QPointF& a, const QPointF& b)
{
    // Equal when each difference is under 0.001 in size: 0.0009 truncates to 0, 0.001 to 1.
    return std::trunc((a.x() - b.x()) * 1000) == 0 && std::trunc((a.y() - b.y()) * 1000) == 0;
}

int QRulerView::DecimalPlaces(double value)
{
    const QString text = QString::number(value, 'f', 6);
    int places = 6;
    // Index size - 7 is the '.', so this walks back over trailing zeros; 2.5 gives "2.500000" and
    // 1 place. Values are rounded to 6 places first, so 0.0000001 gives 0.
    while (places > 0 && text.at(text.size() - 7 + places) == '0')
        --places;
    return places;
}

bool QRulerView::IsGuiThread() const
{
    return QThread::currentThread() == qApp->thread();
}

void QRulerView::UpdateRect()
{
    if (IsGuiThread()) {
        update(0, 0, width(), height());
        return;
    }
    emit UpdateClientRect();
}

void QRulerView::UpdateRect(const QRegion& region)
{
    if (IsGuiThread()) {
        update(region);
        return;
    }
    emit UpdateClientRect(region);
}

void QRulerView::OnUpdateClientRect()
{
    update(0, 0, width(), height());
}

void QRulerView::OnUpdateClientRect(const QRegion& region)
{
    update(region);
}

void QRulerView::SetFileName(const QString& name)
{
    m_strFileName = name;
    setWindowTitle(name);
}

void QRulerView::SetCurAddMarkTool(MarkTool* record)
{
    // The same pointer again is ignored so the record is not deleted while kept; a null clears and
    // deletes the previous one.
    if (record == m_pAddMarkTool)
        return;
    delete m_pAddMarkTool;
    m_pAddMarkTool = record;
}

void QRulerView::UpdateListView()
{
    m_pObjList->UpdateListView(m_pMarkTools);
}

int QRulerView::GetSelectedToolCnt() const
{
    return m_pMarkTools->GetSelectedToolCnt();
}

void QRulerView::GetSelectMarkToolPro(QRectF& box, double& angle) const
{
    m_pMarkTools->GetSelectObjPos(box, angle);
}

bool QRulerView::GetSelectObjPos(double& x, double& y, double& width, double& height,
                                 double& angle) const
{
    if (GetSelectedToolCnt() == 0)
        return false;
    QRectF box;
    m_pMarkTools->GetSelectObjPos(box, angle);
    width = box.width();
    height = box.height();
    // The base point is in window terms: on an inverted axis the window's
    // left (top) is the larger coordinate.
    const int column = m_nBasePoint % 3;
    // Column and row of the 3×3 grid; BasePointBottomRight (8) gives column 2, row 2.
    const int row = m_nBasePoint / 3;
    const double low[2] = {box.left(), box.top()};
    const double high[2] = {box.right(), box.bottom()};
    auto pick = [&](int place, int axis, bool inverted) {
        if (place == 1)
            return (low[axis] + high[axis]) / 2;
        // With InvertX, column 0 picks box.right() and column 2 picks box.left().
        const bool first = (place == 0) != inverted;
        return first ? low[axis] : high[axis];
    };
    x = pick(column, 0, m_bInvertX);
    y = pick(row, 1, m_bInvertY);
    return true;
}

bool QRulerView::IsPlainFileName(const QString& name)
{
    // The recent-file list keeps one name a line.
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/')
        && !name.contains('\\') && !name.contains(QChar(0)) && !name.contains('\n') && !name.contains('\r');
}

QString QRulerView::DocFilePath(const QString& name)
{
    return ProgramDir::filePath("MarkFile/" + name + ".mkf");
}

bool QRulerView::SaveDoc()
{
    // One save at a time, so an older text never replaces a newer one.
    std::lock_guard<std::mutex> saving(m_mutexSave);
    bool written = false;
    if (m_strFileName.isEmpty()) {
        written = SaveDocAs();
    } else if (IsPlainFileName(m_strFileName)) {
        // A text object saves its document from the marking thread each time
        // its text advances: the text is taken under the paint lock, so no
        // paint or change runs over it, and written after the lock is
        // released, so a slow disk never holds up a paint.
        QByteArray bytes;
        {
            PaintLocker paintLock(&m_mutexPaint);
            QTextStream stream(&bytes);
            stream.setCodec("UTF-8");
            m_pMarkTools->Save(stream);
            m_LayerParams.Save(stream);
            stream.flush();
        }
        written = WholeFile::Write(DocFilePath(m_strFileName), bytes);
    }
    ::sync();
    return written;
}

bool QRulerView::SaveDocAs()
{
    return false;
}

bool QRulerView::ReadDoc()
{
    // A file that exists but cannot be read counts as read: its callers
    // only tell a missing document apart.
    return ReadDocChecked() != DocMissing;
}

QRulerView::DocReadResult QRulerView::ReadDocChecked()
{
    if (!IsPlainFileName(m_strFileName))
        return DocMissing;
    QFile file(DocFilePath(m_strFileName));
    if (!file.exists())
        return DocMissing;
    QByteArray bytes;
    // A file that fails to open leaves the bytes empty, so neither section is found.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    // Everything from the first NUL byte on is dropped, so a zero-padded file reads as its text.
    if (nul >= 0)
        bytes.truncate(nul);
    const QString text = QString::fromUtf8(bytes);
    const bool found = HasSection(text);
    // Runs whatever was found; LoadText changes only the sections present.
    LoadText(text);
    RestartHistory();
    return found ? DocLoaded : DocUnreadable;
}

bool QRulerView::ReadDoc(QString text, QString name)
{
    if (!IsPlainFileName(name))
        return false;
    // Text that is no document would be saved as an empty one over the
    // stored document of that name.
    if (!text.isEmpty() && !HasSection(text))
        return false;
    SetFileName(name);
    // Empty text only names the view; nothing is loaded and the history is not restarted.
    if (text.isEmpty())
        return true;
    LoadText(text);
    RestartHistory();
    return true;
}

void QRulerView::LoadText(const QString& text)
{
    QString section;
    if (Section(text, kObjectsBegin, kObjectsEnd, section)) {
        {
            PaintLocker lock(&m_mutexPaint);
            // Read with a zero offset under the paint lock. The list rebuild and repaint come
            // after the lock is released.
            m_pMarkTools->Read(section, 0.0, 0.0);
        }
        UpdateListView();
        UpdateRect();
    }
    if (Section(text, kLayersBegin, kLayersEnd, section))
        m_LayerParams.Read(section);
}

// A loaded document starts a history of its own: one copy, so neither undo
// nor redo is offered.
void QRulerView::RestartHistory()
{
    ClearMarkShape();
    AddContainer();
    // Emitted after the single copy exists, so the status reports neither undo nor redo.
    EmitRedoUndoStatus();
    EmitSelectChanged();
}

void QRulerView::wheelEvent(QWheelEvent* event)
{
    // Rounded so the zoom pivot is a whole pixel.
    const QPointF at(std::round(event->position().x()), std::round(event->position().y()));
    // A wheel turned only horizontally has y == 0 and zooms out.
    const bool zoomIn = event->angleDelta().y() > 0;
    const int before = m_nZoomCount;
    Enlarge(zoomIn, at);
    // At a zoom limit Enlarge changes nothing, and no repaint is asked for.
    if (m_nZoomCount != before)
        UpdateRect();
    event->accept();
}
