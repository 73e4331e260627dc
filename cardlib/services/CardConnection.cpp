/*
 * Opens, checks and closes the card link and loads the settings into the library and the card.
 * TQ_InitCard reads PID and CARDNO from the settings file, opens the link through
 * OpenCardBigEvent, reads the hardware version and synchronises with the card. TQ_SetCardParaFile
 * then runs SetCardParaFile, which rereads the parameters, checks ConformCompatible and can write
 * calibration, initialisation commands and the settling time to flash. Each big event marks the
 * system busy with ConformSysIdleAndSetItBusy and releases it with ReleaseSystem2Idle once the
 * busy mark is granted. g_Driver_Conn, shared with the driver, tells whether the link is up.
 */
#include "CardConnection.h"

#include "calibration/CScan.h"
#include "engine/MarkTask.h"
#include "engine/RecordThread.h"
#include "engine/TransferTests.h"
#include "engine/YLog.h"
#include "include/TQMarkCardLib.h"
#include "motion/AxisInterface.h"
#include "motion/CFlyEncode.h"
#include "services/AfxMessage.h"
#include "services/CAdmin.h"
#include "services/CBrokenBlock.h"
#include "services/CIniCfg.h"
#include "services/CardHelpers.h"
#include "services/CardTask.h"
#include "services/ExportFrame.h"
#include "services/FlashMap.h"
#include "services/LoadInit.h"
#include "services/OffLine.h"
#include "services/SystemPara.h"

#include <cstring>
#include <new>

namespace {

// 13449 is 0x3489, the hex form in which it is logged and compared with the cards' library
// requirements, such as the 0x3300 default.
constexpr unsigned kLibraryVersion = 13449;

// Logs and shows the text under the ConformCompatible tag and returns false, so each check can end
// with return Refuse(...).
bool Refuse(const std::string& text)
{
    ReportAndShow("ConformCompatible", text);
    return false;
}

// Baud goes in bits 0–5 (higher bits are cut), even/odd in bit 8, and bit 31 is set when parity is
// 0. Example: parity 1, evenOdd 1, baud 5 gives 0x105.
uint32_t SerialWord(int parity, int evenOdd, int baud)
{
    return ((static_cast<uint32_t>(evenOdd) & 1) << 8) | (static_cast<uint32_t>(baud) & 63) |
           (parity == 0 ? 0x80000000u : 0u);
}

bool CheckVknVersion(uint32_t requiredVkn)
{
    tagCMD state{};
    g_Driver.SendFastCmd(FAST_VKN_GET_STATE, 0, 0, &state);
    // With bit 28 of the state's p2 clear there is no VKN version to judge, so the check passes.
    if (!((state.p2 >> 28) & 1))
        return true;
    // The version is bits 20–25 of p2. Example: p2 = 0x10C00000 gives bit 28 set, v = 0x10C & 0x3F
    // = 12, and bit 26 clear (no YLS).
    const uint32_t v = (state.p2 >> 20) & 0x3F;
    logInfo.w("ConformCompatible", YLog::Info, "VKN版本:%x", v);
    if (v == 9)
        return Refuse("该分光卡版本09存在设计错误，请联系供应商升级");
    // The card's YLS flag (bit 26) and the software's bYLS must agree in both directions.
    const bool cardYls = (state.p2 >> 26) & 1;
    if (cardYls && g_Sys.bYLS == 0)
        return Refuse("分光卡配置为YLS，软件未配置为YLS，请确认使用");
    if (!cardYls && g_Sys.bYLS == 1)
        return Refuse("分光卡未配置为YLS，软件配置为YLS，请确认使用");
    const std::string vknLow = std_string_format(
        "VKN卡版本 (%x) 过低，不兼容当前TQU1000卡版本（%x），请升级VKN卡！", v, requiredVkn);
    // Below version 10 only the TQU1000's required VKN version counts; the library and card
    // requirements are not checked. With requiredVkn 0 this always passes.
    if (v < 10)
        return v >= requiredVkn ? true : Refuse(vknLow);
    // Versions 10 and 11 keep these fixed requirements; above 11 the VKN card reports them,
    // library in the low 16 bits of p2 and card version in the high 16.
    uint32_t needLibrary = 0x3300;
    uint32_t needCard = 59;
    if (v > 11) {
        tagCMD need{};
        g_Driver.SendFastCmd(FAST_VKN_GET_VerNeed, 0, 0, &need);
        needLibrary = need.p2 & 0xFFFF;
        needCard = need.p2 >> 16;
    }
    if (v < requiredVkn)
        return Refuse(vknLow);
    if (kLibraryVersion < needLibrary)
        return Refuse(std_string_format(
            "库版本 (%x) 过低，不兼容当前VKN卡版本\r\n请下载最新库 ( 版本 ≥ %x )", kLibraryVersion,
            needLibrary));
    if (static_cast<uint32_t>(g_Sys.nCardVer) < needCard)
        return Refuse("TQU1000卡版本过低，不兼容当前VKN卡版本，请升级TQU1000卡！");
    return true;
}

} // namespace

