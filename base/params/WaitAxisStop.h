#pragma once

#include "AxisMoveStruct.h"
#include "MotionMoveThread.h"

#include <QDialog>
#include <QString>
#include <QTimer>
#include <QVector>
#include <memory>

class Class_CardPara;
class QCloseEvent;
class QHideEvent;
class QShowEvent;

namespace Ui {
class WaitAxisStop;
}

// Keeps the operator waiting, with an animated text and a Stop button, while
// its worker moves or homes a list of axes. It closes itself when the worker
// ends; before that, Escape and the close button are refused unless Stop was
// pressed. A window that goes all the same before the axes stand (hidden by
// the program, or destroyed with its owner while it shows) stops them as
// Stop does. Destruction waits for the worker.
class WaitAxisStop : public QDialog
{
    Q_OBJECT
public:
    WaitAxisStop(bool homing, QVector<AxisMoveStruct>& list, QWidget* parent, Class_CardPara* config);
    ~WaitAxisStop() override;

    // Sorts the list by order (entries of equal order keep their sequence)
    // and homes the axes behind a modal wait dialog.
    static void SearchHome(QVector<AxisMoveStruct>& list, Class_CardPara* config, QWidget* parent);

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void OnUpdate();
    void OnFinish();
    void on_pushButtonStop_clicked();

private:
    std::unique_ptr<Ui::WaitAxisStop> ui;
    bool m_bHoming;
    bool m_bFinished = false;
    bool m_bWorkDone = false;
    QString m_strText;
    QTimer m_Timer;
    int m_nDots = 1;
    // Holds its own copy of the list and the configuration pointer.
    MotionMoveThread m_Worker;
};
