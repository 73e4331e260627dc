#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>

// Type of the Modbus-controlled laser; the laser panels give the values meaning.
enum LayLaserType : int {};

class ProfIniFile;

// The one settings object of the user-interface side: read at start-up from
// "ini/uisetting.ini" and from the user-interface keys of the card library's
// "ini/REDuroRiza.cfg", changed in memory by the settings dialogs, written back
// whole by Save(). Setters change memory only; a dialog that must not let
// values act before they are stored edits and saves a copy, then assigns it.
// Written on the GUI thread; any thread may read.
class SystemParam
{
public:
    // Creates the object and reads the files; called once at start-up. A later
    // call (tests) replaces the object and must not race with its readers.
    static void Init();
    // Null before Init().
    static SystemParam* Instance();

    void Read();
    // Reads LASER_OFF_ON_INTEVAL anew from the group of the laser type the
    // card settings file names now (the laser choice or a card's own type
    // may have changed it since Read); Save() stores it back there.
    void ReadLaserOffOnInterval();
    // Writes both files and syncs them to storage; false when a file could
    // not be written (noted in the error log, its name added to unwritten).
    bool Save(QStringList* unwritten = nullptr);
    // Saves an edited copy of the settings in use, which then take what
    // reached the files: all of it, or what the one file written holds.
    // Returns the names of the files not written.
    static QStringList StoreEdited(SystemParam& edited);
    void InitSaveLogBit();
    int GetLogMask() const { return m_nLogMask.value.load(std::memory_order_relaxed); }

    // Finds the first mounted USB drive; false (path untouched) when there is none.
    bool GetUsbPath(QString& path);

    static const char* const CCD_CMD_BEG;
    static const char* const CCD_CMD_END;

    double LoopMarkDelay() const { return m_dbLoopMarkDelay; }
    void LoopMarkDelay(double delay) { m_dbLoopMarkDelay = delay; }

    int FlyMarkGetEncRange() const { return m_nEncRange; }
    void FlyMarkSetEncRange(int range) { m_nEncRange = range; }
    bool FlyMarkIsEncRangeEn() const { return m_bEncRange; }
    void FlyMarkSetEncRangeEn(bool enable) { m_bEncRange = enable; }
    void FlyMarkGetPluseQua(double& x, double& y) const { x = m_dbFlyXTrans; y = m_dbFlyYTrans; }
    void FlyMarkSetPluseQua(double x, double y) { m_dbFlyXTrans = x; m_dbFlyYTrans = y; }
    bool FlyMarkIsUsedExEnc() const { return m_bEncEx; }
    void FlyMarkSetUsedExEnc(bool used) { m_bEncEx = used; }
    bool FlyMarkIsEnInnerEnc() const { return m_bEnEncInner; }
    void FlyMarkSetEnInnerEnc(bool enable) { m_bEnEncInner = enable; }
    int FlyMarkGetInnerEncPeriod() const { return m_nEncInnerPeriodUS; }
    void FlyMarkSetInnerEncPeriod(int period) { m_nEncInnerPeriodUS = period; }
    int FlyMarkGetInnerEncDir() const { return m_nEncInnerDirectNeg; }
    void FlyMarkSetInnerEncDir(int dir) { m_nEncInnerDirectNeg = dir; }
    int FlyMarkGetOuterEncDir() const { return m_nEncOutnerDirectNeg; }
    void FlyMarkSetOuterEncDir(int dir) { m_nEncOutnerDirectNeg = dir; }
    int FlyMarkGetEncPPM() const { return m_nEncPPM; }
    void FlyMarkSetEncPPM(int ppm) { m_nEncPPM = ppm; }
    int FlyMarkGetType() const { return m_nFlyType; }
    void FlyMarkSetType(int type) { m_nFlyType = type; }

    bool EnableSoftReady() const { return m_bOut3IsSwClosed; }
    void SetEnableSoftReady(bool enable) { m_bOut3IsSwClosed = enable; }

