#pragma once

#include <QColor>
#include <QThreadPool>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <memory>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace Ui {
class MotionWidget;
}

// The narrow jog panel of the main window's right column: jogs, steps and
// moves the motion axes and shows their positions, limit switches and drive
// alarms, eight rows for the first eight axes. Every 50 ms it polls every
// configured axis and keeps the positions in "ini/MovePos.ini", which the
// motion interface reads back when it opens the motion card; the file is
// rewritten only when a position changed. A jog runs while its button is
// held and stops the axes when the press ends in any way.
class MotionWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRows = 8;
    static const int kAxes = 16;

    explicit MotionWidget(QWidget* parent = nullptr);
    ~MotionWidget() override;

    void SetUIText();
    // Colours the widget's button colour red while alarm is set, back to
    // normal when it clears; a widget already in the right colour is left alone.
    void SetWidgetAlarmStatus(QWidget* widget, bool alarm);
    // Red, green and blue alike; alpha is not compared.
    static bool ColorEqual(QColor& a, QColor& b);
    // Rows, names and button connections again for the current axis count.
    void UpdateMotionParam();
    // The positions last polled, per logical axis.
    double Position(int axis) const { return m_dbPos[axis]; }

public slots:
    void OnTimeAxisStatus();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void OnLeftMovePressed();
    void OnRightMovePressed();
    void OnBtnReleased();
    void on_pushButtonMove_clicked();
    void on_pushButtonStopMove_clicked();
    void on_pushButtonClearPos_clicked();

private:
    void Press(QPushButton* button, bool right);
    // A press that ends without a release stops the axes it was jogging.
    void EndLostJog();
    // The speed and acceleration of a move of the axis, by "快速移动".
    void MoveSpeed(int axis, double& speed, double& acc) const;
    // Writes every configured axis's key when a position differs from the
    // one last written, or when forced.
    void StorePositions(int count, bool force);
    static int AxisCount();

    Ui::MotionWidget* ui;
    QString m_strPosFile;
    QColor m_colorNormal;
    QColor m_colorAlarm;
    QVector<QPushButton*> m_vecLeft;
    QVector<QPushButton*> m_vecRight;
    QVector<QDoubleSpinBox*> m_vecPos;
    QVector<QDoubleSpinBox*> m_vecMove;
    QVector<QLabel*> m_vecName;
    QTimer m_timer;
    double m_dbPos[kAxes] = {};
    int m_nStatus[kAxes] = {};
    // The positions the file holds.
    QVector<double> m_vecWritten;
    bool m_bPositionsUnwritten = false;
    bool m_bCardWasOpen = false;
    bool m_bJogging = false;
    // Step moves wait for standstill here, never in the GUI thread.
    QThreadPool m_stepJobs;
};
