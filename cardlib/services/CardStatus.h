#pragma once

#include "services/CardInfo.h"

#include <string>

// Operator texts of the card's status, error check and clearing.

void GetErrorString(const SCardInfo& info, std::string& text);
void GetScanErrInfo(int selector, std::string& text);
void GetScanLimitErrInfo(int selector, std::string& text);
void GetSubEvent(uint32_t cardTask, uint32_t subEvent, std::string& text);
// Appends what the card waits for (command 18) when it replied and waits.
void PushWaitMsg(std::string& text, bool replied, bool waiting, uint32_t kind, uint32_t current);

// What the error check found, before anyone is asked.
enum class CardErrorState { Invalid, Error, VknAlarm, Clean };
CardErrorState EvaluateCardErrors(const SCardInfo& info, std::string& errorText);
// Asks whether to clear the errors and clears them on consent (the start still fails).
void AskClearCardErrors(const std::string& errorText);
// Asks about the beam-split alarm; true when it was cleared.
bool AskClearVknAlarm();

// True when the card is free of errors; offers to clear them otherwise.
bool isSysErrAndDeal(const SCardInfo& info);
bool isVknCardErr();
bool stopMarkIfRunning(const SCardInfo& info);