    bool UsedWave() const { return m_bUsedWave; }
    void SetUsedWave(bool used) { m_bUsedWave = used; }
    int GetWave1() const { return m_nWaveNo1; }
    void SetWave1(int wave) { m_nWaveNo1 = wave; }
    int GetWave2() const { return m_nWaveNo2; }
    void SetWave2(int wave) { m_nWaveNo2 = wave; }
    int GetWave4() const { return m_nWaveNo4; }
    void SetWave4(int wave) { m_nWaveNo4 = wave; }
    int GetWave8() const { return m_nWaveNo8; }
    void SetWave8(int wave) { m_nWaveNo8 = wave; }

    bool IsEnableUserManager() const { return m_bEnableUserManager; }
    void SetEnableUserManager(bool enable) { m_bEnableUserManager = enable; }
    bool GetEnableLayLaser() const { return m_bEnableLayLaser; }
    void SetEnableLayLaser(bool enable) { m_bEnableLayLaser = enable; }
    LayLaserType GetLayLaserType() const { return m_eLayLaserType; }
    void SetLayLaserType(LayLaserType type) { m_eLayLaserType = type; }

    void SetCanvas(double width, double height, double centerX, double centerY);
    QRectF GetCanvasRect() const;
    bool InvertX() const { return m_bInvertX; }
    void SetInvertX(bool invert) { m_bInvertX = invert; }
    bool InvertY() const { return m_bInvertY; }
    void SetInvertY(bool invert) { m_bInvertY = invert; }

    int GetChangeLayerDelay() const { return m_nChangeWaveNoDelay; }
    void SetChaneLayerDelay(int delayMs) { m_nChangeWaveNoDelay = delayMs; }
    double GetMaxDA() const { return m_dbMaxDA; }
    // Above 10 V is stored as 10 V.
    void SetMaxDA(double volts) { m_dbMaxDA = volts > 10.0 ? 10.0 : volts; }
    void GetPasteOffSet(double& x, double& y) const { x = m_dbPasteOffsetX; y = m_dbPasteOffsetY; }
    void SetPasteOffset(double x, double y) { m_dbPasteOffsetX = x; m_dbPasteOffsetY = y; }

    bool GetSaveErrorLog() const { return m_bSaveErrorLog; }
    void SetSaveErrorLog(bool on) { m_bSaveErrorLog = on; }
    bool GetSaveOpenCard() const { return m_bSaveOpenCard; }
    void SetSaveOpenCard(bool on) { m_bSaveOpenCard = on; }
    bool GetSaveCloseCard() const { return m_bSaveCloseCard; }
    void SetSaveCloseCard(bool on) { m_bSaveCloseCard = on; }
    bool GetSaveMarkData() const { return m_bSaveMarkData; }
    void SetSaveMarkData(bool on) { m_bSaveMarkData = on; }
    bool GetSaveOperator() const { return m_bSaveOperator; }
    void SetSaveOperator(bool on) { m_bSaveOperator = on; }
    bool GetSaveDebug() const { return m_bSaveDebug; }
    void SetSaveDebug(bool on) { m_bSaveDebug = on; }
    bool GetSaveChangeParam() const { return m_bSaveChangeParam; }
    void SetSaveChangeParam(bool on) { m_bSaveChangeParam = on; }
    bool GetSaveTriger() const { return m_bSaveTriger; }
    void SetSaveTriger(bool on) { m_bSaveTriger = on; }
    bool GetSaveRunningLog() const { return m_bSaveRunning; }
    void SetSaveRunningLog(bool on) { m_bSaveRunning = on; }
    // The disk keeper reads the days in its own thread.
    int GetLogDays() const { return m_nSaveLogDays.value.load(std::memory_order_relaxed); }
    void SetLogDays(int days) { m_nSaveLogDays.value.store(days, std::memory_order_relaxed); }

    int GetCCDTimeOut() const { return m_nCCDTimeOut; }
    void SetCCDTimeOut(int timeoutMs) { m_nCCDTimeOut = timeoutMs; }
    int GetCCDCircleDPI() const { return m_nCCDCircleDPI; }
    void SetCCDCircleDPI(int dpi) { m_nCCDCircleDPI = dpi; }
    QString GetStaticIP() const { return m_strStaticIP; }
    void SetStaticIP(QString ip) { m_strStaticIP = ip; }
    int GetScribePort() const { return m_nScribePort; }
    void SetScribePort(int port) { m_nScribePort = port; }
    QVector<QPointF> GetCCDPos() const { return m_vecCCDPos; }
    void SetCCDPos(const QVector<QPointF>& positions) { m_vecCCDPos = positions; }

