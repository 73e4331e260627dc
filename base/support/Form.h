#pragma once

#include <QWidget>

namespace Ui {
class Form;
}

// A ready-made widget kept for reuse: a button over a list, no behaviour of its own.
class Form : public QWidget
{
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

private:
    Ui::Form* ui;
};
