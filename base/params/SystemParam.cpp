/*
 * Holds, loads and saves the process-wide settings object. Read() takes user-interface keys from
 * uisetting.ini, only when that file exists, and card keys from the card settings file. Save()
 * writes both files through IniRecordFile. VisitUiKeys and VisitCfgKeys name each key once and are
 * run with IniReader, which sets each member from the file or the given default, or with
 * IniWriter, which writes each member as text. Reading and saving therefore stay in step.
 * StoreEdited saves a dialog's copy and then either adopts it or re-reads the files.
 * InitSaveLogBit packs the log flags into an atomic mask that other threads read.
 */
#include "SystemParam.h"

#include "BoardType.h"
#include "IniRecordFile.h"
#include "LaserGroups.h"
#include "ProfIniFile.h"
#include "ProgramDir.h"
#include "SystemActions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <memory>

SystemParam* SystemParam::g_pInstance = nullptr;
// Frame markers for CCD command strings; the end marker carries CR LF.
const char* const SystemParam::CCD_CMD_BEG = "TQCMDS";
const char* const SystemParam::CCD_CMD_END = "TQCMDE\r\n";

namespace {
// ReadCCDPos loads exactly this many positions, the same count the member vector starts with.
const int kCCDPosCount = 40;

QString UiPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/uisetting.ini"));
}

QString CfgPath()
{
    return ProgramDir::filePath(QStringLiteral("/ini/REDuroRiza.cfg"));
}

// One list of keys serves both reading and saving: the reader fills each
// member from the file (with the key's read default), the writer stores it.
// What the card library uses while the laser type's group lacks the interval.
const int kOffOnIntervalDefault = 3000;

// Each method overwrites value with the file entry, passing def as the fallback when the key is
// absent.
struct IniReader
{
    ProfIniFile& ini;

    void Int(const char* section, const char* key, int& value, int def)
    {
        value = ini.ReadInt(section, key, def);
    }
    void Bool(const char* section, const char* key, bool& value, int def)
    {
        // Any nonzero integer reads as true, so a stored 2 gives true here but false through
        // BoolIfOne.
        value = ini.ReadInt(section, key, def) != 0;
    }
    // Only exactly 1 counts as on (a stray 2 must not switch a mode on).
    void BoolIfOne(const char* section, const char* key, bool& value, int def)
    {
        value = ini.ReadInt(section, key, def) == 1;
    }
    void BoolFromDouble(const char* section, const char* key, bool& value, double def)
    {
        // The key is read as a double, so a stored 0.5 counts as on.
        value = ini.ReadDouble(section, key, def) != 0.0;
    }
    void Double(const char* section, const char* key, double& value, double def)
    {
        value = ini.ReadDouble(section, key, def);
    }
    void Text(const char* section, const char* key, QString& value, const char* def)
    {
        value = ini.Read(section, key, QString::fromUtf8(def));
    }
    void LaserType(const char* section, const char* key, LayLaserType& value, int def)
    {
        // The stored integer is cast directly into LayLaserType, which has no named values.
        value = LayLaserType(ini.ReadInt(section, key, def));
    }
};

// Integers go in as their decimal text: the file content of an integer write
// without rewriting the whole file once per key; Save() flushes once.
struct IniWriter
{
    ProfIniFile& ini;

    // The trailing default parameters are ignored; they only match IniReader's signatures so that
    // the same Visit* key lists compile with either visitor.
    void Int(const char* section, const char* key, int& value, int)
    {
        ini.Write(section, key, QString::number(value));
    }
    void Bool(const char* section, const char* key, bool& value, int)
    {
        // Booleans are written as 1 or 0, which Bool, BoolIfOne and BoolFromDouble all read back
        // as the same value.
        ini.Write(section, key, QString::number(value ? 1 : 0));
    }
    void BoolIfOne(const char* section, const char* key, bool& value, int def)
    {
        Bool(section, key, value, def);
    }
    void BoolFromDouble(const char* section, const char* key, bool& value, double)
    {
        Bool(section, key, value, 0);
    }
    void Double(const char* section, const char* key, double& value, double)
    {
        ini.WriteDouble(section, key, value);
    }
    void Text(const char* section, const char* key, QString& value, const char*)
    {
        ini.Write(section, key, value);
    }
    void LaserType(const char* section, const char* key, LayLaserType& value, int)
    {
        ini.Write(section, key, QString::number(int(value)));
    }
};
}

