#pragma once

#include "SimCardApi.h"
#include "SimMachine.h"
#include "SimRecords.h"
#include "SimTask.h"

#include <array>
#include <cstdint>

// Runs a task's decoded words against the machine: outputs, count words,
// encoder resets, scanner positions, axis words, serial bytes, table selects.
// Execution is instant by default; a pacing factor makes card time follow
// wall time, and with blocking waits on, an input or encoder wait holds
// execution until the condition holds or a test releases it. Other waits
// (scanner arrival, card status words) always pass: the card does not model
// what they wait for. Wait time limits are not modelled either.
class SimExecutor
{
public:
    void reset();
    void setPacing(double cardUsPerWallUs) { m_pacing = cardUsPerWallUs < 0 ? 0 : cardUsPerWallUs; }
    void setWaitsBlock(bool on) { m_waitsBlock = on; }
    bool waitsBlock() const { return m_waitsBlock; }
    double pacing() const { return m_pacing; }

    // Executes what the task may run by now (steady-clock microseconds).
    void advance(SimTask& task, SimMachine& machine, double nowUs, bool frozen);
    void releaseWait(SimTask& task, SimMachine& machine);
    bool blocked() const { return m_blocked; }

    // What command 17 and 18 report about the current wait.
    uint32_t waitKind() const { return m_blockedSource; }
    uint32_t waitMask() const;
    uint32_t waitValue() const;

    const SimRecords<SimCardWaitEvent>& waits() const { return m_waits; }
    void clearRecords() { m_waits.clear(); }

private:
    struct Lane {
        uint32_t mask = 0, value = 0;
    };

    bool execute(const SimCardWord& word, SimTask& task, SimMachine& machine);
    bool conditionHolds(uint32_t source, const SimMachine& machine) const;
    void resolveWait(SimTask& task, bool met);

    double m_pacing = 0.0;
    bool m_waitsBlock = false;
    double m_lastWall = 0.0;
    std::array<Lane, 4> m_lanes{};
    uint32_t m_lane = 0;
    bool m_blocked = false;
    uint32_t m_blockedSource = 0;
    int64_t m_blockedTime = 0;
    SimRecords<SimCardWaitEvent> m_waits{100000};
};
