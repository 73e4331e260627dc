/*
 * Paints the stored picture stretched to the widget's rect, or white when none is set, and keeps
 * the form's label at the lower left. The text colour reaches the label only through its style
 * sheet.
 */
#include "BackImgWidget.h"
#include "ui_BackImgWidget.h"

#include <QPainter>
#include <QResizeEvent>

namespace {
// The sample text sits this far from the left edge, on the bottom edge.
const int kTextLeft = 20;
}

BackImgWidget::BackImgWidget(QWidget* parent) : QWidget(parent), ui(new Ui::BackImgWidget)
{
    ui->setupUi(this);
}

BackImgWidget::~BackImgWidget()
{
    delete ui;
}

void BackImgWidget::SetPixmap(const QPixmap& picture)
{
    m_pixmap = picture;
    update();
}

void BackImgWidget::SetTextColor(QColor colour)
{
    ui->label->setStyleSheet(QStringLiteral("color: rgb(%1,%2,%3);")
                                 .arg(colour.red())
                                 .arg(colour.green())
                                 .arg(colour.blue()));
}

void BackImgWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_pixmap.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawPixmap(rect(), m_pixmap);
}

void BackImgWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // This runs again on each resize because the label's y depends on the height: at height 200
    // with a 20-pixel label it sits at (20, 180).
    ui->label->move(kTextLeft, height() - ui->label->height());
}