SystemParam::SystemParam() = default;

// The new object is installed before the old one is deleted, so Instance() does not hand out the
// deleted pointer. Read() then fills the new object while it is already visible.
void SystemParam::Init()
{
    SystemParam* previous = g_pInstance;
    g_pInstance = new SystemParam();
    delete previous;
    g_pInstance->Read();
}

SystemParam* SystemParam::Instance()
{
    return g_pInstance;
}

// The last argument is the read default, which can differ from the member's initializer:
// FirstPointDelay starts false, yet a file without the key reads 1.
template <class Io> void SystemParam::VisitUiKeys(Io& io)
{
    io.Int("CustomParam", "Type", Type, 0);
    io.Int("CustomParam", "HideMenu", HideMenu, 0);
    io.Bool("System", "FirstPointDelay", FirstPointDelay, 1);
    io.Int("System", "FirstPointDelayTime", FirstPointDelayTime, 50);
    io.Int("CustomParam", "EnableShortCut", EnableShortCut, 1);
    io.Int("CustomParam", "EnableIO", EnableIO, 1);
    io.Int("CustomParam", "EnableLaserHost_MAX", m_nEnableLaserHost_MAX, 0);
    io.Int("WaveNo", "WaveNo1", m_nWaveNo1, 11);
    io.Int("WaveNo", "WaveNo2", m_nWaveNo2, 12);
    io.Int("WaveNo", "WaveNo4", m_nWaveNo4, 13);
    io.Int("WaveNo", "WaveNo8", m_nWaveNo8, 14);
    io.Bool("WaveNo", "UsedWave", m_bUsedWave, 1);
    io.Double("PasteOffset", "X", m_dbPasteOffsetX, 0);
    io.Double("PasteOffset", "Y", m_dbPasteOffsetY, 0);
    io.Bool("System", "EnableLayLaser", m_bEnableLayLaser, 0);
    io.LaserType("System", "LayLaserType", m_eLayLaserType, 0);
    io.Int("System", "EndPointType", EndPointType, 0);
    io.Bool("Authority", "Enable", m_bEnableUserManager, 1);
    io.Double("Canvas", "WIDTH", m_dbCanvasWidth, 100);
    io.Double("Canvas", "HEIGHT", m_dbCanvasHeight, 100);
    io.Double("Canvas", "CENTERX", m_dbCanvasCenterX, 0);
    io.Double("Canvas", "CENTERY", m_dbCanvasCenterY, 0);
    io.Bool("Canvas", "INVERTX", m_bInvertX, 0);
    io.Bool("Canvas", "INVERTY", m_bInvertY, 0);
    io.Double("MainParam", "MaxDA", m_dbMaxDA, 10.0);
    io.Bool("LOG", "ErrorLog", m_bSaveErrorLog, 1);
    io.Bool("LOG", "SaveTriger", m_bSaveTriger, 0);
    io.Bool("LOG", "OpenCard", m_bSaveOpenCard, 1);
    io.Bool("LOG", "CloseCard", m_bSaveCloseCard, 1);
    io.Bool("LOG", "MarkData", m_bSaveMarkData, 1);
    io.Bool("LOG", "Operator", m_bSaveOperator, 1);
    io.Bool("LOG", "Debug", m_bSaveDebug, 1);
    io.Bool("LOG", "ChangeParam", m_bSaveChangeParam, 1);
    // The log days live in an atomic, so they pass through a local. The reader fills logDays and
    // SetLogDays stores it; the writer writes the current value and stores it back unchanged.
    int logDays = GetLogDays();
    io.Int("LOG", "SaveLogDays", logDays, 1);
    SetLogDays(logDays);
    io.Bool("LOG", "SaveRunning", m_bSaveRunning, 0);
    io.Int("System", "StartUpMark", m_nStartUpMark, 0);
    io.Int("CCD", "TimeOut", m_nCCDTimeOut, 3000);
    io.Text("CCD", "m_StaticIP", m_strStaticIP, "192.168.5.200");
    io.Int("CCD", "CircleDPI", m_nCCDCircleDPI, 72);
    io.Int("Scribe", "m_ScribePort", m_nScribePort, 10306);
    io.Text("OTHER", "m_CardName", m_strCardName, "");
    io.Int("OTHER", "m_bWorkMode", m_nWorkMode, 0);
    io.Int("OTHER", "m_UseCodeTool", m_nUseCodeTool, 1);
    io.Int("OTHER", "m_UseWaveFormFeature", m_nUseWaveFormFeature, 1);
    io.Int("OTHER", "m_EnableFlyMarkTool", m_nEnableFlyMarkTool, 1);
    io.Int("OTHER", "m_EnableCcdTool", m_nEnableCcdTool, 1);
    io.Int("OTHER", "m_EnableSplitLaserSet", m_nEnableSplitLaserSet, 1);
    io.Bool("OTHER", "m_bUsedBufLoop", m_bUsedBufLoop, 0);
    io.Bool("OTHER", "m_EnableTriggerWhenRedLoop", m_bEnableTriggerWhenRedLoop, 0);
    io.Text("Update", "ServerAddress", m_strUpdateServer, "");
    io.Text("NTP", "Server", m_strNtpServer, "pool.ntp.org");
}

