#pragma once

#include "engine/CLineStorage.h"

#include <vector>

// Wobble programs: up to sixteen closed paths (units), each with an optional
// power profile, built into one card-resident task whose slot the card's
// inputs select; the card runs it until the host stops the task.

// A unit's power profile: points in the unit's path time (0.0 start, 1.0
// end) with their power in percent.
struct SWobPow {
    bool bPowWave = false;
    std::vector<double> vecTimeRate;
    std::vector<double> vecPower;
};

constexpr int kWobSlots = 16;

// Builds the program from a copy of the stored units into the task's streams.
void WobStart(int wait, int spare);
// One slot: the unit's path with its loop label, or an empty slot that
// returns to the start.
void RunDoc(std::vector<LinePoint> unit, const SWobPow& pow, int slot, int wait);
void RunEmptyDoc(int slot, int wait);
