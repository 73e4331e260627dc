/*
 * Checks that GetCMType reports 0 here, SundrelTesting can override it to 1, and clearing restores
 * 0.
 */
#include "BoardType.h"
#include "SundrelTesting.h"

#include <gtest/gtest.h>

TEST(SundrelBoardType, ThisMachineIsBoardZeroAndTestsCanPlayBoardOne)
{
    EXPECT_EQ(GetCMType(), 0);
    SundrelTesting::SetCMTypeOverride(1);
    EXPECT_EQ(GetCMType(), 1);
    SundrelTesting::ClearCMTypeOverride();
    EXPECT_EQ(GetCMType(), 0);
}
