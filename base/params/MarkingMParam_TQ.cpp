#include "MarkingMParam_TQ.h"

#include "IniRecordFile.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"

#include <mutex>

MarkingMParam_TQ* MarkingMParam_TQ::m_pInstance = nullptr;

namespace {
const char* const kGroup = "LASER";

QString CfgPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/REDuroRiza.cfg"));
}

// The card library numbers its laser types its own way.
MarkCardType FromLaserCode(int code, YLRLaserType ylrType)
{
    switch (code) {
    case 0: return MarkCard_YAG;
    case 1: return ylrType == 1 ? MarkCard_YLM : MarkCard_YLR;
    case 2: return MarkCard_FIBER;
    case 3: return MarkCard_SPI;
    case 4: return MarkCard_EP;
    default: return MarkCard_Other;
    }
}

int ToLaserCode(MarkCardType type)
{
    switch (type) {
    case MarkCard_YAG: return 0;
    case MarkCard_YLR:
    case MarkCard_YLM: return 1;
    case MarkCard_FIBER: return 2;
    case MarkCard_SPI: return 3;
    case MarkCard_EP: return 4;
    case MarkCard_Other: return 5;
    }
    return 0;
}
}

MarkingMParam_TQ* MarkingMParam_TQ::Instance()
{
    // Marking threads and the cache thread may be the first to ask.
    static std::once_flag once;
    std::call_once(once, [] { m_pInstance = new MarkingMParam_TQ(); });
    return m_pInstance;
}

MarkingMParam_TQ::MarkingMParam_TQ()
{
    InitParaData();
}

void MarkingMParam_TQ::InitParaData()
{
    ProfIniFile ini(CfgPath());
    m_AutoSetCardType = ini.ReadInt(kGroup, "AutoSetCardType", 1);
    // Without the key the card library runs a fibre laser (code 2).
    m_nLaserCode = ini.ReadInt(kGroup, "LASER_TYPE", 2);
    m_YLRLaserType = YLRLaserType(ini.ReadInt(kGroup, "YLR_LASER_TYPE", 0));
    m_MarkCardType = FromLaserCode(m_nLaserCode, m_YLRLaserType);
    m_IPG100WType = FilberLaserType(ini.ReadInt(kGroup, "LASER_IPG100W_TYPE", 0));
}

bool MarkingMParam_TQ::SaveParaData()
{
    // YLR and YLM share one laser code; the YLR variant tells them apart.
    if (m_MarkCardType == MarkCard_YLR)
        m_YLRLaserType = YLRLaserType(0);
    else if (m_MarkCardType == MarkCard_YLM)
        m_YLRLaserType = YLRLaserType(1);
    // Several codes read as "other": while the type is the one read, its
    // stored code stays as it is.
    if (FromLaserCode(m_nLaserCode, m_YLRLaserType) != m_MarkCardType)
        m_nLaserCode = ToLaserCode(m_MarkCardType);

    return IniRecordFile::Save(CfgPath(), [this](ProfIniFile& ini) {
        ini.WriteInt(kGroup, "LASER_TYPE", m_nLaserCode);
        ini.WriteInt(kGroup, "LASER_IPG100W_TYPE", m_IPG100WType);
        ini.WriteInt(kGroup, "AutoSetCardType", m_AutoSetCardType);
        ini.WriteInt(kGroup, "YLR_LASER_TYPE", m_YLRLaserType);
    });
}
