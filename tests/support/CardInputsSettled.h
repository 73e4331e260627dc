#pragma once

#include "IMarkCardBase.h"

#include <QTest>
#include <gtest/gtest.h>

// An open card's input thread logs each change of inputs through the system
// settings, which a test that reads the settings anew replaces. Once the
// thread has taken the card's first inputs it is joined and started again:
// no log line of it can then run while the settings are replaced, and the
// inputs it keeps are the card's, so the thread started again sees no change
// until the test makes one.
inline ::testing::AssertionResult SettleCardInputs(IMarkCardBase& card)
{
    if (!QTest::qWaitFor([&card] { return card.GetInput() != 0; }, 10000))
        return ::testing::AssertionFailure() << "the card's inputs were never read";
    card.CloseCard();
    if (!card.OpenCard())
        return ::testing::AssertionFailure() << "the card did not open again";
    return ::testing::AssertionSuccess();
}