int OpenCardBigEvent()
{
    // Cleared before the busy check, so even a refused open leaves it false.
    g_admin.bSynchronised = false;
    const int busy = ConformSysIdleAndSetItBusy(EVENT_CARD_OPENING);
    // A busy refusal returns at once and releases nothing, because nothing was marked busy.
    if (busy != 0)
        return busy;
    const int result = GuardedBody("OpenCardBigEvent", [] {
        // A link left open is closed first so the new open starts clean. The device number is PID
        // minus 0x8000, e.g. the default 32768 gives 0.
        g_Driver.LockAndCloseDriver();
        if (g_Driver.LockAndOpenDriver(static_cast<uint16_t>(g_Sys.PID - 0x8000)) == 0) {
            g_Driver_Conn = true;
            return 0;
        }
        // Closing after a failed open releases the device lock that LockAndOpenDriver may have
        // taken.
        g_Driver.LockAndCloseDriver();
        LogBoth("OpenCardBigEvent", std_string_format("打开卡 %d 失败", static_cast<int>(g_Sys.PID)));
        return 1;
    });
    // Runs whatever GuardedBody returns, so the system never stays busy after the event.
    ReleaseSystem2Idle();
    return result;
}

int CloseDrverBigEvent()
{
    // Without a link the event is refused before the busy state is touched.
    if (!g_Driver_Conn)
        return TQ_ERR_NOT_CONNECTED;
    const int busy = ConformSysIdleAndSetItBusy(EVENT_CARD_CLOSING);
    if (busy != 0)
        return busy;
    // The link is closed on purpose here: that is the event's success.
    int result = 0;
    const int failed = GuardedBody("CloseDrverBigEvent", [] {
        // Outside debug-open mode the card gets command 82 with 1 and 0x20; TQ_InitCard sends the
        // same selector with 0.
        if (!g_Sys.bDebugOpen)
            g_Driver.SendFastCmd(82, 1, 0x20);
        return 0;
    });
    if (failed != 0)
        result = failed;
    // The link is closed even when that command failed.
    g_Driver.LockAndCloseDriver();
    ReleaseSystem2Idle();
    return result;
}

bool ConformCompatible()
{
    if (g_Sys.CardVertion != 6)
        return Refuse("配置文件不是V6版本，请重新打补丁");
    tagCMD hardware{};
    // Only the reply is used here; the version itself comes from g_Sys.nCardVer, which TQ_InitCard
    // set.
    g_Driver.SendFastCmd(81, 0, 0, &hardware);
    logInfo.w("ConformCompatible", YLog::Info, "TQU版本:%x", g_Sys.nCardVer);
    const int version = g_Sys.nCardVer;
    uint32_t requiredLibrary = 0;
    uint32_t requiredVkn = 0;
    // Versions 64–67 use fixed requirements; from 68 the reply carries them. Example: p2 =
    // 0x000B3400 asks for library 0x3400 and VKN 11, and 0x3489 passes. Below 64 both stay 0 and
    // the library check is skipped.
    if (version >= 64 && version <= 67) {
        requiredLibrary = 0x3300;
        requiredVkn = 10;
    } else if (version >= 68) {
        requiredLibrary = hardware.p2 & 0xFFFF;
        requiredVkn = (hardware.p2 >> 16) & 0xFF;
    }
    if (version >= 64 && kLibraryVersion < requiredLibrary)
        return Refuse(std_string_format(
            "库版本 (%x) 过低，不兼容当前TQU1000卡版本\r\n请下载最新库 ( 版本 ≥ %x )",
            kLibraryVersion, requiredLibrary));
    // LASER_TYPE 2 needs a card version above 52.
    if (g_Sys.LASER_TYPE == 2 && version <= 52)
        return Refuse("Fiber卡版本过低，不兼容，请使用旧补丁，或升级板卡！");
    // The VKN checks run only in VKN mode.
    if (!g_Sys.bVknMode)
        return true;
    return CheckVknVersion(requiredVkn);
}

