#pragma once

// The card-library functions this library calls. It does not link the card
// library: the dynamic loader resolves them from the process, where the card
// library is already loaded.
extern "C" {
// Re-reads the axis file and sends every axis's motor parameters to the card.
int TQ_VOR_SetMotorPara(void);
// Minimum laser off-to-on interval in microseconds, for vectors queued afterwards.
int TQ_SetLaserOffOnMinInteval(int interval);
}
