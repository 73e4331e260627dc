/*
 * Holds the safety and laser-display switches of "ini/GlassParam.ini". The instance reads the file
 * once, when it is built. The setters change memory only, and SaveParam writes all four values
 * back through IniRecordFile::Save.
 */
#include "GlassParam.h"

#include "IniRecordFile.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"

GlassParam* GlassParam::m_pInstance = nullptr;

namespace {
const char* const kGroup = "GlassParam";

QString GlassPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/GlassParam.ini"));
}
}

GlassParam* GlassParam::Instance()
{
    // The first call builds the object, and its constructor reads the file.
    if (!m_pInstance)
        m_pInstance = new GlassParam();
    return m_pInstance;
}

GlassParam::GlassParam()
{
    ReadParam();
}

void GlassParam::ReadParam()
{
    ProfIniFile ini(GlassPath());
    // Any non-zero stored value counts as on.
    m_bCheckSafeInRun = ini.ReadInt(kGroup, "CheckSafeInRun", 0) != 0;
    m_SafeTrigerType = SafeTrigerType(ini.ReadInt(kGroup, "SafeTrigerType", 0));
    m_bShowLaserAlarm = ini.ReadInt(kGroup, "ShowLaserAlarm", 0) != 0;
    m_QpulseWidthType = ini.ReadInt(kGroup, "m_QpulseWidthType", 0);
}

bool GlassParam::SaveParam()
{
    return IniRecordFile::Save(GlassPath(), [this](ProfIniFile& ini) {
        // The flags are stored as 1 or 0, the form ReadParam reads back.
        ini.WriteInt(kGroup, "CheckSafeInRun", m_bCheckSafeInRun ? 1 : 0);
        ini.WriteInt(kGroup, "SafeTrigerType", m_SafeTrigerType);
        ini.WriteInt(kGroup, "ShowLaserAlarm", m_bShowLaserAlarm ? 1 : 0);
        ini.WriteInt(kGroup, "m_QpulseWidthType", m_QpulseWidthType);
    });
}