// The card library reads these keys itself: a missing key reads as the value
// the library then uses, so what the dialogs show is what the machine does.
template <class Io> void SystemParam::VisitCfgKeys(Io& io)
{
    io.Int("LASER", "ChangeWaveNoDelay_ms", m_nChangeWaveNoDelay, 90);
    io.Bool("SCAN", "bCloseFeedback", bCloseFeedback, 0);
    // The section is the laser-type group picked by ReadOffOnIntervalGroup, so a save writes the
    // interval back to whichever group was last read.
    io.Int(m_pOffOnIntervalGroup, "LASER_OFF_ON_INTEVAL", LASER_OFF_ON_INTEVAL, kOffOnIntervalDefault);
    io.Int("Main", "HowLongTimeFirstBuf", HowLongTimeFirstBuf, 1000000);
    io.Double("HARDWARE", "dbValideBufferSpacePercent", dbValideBufferSpacePercent, 0.999);
    io.Double("HARDWARE", "dbValideBufPercentTransThread", dbValideBufPercentTransThread, 0.999);
    io.Double("HARDWARE", "dbCanSleepValidSpacePercent", dbCanSleepValidSpacePercent, 0.8);
    io.Bool("Main", "bRecordInThread", bRecordInThread, 0);
    io.Double("FLY", "FlyXTrans", m_dbFlyXTrans, 0.65535);
    io.Double("FLY", "FlyYTrans", m_dbFlyYTrans, 0.65535);
    io.Bool("FLY", "bEncEx", m_bEncEx, 1);
    io.Bool("FLY", "bEnEncInner", m_bEnEncInner, 0);
    io.Int("FLY", "nEncInnerPeriodUS", m_nEncInnerPeriodUS, 10);
    io.Int("FLY", "nEncInnerDirectNeg", m_nEncInnerDirectNeg, 0);
    io.Int("FLY", "nEncOutnerDirectNeg", m_nEncOutnerDirectNeg, 0);
    io.Bool("FLY", "bEncRange", m_bEncRange, 0);
    io.Int("FLY", "nEncRange", m_nEncRange, 1000000);
    io.Int("FLY", "nEncPPM", m_nEncPPM, 5000);
    io.Int("FLY", "nFlyType", m_nFlyType, 0);
    io.Double("FLY", "FlyAngelTrans", FlyAngelTrans, 1.0);
    io.Double("FLY", "dbFlyRotateCentX", dbFlyRotateCentX, 10.0);
    io.Double("FLY", "dbFlyRotateCentY", dbFlyRotateCentY, 10.0);
    io.BoolFromDouble("OTHER", "bOut3IsSwClosed", m_bOut3IsSwClosed, 0);
    io.BoolIfOne("OTHER", "m_bSysMode", m_bSysMode, 0);
    io.BoolIfOne("OTHER", "m_MarkDebugMode", m_bMarkDebugMode, 0);
    io.Int("OTHER", "m_ZAxisnum", m_nZAxisnum, 3);
}

