#pragma once

#include "ProfIniFile.h"

// Process-wide accessors of ini files that several places share. Each is
// created on first use on its fixed path under the program directory and
// lives until the process ends. Used from the GUI thread only.
#define ORBISK_DECLARE_SHARED_INI(ClassName)   \
    class ClassName                            \
    {                                          \
    public:                                    \
        static ProfIniFile* Instance();        \
        static ProfIniFile* m_pInstance;       \
    };

ORBISK_DECLARE_SHARED_INI(XProfIniFile_CardCfg)
ORBISK_DECLARE_SHARED_INI(XProfIniFile_TQBOXINI)
ORBISK_DECLARE_SHARED_INI(XProfIniFile_GlassPara)
ORBISK_DECLARE_SHARED_INI(XProfIniFile_LayerPara_GM_FIB)
ORBISK_DECLARE_SHARED_INI(XProfIniFile_LayerPara_GM_YLR)
ORBISK_DECLARE_SHARED_INI(XProfIniFile_LayerPara_GM_YAG)
ORBISK_DECLARE_SHARED_INI(XProfIniFile_LayerPara_GM_SPI)
ORBISK_DECLARE_SHARED_INI(XProfIniFile_LayerPara_GM_CO2)

#undef ORBISK_DECLARE_SHARED_INI
