#include "ClaserFun.h"

#include "engine/CPowerFun.h"
#include "services/CIniCfg.h"
#include "services/SystemPara.h"

ClaserFun g_laser[2];

void ClaserFun::SetMoMode(int moOutput)
{
    if (bCloseMoEachLaser)
        bMoPerSwitch = 1;
    else
        bMoPerTask = 1;
    nMoOutput = moOutput;
}

void ClaserFun::SetLaserFeature(bool bRead, int index, int bYLS, int topControl)
{
    const CIniCfg cfg = SettingsFile();
    bManualPa = cfg.GetProfileInt("LASER", "bManualPa", 0, bRead);
    bCloseMoEachLaser = cfg.GetProfileInt("LASER", "bCloseMoEachLaser", 0, bRead);
    dbReadyTimeMs = cfg.GetProfileDouble("LASER", "LaserReadyAfterEnableMS", 10.0, bRead);
    nIndex = index;
    bIdlePwm = 0;
    bMoPerTask = 0;
    bMoPerSwitch = 0;
    bPaSwitched = 0;
    nRedOutput = 28;
    nCwOutput = 29;
    bRedBySerial = 0;
    bCwBySerial = 0;
    pPower = &g_power[index == 1 ? 1 : 0];

    if (index == 1) {
        dbDaCurrentRange = cfg.GetProfileDouble("POWER", "CURRENT_RANGE_DA_OUT_2", 10.0, bRead);
        dbLaserCurrentRange = cfg.GetProfileDouble("POWER", "CURRENT_RANGE_LASER_IN_2", 10.0, bRead);
        pPower->nDaChannel = 2;
        nRedOutput = kNoOutput;
        if (g_Sys.LASER_TYPE == 6) {
            bMoPerTask = 1;
            nMoOutput = 28;
            nRedOutput = 26;
        }
    } else {
        dbDaCurrentRange = cfg.GetProfileDouble("POWER", "CURRENT_RANGE_DA_OUT", 10.0, bRead);
        dbLaserCurrentRange = cfg.GetProfileDouble("POWER", "CURRENT_RANGE_LASER_IN", 10.0, bRead);
        pPower->nDaChannel = 0;
        switch (g_Sys.LASER_TYPE) {
        case 4:
            bPaSwitched = 1;
            nPaOutput = 20;
            nRedOutput = 19;
            bFirstQKill = cfg.GetProfileInt("LASER", "bFirstQKill", 0, bRead);
            nFirstQKillTimeUS = cfg.GetProfileInt("LASER", "nFirstQKillTimeUS", 20, bRead);
            nFirstQKillTimeBeforePwm = cfg.GetProfileInt("LASER", "nFirstQKillTimeBeforePwm", 0, bRead);
            break;
        case 2:
            bIdlePwm = 1;
            SetMoMode(21);
            bPaSwitched = 1;
            nPaOutput = 20;
            nRedOutput = 19;
            break;
        case 3:
            SetMoMode(21);
            bPaSwitched = 1;
            nPaOutput = 20;
            nRedOutput = 19;
            break;
        case 6:
            bIdlePwm = 1;
            if (!topControl)
                SetMoMode(21);
            bPaSwitched = 1;
            nPaOutput = 20;
            nRedOutput = 19;
            break;
        case 5:
            bMoPerSwitch = 1;
            nMoOutput = 25;
            dbReadyTimeMs = cfg.GetProfileDouble("LASER", "YLSReadyAfterEnableMS", 6.0, bRead);
            break;
        case 1:
        case 7:
            bRedBySerial = 1;
            bCwBySerial = 1;
            if (bYLS == 1) {
                bMoPerSwitch = 1;
                nMoOutput = 25;
                dbReadyTimeMs = cfg.GetProfileDouble("LASER", "YLSReadyAfterEnableMS", 6.0, bRead);
            } else {
                if (bYLS == 3)
                    nRedOutput = kNoOutput;
                if (!topControl) {
                    SetMoMode(23);
                    dbReadyTimeMs = cfg.GetProfileDouble("LASER", "YLRReadyAfterEnableMS", 200.0, bRead);
                }
            }
            break;
        default:
            break;
        }
    }
    if (bManualPa == 1)
        bPaSwitched = 0;
}
