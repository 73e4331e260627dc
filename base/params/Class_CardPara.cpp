/*
 * Loads and saves the motion configuration kept in the axis file. Instance() builds one shared
 * object once and fills it from card 0's file. VisitSystemKeys names every [SYSTEM] key with its
 * member and default, and both reading and saving run through it, so the two sides use the same
 * keys. Each axis record and the homing sequence read and write their own sections through the
 * same ini object. SaveParaData has the card library take up the new file only after it was
 * written, and SaveParaData_NowPos writes the position list to a separate file.
 */
#include "Class_CardPara.h"

#include "IniKeyReader.h"
#include "IniKeyWriter.h"
#include "IniRecordFile.h"
#include "ProgramDir.h"
#include "TQMarkCardLib.h"

#include <QDir>
#include <algorithm>
#include <mutex>

Class_CardPara* Class_CardPara::m_pInstance = nullptr;

namespace {
const char* const kSystem = "SYSTEM";

struct LaserIOEntry
{
    const char* key;
    int def;
};

// The order of this table gives the m_LaserIO index: entry 2, "m_Laserbit00", is m_LaserIO[2] with
// default 1. The constructor and a key missing on reading both use these defaults.
const LaserIOEntry kLaserIO[Class_CardPara::LaserIOCount] = {
    {"m_LaserReq00", 0},          {"m_LaserReq01", 0},
    {"m_Laserbit00", 1},          {"m_Laserbit01", 1},
    {"m_Gasbit00", 2},            {"m_Gasbit01", 2},
    {"m_LaserPredelay00", 100},   {"m_LaserPredelay01", 100},
    {"m_LaserIngdelay00", 0},     {"m_LaserIngdelay01", 0},
    {"m_LaserFinishdelay00", 120}, {"m_LaserFinishdelay01", 120},
    {"m_LaserEnable00", -1},      {"m_LaserEnable01", -1},
    {"m_RunLamp0100", -1},        {"m_RunLamp0101", -1},
    {"m_RunLamp0200", -1},        {"m_RunLamp0201", -1},
    {"m_LightGate00", -1},        {"m_LightGate01", -1},
    {"m_powerbit0100", 5},        {"m_powerbit0101", 5},
    {"m_powerbit0200", 6},        {"m_powerbit0201", 6},
    {"m_powerbit0300", 7},        {"m_powerbit0301", 7},
    {"m_powerbit0400", 8},        {"m_powerbit0401", 8},
    {"m_powerbit0500", 9},        {"m_powerbit0501", 9},
    {"m_powerbit0600", 10},       {"m_powerbit0601", 10},
};

QString AxisFile()
{
    return ProgramDir::filePath(QStringLiteral("/ini/Card1AxisPara.ini"));
}

QString AxisSection(int index)
{
    // Sections count from 1 while indices count from 0: index 0 gives "AXIS1", index 15 gives
    // "AXIS16".
    return QStringLiteral("AXIS%1").arg(index + 1);
}

QString NowPosKey(int index)
{
    // Unlike the sections, these keys count from 0: index 0 gives "ListNowPos0".
    return QStringLiteral("ListNowPos%1").arg(index);
}
}

Class_CardPara* Class_CardPara::Instance()
{
    static std::once_flag once;
    // call_once lets exactly one caller construct and read the file, and it makes concurrent first
    // callers wait until the read has finished.
    std::call_once(once, [] {
        m_pInstance = new Class_CardPara();
        m_pInstance->ReadParaData(0);
    });
    return m_pInstance;
}

Class_CardPara::Class_CardPara()
{
    // m_LaserIO has no initializer in the class, so every new object gets the table defaults here,
    // before any file is read.
    for (int i = 0; i < LaserIOCount; ++i)
        m_LaserIO[i] = kLaserIO[i].def;
}

