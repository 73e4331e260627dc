#pragma once

#include <string>

// Sharing the laser's light with a beam-split card (or firing together
// with energy-split partner cards): the marking stream asks for the light
// before it needs it and gives it back afterwards. Kinds: 1 for a whole
// task, 2 for one polyline or dot. Everything waited for happens on the card.

void SynVknAndSafe(const std::string& waitName);
int NeedLaser(int kind, bool bApply, bool bWait);
int NotNeedLaser(int kind);
void VknEnengyInit();
void VknEnengyEnd();
