#pragma once

#include <string>

// The link speed test, the beam-split switching test and the card's initial
// buffer, all built on whole marking flows.

// Packs sent by the link speed test.
constexpr int kSpeedTestPacks = 50000;
// Immediate commands timed by the link speed test.
constexpr int kSpeedTestCommands = 50000;

int TestSpeed();
void JustPushData();
std::string GetVknSwitchTime(int path);
// Keeps the card's initial buffer pack in flash up to date; 0.
int ConformConInitBufOnFlash();
