// The document on its canvas: every tool, the sort numbers and the overlay of
// the selection. Marks of a fixed size are drawn in window pixels.
#include "MarkShapeContainer.h"

#include "QRulerView.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>

namespace {
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kBlue(0, 0, 255);

// Truncates towards zero, so -2.7 becomes -2, not -3 as floor would give; pixel positions left of
// or above the window origin round inwards.
int Trunc(double value)
{
    return static_cast<int>(std::trunc(value));
}

QPen DashedPen()
{
    return QPen(QBrush(kBlue), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
}

// A right-angled triangle whose right angle sits at the anchor.
void CornerTriangle(QPainter& painter, int a, int b, int dx, int dy)
{
    // dx and dy are ±1 and pick which way each 4-pixel leg runs, e.g. a 10, b 10, dx -1, dy 1
    // gives legs to (6, 10) and (10, 14).
    painter.drawLine(a, b, a + 4 * dx, b);
    painter.drawLine(a, b, a, b + 4 * dy);
    painter.drawLine(a + 4 * dx, b, a, b + 4 * dy);
}

// Heads to larger y (tip at b) and to smaller y (tip at b - 8).
void VerticalArrow(QPainter& painter, int c, int b)
{
    // The two heads share the centre column with a 2-pixel gap between their bases at b - 3 and b
    // - 5.
    painter.drawLine(c, b, c - 3, b - 3);
    painter.drawLine(c, b, c + 3, b - 3);
    painter.drawLine(c - 3, b - 3, c + 3, b - 3);
    painter.drawLine(c - 3, b - 5, c + 3, b - 5);
    painter.drawLine(c, b - 8, c + 3, b - 5);
    painter.drawLine(c, b - 8, c - 3, b - 5);
}

// Heads to the left (tip at a) and to the right (tip at a + 8).
void HorizontalArrow(QPainter& painter, int a, int m)
{
    painter.drawLine(a, m, a + 3, m - 3);
    painter.drawLine(a, m, a + 3, m + 3);
    painter.drawLine(a + 3, m - 3, a + 3, m + 3);
    painter.drawLine(a + 5, m - 3, a + 5, m + 3);
    painter.drawLine(a + 5, m - 3, a + 8, m);
    painter.drawLine(a + 5, m + 3, a + 8, m);
}
}

void MarkShapeContainer::Draw(QPainter& painter, QRulerView* view)
{
    // Tools first, so the selection overlay is painted on top of them.
    DrawTools(painter, view);
    DrawSelection(painter, view);
}

void MarkShapeContainer::DrawTools(QPainter& painter, QRulerView* view)
{
    const bool sorting = view && view->GetOperatorOnView() == OperatorSort;
    // Edits stay possible in sort mode, and a copied document starts
    // without numbers: numbering restarts rather than reading past its end.
    if (sorting && m_vSortList.size() != m_vMarkTools.size())
        ResetSortList();
    // Numbers are shown one-based, from m_vSortList rather than from the tool's position in the
    // list.
    for (int i = 0; i < m_vMarkTools.size(); ++i) {
        m_vMarkTools[i]->Draw(painter, view);
        if (sorting) {
            // DrawSortRect saves the painter state before filling its box, so the white pen set
            // here is still the one its text is drawn with.
            painter.setPen(QPen(kWhite));
            DrawSortRect(painter, m_vSortList[i] + 1, m_vMarkTools[i], view);
        }
    }
}

void MarkShapeContainer::DrawSelection(QPainter& painter, QRulerView* view)
{
    const int selected = GetSelectedToolCnt();
    if (selected == 0 || !view)
        return;
    painter.save();
    // The overlay works in window pixels, so any document transform on the painter is dropped here
    // and restored afterwards.
    painter.resetTransform();
    painter.setBrush(Qt::NoBrush);
    // Per-tool frames are drawn only when more than one tool is selected; a single tool gets just
    // the overall frame.
    if (selected > 1)
        DrawSelectedFrames(painter, view);
    // The frame sits 2 pixels outside the selection's window rectangle on every side.
    const QRectF frame = view->MirrorRect2WindRect(GetSelectToolBoundRect()).adjusted(-2, -2, 2, 2);
    painter.setPen(DashedPen());
    painter.drawRect(frame);
    const int halfWidth = m_imgSelect.width() / 2;
    const int halfHeight = m_imgSelect.height() / 2;
    // Centres the selection image on the frame by offsetting it by half its own size.
    painter.drawImage(QPointF(frame.x() + frame.width() * 0.5 - halfWidth,
                              frame.y() + frame.height() * 0.5 - halfHeight),
                      m_imgSelect);
    DrawAround(painter, frame);
    painter.restore();
}

// Each selected tool's frame with its index box and corner squares; the base
// tool's squares are filled.
void MarkShapeContainer::DrawSelectedFrames(QPainter& painter, QRulerView* view)
{
    const QFontMetrics metrics(view->font());
    for (int i = 0; i < m_vMarkTools.size(); ++i) {
        const IMarkToolBase* tool = m_vMarkTools[i]->GetTool();
        if (!tool || !tool->IsSelected())
            continue;
        const QRectF w = view->MirrorRect2WindRect(m_vMarkTools[i]->BoundRect());
        // The box is sized to the tool's zero-based document index text and placed 10 pixels right
        // of and 15 pixels above the tool's window rectangle.
        const QSize textSize = metrics.boundingRect(QString::asprintf("%d", i)).size();
        painter.fillRect(QRect(QPoint(Trunc(w.x() + w.width() + 10), Trunc(w.y() - 15)), textSize),
                         kWhite);
        const QRectF frame(w.x() - 2, w.y() - 2, w.width() + 4, w.height() + 4);
        painter.setPen(QPen(kBlue));
        painter.drawRect(frame);
        const double x1 = frame.left();
        const double y1 = frame.top();
        const double x2 = frame.x() + frame.width();
        const double y2 = frame.y() + frame.height();
        // Each 7-pixel square lies just outside its corner, e.g. the top-left square spans x1 - 7
        // to x1.
        const QPointF corners[4] = {{x1 - 7, y1 - 7}, {x2, y1 - 7}, {x1 - 7, y2}, {x2, y2}};
        for (const QPointF& corner : corners) {
            const QRectF square(corner, QSizeF(7, 7));
            if (i == m_nBaseSelectedIndex)
                painter.fillRect(square, kBlue);
            else
                painter.drawRect(square);
        }
    }
}

QRect MarkShapeContainer::GetSortRect(MarkTool* record, QRulerView* view) const
{
    const QRectF bounds = record ? record->BoundRect() : QRectF(0, 0, 0, 0);
    // view must not be null here. A null record places the box at the window position of the
    // document origin.
    const QRectF w = view->MirrorRect2WindRect(bounds);
    // A 20×14 box resting directly on the tool's top-left corner in window pixels.
    return QRect(Trunc(w.x()), Trunc(w.y()) - 14, 20, 14);
}

void MarkShapeContainer::DrawSortRect(QPainter& painter, int number, MarkTool* record,
                                      QRulerView* view)
{
    if (!record || !view)
        return;
    painter.save();
    painter.resetTransform();
    const QRect box = GetSortRect(record, view);
    painter.fillRect(box, kBlue);
    const QString text = QString::number(number);
    const QRect t = painter.fontMetrics().boundingRect(text);
    // Centres the text's bounds on the box with integer halving: e.g. box left 0 and right 19
    // (QRect right is inclusive), text left 0 and right 9, give x (19 - 9) / 2 = 5.
    painter.drawText(QPoint((box.left() + box.right() - t.left() - t.right()) / 2,
                            (box.top() + box.bottom() - t.top() - t.bottom()) / 2),
                     text);
    painter.restore();
}

void MarkShapeContainer::DrawAround(QPainter& painter, const QRectF& f)
{
    painter.setPen(QPen(kBlack));
    const double x = f.x();
    const double y = f.y();
    const double r = x + f.width();
    const double b = y + f.height();
    const double cx = x + f.width() * 0.5;
    const double cy = y + f.height() * 0.5;
    // Each corner gets two triangles pointing opposite ways, 10 and 16 pixels out from the frame.
    CornerTriangle(painter, Trunc(x - 16), Trunc(y - 16), 1, 1);
    CornerTriangle(painter, Trunc(x - 10), Trunc(y - 10), -1, -1);
    CornerTriangle(painter, Trunc(r + 10), Trunc(b + 10), 1, 1);
    CornerTriangle(painter, Trunc(r + 16), Trunc(b + 16), -1, -1);
    CornerTriangle(painter, Trunc(r + 16), Trunc(y - 16), -1, 1);
    CornerTriangle(painter, Trunc(r + 10), Trunc(y - 10), 1, -1);
    CornerTriangle(painter, Trunc(x - 10), Trunc(b + 10), -1, 1);
    CornerTriangle(painter, Trunc(x - 16), Trunc(b + 16), 1, -1);
    // The arrows span 9–17 pixels above and below the frame and 10–18 pixels left and right of it.
    VerticalArrow(painter, Trunc(cx), Trunc(y - 9));
    VerticalArrow(painter, Trunc(cx), Trunc(b + 17));
    HorizontalArrow(painter, Trunc(x - 18), Trunc(cy));
    HorizontalArrow(painter, Trunc(r + 10), Trunc(cy));
}

void MarkShapeContainer::DisplayTools(QPainter& painter, QRulerView* view, bool work)
{
    if (!view)
        return;
    // Draws the selected tools of the document the view holds, not necessarily this one; the work
    // flag set on each stays set after drawing.
    MarkShapeContainer* doc = view->GetMarkTools();
    for (MarkTool* record : doc->m_vMarkTools) {
        IMarkToolBase* tool = record->GetTool();
        if (!tool || !tool->IsSelected())
            continue;
        tool->SetWork(work);
        record->Draw(painter, view);
    }
}