    int GetStartUpMark() const { return m_nStartUpMark; }
    void SetStartUpMark(int action) { m_nStartUpMark = action; }
    bool ForceCheckCodeText() const { return m_bForceCheckCodeText; }
    void SetForceCheckCodeText(bool force) { m_bForceCheckCodeText = force; }
    int CheckCodeTextDays() const { return m_nCheckCodeTextDays; }
    void SetCheckCodeTextDays(int days) { m_nCheckCodeTextDays = days; }

    QString GetCardName() const { return m_strCardName; }
    void SetCardName(QString name) { m_strCardName = name; }
    bool GetSysMode() const { return m_bSysMode; }
    void SetSysMode(bool on) { m_bSysMode = on; }
    int GetWorkMode() const { return m_nWorkMode; }
    void SetWorkMode(int mode) { m_nWorkMode = mode; }
    int EnableCodeTool() const { return m_nUseCodeTool; }
    void SetEnableCodeTool(int on) { m_nUseCodeTool = on; }
    int EnableWaveForm() const { return m_nUseWaveFormFeature; }
    void SetEnableWaveForm(int on) { m_nUseWaveFormFeature = on; }
    int EnableFlyMarkTool() const { return m_nEnableFlyMarkTool; }
    void SetEnableFlyMarkTool(int on) { m_nEnableFlyMarkTool = on; }
    int EnableCcdTool() const { return m_nEnableCcdTool; }
    void SetEnableCcdTool(int on) { m_nEnableCcdTool = on; }
    int EnableSplitLaserSet() const { return m_nEnableSplitLaserSet; }
    void SetEnableSplitLaserSet(int on) { m_nEnableSplitLaserSet = on; }
    int EnableLaserHost_MAX() const { return m_nEnableLaserHost_MAX; }
    void SetEnableLaserHost_MAX(int on) { m_nEnableLaserHost_MAX = on; }
    bool UsedBufLoop() const { return m_bUsedBufLoop; }
    void SetBufLoop(bool on) { m_bUsedBufLoop = on; }
    bool EnableTriggerWhenRedLoop() const { return m_bEnableTriggerWhenRedLoop; }
    void SetEnableTriggerWhenRedLoop(bool on) { m_bEnableTriggerWhenRedLoop = on; }
    bool GetMarkDebugMode() const { return m_bMarkDebugMode; }
    void SetMarkDebugMode(bool on) { m_bMarkDebugMode = on; }
    int GetZAxisnum() const { return m_nZAxisnum; }
    void SetZAxisnum(int axis) { m_nZAxisnum = axis; }
    // Base address ("http://host:port") of the server that offers firmware
    // and software updates; empty: no update is looked for on a server.
    QString GetUpdateServer() const { return m_strUpdateServer; }
    void SetUpdateServer(const QString& address) { m_strUpdateServer = address; }
    // Host name or address of the network time server.
    QString GetNtpServer() const { return m_strNtpServer; }
    void SetNtpServer(const QString& host) { m_strNtpServer = host; }

    // Read and written directly by the main window, the settings dialog, the
    // marking loop and the card interface; named after their keys.
    double FlyAngelTrans = 0;
    double dbFlyRotateCentX = 0;
    double dbFlyRotateCentY = 0;
    int Type = 0;              // custom interface: 0 none, 1 global custom window, 2 embedded galvo window
    int HideMenu = 0;
    int EnableShortCut = 1;
    int EnableIO = 1;
    bool FirstPointDelay = false;
    int FirstPointDelayTime = 10;  // microseconds
    int EndPointType = 0;      // galvo after a list: 0 origin, 1 last point
    bool bCloseFeedback = false;
    int LASER_OFF_ON_INTEVAL = 0;  // microseconds
    int HowLongTimeFirstBuf = 0;   // microseconds
    double dbValideBufferSpacePercent = 0;
    double dbValideBufPercentTransThread = 0;
    double dbCanSleepValidSpacePercent = 0;
    bool bRecordInThread = false;

private:
    // A value other threads read (the log mask, the log days); a copy of the
    // settings (an edited set saved before it replaces the one in use) takes
    // its value along.
    struct SharedInt {
        std::atomic<int> value;
        explicit SharedInt(int initial) : value(initial) {}
        SharedInt(const SharedInt& other) : value(other.value.load(std::memory_order_relaxed)) {}
        SharedInt& operator=(const SharedInt& other)
        {
            value.store(other.value.load(std::memory_order_relaxed), std::memory_order_relaxed);
            return *this;
        }
    };

