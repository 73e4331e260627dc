#pragma once

#include <vector>

struct tagOffCMD;

// Steps of opening, loading the settings into the library and the card, and closing.
int OpenCardBigEvent();
int CloseDrverBigEvent();
// The settings push; true when the settings were loaded.
bool SetCardParaFile();
bool ConformCompatible();
int ConformDataOnFlash();
void ConformInitCmdOnFlash();
void SetPara2Card(std::vector<tagOffCMD>& list);

// Longest wait for the library's threads at close, ms.
constexpr int kThreadStopTimeoutMs = 3000;