void SetPara2Card(std::vector<tagOffCMD>& list)
{
    const SystemPara& s = g_Sys;
    // Entries are stored in push order, and SetFlyPara appends its own at the end.
    const auto add = [&list](uint16_t code, uint32_t p1, uint32_t p2) {
        list.push_back(tagOffCMD::Make(code, p1, p2));
    };
    // Example: bCloseFeedback 1, nScanType 3, limit 0 and a feedback time of 0.5 ms give 0x2 | 0x8
    // | 0x10 | (50 << 16) = 0x0032001A.
    const uint32_t scanWord = ((static_cast<uint32_t>(s.bCloseFeedback) & 1) << 1) |
                              ((s.nScanFeedbackDisLimit != 0 ? 1u : 0u) << 2) |
                              ((s.nScanType != 0 ? 1u : 0u) << 3) |
                              ((s.nScanType == 3 ? 1u : 0u) << 4) |
                              ((s.nScanType == 1 ? 1u : 0u) << 5) |
                              (static_cast<uint32_t>(s.nScanFeedbackTimeAllowMs * 100) << 16);
    add(1, scanWord,
        static_cast<uint32_t>(s.MIRCO_MOVE_VEL) | (static_cast<uint32_t>(s.nScanFeedbackDisLimit) << 16));
    add(8, static_cast<uint32_t>(s.nScanStepLimit), 0);
    add(6, 1, static_cast<uint32_t>(s.bCardNotCaliBox) & 1);
    add(5, static_cast<uint32_t>(s.nArriveTime),
        (static_cast<uint32_t>(s.nArriveNear) & 0xFFFF) + (s.bScanSpiClose == 1 ? 0x10000u : 0u));
    const CIniCfg cfg = SettingsFile();
    const std::string prefix = CardKeyPrefix();
    // The calibration gains are read per card under the card's key prefix and default to 5368627
    // each.
    add(2, static_cast<uint32_t>(cfg.GetProfileInt("Calibration", (prefix + "CaliKx").c_str(), 5368627)),
        static_cast<uint32_t>(cfg.GetProfileInt("Calibration", (prefix + "CaliKy").c_str(), 5368627)));
    // The CCD timeout is scaled by 48000, and the mode's low 3 bits sit in bits 28–30 above the
    // serial word.
    add(49, static_cast<uint32_t>(s.CCD_TIMEOUT * 48000),
        ((static_cast<uint32_t>(s.CCD_MODE) & 7) << 28) | SerialWord(s.CCD_EParity, s.nCCDEven1Odd0, s.CCD_BAUD));
    add(113, 0, SerialWord(s.UART_EParity, s.nUartEven1Odd0, s.UART_BAUD));
    add(36, ((static_cast<uint32_t>(s.bIgnoreSubCard) & 1) << 12) | (static_cast<uint32_t>(s.IoInFromVkn) & 1),
        ((static_cast<uint32_t>(s.nOutRev) & 0xFF) << 16) |
            ((static_cast<uint32_t>(s.scanAdSampleFre10us) << 8) & 0x2F00) |
            static_cast<uint32_t>(s.nAdFilter));
    add(40, static_cast<uint32_t>(s.nRecordMask),
        static_cast<uint32_t>(s.bRecordScan) | (static_cast<uint32_t>(s.bRecordDA) * 2));
    add(37, 2, static_cast<uint32_t>(s.bOut3IsSwClosed));
    add(37, 4, ((static_cast<uint32_t>(s.bForbidLaserIOEn) & 1) << 16) |
                   (static_cast<uint32_t>(s.nForbidLaserIOMask) & 0xFFFF));
    // Four command-82 entries follow, each with its own p2 selector and the value in p1.
    add(82, static_cast<uint32_t>(s.nMotorScanAxis), 0x200);
    add(82, static_cast<uint32_t>(s.bYLS), 0x800);
    add(82, (s.bVknMode && s.IoInFromVkn == 1) ? 1u : 0u, 0x1000);
    add(82, s.bForceSwitchLs ? 1u : 0u, 0x2000);
    add(84, 0, static_cast<uint32_t>(s.OverTimeAlarm));
    add(91, static_cast<uint32_t>(s.bLaserOverTimeAlarmEn), static_cast<uint32_t>(s.nLaserOverTimeAlarmCnt));
    g_Sys.SetFlyPara(&list);
}

