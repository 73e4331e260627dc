#pragma once

#include "OperatorEdits.h"

#include <QDialog>
#include <QPointF>
#include <QVector>

class QLabel;
class QLineEdit;

namespace Ui {
class ManualHighCarlibration;
}

// High-precision calibration: the switch, the range and grid with the list
// reset, the grid marking, the measured points typed or imported, and the
// correction run. Every value lives in ManualHighCarlibrationData.
class ManualHighCarlibration : public QDialog
{
    Q_OBJECT
public:
    ManualHighCarlibration(int layer, double speed, double jumpSpeed, QWidget* parent = nullptr);
    ~ManualHighCarlibration() override;

    void SetUIText();
    void ShowData(const QVector<QPointF>& measured);
    bool IsBusy() const { return m_bBusy; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    // The operator's close and Esc wait for the grid marking's end; a hide
    // by the program, which cannot wait, ends the marking.
    void hideEvent(QHideEvent* event) override;

private slots:
    void on_checkBox_EnableHighCarlibration_stateChanged(int state);
    void on_comboBox_Graph_currentIndexChanged(int index);
    void on_pushButton_ResetLIst_clicked();
    void on_pushButton_Mark1_clicked();
    void on_pushButton_LaserStop_clicked();
    void on_pushButton_Laser_clicked();
    void on_pushButton_ImportData_clicked();

private:
    void EnableEditing(bool on);
    // A number typed into a line edit, its caption and the store's value.
    struct NumberField {
        QLineEdit* edit;
        QLabel* caption;
        double* stored;
    };
    QVector<NumberField> NumberFields() const;
    // The field's value, or a box naming its caption.
    bool ReadField(const NumberField& field, double& value) const;
    // The figure and platform values of the marking, checked and stored.
    bool StoreMarkSettings();
    // The measured columns of the table; false (with a box) at a bad cell.
    bool ReadTable(QVector<QPointF>& points) const;
    bool SystemMode() const;
    // Ends the grid marking under way: the store's run and, with the
    // platform, every axis.
    void StopGrid();

    Ui::ManualHighCarlibration* ui;
    OperatorEdits m_Edits;
    QVector<int> m_GridSizes{3, 5, 9, 17, 33, 65};
    int m_Layer;
    double m_Speed;
    double m_JumpSpeed;
    int m_MarkGridIndex = 0;
    double m_MarkRange = 0;
    bool m_bBusy = false;
    bool m_bMarking = false;
};
