#include "CardTestSupport.h"

// This program runs with the box-calibration stand-in beside the card.
static ::testing::Environment* const g_cardEnvironment =
    ::testing::AddGlobalTestEnvironment(new CardEnvironment(true));
