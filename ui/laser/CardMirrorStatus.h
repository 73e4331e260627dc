#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class OperatorEdits;
class QLabel;
class QTimer;

namespace Ui {
class CardMirrorStatus;
}

// A small window kept on top that shows, ten times a second while it is
// visible and the card is open, what the marking card is doing and how its
// galvo scanner is; it also edits the card's alarm time and clears card
// alarms. One per process, created on first use without a parent. Saving
// stores the alarm time only when the operator edited it, so a stored time
// beyond the box's range stays as it is.
class CardMirrorStatus : public QWidget
{
    Q_OBJECT
public:
    static CardMirrorStatus* Instance();

    explicit CardMirrorStatus(QWidget* parent = nullptr);
    ~CardMirrorStatus() override;

    // The galvo state text of a scanner state word.
    static QString ScanStateText(unsigned int state);

    static CardMirrorStatus* m_pInstance;

private slots:
    // The timer's tick; hides the widget's own repaint request of this name.
    void update();
    void on_pushButtonSave_clicked();
    void on_pushButtonClearAlarm_clicked();

private:
    void SetUI();
    void SetLamp(QLabel* lamp, bool on);

    Ui::CardMirrorStatus* ui;
    QTimer* m_pTimer = nullptr;
    OperatorEdits* m_pEdits = nullptr;
    QPixmap m_pix[2];
};
