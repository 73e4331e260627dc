#pragma once

#include "services/CPortalis.h"

#include <cstdint>

// Card-side tasks: started with command 83, finished when status command 85
// shows no running task (bits 0-2 of its first reply word).

// Longest wait for a card task whose length does not depend on the job
// (flash operations, area reloads, the off-line switch), ms. A variable only
// so that tests of the library's parts can shorten it.
extern int g_nCardTaskTimeoutMs;

bool isCardBusy();
// Polls the status until the card runs no task; ends early when the link
// drops. A card still busy after g_nCardTaskTimeoutMs raises code 36.
void WaitCardIdle();
// Command 83 (task, parameter), then the wait; with a reply block the status
// is read once more into it.
void StartRaskAndWait(uint32_t task, uint32_t parameter, tagCMD* reply = nullptr);
// Update-error bit n + 14 of the status (only cards with numbered commands report it).
bool UsbOkAndFlushError(int n);
// Tells the card that parameter area n is being rewritten.
void NoticeCardInvalidPara(int n);
constexpr uint32_t kNoBit = 0xFFFFFFFF;
// Runs a reload task and checks its update-error bits; a refusal raises 25.
void FlushAndSuccess(uint32_t task, uint32_t parameter, uint32_t bitA, uint32_t bitB = kNoBit);