// Each call passes a key, the member and its default to the visitor, and the visitor either fills
// the member or stores it. With one list, a key that is read is also saved, under the same name
// and with the same default.
template <class Self, class Visitor>
void Class_CardPara::VisitSystemKeys(Self& c, Visitor& v)
{
    v.Flag("EnableMove", c.m_EnableMove, 0);
    v.Int("CardType", c.m_CardType, 0);
    v.Int("AxisCount", c.m_AxisCount, 4);
    v.Text("IPStr", c.m_IPStr, QStringLiteral("192.168.1.110"));
    // The card library caps the axes with the same two keys.
    v.Double("MaxVel", c.m_MaxVel, 300);
    v.Double("MaxAcc", c.m_MaxAcc, 500);
    v.Double("DefaultSpd", c.m_DefaultSpd, 20);
    v.Double("DefaultACC", c.m_DefaultACC, 200);
    v.Int("AXISDELAY", c.m_AXISDELAY, 0);
    // The laser and IO keys go in table order.
    for (int i = 0; i < LaserIOCount; ++i)
        v.Int(kLaserIO[i].key, c.m_LaserIO[i], kLaserIO[i].def);
    v.Int("m_IsMoveInAmr", c.m_IsMoveInAmr, 0);
    v.Int("m_IsShowEncPos", c.m_IsShowEncPos, 0);
    v.Int("m_HaveExIO", c.m_HaveExIO, 0);
    v.Int("m_ExIODevID", c.m_ExIODevID, 2);
    v.Int("m_Is_DBDrive", c.m_Is_DBDrive, 0);
    v.Int("m_DBDrive_MainNum", c.m_DBDrive_MainNum, 1);
    v.Int("m_DBDrive_FollowNum", c.m_DBDrive_FollowNum, 2);
    v.Int("m_DBDrive_FollowDisPix", c.m_DBDrive_FollowDisPix, 100);
}

void Class_CardPara::ReadParaData(int card)
{
    m_nCardNum = card;
    ProfIniFile ini(AxisFile());
    IniKeyReader reader(ini, kSystem);
    VisitSystemKeys(*this, reader);
    for (int i = 0; i < AxisParaCount; ++i) {
        // The positions come from [SYSTEM] of the axis file and default to 0. The same loop reads
        // each axis section from the open ini.
        m_ListNowPos[i] = ini.ReadDouble(kSystem, NowPosKey(i), 0);
        m_AxisPara[i].ReadParaData(AxisSection(i), ini);
    }
    // The homing sequence reads its own part of the same file after the axes.
    m_SearchHome.ReadParaData(ini);
}

bool Class_CardPara::SaveParaData()
{
    // The whole write happens inside the callback on the ini that Save provides, and `written` is
    // Save's answer.
    const bool written = IniRecordFile::Save(AxisFile(), [this](ProfIniFile& ini) {
        IniKeyWriter writer(ini, kSystem);
        VisitSystemKeys(*this, writer);
        for (int i = 0; i < AxisParaCount; ++i)
            m_AxisPara[i].SaveParaData(AxisSection(i), ini);
        m_SearchHome.SaveParaData(ini);
    });
    // The card library reads the file just written; its answer changes
    // nothing here (a closed card takes the values at its next open). A file
    // not written holds nothing new for the card.
    if (written)
        TQ_VOR_SetMotorPara();
    return written;
}

bool Class_CardPara::SaveParaData_NowPos()
{
    // The folder is created first, so the save also works where "ini/MoveCardPara" does not exist
    // yet.
    QDir().mkpath(ProgramDir::filePath(QStringLiteral("/ini/MoveCardPara")));
    const QString path = ProgramDir::filePath(QStringLiteral("/ini/MoveCardPara/CardAxisPara.ini"));
    return IniRecordFile::Save(path, [this](ProfIniFile& ini) {
        // This writes NowPosCount keys, "ListNowPos0" to "ListNowPos15", all under [SYSTEM].
        for (int i = 0; i < NowPosCount; ++i)
            ini.WriteDouble(kSystem, NowPosKey(i), m_ListNowPos[i]);
    });
}

int Class_CardPara::UsedAxisCount() const
{
    // A stored count of 20 gives 16, and -3 gives 0. Callers can therefore index m_AxisPara below
    // this value.
    return std::clamp(m_AxisCount, 0, int(AxisParaCount));
}

const Class_AxisPara* Class_CardPara::AxisPara(int logicalAxis) const
{
    // Any index outside 0 to 15 returns null instead of reading past the array.
    if (logicalAxis < 0 || logicalAxis >= AxisParaCount)
        return nullptr;
    return &m_AxisPara[logicalAxis];
}
