#pragma once

#include <QDialog>

namespace Ui {
class LanSelect;
}

// The language choice; it takes effect at the next start.
class LanSelect : public QDialog
{
    Q_OBJECT
public:
    explicit LanSelect(QWidget* parent = nullptr);
    ~LanSelect() override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void SetUIText();

    Ui::LanSelect* ui;
};
