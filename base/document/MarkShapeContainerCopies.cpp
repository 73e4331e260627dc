// Mirroring and arrays: the operations that may make copies of the
// selection, and the bounds a document keeps to when it takes copies.
#include "MarkShapeContainer.h"

#include "ArrayObjects.h"
#include "MarkToolCombine.h"
#include "MarkToolPointArraySpiral.h"
#include "ModalSeam.h"
#include "ObjMirrorSet.h"
#include "QRulerView.h"
#include "ShowDebugInfo.h"
#include "SystemParam.h"

#include <QtMath>
#include <climits>
#include <optional>

namespace {
struct Load {
    qint64 points = 0;
    qint64 objects = 0;
};

qint64 PointsOf(const IMarkToolBase& tool)
{
    const IMarkToolBase::DrawingInputs inputs = tool.TakeDrawingInputs();
    qint64 points = 0;
    for (const Polyline& line : inputs.edges)
        points += line.size();
    for (const PolylineSet& group : inputs.fills) {
        for (const Polyline& line : group)
            points += line.size();
    }
    // A point array's edges stay empty: its dots are kept and marked apart.
    if (const auto* array = dynamic_cast<const MarkToolPointArraySpiral*>(&tool))
        points += array->GetRotPoints().size();
    return points;
}

// A group counts by its leaves; an empty group still is an object.
Load LoadOf(const QVector<MarkTool*>& records)
{
    Load load;
    for (const MarkTool* record : records) {
        const IMarkToolBase* tool = record->GetTool();
        if (!tool)
            continue;
        if (const auto* group = dynamic_cast<const MarkToolCombine*>(tool)) {
            const Load leaves = LoadOf(group->GetMarkTools());
            load.points += leaves.points;
            load.objects += std::max<qint64>(1, leaves.objects);
            continue;
        }
        load.points += PointsOf(*tool);
        ++load.objects;
    }
    return load;
}

QString Number(double value)
{
    return QString::number(value, 'g', 6);
}

void ShowDebugLine(const QString& text)
{
    ShowDebugInfo::Instance()->AddShowText(text, DebugInfoDebug);
}

// The rotation by degrees about a centre, composed the toolkit's way.
QMatrix RotationAbout(const QPointF& centre, double degrees)
{
    QMatrix m;
    m.translate(centre.x(), centre.y());
    m.rotate(degrees);
    m.translate(-centre.x(), -centre.y());
    return m;
}

// The tools apply the transpose of the toolkit's linear part.
QMatrix ForTools(const QMatrix& m)
{
    return QMatrix(m.m11(), m.m21(), m.m12(), m.m22(), m.dx(), m.dy());
}
}

bool MarkShapeContainer::MirrorSelectObj(MirrorType type, QVector<MarkTool*>& copies)
{
    const QRectF r = GetSelectToolBoundRect();
    const bool leftRight = type >= MirrorLeftRight && type <= MirrorMapRight;
    ObjMirrorSet dialog(type, leftRight ? r.width() : r.height(), m_pOwerView);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    // The dialog is closed: only the change holds the paint lock.
    std::optional<QRulerView::PaintLocker> lock;
    if (m_pOwerView)
        lock.emplace(m_pOwerView->GetPaintLock());
    MirrorSelectObj(dialog.m_nMirrorType, dialog.m_dbDistance, copies);
    return true;
}

