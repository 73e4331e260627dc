/*
 * Keeps a power profile as one curve, or for a line as ramp-in A and ramp-out B of 10 points each,
 * and maps it to pixels. Each point's x is a time step; the running time is scaled so the total
 * fills the width past the margin. Power is out of 100 over the height, and both axes are
 * multiplied by the zoom scale and shifted by the pan. paintEvent draws the fixed axes, the dashed
 * zero lines and the segments with their guides, then blanks the margins before writing the
 * labels. New points arrive from ListPFEdit's PowerChanged.
 */
#include "EditPower.h"

#include "ListPFEdit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
const int kHalf = EditPower::PointCount / 2;
// The steps are reciprocal, so one step in and one out restore the scale: 0.8 × 10/9 × 0.9 = 0.8.
const double kZoomInStep = 10.0 / 9.0;
const double kZoomOutStep = 0.9;
const int kPowerLabelOffset = 35;
const int kTimeLabelOffset = 15;
const int kLabelWeight = 3;
const int kLabelPointSize = 10;

// The running time after each step, truncated as the time axis counts it.
int AddTruncated(int time, double increment)
{
    // Adds first, then truncates toward zero: from 3 with 2.7 the result is 5, not 6.
    return int(time + increment);
}

QString Label(double value)
{
    return QString::asprintf("%.1f", value);
}
}

EditPower::EditPower(bool isLine, const QPointF* points, QWidget* parent) : QWidget(parent), m_bLine(isLine)
{
    // SetPoints reads 20 points from the caller's array, so it must hold at least that many.
    resize(445, 330);
    SetPoints(points);
}

void EditPower::SetPoints(const QPointF* points)
{
    m_curveA.clear();
    m_curveB.clear();
    // A point profile has no split: every index is below PointCount, so all 20 go to A and B stays
    // empty.
    const int split = m_bLine ? kHalf : PointCount;
    for (int n = 0; n < PointCount; ++n)
        (n < split ? m_curveA : m_curveB) << points[n];
}

void EditPower::SetPFEdit(ListPFEdit* edit)
{
    connect(edit, &ListPFEdit::PowerChanged, this, &EditPower::PowerChanged);
}

void EditPower::PowerChanged(const QVector<QPointF>& powers)
{
    if (powers.size() != PointCount)
        return;
    SetPoints(powers.constData());
    update();
}

QVector<QPointF> EditPower::GetPower() const
{
    if (!m_bLine)
        return m_curveA;
    QVector<QPointF> power = m_curveA + m_curveB;
    // The stored line profile forces A's first point to (0, 0) and B's first point to time 0 at
    // A's last power, whatever the curves held.
    power[0] = QPointF(0, 0);
    power[kHalf] = QPointF(0, GetLastPowerStart());
    return power;
}

double EditPower::GetLastPowerStart() const
{
    // Walks backwards so that trailing points with zero time, which draw nothing, are passed over.
    for (int n = m_curveA.size() - 1; n >= 0; --n)
        if (m_curveA[n].x() != 0)
            return m_curveA[n].y();
    return 0;
}

QPointF EditPower::GetPowerPoint(double x, double y, double sx, double sy) const
{
    // Screen y grows downwards, so power is subtracted from the time axis's row. With no pan and
    // factors 2 and 3, (10, 20) maps to (60, height − 100).
    return QPointF(Margin + m_dbPanX + sx * x, (height() - Margin + m_dbPanY) - sy * y);
}

void EditPower::Enlarge(bool zoomIn, QPoint at)
{
    // The cursor position plays no part; zoom scales about the panned origin.
    Q_UNUSED(at);
    // Levels run from −30 to 40. A step beyond either limit leaves the scale and level unchanged
    // and skips the repaint.
    if (zoomIn && m_nZoom < ZoomInLimit) {
        m_dbScale *= kZoomInStep;
        ++m_nZoom;
    } else if (!zoomIn && m_nZoom > ZoomOutLimit) {
        m_dbScale *= kZoomOutStep;
        --m_nZoom;
    } else {
        return;
    }
    update();
}