// Without uisetting.ini, its members and the CCD positions keep their current values, and ui stays
// null for ReadCheckBarcode.
void SystemParam::Read()
{
    std::unique_ptr<ProfIniFile> ui;
    if (QFile::exists(UiPath())) {
        ui = std::make_unique<ProfIniFile>(UiPath());
        IniReader reader{*ui};
        VisitUiKeys(reader);
        ReadCCDPos(*ui);
    }
    // The mask is rebuilt here so it matches the LOG flags, whether or not they were just read.
    InitSaveLogBit();

    ProfIniFile cfg(CfgPath());
    // This must run before VisitCfgKeys, which uses m_pOffOnIntervalGroup as a section name.
    ReadOffOnIntervalGroup(cfg);
    IniReader reader{cfg};
    VisitCfgKeys(reader);
    ReadCheckBarcode(ui.get(), cfg);
}

void SystemParam::ReadOffOnIntervalGroup(ProfIniFile& cfg)
{
    // The card library's own default type, a fibre laser.
    m_pOffOnIntervalGroup = OffOnIntervalGroup(cfg.ReadInt("LASER", "LASER_TYPE", 2));
}

void SystemParam::ReadLaserOffOnInterval()
{
    // Only this one key is refreshed, from the file as it is on disk now.
    ProfIniFile cfg(CfgPath());
    ReadOffOnIntervalGroup(cfg);
    IniReader{cfg}.Int(m_pOffOnIntervalGroup, "LASER_OFF_ON_INTEVAL", LASER_OFF_ON_INTEVAL, kOffOnIntervalDefault);
}

// The duplicate-check keys live in uisetting.ini; older saves put them into
// the card settings file, so a value found only there is still honoured.
void SystemParam::ReadCheckBarcode(ProfIniFile* ui, ProfIniFile& cfg)
{
    // Uses ui when it holds the key, then cfg when it does, else ui. A key only in cfg is read
    // from cfg. A key in neither file, with ui open, takes ui's default. With no ui and no cfg key
    // the result is null and the member is left unchanged.
    const auto source = [&](const char* key) -> ProfIniFile* {
        if (ui && ui->Contains("CHECKBARCODE", key))
            return ui;
        if (cfg.Contains("CHECKBARCODE", key))
            return &cfg;
        return ui;
    };
    if (ProfIniFile* ini = source("ForceCheck"))
        m_bForceCheckCodeText = ini->ReadInt("CHECKBARCODE", "ForceCheck", 0) != 0;
    if (ProfIniFile* ini = source("ForceCheckDays"))
        m_nCheckCodeTextDays = ini->ReadInt("CHECKBARCODE", "ForceCheckDays", 30);
}

void SystemParam::ReadCCDPos(ProfIniFile& ui)
{
    // Always ends with exactly 40 entries; a missing key reads as 0.
    m_vecCCDPos.clear();
    for (int i = 0; i < kCCDPosCount; ++i) {
        const double x = ui.ReadDouble("CCD", QStringLiteral("CCDPosX%1").arg(i), 0);
        const double y = ui.ReadDouble("CCD", QStringLiteral("CCDPosY%1").arg(i), 0);
        m_vecCCDPos.append(QPointF(x, y));
    }
}

void SystemParam::WriteCCDPos(ProfIniFile& ui) const
{
    // Writes one X and Y pair per entry, numbered from 0, however many entries the vector holds.
    for (int i = 0; i < m_vecCCDPos.size(); ++i) {
        ui.WriteDouble("CCD", QStringLiteral("CCDPosX%1").arg(i), m_vecCCDPos[i].x());
        ui.WriteDouble("CCD", QStringLiteral("CCDPosY%1").arg(i), m_vecCCDPos[i].y());
    }
}

