/*
 * Draws glyph outlines as polylines. ShowData flattens the glyphs into one list of polylines and
 * repaints. paintEvent fits the common bounding box of those polylines into the widget, centred,
 * with y pointing up.
 */
#include "ShowFontWidget.h"

#include "IMarkToolBase.h"

#include <QPainter>

ShowFontWidget::ShowFontWidget(QWidget* parent)
    : QWidget(parent)
{
}

void ShowFontWidget::ShowData(const Glyphs& glyphs)
{
    m_vPolylines.clear();
    for (const auto& glyph : glyphs)
        m_vPolylines += glyph;
    repaint();
}

void ShowFontWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRectF box = IMarkToolBase::GetBoundRect(m_vPolylines);
    // An empty box, or one that is only a horizontal or vertical line, leaves just the white
    // background; this check also keeps the scale below finite.
    if (!(box.width() > 0) || !(box.height() > 0))
        return;
    // For example, a 200 x 100 widget and a 1000 x 1000 box give s = min(0.18, 0.09) = 0.09.
    const double s = std::min(0.9 * width() / box.width(), 0.9 * height() / box.height());
    painter.translate((width() - 1) / 2, (height() - 1) / 2);
    painter.scale(s, -s);
    painter.translate(-box.center());
    // A pen width of 1/s in glyph units comes out as one pixel once the scale is applied.
    painter.setPen(QPen(Qt::black, 1 / s, Qt::SolidLine));
    for (const QVector<QPointF>& line : m_vPolylines)
        painter.drawPolyline(line.constData(), line.size());
}