int EditPower::TotalTime() const
{
    int total = 0;
    for (const QPointF& point : m_curveA)
        total = AddTruncated(total, point.x());
    if (!m_bLine)
        return total;
    // The plateau adds a fixed 40 units, and B's sums continue from there, truncating again at
    // each step.
    total += PlateauWidth;
    for (const QPointF& point : m_curveB)
        total = AddTruncated(total, point.x());
    return total;
}

// A profile without extent in time has no curve; its labels gather at the
// origin.
double EditPower::XFactor() const
{
    const int total = TotalTime();
    // At width 445, scale 0.8 and total 81, one time unit is 405 × 0.8 / 81 = 4 pixels.
    return total > 0 ? (width() - Margin) * m_dbScale / total : 0;
}

double EditPower::YFactor() const
{
    return (height() - Margin) * m_dbScale / 100;
}

void EditPower::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int w = width();
    const int h = height();
    // The axes cross at (Margin, h − Margin) and stop half a margin short of the edges. Unlike the
    // dashed zero lines, they ignore the pan.
    painter.drawLine(Margin, Margin / 2, Margin, h - Margin / 2);
    painter.drawLine(Margin / 2, h - Margin, w - Margin / 2, h - Margin);
    DrawZeros(&painter);
    DrawPower(&painter);
}

void EditPower::DrawZeros(QPainter* painter)
{
    painter->save();
    painter->setPen(QPen(Qt::black, 1, Qt::DashLine));
    const QPointF origin(Margin + m_dbPanX, height() - Margin + m_dbPanY);
    painter->drawLine(QPointF(origin.x(), 0), QPointF(origin.x(), height() - Margin));
    painter->drawLine(QPointF(0, origin.y()), QPointF(width(), origin.y()));
    painter->restore();
}

void EditPower::DrawPower(QPainter* painter)
{
    if (m_curveA.isEmpty())
        return;
    if (m_bLine)
        DrawPowerLine(painter);
    else
        DrawPowerPoint(painter, false);
}

void EditPower::DrawSegment(QPainter* painter, QPointF from, QPointF to, Qt::PenStyle style)
{
    painter->setPen(QPen(Qt::red, 1, style));
    painter->drawLine(from, to);
    painter->setPen(QPen(Qt::blue, 1, Qt::DashLine));
    // With both factors 0 this is the panned origin. The horizontal guide is drawn only for points
    // right of the axis and above that origin, the vertical one only for points above the time
    // axis.
    const QPointF zero = GetPowerPoint(0, 0, 0, 0);
    if (to.x() > Margin && to.y() < zero.y())
        painter->drawLine(QPointF(Margin, to.y()), to);
    if (to.y() < height() - Margin)
        painter->drawLine(QPointF(to.x(), height() - Margin), to);
}

void EditPower::DrawPowerPoint(QPainter* painter, bool partOfLine)
{
    const double sx = XFactor();
    painter->save();
    if (sx > 0)
        DrawCurve(painter, m_curveA, 0, GetPowerPoint(0, 0, sx, YFactor()));
    painter->restore();
    if (partOfLine)
        return;
    painter->save();
    // The left margin and the strip below the axis are blanked after the curve, hiding parts
    // panned there, and before the labels so those stay readable.
    painter->fillRect(0, 0, Margin, height(), Qt::white);
    painter->fillRect(0, height() - Margin + 1, width(), Margin, Qt::white);
    DrawLabels(painter, m_curveA, 0);
    painter->restore();
}

// Each point adds its time to the truncated running time; a point without
// time draws nothing.
void EditPower::DrawCurve(QPainter* painter, const QVector<QPointF>& curve, int startTime, QPointF from)
{
    const double sx = XFactor();
    const double sy = YFactor();
    int time = startTime;
    for (const QPointF& point : curve) {
        if (point.x() == 0)
            continue;
        time = AddTruncated(time, point.x());
        const QPointF next = GetPowerPoint(time, point.y(), sx, sy);
        DrawSegment(painter, from, next, Qt::SolidLine);
        from = next;
    }
}

