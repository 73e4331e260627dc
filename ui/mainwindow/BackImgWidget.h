#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace Ui {
class BackImgWidget;
}

// The splash settings' preview: the picture stretched over the whole widget
// (white without one) and a sample loading text in the chosen colour at the
// lower left, as the splash screen will show them.
class BackImgWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BackImgWidget(QWidget* parent = nullptr);
    ~BackImgWidget() override;

    void SetPixmap(const QPixmap& picture);
    const QPixmap& Pixmap() const { return m_pixmap; }
    void SetTextColor(QColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Ui::BackImgWidget* ui;
    QPixmap m_pixmap;
};
