#pragma once

#include "MarkCardTypes.h"

#include <QPointF>
#include <QThread>
#include <QVector>
#include <atomic>
#include <memory>
#include <mutex>

#include "CalibrationMarking.h"

// Builders of the two letters of the test figure.
void GetYlinelistP(QPointF p, float s, QVector<QVector<DOT3>>& lines);
void GetXlinelistP(QPointF p, float s, QVector<QVector<DOT3>>& lines);
// The test figure of standard calibration, stroke by stroke: the square of
// the test size, the two axes, and the letters Y and X.
QVector<QVector<DOT3>> StandardTestFigure(double size);

// Marks the test figure once, on a worker so that the dialog's emergency
// stop keeps working; markfinish follows the end or a stop.
class MarkBoxThread : public QThread
{
    Q_OBJECT
public:
    explicit MarkBoxThread(QObject* parent = nullptr);
    ~MarkBoxThread() override;

    // GUI thread: card status 0, then the figure on the worker.
    void Run(MarkType type, double size, int layer);
    // Ends the figure under way: its flag, then the card. Any thread.
    void Stop();

signals:
    void markfinish();

protected:
    void run() override;

private:
    MarkType m_Type = MarkType_RedLight;
    double m_Size = 0;
    int m_Layer = 0;
    // The figure's stop flag; a stop taken from the registry just before
    // the figure ended may still set it after this thread is gone.
    std::shared_ptr<std::atomic<bool>> m_Stop = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<CalibrationMarking::Guard> m_Registered;
    // Held by the worker for its whole run, the signal of its end included:
    // the destructor takes it after wait().
    std::mutex m_running;
};