void EditPower::DrawPowerLine(QPainter* painter)
{
    // Draws the ramp-in only; the labels wait until the plateau and ramp-out are drawn, so the
    // margin blanking covers those too.
    DrawPowerPoint(painter, true);
    const double sx = XFactor();
    const double sy = YFactor();
    // This repeats TotalTime's truncated sum for A, so the plateau starts exactly where the
    // ramp-in's last segment ended.
    int rampIn = 0;
    for (const QPointF& point : m_curveA)
        rampIn = AddTruncated(rampIn, point.x());
    const double start = GetLastPowerStart();
    const int plateauEnd = rampIn + PlateauWidth;
    painter->save();
    if (sx > 0) {
        const QPointF plateauEndPoint = GetPowerPoint(plateauEnd, start, sx, sy);
        // The plateau is dashed at the ramp-in's last power: with a ramp-in summing to 30, it runs
        // from 30 to 70, where B starts.
        DrawSegment(painter, GetPowerPoint(rampIn, start, sx, sy), plateauEndPoint, Qt::DashLine);
        DrawCurve(painter, m_curveB, plateauEnd, plateauEndPoint);
    }
    painter->fillRect(0, 0, Margin, height(), Qt::white);
    painter->fillRect(0, height() - Margin + 1, width(), Margin, Qt::white);
    DrawLabels(painter, m_curveA, 0);
    // The plateau's end needs its own time label because DrawLabels labels only a curve's points,
    // not its start.
    painter->drawText(QPointF(GetPowerPoint(plateauEnd, 0, sx, sy).x(), height() - Margin + kTimeLabelOffset),
                      Label(plateauEnd));
    DrawLabels(painter, m_curveB, plateauEnd);
    painter->restore();
}

// Labels carry the exact running time; they stand where the truncated time
// puts their point.
void EditPower::DrawLabels(QPainter* painter, const QVector<QPointF>& curve, double startTime)
{
    const double sx = XFactor();
    const double sy = YFactor();
    QFont font = painter->font();
    font.setWeight(kLabelWeight);
    font.setPointSize(kLabelPointSize);
    painter->setFont(font);
    painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
    const double timeRow = height() - Margin + kTimeLabelOffset;
    // Only the first curve labels the origin; the ramp-out starts at the plateau end and skips
    // this.
    if (startTime == 0) {
        const QPointF origin = GetPowerPoint(0, 0, sx, sy);
        painter->drawText(QPointF(Margin - kPowerLabelOffset, origin.y()), Label(0));
        painter->drawText(QPointF(origin.x(), timeRow), Label(0));
    }
    double exact = startTime;
    // With steps 1.5 and 1.5, the labels read 1.5 and 3.0 while the points stand at 1 and 2.
    int truncated = int(startTime);
    for (const QPointF& point : curve) {
        exact += point.x();
        truncated = AddTruncated(truncated, point.x());
        const QPointF at = GetPowerPoint(truncated, point.y(), sx, sy);
        // Zero power gets no power label, but every point, even one without time, gets a time
        // label.
        if (point.y() > 0)
            painter->drawText(QPointF(Margin - kPowerLabelOffset, at.y()), Label(point.y()));
        painter->drawText(QPointF(at.x(), timeRow), Label(exact));
    }
}

void EditPower::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel turn has a zero y delta and changes nothing. The event is accepted
    // either way, so it does not pass to the parent.
    if (delta != 0)
        Enlarge(delta > 0, event->position().toPoint());
    event->accept();
}

void EditPower::mousePressEvent(QMouseEvent* event)
{
    // The press position is the start of the first pan distance.
    m_nLastX = qRound(event->localPos().x());
    m_nLastY = qRound(event->localPos().y());
}

void EditPower::mouseMoveEvent(QMouseEvent* event)
{
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    // Only a held middle button pans, but the last position is updated on every move, so the pan
    // starts from where the middle button took effect.
    if (event->buttons() & Qt::MiddleButton) {
        m_dbPanX += x - m_nLastX;
        m_dbPanY += y - m_nLastY;
        update();
    }
    m_nLastX = x;
    m_nLastY = y;
}
