#pragma once

#include "KeptValue.h"

#include <QDialog>
#include <QVector>
#include <memory>

class IMarkToolBase;
class MarkToolMotion;
class MarkToolSetMotionPos;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class Ui_MarkMotionSet;

// Edits a motion step or a set-axis-position step: one row per configured
// axis (at most eight) with a target, an enable box and a button that
// fetches the axis's present position. A motion step also has its mode,
// speed, acceleration, settle time and "move to", which drives the enabled
// axes there at once under a wait dialog without changing the step. Rows
// from the axis count up keep their stored values.
class MarkMotionSet : public QDialog
{
    Q_OBJECT
public:
    static constexpr int RowCount = 8;

    MarkMotionSet(IMarkToolBase* step, QWidget* parent);
    ~MarkMotionSet() override;

private slots:
    void GetCurPosClicked();
    void EnableAxisStateChanged(int state);
    void on_pushButtonMove2Dst_clicked();
    void on_pushButtonOK_clicked();

private:
    void CollectRows();
    void FillRows();
    void SetUIText();
    // Rows the axis count shows.
    int ShownRows() const { return m_nRows; }

    std::unique_ptr<Ui_MarkMotionSet> ui;
    MarkToolMotion* m_pMotion = nullptr;
    MarkToolSetMotionPos* m_pSetPos = nullptr;
    int m_nRows = 0;
    QVector<QLabel*> m_labels;
    QVector<QDoubleSpinBox*> m_positions;
    QVector<QCheckBox*> m_enables;
    QVector<QPushButton*> m_buttons;
    // The stored values, kept to their last decimal unless the operator
    // edits a box.
    KeptValue m_kept[RowCount];
    KeptValue m_Speed;
    KeptValue m_Acc;
    KeptIntValue m_Delay;
    KeptIndex m_MotionType;
};
