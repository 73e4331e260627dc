#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QMouseEvent;

namespace Ui {
class AlarmCtrl;
}

// The colour of an alarm indicator's lamp.
enum AlarmColor : int {
    AlarmColor_Green = 0,
    AlarmColor_Yellow = 1,
    AlarmColor_Red = 2,
};

// A status-bar indicator: a 16 x 16 lamp in green, yellow or red with a text
// beside it. The laser indicator reports clicks; the safety indicator does not.
class AlarmCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit AlarmCtrl(QWidget* parent = nullptr);
    ~AlarmCtrl() override;

    // Red for 2, green for 0, yellow for anything else; the text stays.
    void SetStatus(AlarmColor colour);
    void SetStatus(const QString& text);
    void SetStatus(AlarmColor colour, const QString& text);

    // Releasing the mouse button over the indicator emits clicked().
    bool m_EnableClick = false;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    Ui::AlarmCtrl* ui;
    QPixmap m_pixRed;
    QPixmap m_pixGreen;
    QPixmap m_pixYellow;
};