    SystemParam();
    template <class Io> void VisitUiKeys(Io& io);
    template <class Io> void VisitCfgKeys(Io& io);
    void ReadCCDPos(ProfIniFile& ui);
    void ReadOffOnIntervalGroup(ProfIniFile& cfg);
    void WriteCCDPos(ProfIniFile& ui) const;
    void ReadCheckBarcode(ProfIniFile* ui, ProfIniFile& cfg);

    static SystemParam* g_pInstance;

    // The group LASER_OFF_ON_INTEVAL was read from, where a save puts it.
    const char* m_pOffOnIntervalGroup = "FIBER";

    double m_dbLoopMarkDelay = 50;
    int m_nEncRange = 0;
    bool m_bEncRange = true;
    double m_dbFlyXTrans = 1.0;
    double m_dbFlyYTrans = 1.0;
    bool m_bEncEx = true;
    bool m_bEnEncInner = true;
    int m_nEncInnerPeriodUS = 5;
    int m_nEncInnerDirectNeg = 0;
    int m_nEncOutnerDirectNeg = 0;
    int m_nEncPPM = 100;
    int m_nFlyType = 0;
    bool m_bOut3IsSwClosed = false;
    bool m_bUsedWave = false;
    int m_nWaveNo1 = 11;
    int m_nWaveNo2 = 12;
    int m_nWaveNo4 = 13;
    int m_nWaveNo8 = 14;
    bool m_bEnableUserManager = false;
    bool m_bEnableLayLaser = false;
    LayLaserType m_eLayLaserType = LayLaserType(0);
    double m_dbCanvasWidth = 120;
    double m_dbCanvasHeight = 100;
    double m_dbCanvasCenterX = 30;
    double m_dbCanvasCenterY = 30;
    bool m_bInvertX = false;
    // Texts, codes and imported drawings are laid out with y growing upwards;
    // a fresh installation shows them so. A settings file without the key
    // still reads 0 (see Read), so existing machines keep their canvas.
    bool m_bInvertY = true;
    int m_nChangeWaveNoDelay = 5;
    double m_dbMaxDA = 10.0;
    double m_dbPasteOffsetX = 0;
    double m_dbPasteOffsetY = 0;
    bool m_bSaveErrorLog = true;
    bool m_bSaveOpenCard = false;
    bool m_bSaveCloseCard = false;
    bool m_bSaveMarkData = false;
    bool m_bSaveOperator = false;
    bool m_bSaveDebug = false;
    bool m_bSaveChangeParam = false;
    bool m_bSaveTriger = false;
    bool m_bSaveRunning = false;
    SharedInt m_nLogMask{0};
    SharedInt m_nSaveLogDays{1};
    int m_nCCDTimeOut = 3000;
    int m_nCCDCircleDPI = 72;
    QString m_strStaticIP = QStringLiteral("192.168.5.200");
    int m_nScribePort = 10306;
    QVector<QPointF> m_vecCCDPos = QVector<QPointF>(40, QPointF(0, 0));
    int m_nStartUpMark = 0;
    bool m_bForceCheckCodeText = false;
    int m_nCheckCodeTextDays = 30;
    QString m_strCardName;
    bool m_bSysMode = false;
    int m_nWorkMode = 0;
    int m_nUseCodeTool = 1;
    int m_nUseWaveFormFeature = 1;
    int m_nEnableFlyMarkTool = 1;
    int m_nEnableCcdTool = 1;
    int m_nEnableSplitLaserSet = 1;
    int m_nEnableLaserHost_MAX = 0;
    bool m_bUsedBufLoop = false;
    bool m_bEnableTriggerWhenRedLoop = false;
    bool m_bMarkDebugMode = false;
    int m_nZAxisnum = 3;
    QString m_strUpdateServer;
    QString m_strNtpServer = QStringLiteral("pool.ntp.org");
};
