/*
 * Tracks the layer values last sent to the card, so that a layer switch queues only what changed.
 * UpdatePara_ReadyOneLaser runs each action in order of its lead time before the laser fires,
 * inserting delays between actions once something has been sent. UpdateSacnLaserPara does only the
 * power and pulse part, without leads. The current-value fields are reset at task start and,
 * through m_bReinit, before the next switch after a reachable label.
 */
#include "LayerAdmin.h"

#include "calibration/CScan.h"
#include "engine/CPowerFun.h"
#include "engine/ClaserFun.h"
#include "engine/LaserGroup.h"
#include "engine/LayerTables.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "services/SystemPara.h"

#include <algorithm>
#include <array>

LayerAdmin g_LayerAdmin;

namespace {

enum Action { kPower0 = 0, kAnalog = 1, kZ = 2, kPulse = 3, kWave = 4, kLaser = 5, kPower1 = 6 };

struct Lead {
    int action;
    int64_t us;
};

constexpr uint32_t kAnalogWord = 0x29020000;
constexpr uint32_t kAnalogFull = 0x29020FFF;

} // namespace

// RunAction skips negative waves, so -2 never matches a sent wave and the first valid wave is
// always sent.
void LayerAdmin::ResetForTask()
{
    m_nCurWaveNo = -2;
    m_nCurAnalog = 0xFFFFFFFF;
    m_dbCurZ = -1000000.0;
    m_bReinit = false;
}

// A power of -1.0 is forgotten state. The loop uses the laser count, capped at two, for the power
// outputs too.
void ForgetLaserState()
{
    for (int k = 0; k < g_Sys.nLaserCount && k < 2; ++k) {
        g_laser[k].ResetSwitching();
        g_power[k].m_dbCurPower = -1.0;
    }
}

void ForgetLaserScanState()
{
    ForgetLaserState();
    g_scan.m_dbCurX = 0.0;
    g_scan.m_dbCurY = 0.0;
    g_scan.AutoGo();
}

void LayerAdmin::Reinitialise()
{
    m_bReinit = false;
    ForgetLaserScanState();
}

bool LayerAdmin::RunAction(int action, int layer, bool forDot)
{
    const SystemPara& s = g_Sys;
    bool changed = false;
    switch (action) {
    case kPower0:
        g_power[0].UpdatePowerWaveBeforeLaser(g_LasP[0][layer], forDot, changed);
        break;
    case kPower1:
        if (s.nPowerCount == 2)
            g_power[1].UpdatePowerWaveBeforeLaser(g_LasP[1][layer], forDot, changed);
        break;
    case kAnalog: {
        // The analog value is sent only for LASER_TYPE 3 and only when it changed. It is scaled by
        // 4095/100: 50 gives 204750/100 = 2047, while 100 or more passes 409499 and sends the full
        // word.
        const uint32_t v = m_Lay[layer].nAnalog;
        if (s.LASER_TYPE != 3 || v == m_nCurAnalog)
            break;
        m_nCurAnalog = v;
        const uint64_t scaled = static_cast<uint64_t>(v) * 4095u;
        PushMarkData(20, 20, scaled > 409499u ? kAnalogFull : kAnalogWord | static_cast<uint32_t>(scaled / 100u));
        changed = true;
        break;
    }
    case kZ: {
        const double z = m_Lay[layer].dbZ;
        if (s.bHaveScanZ != 1 || z == m_dbCurZ)
            break;
        m_dbCurZ = z;
        // With bNewBoxCali set, 21 bits of the scanner value are sent. Otherwise 16 bits are sent,
        // with a prefix that differs between laser and red-light tasks.
        const uint32_t b = s.ScanMmToBit(z);
        uint32_t word = 0;
        if (s.bNewBoxCali)
            word = 0x01800000u | (b & 0x1FFFFFu);
        else
            word = (b & 0xFFFFu) | (g_bCurMarkLaserOrRed ? 0x01020000u : 0x01060000u);
        PushMarkData(20, 20, word);
        changed = true;
        break;
    }
    case kPulse:
        for (int k = 0; k < s.nLaserCount && k < 2; ++k)
            g_laser[k].tryUpdateLaserQ(g_LasP[k][layer], layer, changed);
        break;
    case kWave: {
        const int32_t wave = m_Lay[layer].nWaveNo;
        // Negative wave numbers, repeats and wave mode -1 send nothing.
        if (wave < 0 || wave == m_nCurWaveNo || s.nWaveNoMode == -1)
            break;
        m_nCurWaveNo = wave;
        UpdateWave();
        changed = true;
        break;
    }
    default:
        break;
    }
    return changed;
}

void LayerAdmin::UpdatePara_ReadyOneLaser(int layer, bool forDot)
{
    layer = CheckedLayer(layer);
    if (m_bReinit)
        Reinitialise();
    updateLaserDelay(layer);
    g_scan.UpdateSpeedDelay(layer, true);

    const SystemPara& s = g_Sys;
    // Lead times are in µs; the settings given in ms are multiplied by 1000.
    std::array<Lead, 7> leads{{{kPower0, s.nDaOutBeforeLaserMS * 1000LL},
                               {kPower1, s.nDaOutBeforeLaserMS * 1000LL},
                               {kAnalog, 50000},
                               {kZ, 50000},
                               {kPulse, s.nPrrBeforeMoPaUS},
                               {kWave, s.ChangeWaveNoDelay_ms * 1000LL},
                               {kLaser, 0}}};
    // The list is sorted longest lead first, and the stable sort keeps tied entries in the listed
    // order. Example with DA 2 ms, wave delay 0 and a PRR lead of 100: analog 50000, Z 50000,
    // power0 2000, power1 2000, pulse 100, wave 0, laser 0.
    std::stable_sort(leads.begin(), leads.end(), [](const Lead& a, const Lead& b) { return a.us > b.us; });
    bool sent = false;
    // The last sorted entry is never run; it only closes the final gap. A gap is waited only after
    // some action has sent. If only power 0 changes, 1900 and then 100 follow it, 2000 in all
    // before the laser.
    for (size_t i = 0; i + 1 < leads.size(); ++i) {
        if (RunAction(leads[i].action, layer, forDot))
            sent = true;
        const int64_t gap = leads[i].us - leads[i + 1].us;
        if (sent && gap > 0)
            PushMarkDelay(gap);
    }
}

// Analog, Z and wave are not touched, and no delays are queued.
void LayerAdmin::UpdateSacnLaserPara(int layer, bool forDot)
{
    layer = CheckedLayer(layer);
    updateLaserDelay(layer);
    g_scan.UpdateSpeedDelay(layer, true);
    bool changed = false;
    for (int k = 0; k < g_Sys.nPowerCount && k < 2; ++k)
        g_power[k].UpdatePowerWaveBeforeLaser(g_LasP[k][layer], forDot, changed);
    for (int k = 0; k < g_Sys.nLaserCount && k < 2; ++k)
        g_laser[k].tryUpdateLaserQ(g_LasP[k][layer], layer, changed);
}

// Queues a delay of ChangeWaveNoDelay_ms times 100, then the wave number, then a delay of 10.
void LayerAdmin::UpdateWave()
{
    PushMarkDelay(g_Sys.ChangeWaveNoDelay_ms * 100LL);
    tryUpdateWave(m_nCurWaveNo);
    PushMarkDelay(10);
}