void MarkShapeContainer::MirrorSelectObj(MirrorType type, double d, QVector<MarkTool*>& copies)
{
    if (GetSelectedToolCnt() == 0)
        return;
    const QRectF r = GetSelectToolBoundRect();
    const double x = r.x();
    const double y = r.y();
    const double w = r.width();
    const double h = r.height();
    if (type == MirrorLeftRight) {
        TranslateSelectObj(QMatrix(-1, 0, 0, 1, 2 * x + w, 0));
        return;
    }
    if (type == MirrorUpDown) {
        TranslateSelectObj(QMatrix(1, 0, 0, -1, 0, 2 * y + h));
        return;
    }
    // Mapped copies go the way the names say on the screen, whichever way
    // the axes run.
    const bool invertX = SystemParam::Instance() && SystemParam::Instance()->InvertX();
    const bool invertY = SystemParam::Instance() && SystemParam::Instance()->InvertY();
    QMatrix matrix;
    if ((type == MirrorMapLeft && !invertX) || (type == MirrorMapRight && invertX))
        matrix = QMatrix(-1, 0, 0, 1, 2 * x + w - d, 0);
    else if ((type == MirrorMapRight && !invertX) || (type == MirrorMapLeft && invertX))
        matrix = QMatrix(-1, 0, 0, 1, 2 * x + w + d, 0);
    else if ((type == MirrorMapDown && !invertY) || (type == MirrorMapUp && invertY))
        matrix = QMatrix(1, 0, 0, -1, 0, 2 * y + h + d);
    else
        matrix = QMatrix(1, 0, 0, -1, 0, 2 * y + h - d);
    QVector<MarkTool*> made;
    CloneSelectObj(made);
    TranslateObj(matrix, made);
    copies += made;
}

int MarkShapeContainer::AllowedCopiesOfSelection() const
{
    const Load all = LoadOf(m_vMarkTools);
    const Load selection = LoadOf(SelectedRecords());
    qint64 allowed = INT_MAX;
    if (selection.objects > 0)
        allowed = std::min(allowed, (MaxDocumentObjects - all.objects) / selection.objects);
    if (selection.points > 0)
        allowed = std::min(allowed, (MaxDocumentPoints - all.points) / selection.points);
    return static_cast<int>(std::max<qint64>(0, allowed));
}

bool MarkShapeContainer::ArraySelectObj(QVector<MarkTool*>& copies)
{
    if (GetSelectedToolCnt() == 0)
        return false;
    const QRectF r = GetSelectToolBoundRect();
    const int allowed = AllowedCopiesOfSelection();
    ArrayObjects dialog(2, 2, r.height(), r.width(), m_pOwerView);
    dialog.SetMaxCopies(allowed);
    if (ModalSeam::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    // The dialog refuses a larger request at OK; one that came through all
    // the same is refused here.
    if (dialog.RequestedCopies() > allowed)
        return false;
    QVector<MarkTool*> made;
    if (dialog.GetType() == 0) {
        int rows = 0;
        int columns = 0;
        double rowSpacing = 0;
        double columnSpacing = 0;
        dialog.GetArrayParam(rows, columns, rowSpacing, columnSpacing);
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < columns; ++j) {
                if (i == 0 && j == 0)
                    continue;
                QVector<MarkTool*> fresh;
                CloneSelectObj(fresh);
                TranslateObj(QMatrix(1, 0, 0, 1, j * columnSpacing, i * rowSpacing), fresh);
                made += fresh;
            }
        }
        copies += made;
        return true;
    }
    int count = 0;
    double radius = 0;
    double start = 0;
    double step = 0;
    bool rotate = false;
    dialog.GetArrayParam(count, radius, start, step, rotate);
    double px = r.center().x();
    double py = r.center().y();
    double width = 0;
    double height = 0;
    double angle = 0;
    if (m_pOwerView)
        m_pOwerView->GetSelectObjPos(px, py, width, height, angle);
    const QPointF anchor(px, py);
    // The anchor lies on the circle at the start angle.
    const QPointF centre(px - radius * std::cos(qDegreesToRadians(start)),
                         py - radius * std::sin(qDegreesToRadians(start)));
    ShowDebugLine("CenterX:" + Number(centre.x()) + ",CenterY:" + Number(centre.y()));
    for (int k = 1; k < count; ++k) {
        const QMatrix turn = RotationAbout(centre, k * step);
        const QPointF moved = turn.map(anchor);
        const QPointF swapped = ForTools(turn).map(anchor);
        ShowDebugLine("transpX:" + Number(moved.x()) + ",transpY:" + Number(moved.y()));
        ShowDebugLine("transpX1:" + Number(swapped.x()) + ",transpY1:" + Number(swapped.y()));
        QVector<MarkTool*> fresh;
        CloneSelectObj(fresh);
        TranslateObj(ForTools(turn), fresh);
        // Without the rotate flag the copies only travel along the circle.
        if (!rotate)
            TranslateObj(ForTools(RotationAbout(moved, -k * step)), fresh);
        made += fresh;
    }
    copies += made;
    return true;
}
