#pragma once

// The fixture of the engine's unit tests: a marking call of the test's own
// on a card-less library.

#include "engine/AutoLockMarkFunction.h"
#include "engine/CMarkData2Fifo.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "services/MessageTable.h"
#include "services/SystemPara.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// A marking call of its own, with the engine's settings at their defaults.
class EngineUnit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitMsgMap();
        InitWaitMap();
        g_Sys.BASETIME = 10;
        g_Sys.nBufDataUs = 600000;
        g_Sys.HowLongTimeFirstBuf = 1000000;
        g_Sys.nMaxEventGap = 0x700000;
        g_Sys.LASER_OFF_ON_INTEVAL = 3000;
        g_Sys.nBufDataCheckType = 2;
        g_szError[0] = '\0';
        m_guard = std::make_unique<AutoLockMarkFunction>();
        ASSERT_TRUE(m_guard->Owner());
        ResetNfloor();
        g_markData2Fifo.Reset(2);
    }

    void TearDown() override { m_guard.reset(); }

    static MarkVec& Stream(int index) { return markOnce[0].m_streams[index]; }

    // Merges and converts everything of level 0; the words.
    static std::vector<uint32_t> MergeAll()
    {
        g_markData2Fifo.PopOldEventToBuf(0);
        g_markData2Fifo.AbsTimeToRelateTime2(0);
        return g_markData2Fifo.Words();
    }

    std::unique_ptr<AutoLockMarkFunction> m_guard;
};
