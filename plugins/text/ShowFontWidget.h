#pragma once

#include "Glyphs.h"

#include <QWidget>

// The preview of the text dialog: the outlines fitted into 90 % of the
// widget, y upward, one pixel wide.
class ShowFontWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ShowFontWidget(QWidget* parent);

    void ShowData(const Glyphs& glyphs);
    const QVector<QVector<QPointF>>& Data() const { return m_vPolylines; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<QVector<QPointF>> m_vPolylines;
};
