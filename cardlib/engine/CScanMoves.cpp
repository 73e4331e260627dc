// The scanner moves of a marking task: the layer's speeds and delays, direct
// moves, jumps. Members of CScan, whose calibration side lives with the
// calibration code.
#include "calibration/CScan.h"

#include "calibration/DriveUnits.h"
#include "engine/LayerTables.h"
#include "engine/LineSteps.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "services/SystemPara.h"

#include <cmath>

namespace {

// Move word headers used with the new box calibration; AutoGo ORs a 21-bit drive position into the
// low bits.
constexpr uint32_t kMoveX = 0x01200000;
constexpr uint32_t kMoveY = 0x01600000;
constexpr uint32_t kScanWaitLimit = 0x560F4240;
constexpr uint32_t kScanWait = 0x51608001;

// Card time given to each axis word in AutoGo; a zero or negative BASETIME setting falls back to
// 10.
int BaseTime()
{
    return g_Sys.BASETIME > 0 ? g_Sys.BASETIME : 10;
}

} // namespace

// Task start values: no jump delay, jump length 20, no lines counted. UpdateSpeedDelay with
// bDelays true replaces the delay values from the layer tables.
void CScan::ResetForTask()
{
    m_delay.nJumpDelay = 0;
    m_delay.nJumpLength = 20;
    m_nLineCount = 0;
}

// In a frame task both speeds are FRAME_SPEED divided by 1e6 (2000000 gives 2.0), whatever the
// layer holds. Delays are copied only when bDelays is set, and the double jump length of the plus
// table is truncated to int.
void CScan::UpdateSpeedDelay(int layer, bool bDelays)
{
    layer = CheckedLayer(layer);
    const TQ1000Lay& lay = m_Lay[layer];
    if (g_nTypeLast == MARK_FRAME) {
        m_dbSpeedMark = m_dbSpeedJump = g_Sys.FRAME_SPEED / 1000000.0;
    } else {
        m_dbSpeedMark = lay.dbMarkSpeed;
        m_dbSpeedJump = lay.dbJumpSpeed;
    }
    if (!bDelays)
        return;
    const TQ1000LayPlus& plus = m_LayPlus[layer];
    m_delay.nJumpDelay = static_cast<int>(lay.nJumpDelay);
    m_delay.nMinJumpDelay = static_cast<int>(plus.nMinJumpDelay);
    m_delay.nJumpLength = static_cast<int>(plus.dbJumpLength);
    m_delay.nLineEndDelay = static_cast<int>(lay.nLineEndDelay);
    m_delay.nCornerDelay = static_cast<int>(lay.nCornerDelay);
}

// The X word carries BaseTime in its first timing argument and the Y word in its second. Without
// the new box calibration, MmToBit gives the bit positions, and the 16-bit word header depends on
// whether the task marks with the laser or the red light. The stored position is updated last, so
// JumpStd compares later targets against it.
void CScan::AutoGo(const double* pos)
{
    const int b = BaseTime();
    if (g_Sys.bNewBoxCali) {
        PushMarkData(b, 0, kMoveX | (REAL_mmPos2DriveOrgPos(pos[0]) & 0x1FFFFF));
        PushMarkData(0, b, kMoveY | (REAL_mmPos2DriveOrgPos(pos[1]) & 0x1FFFFF));
    } else {
        int x = 0, y = 0, z = 0;
        m_cali.MmToBit(pos[0], pos[1], 0.0, x, y, z);
        const uint32_t formX = g_bCurMarkLaserOrRed ? 0x01080000u : 0x010C0000u;
        const uint32_t formY = g_bCurMarkLaserOrRed ? 0x01090000u : 0x010D0000u;
        PushMarkData(b, 0, (static_cast<uint32_t>(x) & 0xFFFF) | formX);
        PushMarkData(0, b, (static_cast<uint32_t>(y) & 0xFFFF) | formY);
    }
    PushMarkData(1, 1, kScanWaitLimit);
    PushMarkData(1, 1, kScanWait);
    PushMarkDelay(m_delay.nJumpDelay);
    m_dbCurX = pos[0];
    m_dbCurY = pos[1];
}

void CScan::AutoGoHome()
{
    const double home[2] = {g_Sys.MarkEnd_X, g_Sys.MarkEnd_Y};
    AutoGo(home);
}

// Re-sends the stored position with the same wait words and jump delay.
void CScan::AutoGo()
{
    const double current[2] = {m_dbCurX, m_dbCurY};
    AutoGo(current);
}

// The exact position match skips the jump and its TempStart/TempEnd bracket entirely.
void CScan::JumpStd(const double* pos)
{
    if (pos[0] == m_dbCurX && pos[1] == m_dbCurY)
        return;
    TempStart();
    A1_DealJumpAndInitHead(pos, m_dbSpeedJump);
    TempEnd();
}
