/*
 * Runs decoded words in order from the front of the task's pending queue. advance() moves the task
 * clock with wall time and calls execute() for each word that is due. execute() switches on the
 * top byte. Words 0x52 and 0x55 fill four byte-wide lanes, and a 0x51 wait word tests the combined
 * mask and value. A wait that neither holds nor passes keeps m_blocked set across calls until
 * advance() finds the condition true or releaseWait() is called. Each finished wait is stored in
 * m_waits.
 */
#include "SimExecutor.h"

namespace {
constexpr uint32_t kWaitWordMask = 0xFFF07FFF;
constexpr uint32_t kWaitWord = 0x51600020;
constexpr uint32_t kSourceInputs = 1;
constexpr uint32_t kSourceEncoder = 3;
}

void SimExecutor::reset()
{
    m_pacing = 0.0;
    m_waitsBlock = false;
    m_lastWall = 0.0;
    m_lanes = {};
    m_lane = 0;
    m_blocked = false;
    m_blockedSource = 0;
    m_blockedTime = 0;
    m_waits.clear();
}

uint32_t SimExecutor::waitMask() const
{
    // Lane k fills byte k, so lane 1 with mask 0x0F gives 0x00000F00.
    uint32_t mask = 0;
    for (uint32_t k = 0; k < 4; ++k)
        mask |= m_lanes[k].mask << (8 * k);
    return mask;
}

uint32_t SimExecutor::waitValue() const
{
    uint32_t value = 0;
    for (uint32_t k = 0; k < 4; ++k)
        value |= m_lanes[k].value << (8 * k);
    return value;
}

bool SimExecutor::conditionHolds(uint32_t source, const SimMachine& machine) const
{
    const uint32_t mask = waitMask();
    // The value is masked first, so value bits outside the mask never matter. Inputs must match
    // exactly; the encoder only has to reach the value.
    const uint32_t value = waitValue() & mask;
    if (source == kSourceInputs)
        return (machine.inputs & mask) == value;
    if (source == kSourceEncoder)
        return (static_cast<uint32_t>(machine.encoder) & mask) >= value;
    return true;
}

void SimExecutor::resolveWait(SimTask& task, bool met)
{
    // The event keeps the wait word's card time, not the release time. Lanes and lane select are
    // cleared, so each wait needs its own lane words.
    m_waits.push(SimCardWaitEvent{m_blockedTime, m_blockedSource, waitMask(), waitValue(), met ? 1 : 0});
    m_blocked = false;
    m_lanes = {};
    m_lane = 0;
    task.info.blockedAtWait = 0;
}

void SimExecutor::releaseWait(SimTask& task, SimMachine& machine)
{
    if (m_blocked)
        resolveWait(task, conditionHolds(m_blockedSource, machine));
}

bool SimExecutor::execute(const SimCardWord& w, SimTask& task, SimMachine& machine)
{
    const uint32_t word = w.word;
    const uint32_t kind = word >> 24;
    switch (kind) {
    case 0x01:
        machine.scannerWord(word);
        break;
    case 0x04:
        machine.scanner.tableSelect = word;
        break;
    case 0x20: case 0x21: case 0x22: case 0x23:
        machine.applyOutputWord(word, w.time);
        break;
    case 0x40: case 0x41: case 0x42: case 0x43: case 0x44: case 0x45: case 0x46: case 0x47:
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D: case 0x4E: case 0x4F:
        // Axis parameter: bits 27-26 the axis, 25-24 the parameter.
        machine.axes.bufferedParameter(word);
        break;
    case 0x52:
        m_lane = word & 3;
        break;
    case 0x55:
        m_lanes[m_lane] = Lane{(word >> 8) & 0xFF, word & 0xFF};
        break;
    case 0x51:
        // The mask leaves bits 15-19 free; bits 16-19 pick the source. For example 0x51610020
        // matches and waits on source 1, the inputs.
        if ((word & kWaitWordMask) == kWaitWord) {
            m_blockedSource = (word >> 16) & 0xF;
            m_blockedTime = w.time;
            m_blocked = true;
            const bool met = conditionHolds(m_blockedSource, machine);
            // With blocking waits off, an unmet wait is recorded with met 0 and execution goes on.
            if (met || !m_waitsBlock) {
                resolveWait(task, met);
            } else {
                task.info.blockedAtWait = 1;
                return false;
            }
        }
        break;
    case 0x61:
        if ((word & 0xFFFFFF) == 0)
            machine.encoder = 0;
        break;
    case 0x62:
        machine.countProgress = word & 0xFFFF;
        break;
    case 0x64:
        machine.flyCompensation = word & 1;
        break;
    case 0x65:
        machine.encoderBufferOff = word & 1;
        break;
    case 0x71:
        machine.laser.write(word & 0x1FF);
        break;
    case 0x84:
        machine.axes.bufferedStart(word);
        break;
    default:
        break;
    }
    return true;
}

void SimExecutor::advance(SimTask& task, SimMachine& machine, double nowUs, bool frozen)
{
    // The first call starts the clock at -1 with zero elapsed time, so card times line up with the
    // word times, which also start at -1.
    if (!task.clockStarted) {
        task.clockStarted = true;
        task.clock = -1.0;
        m_lastWall = nowUs;
    }
    const double elapsed = nowUs - m_lastWall;
    m_lastWall = nowUs;
    // The wall mark still moves while frozen, so time spent held is never added to the card clock
    // later.
    if (frozen)
        return;
    if (m_blocked) {
        if (!conditionHolds(m_blockedSource, machine))
            return;
        resolveWait(task, true);
    }
    // With pacing 0 the clock stays put and the time check below is skipped, so every pending word
    // runs in one call. With pacing 0.5, 1000 wall us adds 500 card us.
    if (m_pacing > 0)
        task.clock += elapsed * m_pacing;
    while (!task.pending.empty()) {
        const SimCardWord& next = task.pending.front();
        if (m_pacing > 0 && static_cast<double>(next.time) > task.clock)
            break;
        if (!execute(next, task, machine))
            break; // blocked: the wait word stays executed, the words after it wait
        task.pending.pop_front();
        ++task.info.executed;
    }
    // This is reached only when execute() returned false, with the wait word still at the front.
    // Popping it here counts it as executed, so the next call resumes at the word after it.
    if (m_blocked && !task.pending.empty()) {
        // The wait word itself has run; only what follows it is held.
        task.pending.pop_front();
        ++task.info.executed;
    }
}
