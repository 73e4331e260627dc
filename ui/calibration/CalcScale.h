#pragma once

#include <QDialog>

namespace Ui {
class CalcScale;
}

// Corrects a galvo scale from the nominal and the measured length of the
// marked test square.
class CalcScale : public QDialog
{
    Q_OBJECT
public:
    CalcScale(double nominal, double currentScale, QWidget* parent = nullptr);
    ~CalcScale() override;

    double GetScale() const { return m_Result; }
    void SetUIText();

private slots:
    void on_pushButton_clicked();

private:
    Ui::CalcScale* ui;
    double m_Nominal;
    double m_Current;
    double m_Result;
};