void ConformInitCmdOnFlash()
{
    std::vector<tagOffCMD> list;
    SetPara2Card(list);
    uint8_t page[kFlashPage] = {};
    // Commands beyond one page are dropped with a log line rather than spilling into the next
    // page.
    if (list.size() > static_cast<size_t>(kMaxOffCmdsPerPage)) {
        LogBoth("ConformInitCmdOnFlash", "too many initialisation commands for one page");
        list.resize(kMaxOffCmdsPerPage);
    }
    std::memcpy(page, list.data(), list.size() * sizeof(tagOffCMD));
    page[kFlashPage - 1] = 0xA5;
    // The flush follows only when the page was written to PAEG_INIT_CMD.
    if (g_brokenBlock.ConformTheDataOnFlashAddr(page, 1, PAEG_INIT_CMD))
        FlushAndSuccess(4, 0x20000004, 4);
}

int ConformDataOnFlash()
{
    uint32_t cursor = 0;
    // The bad-block table is checked before any page is written. The flash steps run in this order
    // and their results are not checked, so this always returns 0.
    g_brokenBlock.Table().checkGoodPageWithBBT(cursor);
    g_scan.ConformCaliTableOnFalsh();
    ConformInitCmdOnFlash();
    ConformConInitBufOnFlash();
    if (g_Sys.wob || g_Sys.bTquVKN) {
        FLASH_HEAD header;
        ReadOffFileHead(header);
        const uint32_t wanted =
            g_Sys.bTquVKN ? 2000u : static_cast<uint32_t>(g_Sys.nWobDocNoStableTmUs);
        if (header.SettlingTime() != wanted) {
            header.SetSettlingTime(wanted);
            SetOffFileHead(header);
        }
    }
    return 0;
}

bool SetCardParaFile()
{
    // Cleared first, so any failed step leaves the library marked uninitialised.
    g_admin.bInitialised = false;
    unsigned int word = 0;
    if (TQ_GetHdVer(&word) != 0)
        return false;
    // The top 12 bits of the hardware word equal 33 while the card is in upgrade mode, so the push
    // is refused.
    if ((word >> 20) == 33) {
        ReportAndShow("SetCardParaFile", "板卡处于升级模式，无法打开");
        return false;
    }
    g_Sys.ReadPara();
    g_Sys.InitParaFly(true);
    g_FlyEncode.Configure();
    UpdateMotorPara();
    g_scan.SetCaliPara();
    g_Sys.ReadParaDependsOnOther(true);
    // Compatibility is checked after all parameters are read and before anything is written to
    // flash, so an incompatible card gets no data.
    if (!ConformCompatible())
        return false;
    // Flash contents are refreshed only when bUpdateParaInCardWhenOpen is 1.
    if (g_Sys.bUpdateParaInCardWhenOpen == 1)
        ConformDataOnFlash();
    g_admin.bInitialised = true;
    logInfo.w("SetCardParaFile", YLog::Info, "%d", 0);
    return true;
}

