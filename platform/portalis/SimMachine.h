#pragma once

#include "SimAxes.h"
#include "SimCardApi.h"
#include "SimLaserPort.h"
#include "SimRecords.h"

#include <cstdint>

// What the card drives and reads: outputs, inputs, analog values, encoder,
// count progress, the scanner, the laser's serial port and the motor axes.
// Immediate commands and executed card words act on the same state.
struct SimMachine {
    static constexpr uint32_t kDefaultInputs = 0x00800000; // no laser alarm on the inputs

    void reset();

    // Outputs: an output word of group 0x20-0x23 (mask in bits 23-12, levels
    // in 11-0, group bases 0, 12, 22, 32), or an immediate (mask, levels).
    void applyOutputWord(uint32_t word, int64_t time);
    void setOutputs(uint32_t mask, uint32_t levels);

    // Scanner: a card word of kind 0x01 and the immediate move of command 4
    // (new-box cards in drive units, old ones in 16-bit field units).
    void scannerWord(uint32_t word);
    void immediateMove(uint32_t p1, uint32_t p2);
    uint32_t positionWord() const;
    uint32_t reportedPositionWord() const;
    bool scannerMoving();

    bool newGeneration = true;
    uint64_t outputs = 0;
    uint32_t inputs = kDefaultInputs;
    uint32_t motorInputs = 0;
    uint32_t analogIn = 0;
    uint32_t analogOut = 0;
    int32_t encoder = 0;
    uint32_t countProgress = 0;
    uint32_t flyCompensation = 0;
    uint32_t encoderBufferOff = 0;
    uint32_t scannerR1 = 0, scannerR2 = 0xFD1; // command 3: no limit errors, galvo healthy
    int scannerBusyPolls = 0;
    // Added to the position that command 6 (2, 0) reports (a scanner that lags).
    int32_t positionOffsetX = 0;
    int32_t positionOffsetY = 0;
    int scannerBusyLeft = 0;
    SimCardScanner scanner{};
    SimLaserPort laser;
    SimAxes axes;
    SimRecords<SimCardOutputEvent> outputEvents{100000};
};