bool SystemParam::Save(QStringList* unwritten)
{
    // The check-barcode keys are always written to uisetting.ini. From then on ReadCheckBarcode
    // finds them there and no longer uses the card file's copy.
    const bool uiWritten = IniRecordFile::Save(UiPath(), [this](ProfIniFile& ui) {
        IniWriter writer{ui};
        VisitUiKeys(writer);
        writer.Bool("CHECKBARCODE", "ForceCheck", m_bForceCheckCodeText, 0);
        writer.Int("CHECKBARCODE", "ForceCheckDays", m_nCheckCodeTextDays, 30);
        WriteCCDPos(ui);
    });
    // The card file is attempted even when uisetting.ini failed, so each file's outcome is
    // reported.
    const bool cfgWritten = IniRecordFile::Save(CfgPath(), [this](ProfIniFile& cfg) {
        IniWriter writer{cfg};
        VisitCfgKeys(writer);
    });
    if (unwritten) {
        // Cleared first, so the list names only this call's failures.
        unwritten->clear();
        if (!uiWritten)
            *unwritten << QFileInfo(UiPath()).fileName();
        if (!cfgWritten)
            *unwritten << QFileInfo(CfgPath()).fileName();
    }
    // Refreshes the mask from the flags just saved, which setters may have changed since Read.
    InitSaveLogBit();
    return uiWritten && cfgWritten;
}

QStringList SystemParam::StoreEdited(SystemParam& edited)
{
    // Instance() must already be set by Init().
    SystemParam* settings = Instance();
    QStringList unwritten;
    // When both files are written, the whole edited object is assigned, and SharedInt copies the
    // atomic values. When exactly one is written, Read reloads memory from the mixed files. When
    // neither is written, the settings in use stay untouched.
    if (edited.Save(&unwritten))
        *settings = edited;
    else if (unwritten.size() == 1)
        settings->Read(); // one of the two files took the new values: memory follows the files
    return unwritten;
}

void SystemParam::InitSaveLogBit()
{
    // Bit order: open card 0, close card 1, mark data 2, error log 3, operator 4, debug 5, bit 6
    // always clear, change param 7, running 8, trigger 9. With only the error log and debug flags
    // on, the mask is 8 + 32 = 40.
    const bool bits[] = {m_bSaveOpenCard, m_bSaveCloseCard, m_bSaveMarkData, m_bSaveErrorLog,
                         m_bSaveOperator, m_bSaveDebug, false, m_bSaveChangeParam,
                         m_bSaveRunning, m_bSaveTriger};
    int mask = 0;
    for (int bit = 0; bit < int(sizeof bits / sizeof bits[0]); ++bit) {
        if (bits[bit])
            mask |= 1 << bit;
    }
    m_nLogMask.value.store(mask, std::memory_order_relaxed);
}

void SystemParam::SetCanvas(double width, double height, double centerX, double centerY)
{
    m_dbCanvasWidth = width;
    m_dbCanvasHeight = height;
    m_dbCanvasCenterX = centerX;
    m_dbCanvasCenterY = centerY;
}

QRectF SystemParam::GetCanvasRect() const
{
    // Builds the rectangle from centre and size. Width 120, height 100 and centre (30, 30) give
    // left -30 and top -20.
    return QRectF(m_dbCanvasCenterX - m_dbCanvasWidth / 2, m_dbCanvasCenterY - m_dbCanvasHeight / 2,
                  m_dbCanvasWidth, m_dbCanvasHeight);
}

bool SystemParam::GetUsbPath(QString& path)
{
    ISystemActions& system = SystemActions::Instance();
    QString user = QStringLiteral("root");
    // The user part of the path is root unless GetCMType() returns 1. In that case it is the login
    // name, or the effective user name when there is no login name.
    if (GetCMType() == 1) {
        // Under a desktop autostart there is no login session; the drive is
        // then mounted under the effective user's name.
        if (!system.LoginName(user))
            user = system.EffectiveUserName();
        if (user.isEmpty())
            return false;
    }
    const QDir base(system.MediaRoot() + QLatin1Char('/') + user);
    const QFileInfoList entries =
        base.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::DirsLast);
    if (entries.isEmpty())
        return false;
    path = entries.first().absoluteFilePath();
    return true;
}
