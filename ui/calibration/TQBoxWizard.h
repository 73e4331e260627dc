#pragma once

#include <QDialog>

namespace Ui {
class TQBoxWizard;
}

// The entry to field calibration: the layer and speeds of the test marks,
// and one button per calibration.
class TQBoxWizard : public QDialog
{
    Q_OBJECT
public:
    explicit TQBoxWizard(QWidget* parent = nullptr);
    ~TQBoxWizard() override;

    void SetUIText();
    void InitUI();

private slots:
    void on_pushButtonStandardCalib_clicked();
    void on_pushButtonHighPreCalib_clicked();
    void on_pushButton_Splice_clicked();

private:
    Ui::TQBoxWizard* ui;
};
