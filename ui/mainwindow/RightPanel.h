#pragma once

#include <QWidget>

class QResizeEvent;

namespace Ui {
class RightPanel;
}

// The main window's right column: it stacks the object property panel, the
// motion jog panel and the layer panel, which the window places itself when
// the column's size changes.
class RightPanel : public QWidget
{
    Q_OBJECT
public:
    explicit RightPanel(QWidget* parent = nullptr);
    ~RightPanel() override;

    // Appends the widget at the bottom of the column.
    void AddWnd(QWidget* widget);

signals:
    void SizeChanged(QResizeEvent* event);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    Ui::RightPanel* ui;
};
