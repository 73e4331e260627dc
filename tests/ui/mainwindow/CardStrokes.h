#pragma once

// What a marking did on the simulated card, read back from the task's
// decoded words: the scanner's positions in mm on the card's current field,
// and the times of a given word such as the laser switching on or off.

#include "SimCardControl.h"
#include "TQMarkCardLib.h"

#include <QPointF>
#include <QVector>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace CardStrokes {

// The shipped fibre laser (profile 0x60) is lit by its amplifier output (20):
// the word that sets it, and the one that clears it.
const uint32_t kLaserOn = 0x21000000 | (1u << 20) | (1u << 8);
const uint32_t kLaserOff = 0x21000000 | (1u << 20);

struct Stroke {
    int64_t time;
    double x, y;
    // Index among the task's words of the word that completes the position.
    uint32_t word = 0;
};

// Millimetres of a drive position on the card's current field.
inline double Millimetres(uint32_t drive)
{
    double range = 0;
    TQ_GetBoxRange(&range);
    return drive / 2097152.0 * range - range / 2;
}

// The scanner's positions in a task's decoded words (an x step and the y
// step that follows it), read as the words reach the card. Only the words
// the card's record holds are read: once the record is full and every word
// in it was read, the reader says so (Full), as nothing more can come.
class PositionReader
{
public:
    PositionReader(const SimCardControl& sim, int task) : m_sim(sim), m_task(task) {}

    // The positions in the words that reached the card since the last call.
    std::vector<Stroke> Next()
    {
        const SimCardTaskInfo info = m_sim.taskInfo(m_task);
        // Words the record forgot before they were read break the x and y pair.
        if (m_next < info.recordFirst) {
            m_next = info.recordFirst;
            m_haveX = false;
        }
        const uint32_t end = info.recordFirst + info.recordedWords;
        std::vector<SimCardWord> arrived(end > m_next ? end - m_next : 0);
        arrived.resize(static_cast<size_t>(
            m_sim.GetTaskWords(m_task, arrived.data(), static_cast<int>(m_next), static_cast<int>(arrived.size()))));
        uint32_t index = m_next;
        m_next += static_cast<uint32_t>(arrived.size());
        m_full = info.recordFull && m_next == end;
        std::vector<Stroke> out;
        for (const SimCardWord& w : arrived) {
            if ((w.word & 0xFFE00000) == 0x01000000) {
                m_x = w.word & 0x1FFFFF;
                m_haveX = true;
            } else if ((w.word & 0xFFE00000) == 0x01400000 && m_haveX) {
                out.push_back({w.time, Millimetres(m_x), Millimetres(w.word & 0x1FFFFF), index});
                m_haveX = false;
            }
            ++index;
        }
        return out;
    }

    // The index of the next word to read: the card's record need not keep those before.
    uint32_t NextWord() const { return m_next; }
    // The task's record is full and everything in it was read.
    bool Full() const { return m_full; }

private:
    const SimCardControl& m_sim;
    int m_task;
    uint32_t m_next = 0;
    uint32_t m_x = 0;
    bool m_haveX = false;
    bool m_full = false;
};

// The scanner's positions in the task's decoded words.
inline std::vector<Stroke> Positions(const SimCardControl& sim, int task = -1)
{
    return PositionReader(sim, task < 0 ? sim.CurrentTask() : task).Next();
}

// When the scanner reaches each point in turn (others may lie between them),
// each within 1 µm; ends at the first point not reached.
inline std::vector<int64_t> VisitTimes(const std::vector<Stroke>& positions, const QVector<QPointF>& points)
{
    std::vector<int64_t> times;
    size_t at = 0;
    for (const QPointF& p : points) {
        while (at < positions.size()
               && (std::fabs(positions[at].x - p.x()) > 1e-3 || std::fabs(positions[at].y - p.y()) > 1e-3))
            ++at;
        if (at == positions.size())
            break;
        times.push_back(positions[at].time);
        ++at;
    }
    return times;
}

// The points are visited in this order (others may lie between them), each
// within 1 µm.
inline ::testing::AssertionResult VisitsInOrder(const std::vector<Stroke>& positions, const QVector<QPointF>& points)
{
    const size_t reached = VisitTimes(positions, points).size();
    if (reached < size_t(points.size()))
        return ::testing::AssertionFailure()
            << "(" << points[int(reached)].x() << ", " << points[int(reached)].y() << ") is not reached in order";
    return ::testing::AssertionSuccess();
}

// Times of the task's words equal to the value.
inline std::vector<int64_t> TimesOf(const SimCardControl& sim, uint32_t value, int task = -1)
{
    std::vector<int64_t> times;
    for (const SimCardWord& w : sim.taskWords(task))
        if (w.word == value)
            times.push_back(w.time);
    return times;
}

} // namespace CardStrokes
