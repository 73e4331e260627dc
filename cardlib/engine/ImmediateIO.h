#pragma once

#include <cstdint>

// The condensed scanner state of the card's scanner status word, as
// TQ_GetScanState reports it while the scanner feedback is on.
uint32_t CondensedScanState(uint32_t statusWord);