extern "C" {

int TQ_InitCard(void)
{
    LoadInit();
    ReleaseTaskOfLostLink();
    g_Sys.nCardKind = 1;
    g_Sys.nCmdTimeout = 10;
    g_Sys.nAxisCount = 0;
    const CIniCfg cfg = SettingsFile();
    // PID and CARDNO default to 32768, which gives device 0 in OpenCardBigEvent.
    g_Sys.PID = static_cast<uint16_t>(cfg.GetProfileInt("HARDWARE", "PID", 32768));
    g_Sys.CARDNO = static_cast<uint16_t>(cfg.GetProfileInt("HARDWARE", "CARDNO", 32768));
    logInfo.w("TQ_InitCard", YLog::Info, "卡号:%d   V6版本:%x", g_Sys.PID, kLibraryVersion);
    // linkOpened records a successful open, so a later refusal or exception can close the link
    // again.
    bool linkOpened = false;
    bool opened = false;
    try {
        opened = [&] {
            if (OpenCardBigEvent() != 0)
                return false;
            linkOpened = true;
            unsigned int word = 0;
            if (TQ_GetHdVer(&word) != 0)
                return false;
            const int version = CardVersionByte(word);
            g_Sys.nCardVer = version;
            g_Sys.bNewBoxCali = 1;
            if (!g_Sys.ConformConfigByVer(version))
                return false;
            // Debug-open mode stops after the configuration check, skipping command 82, the
            // synchronisation and the PID_pre update.
            if (g_Sys.bDebugOpen == 1)
                return true;
            if (version <= 47) {
                AfxMessageBox("补丁为V3版本，卡不是V3版本，请配套使用", 8);
                return false;
            }
            g_Driver.SendFastCmd(82, 0, 0x20);
            if (!g_admin.SynSystemWithCard())
                return false;
            // The card number in use is stored as PID_pre and logged only when it differs from the
            // stored one.
            const int previous = cfg.GetProfileInt("HARDWARE", "PID_pre", 32768);
            if (previous != g_Sys.PID) {
                cfg.SetProfileInt("HARDWARE", "PID_pre", g_Sys.PID);
                logErr.w("TQ_InitCard", YLog::Info, "CardNo Change to %d", g_Sys.PID);
            }
            return true;
        }();
    } catch (const MyException& e) {
        e.Show();
    } catch (const std::bad_alloc&) {
        ReportCode("TQ_InitCard", TQ_ERR_NO_MEMORY);
    } catch (const std::exception& e) {
        LogBoth("TQ_InitCard", std::string("unexpected failure: ") + e.what());
    }
    if (opened)
        return 0;
    // A card that was opened and then refused is released again, so the
    // driver and the device lock do not stay held by a card nobody uses.
    if (linkOpened)
        g_Driver.LockAndCloseDriver();
    g_Driver_Conn = false;
    return 1;
}

int TQ_SetCardParaFile(const char*)
{
    // The path argument is ignored. The result is 0 on success, 2 when refused with the link still
    // up, and 1 when the link is gone.
    return BigEventFrame("TQ_SetCardParaFile", EVENT_CARD_INITIALIZING, [] {
        if (SetCardParaFile())
            return 0;
        // The push was refused (or the link dropped): the caller must know.
        return g_Driver_Conn ? 2 : 1;
    });
}

int TQ_CloseCard(void)
{
    // Outside debug-open mode the library goes off-line and stops its threads first, waiting up to
    // 3000 ms. A timeout is only logged, and the close still runs.
    if (!g_Sys.bDebugOpen) {
        SetOffLineMode();
        if (bRecordThreadRunning || bMonitorThreadRunning) {
            if (!StopLibraryThreads(kThreadStopTimeoutMs))
                LogBoth("TQ_CloseCard", "the library's threads did not end in time");
        }
    }
    return CloseDrverBigEvent();
}

int TQ_GetCardsNo(unsigned short* a, unsigned short* b)
{
    LoadInit();
    const int busy = ConformSysIdleAndSetItBusy(EVENT_GET_CARDS_NO);
    if (busy != 0)
        return busy;
    // The driver's result is ignored; once the busy mark is granted this returns 0. The 88 is
    // passed as GetCardsNo's magic argument.
    g_Driver.GetCardsNo(a, b, 88);
    ReleaseSystem2Idle();
    return 0;
}

int debug_OpenCard2GetMsg(int flag)
{
    // The flag is stored only; TQ_InitCard, CloseDrverBigEvent and TQ_CloseCard read it later.
    g_Sys.bDebugOpen = flag;
    return 0;
}

} // extern "C"
