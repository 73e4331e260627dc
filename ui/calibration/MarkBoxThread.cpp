/*
 * Builds the standard calibration test figure as strokes of DOT3 points and marks it once on a
 * worker thread. Run, on the caller's thread, sets the card to marking and stores the type, size
 * and layer. It makes a fresh stop flag and a CalibrationMarking::Guard from two handlers: one
 * raises the flag, the other also stops the card. It then starts the worker. run() fills the
 * card's list with the figure and starts marking only when GoesOnInOpenList allows. It then sets
 * the card's status to stop, drops the guard and emits markfinish. m_running is held for all of
 * run(), so the destructor cannot end before run's last step.
 */
#include "MarkBoxThread.h"

#include "IMarkCardBase.h"
#include "MarkCardInstance.h"

void GetYlinelistP(QPointF p, float s, QVector<QVector<DOT3>>& lines)
{
    // Cleared first because StandardTestFigure reuses one vector for both letters.
    lines.clear();
    const double x = p.x(), y = p.y();
    // With p = (1, 9) and s = 2, the arms run from (0.67, 10) to (1, 9) to (1.33, 10), and the
    // stem runs from (1, 9) down to (1, 8).
    lines << QVector<DOT3>{{x - s / 3.0, y + s / 2.0, 0}, {x, y, 0}, {x + s / 3.0, y + s / 2.0, 0}};
    lines << QVector<DOT3>{{x, y, 0}, {x, y - s / 2.0, 0}};
}

void GetXlinelistP(QPointF p, float s, QVector<QVector<DOT3>>& lines)
{
    lines.clear();
    const double x = p.x(), y = p.y();
    // Two diagonals crossing at p, each 2s/3 wide and s high.
    lines << QVector<DOT3>{{x - s / 3.0, y - s / 2.0, 0}, {x + s / 3.0, y + s / 2.0, 0}};
    lines << QVector<DOT3>{{x - s / 3.0, y + s / 2.0, 0}, {x + s / 3.0, y - s / 2.0, 0}};
}

QVector<QVector<DOT3>> StandardTestFigure(double size)
{
    // For size 100: h = 50, t = 5, s = 10. The Y is centred at (5, 45), beside the top of the
    // vertical axis, and the X at (45, 5), above the right end of the horizontal axis.
    const double h = size / 2, t = h / 10, s = 2 * t;
    QVector<QVector<DOT3>> figure;
    // The square is closed by repeating its first corner.
    figure << QVector<DOT3>{{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}, {-h, -h, 0}};
    figure << QVector<DOT3>{{0, -h, 0}, {0, h, 0}};
    figure << QVector<DOT3>{{h, 0, 0}, {-h, 0, 0}};
    QVector<QVector<DOT3>> letter;
    GetYlinelistP(QPointF(t, h - t), static_cast<float>(s), letter);
    figure << letter;
    GetXlinelistP(QPointF(h - t, t), static_cast<float>(s), letter);
    figure << letter;
    return figure;
}

MarkBoxThread::MarkBoxThread(QObject* parent) : QThread(parent)
{
}

MarkBoxThread::~MarkBoxThread()
{
    wait();
    // Pairs with the end of run(): QThread::wait() learns of the end inside
    // Qt's own locks, which a thread checker cannot see.
    const std::lock_guard<std::mutex> ended(m_running);
}

void MarkBoxThread::Run(MarkType type, double size, int layer)
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    card->SetMarkStaus(MarkStatus_Marking);
    m_Type = type;
    m_Size = size;
    m_Layer = layer;
    // A new flag for each run: a handler still holding the previous flag through its own
    // shared_ptr copy cannot stop this run.
    m_Stop = std::make_shared<std::atomic<bool>>(false);
    // Registered before the worker starts, so a stop can never miss it.
    const auto raise = [stop = m_Stop] { stop->store(true); };
    m_Registered = std::make_unique<CalibrationMarking::Guard>(raise, [raise, card] {
        raise();
        card->StopMark();
        card->SetMarkStaus(MarkStatus_Stop);
    });
    start();
}

void MarkBoxThread::Stop()
{
    // When the worker is not running, the card is not told to stop.
    if (!isRunning())
        return;
    m_Stop->store(true);
    IMarkCardBase* card = MarkCardInstance::Instance();
    card->StopMark();
    card->SetMarkStaus(MarkStatus_Stop);
}

void MarkBoxThread::run()
{
    const std::lock_guard<std::mutex> running(m_running);
    IMarkCardBase* card = MarkCardInstance::Instance();
    card->SetMarkType(m_Type);
    card->InitList(1);
    // The flag is read once here. When this returns false, nothing is added or marked, but the
    // status is still set to stop and markfinish is still emitted.
    if (CalibrationMarking::GoesOnInOpenList(card, m_Stop->load())) {
        for (QVector<DOT3>& stroke : StandardTestFigure(m_Size))
            card->AddList(stroke.data(), stroke.size(), m_Layer);
        card->StartMark();
    }
    card->SetMarkStaus(MarkStatus_Stop);
    m_Registered.reset();
    emit markfinish();
}
