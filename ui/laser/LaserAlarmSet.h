#pragma once

#include <QDialog>
#include <QPixmap>
#include <QString>

class OperatorEdits;

namespace Ui {
class LaserAlarmSet;
}

// The operator's view of the laser alarm settings: edits and saves them,
// shows the alarm state live while it is open (every 100 ms, when detection
// is on) and clears the laser's alarm. A tool window kept on top that deletes
// itself when closed. Saving stores the fields the operator edited; a stored
// value a field cannot show stays as it is until that field is edited. The
// live detection drives the card's error output, so it ends with the window
// however that ends. Enter in a field saves, as "保存" is the dialog's OK; it
// never presses the reset, which pulses an output.
class LaserAlarmSet : public QDialog
{
    Q_OBJECT
public:
    explicit LaserAlarmSet(QWidget* parent = nullptr);
    ~LaserAlarmSet() override;

signals:
    void AlarmChanged(QString alarminfo);

private slots:
    void OnAlarmChanged(QString alarminfo);
    void on_pushButtonReset_clicked();
    void on_pushButtonSavePara_clicked();
    void on_spinBoxLaserType_valueChanged(int type);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void FillFromPara();

    Ui::LaserAlarmSet* ui;
    OperatorEdits* m_pEdits = nullptr;
    int m_timerId = 0;
    QPixmap m_pixGreen;
    QPixmap m_pixRed;
};
