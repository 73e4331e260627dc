// Painting the canvas: the field, the document, the teaching marks, the
// rulers and the marks of the editing mode.
#include "QRulerView.h"

#include "GeometryHelpers.h"
#include "SystemParam.h"
#include "UIConfig.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

// Dashed blue pen for a rubber band that selects or zooms, and for the frame drawn around the
// ellipse in circle mode.
QPen g_penSelectRect(QBrush(QColor(0, 0, 255)), 1, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
// Solid blue pen for the rectangle or ellipse being drawn.
QPen g_penDrawSelectRect(QBrush(QColor(0, 0, 255)), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);

namespace {
const QColor kShadow(205, 205, 205);
// Shadow width in document units: DrawField runs inside the scaled painter, so this width grows
// with the zoom.
const double kShadowMm = 1.5;
// Window pixels of one ruler glyph's centre from the widget's left edge.
const double kLeftLabelCentre = 6;

// One-pixel pen for drawing in window coordinates, after the painter's scaling has been restored.
QPen WindowPen(const QColor& colour)
{
    return QPen(QBrush(colour), 1);
}
}

// The paint lock is held for the whole paint, so the document cannot change between drawing the
// scene and drawing its selection. Settings are read again on every paint, so a new field or a new
// inversion shows at once. The translate and signed scale put document units on screen with each
// axis flipped when it is inverted.
void QRulerView::paintEvent(QPaintEvent*)
{
    PaintLocker lock(&m_mutexPaint);
    if (SystemParam* settings = SystemParam::Instance()) {
        m_rectField = settings->GetCanvasRect();
        m_bInvertX = settings->InvertX();
        m_bInvertY = settings->InvertY();
    }
    QPainter painter(this);
    painter.save();
    painter.translate(Reference());
    painter.scale(SignX() * m_dbScale, SignY() * m_dbScale);
    const auto scene = [this](QPainter& p) {
        DrawField(p);
        m_pMarkTools->DrawTools(p, this);
    };
    // Sort mode draws its numbers with the tools: no picture is kept then.
    const bool cached = m_nOperatorOnView != OperatorSort
        && m_drawCache.Draw(painter, *this, *m_pMarkTools, m_rectField, scene);
    // When sort mode is on, or m_drawCache.Draw returns false, the field and the tools are painted
    // directly.
    if (!cached)
        scene(painter);
    // Selection and teach marks are drawn on top on every paint and never go through m_drawCache.
    m_pMarkTools->DrawSelection(painter, this);
    DrawTeachMarks(painter);
    painter.restore();
    // The ruler is drawn after the restore, in window pixels, and after the scene, so its bands
    // cover whatever of the scene lies under them.
    DrawRuler(painter);
    painter.setBrush(Qt::NoBrush);
    // The frame is drawn only when both sides are non-zero; normalized() gives a drag up and to
    // the left a positive size.
    if (m_rectMove.width() != 0 && m_rectMove.height() != 0) {
        painter.setPen(QPen());
        painter.drawRect(m_rectMove.normalized());
    }
    DrawModeMarks(painter);
}

// A hidden canvas keeps no picture of its document.
void QRulerView::hideEvent(QHideEvent* event)
{
    m_drawCache.Clear();
    QWidget::hideEvent(event);
}

// The white field with its shadow on the window's bottom and right side,
// in millimetres.
void QRulerView::DrawField(QPainter& painter)
{
    const QRectF f = m_rectField;
    painter.fillRect(f, Qt::white);
    const double t = kShadowMm;
    // With no inversion the bottom strip starts 1.5 to the right of the field's left side, just
    // below f.bottom(). With Y inverted the field's top lies at the window's bottom, so the strip
    // goes below f.top() instead.
    const QRectF bottom(f.x() + SignX() * t, m_bInvertY ? f.top() - t : f.bottom(), f.width(), t);
    const QRectF right(m_bInvertX ? f.left() - t : f.right(), f.y() + SignY() * t, t, f.height());
    painter.fillRect(bottom, kShadow);
    painter.fillRect(right, kShadow);
    // A width of 1/scale keeps the border one pixel wide at any zoom.
    painter.setPen(QPen(QBrush(Qt::black), 1.0 / m_dbScale));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(f);
}

// The lines through the teaching points to the mouse and the circle or arc
// the next click would add.
void QRulerView::DrawTeachMarks(QPainter& painter)
{
    if (m_nOperatorOnView != OperatorTeachCircle && m_nOperatorOnView != OperatorTeachArc)
        return;
    if (m_vTeachPoints.isEmpty())
        return;
    QPen pen(QBrush(Qt::black), 1.0 / m_dbScale, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // With one point there is nothing more than a rubber line to the mouse.
    if (m_vTeachPoints.size() == 1) {
        painter.drawLine(m_vTeachPoints[0], m_ptMouseMirror);
        return;
    }
    const QPointF first = m_vTeachPoints[0];
    const QPointF second = m_vTeachPoints[1];
    painter.drawLine(first, second);
    painter.drawLine(second, m_ptMouseMirror);
    // A mouse resting on the second point gives no third point for a circle.
    if (EqulaPt(m_ptMouseMirror, second))
        return;
    const QVector<QPointF> points = {first, second, m_ptMouseMirror};
    double cx = 0;
    double cy = 0;
    double r = 0;
    // Points on one line have no circle: the two lines are all there is.
    if (!CalcCircle(points, cx, cy, r))
        return;
    const QRectF box(cx - r, cy - r, 2 * r, 2 * r);
    if (m_nOperatorOnView == OperatorTeachCircle) {
        painter.drawEllipse(box);
        return;
    }
    double start = 0;
    double end = 0;
    if (!CalcStartEndAngle(points, cx, cy, r, start, end))
        return;
    // Qt's drawArc counts in sixteenths of a degree; the values are scaled by -16 and truncated.
    // For example, start 30 and end 90 give a start of -480 and a span of -960.
    painter.drawArc(box, static_cast<int>(std::trunc(start * -16)),
                    static_cast<int>(std::trunc((end - start) * -16)));
}

void QRulerView::DrawRuler(QPainter& painter)
{
    const double w = width();
    const double h = height();
    const double rw = m_dbRulerWidth;
    const double rh = m_dbRulerHeight;
    painter.fillRect(QRectF(0, 0, w, rh), Qt::white);
    painter.fillRect(QRectF(0, 0, rw, h), Qt::white);

    // Ticks fall every tenth of the label step, so with a label step of 10 there is a tick each
    // unit and a label each 10.
    const double step = m_dbLabelStep / 10;
    const QPointF a = WindPos2MirrorPos(QPointF(0, 0));
    const QPointF b = WindPos2MirrorPos(QPointF(w, h - 1));
    // Min and max are needed because an inverted axis maps the window's corners in reverse.
    const double range[2][2] = {{std::min(a.x(), b.x()), std::max(a.x(), b.x())},
                                {std::min(a.y(), b.y()), std::max(a.y(), b.y())}};
    // Tick lengths: every tenth is labelled, every fifth is longer.
    const auto tickEnd = [](qint64 i, double band) {
        if (i % 10 == 0)
            return band / 2 - 1;
        if (i % 5 == 0)
            return band / 2 + 1;
        return 0.75 * band - 1;
    };
    QFont font(this->font().family());
    font.setPointSize(UIConfig::g_fontSzRuler);
    font.setStyle(QFont::StyleNormal);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int places = DecimalPlaces(m_dbLabelStep);
    painter.setPen(WindowPen(Qt::black));
    for (int axis = 0; axis < 2; ++axis) {
        const double band = axis == 0 ? rh : rw;
        // One extra tick is taken at each end so the band is covered to its edges. A range of 0 to
        // 250 with step 1 gives i from -1 to 251.
        const qint64 first = static_cast<qint64>(std::trunc(range[axis][0] / step - 1));
        const qint64 last = static_cast<qint64>(std::trunc(range[axis][1] / step + 1));
        for (qint64 i = first; i <= last; ++i) {
            const double value = i * step;
            const QPointF at = MirrorPos2WindPos(axis == 0 ? QPointF(value, 0) : QPointF(0, value));
            const double end = tickEnd(i, band);
            if (axis == 0)
                painter.drawLine(QPointF(at.x(), band - 3), QPointF(at.x(), end));
            else
                painter.drawLine(QPointF(band - 3, at.y()), QPointF(end, at.y()));
            if (i % 10 != 0)
                continue;
            const QString text = QString::number(value, 'f', places);
            const QRect bounds = metrics.boundingRect(text);
            const int tw = bounds.width();
            const int th = bounds.height();
            if (axis == 0) {
                const int left = static_cast<int>(std::trunc(at.x() - tw / 2 - 1));
                painter.drawText(QRect(left, 0, tw + 3, th), Qt::AlignCenter, text);
                continue;
            }
            // After rotate(-90), a point (u, v) lands at window (v, -u). The box is therefore
            // centred at window y = at.y() and at window x = kLeftLabelCentre.
            painter.save();
            painter.rotate(-90);
            const QRectF box(-at.y() - (tw + 4) / 2.0, kLeftLabelCentre - (th + 4) / 2.0, tw + 4,
                             th + 4);
            painter.drawText(box, Qt::AlignCenter, text);
            painter.restore();
        }
    }

    const QPointF centre = MirrorPos2WindPos(m_rectField.center());
    QPen cross(QBrush(QColor(255, 0, 0)), 1);
    // The cross through the field's centre is dashed 3 pixels on, 3 off.
    cross.setDashPattern({3, 3});
    painter.setPen(cross);
    painter.drawLine(QPointF(rw, centre.y()), QPointF(w, centre.y()));
    painter.drawLine(QPointF(centre.x(), rw), QPointF(centre.x(), h));

    // The corner square is cleared again, because ticks of the top band near x = 0 run into it,
    // before "mm" is written there.
    painter.fillRect(QRectF(0, 0, rw, rh), Qt::white);
    painter.setPen(WindowPen(Qt::black));
    painter.drawLine(QPointF(0, rh), QPointF(w, rh));
    painter.drawLine(QPointF(rw, 0), QPointF(rw, h));
    QFont mm(this->font().family());
    mm.setPointSize(UIConfig::g_fontSzMM);
    painter.setFont(mm);
    painter.drawText(QRectF(1, 3, rw, rh), QStringLiteral("mm"));

    // Blue marks on both rulers follow the mouse's window position.
    painter.setPen(WindowPen(QColor(0, 0, 255)));
    painter.drawLine(QPointF(m_ptMouse.x(), 2), QPointF(m_ptMouse.x(), rh - 2));
    painter.drawLine(QPointF(2, m_ptMouse.y()), QPointF(rw - 2, m_ptMouse.y()));
}

// A rubber band with both sides non-zero wins: it is drawn and the line preview is skipped. In
// select mode the band is drawn only while m_bRubberSelecting is set.
void QRulerView::DrawModeMarks(QPainter& painter)
{
    painter.setBrush(Qt::NoBrush);
    if (m_rectRubber.width() != 0 && m_rectRubber.height() != 0) {
        const QRectF band = m_rectRubber.normalized();
        const bool selecting = m_nOperatorOnView == OperatorSelect && m_bRubberSelecting;
        if (selecting || m_nOperatorOnView == OperatorZoomRegion) {
            painter.setPen(g_penSelectRect);
            painter.drawRect(band);
        } else if (m_nOperatorOnView == OperatorRectangle) {
            painter.setPen(g_penDrawSelectRect);
            painter.drawRect(band);
        } else if (m_nOperatorOnView == OperatorCircle) {
            painter.setPen(g_penDrawSelectRect);
            painter.drawEllipse(band);
            painter.setPen(g_penSelectRect);
            painter.drawRect(band);
        }
        return;
    }
    // In line mode, the polyline drawn so far and its rubber segment to the mouse are both in
    // window pixels.
    if (m_nOperatorOnView != OperatorLine || m_vLinePoints.isEmpty())
        return;
    painter.setPen(WindowPen(Qt::black));
    painter.drawPolyline(m_vLinePoints.constData(), m_vLinePoints.size());
    painter.drawLine(m_vLinePoints.last(), m_ptMouse);
}
