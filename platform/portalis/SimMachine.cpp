/*
 * Applies card output words and immediate commands to the shared machine state, and turns the
 * scanner position into the words the card reports. Output words update 12-bit slices of the
 * 64-bit output set and are logged with their time. The scanner is fed by stream words or
 * immediate moves, whose bit layout depends on newGeneration. reset returns every value to its
 * default and re-applies the handshake mode to the laser port.
 */
#include "SimMachine.h"

namespace {
// Bit position within outputs where each output group 0x20-0x23 begins.
constexpr uint32_t kGroupBase[4] = {0, 12, 22, 32};
constexpr uint32_t kDriveTailBits = 5; // drive units per field unit: 32
}

void SimMachine::reset()
{
    outputs = 0;
    inputs = kDefaultInputs;
    motorInputs = 0;
    analogIn = 0;
    analogOut = 0;
    encoder = 0;
    countProgress = 0;
    flyCompensation = 0;
    encoderBufferOff = 0;
    scannerR1 = 0;
    scannerR2 = 0xFD1;
    scannerBusyPolls = 0;
    positionOffsetX = 0;
    positionOffsetY = 0;
    scannerBusyLeft = 0;
    scanner = SimCardScanner{};
    laser.reset();
    laser.setHandshake(newGeneration);
    axes.reset();
    outputEvents.clear();
}

void SimMachine::applyOutputWord(uint32_t word, int64_t time)
{
    // Subtracting 0x20 wraps words below group 0x20 to a large unsigned value, so one comparison
    // rejects both sides: 0x1F gives 0xFFFFFFFF, 0x24 gives 4.
    const uint32_t group = (word >> 24) - 0x20;
    if (group > 3)
        return;
    // Only masked bits change; e.g. word 0x21003005 is group 1 with mask 0x3000 and levels 0x5000,
    // so output 12 is set, 13 cleared and 14 left alone.
    const uint64_t mask = static_cast<uint64_t>((word >> 12) & 0xFFF) << kGroupBase[group];
    const uint64_t levels = static_cast<uint64_t>(word & 0xFFF) << kGroupBase[group];
    outputs = (outputs & ~mask) | (levels & mask);
    outputEvents.push(SimCardOutputEvent{time, word, outputs});
}

void SimMachine::setOutputs(uint32_t mask, uint32_t levels)
{
    // Mask and levels are 32-bit, so only the low 32 outputs can be changed here; the log stores
    // time -1 and the mask in place of a word.
    outputs = (outputs & ~static_cast<uint64_t>(mask)) | (levels & mask);
    outputEvents.push(SimCardOutputEvent{-1, mask, outputs});
}

void SimMachine::scannerWord(uint32_t word)
{
    uint32_t axis;
    uint32_t value;
    // Newer words carry the axis in bits 23-22 and a 21-bit value; older words with top bits 0x010
    // carry the axis in bits 17-16 and red in bit 18; any other older word sets z from 20 bits.
    if (newGeneration) {
        axis = (word >> 22) & 3;
        value = word & 0x1FFFFF;
        scanner.red = 0;
    } else if ((word & 0xFFF00000) == 0x01000000) {
        axis = (word >> 16) & 3;
        value = word & 0xFFFF;
        scanner.red = (word >> 18) & 1;
    } else {
        axis = 2;
        value = word & 0xFFFFF;
    }
    // Axis 3 also lands on z.
    if (axis == 0)
        scanner.x = value;
    else if (axis == 1)
        scanner.y = value;
    else
        scanner.z = value;
    ++scanner.executedMoves;
}

void SimMachine::immediateMove(uint32_t p1, uint32_t p2)
{
    if (newGeneration) {
        scanner.x = p2 & 0x1FFFFF;
        // Y spans both parameters: its upper 11 bits come from p1 bits 10-0 and its lower 10 bits
        // from p2 bits 31-22, giving 21 bits like x.
        scanner.y = ((p1 & 0x7FF) << 10) | (p2 >> 22);
        scanner.z = (p1 >> 12) & 0xFFFF;
        scanner.red = (p1 >> 28) & 1;
    } else {
        scanner.x = p2 & 0xFFFF;
        scanner.y = p2 >> 16;
        scanner.red = (p1 >> 16) & 1;
    }
    ++scanner.immediateMoves;
    scannerBusyLeft = scannerBusyPolls;
}

uint32_t SimMachine::positionWord() const
{
    // Newer positions are in drive units, 32 per field unit, so shifting by 5 gives the 16-bit
    // field value, e.g. x 0x20000 reports 0x1000.
    const uint32_t shift = newGeneration ? kDriveTailBits : 0;
    const uint32_t x = (scanner.x >> shift) & 0xFFFF;
    const uint32_t y = (scanner.y >> shift) & 0xFFFF;
    return x | y << 16;
}

uint32_t SimMachine::reportedPositionWord() const
{
    const uint32_t word = positionWord();
    // Offsets are added modulo 2^16 on each axis, so a negative offset wraps: x 0x0002 with offset
    // -5 reports 0xFFFD.
    const uint32_t x = (word + static_cast<uint32_t>(positionOffsetX)) & 0xFFFF;
    const uint32_t y = ((word >> 16) + static_cast<uint32_t>(positionOffsetY)) & 0xFFFF;
    return x | y << 16;
}

bool SimMachine::scannerMoving()
{
    // Each call uses up one busy poll; a count of 0 or less never reports moving.
    if (scannerBusyLeft <= 0)
        return false;
    --scannerBusyLeft;
    return true;
}
