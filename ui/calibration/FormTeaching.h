#pragma once

#include <QDialog>
#include <QPointF>

namespace Ui {
class FormTeaching;
}

// Steers the scanner by clicks on the canvas or in steps, and records the
// position as a point object of the current document.
class FormTeaching : public QDialog
{
    Q_OBJECT
public:
    explicit FormTeaching(QWidget* parent = nullptr);
    ~FormTeaching() override;

    double Step() const { return m_Step; }
    QPointF Position() const { return QPointF(m_X, m_Y); }

public slots:
    void onChangePos(QPointF p);

protected:
    // Every way the window goes (its close, Esc, reject, a hide by the
    // program) ends teaching, as closing it does.
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_radioButtonX1_toggled(bool checked);
    void on_radioButtonX2_toggled(bool checked);
    void on_radioButtonX3_toggled(bool checked);
    void on_radioButtonX4_toggled(bool checked);
    void on_radioButtonX5_toggled(bool checked);
    void on_pushButtonUp_clicked();
    void on_pushButtonDown_clicked();
    void on_pushButtonLeft_clicked();
    void on_pushButtonRight_clicked();
    void on_pushButtonRecordPoint_clicked();
    void on_pushButtonMoveCenter_clicked();

private:
    void MoveTo(double x, double y);
    static QString Text(double v);

    Ui::FormTeaching* ui;
    double m_Step = 1;
    double m_X = 0;
    double m_Y = 0;
};
