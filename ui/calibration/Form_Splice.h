#pragma once

#include <QDialog>

namespace Ui {
class Form_Splice;
}

// The splice compensation: a global shift and rotation of everything marked,
// saved at once and checked with a test square.
class Form_Splice : public QDialog
{
    Q_OBJECT
public:
    Form_Splice(int layer, double speed, double jumpSpeed, QWidget* parent = nullptr);
    ~Form_Splice() override;

    bool IsRunning() const { return m_bRunning; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonStop_clicked();

private:
    void SetControlsEnabled(bool enabled);

    Ui::Form_Splice* ui;
    double m_Layer = 0;
    double m_Speed = 200;
    double m_JumpSpeed = 2000;
    bool m_bRunning = false;
};
