#include "CardTestSupport.h"

// This program runs without the box-calibration library: the library must
// then build no tables and leave the card's own in flash.
static ::testing::Environment* const g_cardEnvironment =
    ::testing::AddGlobalTestEnvironment(new CardEnvironment(false));
