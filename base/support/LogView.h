#pragma once

#include <QWidget>

namespace Ui {
class LogView;
}

// A ready-made empty widget kept for reuse; no behaviour of its own.
class LogView : public QWidget
{
    Q_OBJECT
public:
    explicit LogView(QWidget* parent = nullptr);
    ~LogView() override;

private:
    Ui::LogView* ui;
};
