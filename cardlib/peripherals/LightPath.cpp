/*
 * Queues into the marking stream the output levels and card-side waits through which a task asks a
 * beam-split card for the light and gives it back, or synchronises an energy-split master with its
 * partner cards. NeedLaser comes before the light is used and NotNeedLaser after it. VknEnengyInit
 * and VknEnengyEnd bring the energy-split output low at the start and end of a task. Flags in
 * g_Sys choose which path runs.
 */
#include "LightPath.h"

#include "engine/BufferedIO.h"
#include "engine/MarkLevels.h"
#include "services/SystemPara.h"

namespace {

constexpr uint32_t kVknSyncWord = 0x75000007;
constexpr uint32_t kWaitLimit = 1000;

const char* const kVknIdle = "等待分光卡通讯成功且空闲";
const char* const kVknGrant = "等待分光卡光路申请反馈";
const char* const kLaserIdle = "等待激光器空闲";
const char* const kLaserResponse = "等待激光器响应";
const char* const kSlavesReady = "等待能分从卡就绪";
const char* const kSlavesReleased = "等待能分从卡就绪释放";
const char* const kTrigger = "等待能分SynTrig";
const char* const kTriggerReleased = "等待能分SynTrig释放";

void Wait(const char* name)
{
    // Every wait in this file gets the same limit of 1000.
    MarkBufWait(name, true, kWaitLimit);
}

void Output(int output, int level, int64_t after = 1)
{
    PushMarkData(1, after, BufferOutNoValue(output, level));
}

bool EnergySplit()
{
    // The energy master raises its trigger once the slaves are ready and then waits for SynTrig. A
    // partner raises ready, waits for SynTrig, then drops ready.
    return g_Sys.bVknEnergyMaster || g_Sys.bVknType3;
}

bool BeamSplitRequest(int kind)
{
    return (kind == 1 && g_Sys.bVknType1) || (kind == 2 && g_Sys.bVknType2);
}

void EnergySplitRequest()
{
    const SystemPara& s = g_Sys;
    if (s.bVknEnergyMaster) {
        Wait(kSlavesReady);
        Output(s.nIO_VKN_Energy_Host_Trig_O, 1);
        Wait(kTrigger);
    } else if (s.bVknType3) {
        Output(s.nIO_VKN_Energy_Dev_Ready_O, 1);
        Wait(kTrigger);
        Output(s.nIO_VKN_Energy_Dev_Ready_O, 0);
    }
}

} // namespace

void SynVknAndSafe(const std::string& waitName)
{
    PushMarkData(100, 1, kVknSyncWord);
    MarkBufWait(waitName, true, kWaitLimit);
}

int NeedLaser(int kind, bool bApply, bool bWait)
{
    const SystemPara& s = g_Sys;
    // For kind 2 without beam-split type 2, an energy split takes over; bApply is ignored there
    // and only bWait runs the exchange.
    if (kind == 2 && !s.bVknType2 && EnergySplit()) {
        if (bWait)
            EnergySplitRequest();
        return 0;
    }
    if (!BeamSplitRequest(kind))
        return 0;
    // With IoInFromVkn set to 1, each wait goes through the sync word; otherwise it waits on laser
    // inputs, and bIgnoreVknIdle skips the idle wait.
    if (s.IoInFromVkn == 1) {
        if (bApply) {
            SynVknAndSafe(kVknIdle);
            Output(s.nVknNeedApplyIO, 1);
        }
        if (bWait)
            SynVknAndSafe(kVknGrant);
        return 0;
    }
    if (bApply) {
        if (!s.bIgnoreVknIdle)
            Wait(kLaserIdle);
        Output(s.nVknNeedApplyIO, 1);
    }
    if (bWait)
        Wait(kLaserResponse);
    return 0;
}

int NotNeedLaser(int kind)
{
    const SystemPara& s = g_Sys;
    // Kind 1 only lowers the apply output, and only in VKN mode, with 1000 before and after.
    if (kind == 1) {
        if (s.bVknMode)
            PushMarkData(1000, 1000, BufferOutNoValue(s.nVknNeedApplyIO, 0));
        return 0;
    }
    if (kind != 2)
        return 0;
    // A whole-task grant (beam-split type 1) is not given back per polyline.
    if (s.bVknType2) {
        if (s.IoInFromVkn == 1)
            SynVknAndSafe(kVknGrant);
        else
            Wait(kLaserResponse);
    } else if (s.bVknEnergyMaster) {
        Output(s.nIO_VKN_Energy_Host_Trig_O, 0);
        Wait(kSlavesReleased);
        Wait(kTriggerReleased);
    } else if (s.bVknType3) {
        Wait(kTriggerReleased);
    }
    // Beam-split type 2 then lowers the apply output and waits for idle again, after the grant or
    // response wait above.
    if (!s.bVknType2)
        return 0;
    Output(s.nVknNeedApplyIO, 0);
    if (s.IoInFromVkn == 1)
        SynVknAndSafe(kVknIdle);
    else if (!s.bIgnoreVknIdle)
        Wait(kLaserIdle);
    return 0;
}

void VknEnengyInit()
{
    const SystemPara& s = g_Sys;
    if (s.bVknEnergyMaster) {
        // Delay 5000 after the low output, before waiting for SynTrig to be released.
        Output(s.nIO_VKN_Energy_Host_Trig_O, 0, 5000);
        Wait(kTriggerReleased);
    } else if (s.bVknType3) {
        Output(s.nIO_VKN_Energy_Dev_Ready_O, 0, 5000);
        Wait(kTriggerReleased);
    }
}

void VknEnengyEnd()
{
    const SystemPara& s = g_Sys;
    if (s.bVknEnergyMaster)
        Output(s.nIO_VKN_Energy_Host_Trig_O, 0, 5000);
    else if (s.bVknType3)
        Output(s.nIO_VKN_Energy_Dev_Ready_O, 0, 5000);
}
