#pragma once

#include <cstdint>

// Operations over every laser of the task (one, or two for the dual-laser
// types) and the laser commands that go over the card's serial port.

// The lasers and power outputs of the settings (at most two each).
int LaserCount();
int PowerCount();

void tryOnMo();
void tryOffMo();
void tryOffPa();
void tryOffPwm();
// Power 0 on every output: always inside a task, at its end only with MarkEndResetDaToZero.
void tryResetPower(bool bEnd);
// The red pointer off for a laser task (on for a red-light task) and back at the end.
void RedSwitch(int on);
void updateLaserDelay(int layer);
// Outputs that a laser also takes over its serial line (red pointer, CW mode).
void trySwitchUart(uint32_t mask, uint32_t values, bool bImmediate);

// Manual switching and dots, inside a nested level opened by the caller.
void Mult_LaserPowerOn();
void Mult_LaserPowerOff(bool bNoRamp);
// Lights every laser for a dot; the longest exposure, -1 without a laser.
int Mult_LaserPowerLen(int dotUs);
bool Mult_AllDotPowerRampDisable();
bool Mult_AllDotPowerRampDisable(int layer);
bool Mult_AllLinPowerRampDisable(int layer);

void UartSetRed(char on, bool bImmediate);
void UartSetCW(char on, bool bImmediate);
void UartSetPulseWidth(short n, bool bImmediate);
void SendPulseWidth(unsigned value);
void tryUpdateWave(int waveNo);
// A byte frame through a strobe output and the power channel.
void creatSerialData(int n, int bitUs, int strobeOut, int enableOut, const uint8_t* bytes);
// A clocked frame on clock, enable and data outputs.
void creatSerialData(int n, int clocks, int bitUs, int clockOut, int enableOut, int dataOut,
                     const uint8_t* bytes, bool bFrame);
