#pragma once

#include <cstdint>

// Immediate scanner moves (command 4) outside a marking task.

// Polls the scanner until it has arrived; a scanner that never arrives
// ends the wait with code 36 instead of holding the caller forever.
void WaitScannerArrived();
// A move of a new-box card to drive position (x, y) with the 16-bit Z and
// the red-light bit.
void SendDriveMove(uint32_t x, uint32_t y, uint32_t z, uint32_t red);
