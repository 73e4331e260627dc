/*
 * Gives each shared ini class a static pointer that starts null and an Instance that passes it to
 * SharedIni. SharedIni creates the ProfIniFile on the first call and returns that same object on
 * every later call, so all users of a class share one object.
 */
#include "XProfIniFile.h"

#include "ProgramDir.h"

namespace {
ProfIniFile* SharedIni(ProfIniFile*& instance, const char* relativePath)
{
    // The check and the creation have no lock, so the first call must not race another.
    if (!instance)
        instance = new ProfIniFile(ProgramDir::filePath(QString::fromUtf8(relativePath)));
    return instance;
}
}

#define ORBISK_DEFINE_SHARED_INI(ClassName, relativePath)        \
    ProfIniFile* ClassName::m_pInstance = nullptr;               \
    ProfIniFile* ClassName::Instance()                           \
    {                                                            \
        return SharedIni(m_pInstance, relativePath);             \
    }

ORBISK_DEFINE_SHARED_INI(XProfIniFile_CardCfg, "/ini/REDuroRiza.cfg")
ORBISK_DEFINE_SHARED_INI(XProfIniFile_TQBOXINI, "/ini/Demarcate.ini")
ORBISK_DEFINE_SHARED_INI(XProfIniFile_GlassPara, "/ini/GlassSystemPara.ini")
ORBISK_DEFINE_SHARED_INI(XProfIniFile_LayerPara_GM_FIB, "/ini/MoveLayerPara/LayerOara_GM_FIB")
ORBISK_DEFINE_SHARED_INI(XProfIniFile_LayerPara_GM_YLR, "/ini/MoveLayerPara/LayerOara_GM_YLR")
ORBISK_DEFINE_SHARED_INI(XProfIniFile_LayerPara_GM_YAG, "/ini/MoveLayerPara/LayerOara_GM_YAG")
ORBISK_DEFINE_SHARED_INI(XProfIniFile_LayerPara_GM_SPI, "/ini/MoveLayerPara/LayerOara_GM_SPI")
ORBISK_DEFINE_SHARED_INI(XProfIniFile_LayerPara_GM_CO2, "/ini/MoveLayerPara/LayerOara_GM_CO2")
