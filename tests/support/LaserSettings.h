#pragma once

#include "LaserAlarmPara.h"
#include "ProfIniFile.h"
#include "RunLaserStart.h"
#include "XProfIniFile.h"

// The shared laser settings objects read their files once per process; a test
// that changes those files, or starts from a program directory of its own,
// has them read afresh.
inline void ForgetLaserSettings()
{
    for (ProfIniFile** ini : {&XProfIniFile_CardCfg::m_pInstance, &XProfIniFile_TQBOXINI::m_pInstance,
                              &XProfIniFile_GlassPara::m_pInstance}) {
        delete *ini;
        *ini = nullptr;
    }
    delete RunLaserStart::m_pInstance;
    RunLaserStart::m_pInstance = nullptr;
    delete LaserAlarmPara::m_pInstance;
    LaserAlarmPara::m_pInstance = nullptr;
}
