/*
 * Manages the card's off-line storage. Documents and a reset buffer are copied from files into
 * flash page by page through g_brokenBlock, and a header page describing 16 document entries is
 * built, read and written. ResetCardFlash chains these steps: it writes a fresh header, fills each
 * of slots 0 to 15 with erased data, then writes the reset buffer. Each extern "C" export runs its
 * work inside BigEventFrame under an event code and returns the frame's result.
 */
#include "OffLine.h"

#include "calibration/CCaliLink.h"
#include "calibration/CScan.h"
#include "engine/TransferTests.h"
#include "engine/YLog.h"
#include "services/CAdmin.h"
#include "services/CBrokenBlock.h"
#include "services/CardConnection.h"
#include "services/CardHelpers.h"
#include "services/CardInfo.h"
#include "services/CardTask.h"
#include "services/Crc.h"
#include "services/ExportFrame.h"
#include "services/FlashMap.h"
#include "services/LibPaths.h"
#include "services/MessageTable.h"
#include "services/MyException.h"
#include "services/SystemPara.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstring>
#include <vector>

namespace {

// DownLoadOffFile treats this slot number as the reset buffer rather than a document slot.
constexpr int kResetSlot = 99;
constexpr uint16_t kEntryTag = 0x5AA5;
// TQ_SetFlag marks the parameters as loaded only for this value.
constexpr int kSetFlagGuard = 0x54514631;

// Both helpers store values low byte first, whatever the host's byte order.
void Put16(uint8_t* at, uint16_t v)
{
    at[0] = static_cast<uint8_t>(v);
    at[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The address lies two PAEG_INIT_BUF_STEP steps past PAEG_INIT_BUF_BASE.
uint32_t ResetBufferAddress()
{
    return PAEG_INIT_BUF_BASE + 2 * PAEG_INIT_BUF_STEP;
}

// Whether the card can hold off-line documents (cards above version 68 say so
// through their flash).
bool OffLineCapable(bool forced, bool& refuse)
{
    // Returns true for card versions up to 68 and for check type 1. For check type 2 it returns
    // true only when flash ID bytes 1 and 2 match. Every other case returns false and sets refuse
    // to the forced flag, so only a forced request becomes an error.
    refuse = false;
    if (g_Sys.nCardVer <= 68)
        return true;
    if (g_Sys.nCheckFlashType == 1)
        return true;
    if (g_Sys.nCheckFlashType == 2) {
        uint8_t id[kFlashPage] = {};
        g_brokenBlock.ReadID(id);
        if (id[1] == 0xEC && id[2] == 0xDA)
            return true;
        if (forced) {
            uint32_t word = 0;
            // The first four ID bytes are reported as one word in host byte order.
            std::memcpy(&word, id, 4);
            ReportAndShow("DownLoadOffFile", std_string_format("flash id 异常 %x", word));
        }
    }
    refuse = forced;
    return false;
}

std::string OffLineFilePath()
{
    return GetExePath() + "OffLineFile.tmp";
}

} // namespace

uint32_t FLASH_HEAD::SettlingTime() const
{
    // The value sits at header bytes 3 to 6, between the PID byte and the first entry at byte 7.
    uint32_t v = 0;
    std::memcpy(&v, bytes + 3, 4);
    return v;
}

void FLASH_HEAD::SetSettlingTime(uint32_t us)
{
    Put32(bytes + 3, us);
}

void ReadOffFileHead(FLASH_HEAD& header)
{
    uint8_t page[kFlashPage] = {};
    // An unreadable header page raises code 2 with the show flag set.
    if (!g_brokenBlock.ReadOnePageWithBBT(PAEG_HEAD, page)) {
        LogBoth("ReadOffFileHead", "header page unreadable");
        throw MyException(true, 2);
    }
    // The header lies at byte 1488 of the page; the rest of the page is not kept.
    std::memcpy(header.bytes, page + FLASH_HEAD::kPageOffset, sizeof header.bytes);
}

void SetOffFileHead(FLASH_HEAD& header)
{
    NoticeCardInvalidPara(1);
    // Each entry's first byte is set to 0xFF only for check type 0 or card kind 1. ReadPara sets
    // the kind to 1, which also forces check type 0 in InitParaMain.
    const bool checkByte = g_Sys.nCheckFlashType == 0 || g_Sys.nCardKind == 1;
    for (int k = 0; k < FLASH_HEAD::kEntries; ++k) {
        uint8_t* entry = header.Entry(k);
        Put16(entry + 21, 0x8000);
        Put16(entry + 23, 0x8000);
        if (checkByte)
            entry[0] = 0xFF;
    }
    uint8_t page[kFlashPage] = {};
    std::memcpy(page + FLASH_HEAD::kPageOffset, header.bytes, sizeof header.bytes);
    // The page's last byte becomes 0xA5 before the write, as DownLoadOffFile also does for NOR
    // reset pages.
    page[kFlashPage - 1] = 0xA5;
    WritePage2MFlash(PAEG_HEAD, page);
    FlushAndSuccess(4, 1, 1);
}

void ResetOffLineFileHead(FLASH_HEAD& header)
{
    // Layout built here: the 16-bit value 2 at bytes 0 to 1, the PID's low byte at byte 2, a
    // settling time of 5000 at bytes 3 to 6, then 16 entries of 33 bytes from byte 7. That makes 7
    // + 16 x 33 = 535 bytes in all.
    std::memset(header.bytes, 0, sizeof header.bytes);
    Put16(header.bytes, 2);
    header.bytes[2] = static_cast<uint8_t>(g_Sys.PID & 0xFF);
    header.SetSettlingTime(5000);
    for (int k = 0; k < FLASH_HEAD::kEntries; ++k) {
        uint8_t* entry = header.Entry(k);
        entry[0] = 0xFF;
        Put16(entry + 21, 0x8000);
        Put16(entry + 23, 0x8000);
        // Each entry's tag differs by its index: entry 3 stores 0x5AA5 ^ 6 = 0x5AA3.
        Put16(entry + 29, static_cast<uint16_t>(kEntryTag ^ (2 * k)));
        Put16(entry + 31, 1);
    }
}

int DownLoadOffFile(const std::string& path, int slot, bool forced)
{
    const QFileInfo info(QString::fromStdString(path));
    const double sizeKb = info.size() / 1024.0;
    // Slots 0 to 16 are document slots and 99 is the reset buffer. Any other slot logs the size
    // and returns 0 without writing.
    if (slot < 0 || slot > 16) {
        logInfo.w("DownLoadOffFile", YLog::Info, "Size::%f k", sizeKb);
        if (slot != kResetSlot)
            return 0;
        // The reset buffer file may be at most 2 KB.
        if (sizeKb > 2.0)
            throw MyException(true, TQ_ERR_OFFLINE_TOO_BIG);
        g_brokenBlock.SetCursor(ResetBufferAddress());
        NoticeCardInvalidPara(6);
    } else {
        bool refuse = false;
        // A card that cannot hold documents returns 0, unless the download was forced; then code
        // 27 is raised.
        if (!OffLineCapable(forced, refuse)) {
            if (refuse)
                throw MyException(true, TQ_ERR_NO_OFFLINE);
            return 0;
        }
        logInfo.w("DownLoadOffFile", YLog::Info, "Size::%f k", sizeKb);
        // The check compares slot x 8192 plus the size in KB against 204800. Slot 16 starts at
        // 131072, leaving room for 73728 KB.
        if (slot * 8192.0 + sizeKb > 204800.0)
            throw MyException(true, TQ_ERR_OFFLINE_TOO_BIG);
        // Document slot k starts writing at cursor k x 4096; for example, slot 3 starts at 12288.
        g_brokenBlock.SetCursor(static_cast<uint32_t>(slot) * 4096);
    }

    QFile file(QString::fromStdString(path));
    // A file that cannot be opened is reported and returned as code 8, not raised.
    if (!file.open(QIODevice::ReadOnly)) {
        ReportCode("DownLoadOffFile", TQ_ERR_OFFLINE_FILE);
        return TQ_ERR_OFFLINE_FILE;
    }
    uint8_t block[kFlashPage];
    // Only full pages are written; a final part shorter than one page is not.
    while (file.read(reinterpret_cast<char*>(block), kFlashPage) == kFlashPage) {
        // The reset buffer takes only the first page. NOR flash gets it at the reset buffer
        // address with 0xA5 in its last byte; other flash gets it at the cursor set above.
        if (slot == kResetSlot) {
            if (FlashIsNor()) {
                block[kFlashPage - 1] = 0xA5;
                g_brokenBlock.WritePageM25P64(ResetBufferAddress(), block);
            } else {
                g_brokenBlock.WritePageBBT(block);
            }
            break;
        }
        g_brokenBlock.WritePageBBT(block);
    }
    // Only slot 16 starts a task and waits for it, and only the reset slot flushes. Slots 0 to 15
    // end after their writes.
    if (slot == 16)
        StartRaskAndWait(4, 0x60000040);
    else if (slot == kResetSlot)
        FlushAndSuccess(4, 0x30000008, 6);
    logInfo.text("DownLoadOffFile", YLog::Info, "end");
    return 0;
}

void BuildResetBufferPage(uint8_t* page, int checkType)
{
    std::memset(page, 0, kFlashPage);
    // Five fixed command words fill bytes 0 to 19. Type 1 replaces the first word, and type 2 adds
    // its checks afterwards, so the checks cover the words.
    const uint32_t words[] = {0x50000000, 0x57000001, 0x51100001, 0x57000001, 0x50000000};
    for (int i = 0; i < 5; ++i)
        Put32(page + 4 * i, words[i]);
    if (checkType == 1)
        Put32(page, 0x5110A55A);
    if (checkType == 2) {
        // Type 2 splits the first 2048 bytes into 16 blocks of 128 bytes. Each block's last four
        // bytes hold 0x5A000000 joined with the CRC of its first 124 bytes, seeded with the block
        // index.
        for (int i = 0; i < 16; ++i) {
            uint8_t* blockStart = page + 128 * i;
            const uint16_t crc = crc16Ccitt(blockStart, 124, static_cast<uint16_t>(i));
            Put32(blockStart + 124, 0x5A000000u | crc);
        }
    }
}

int ResetCardFlash()
{
    FLASH_HEAD header;
    // The fresh header is written and confirmed before any slot is overwritten.
    ResetOffLineFileHead(header);
    SetOffFileHead(header);
    ConformDataOnFlash();
    const std::string path = OffLineFilePath();
    // A 64 KB file of 0xFF bytes serves as the erased content for every document slot.
    const std::vector<uint8_t> erased(65536, 0xFF);
    if (!ReplaceFileAtomically(path, erased.data(), erased.size())) {
        ReportCode("ResetCardFlash", TQ_ERR_OFFLINE_FILE);
        return TQ_ERR_OFFLINE_FILE;
    }
    // Slots 0 to 15 are downloaded without forcing and their results are ignored, so a card
    // without off-line support skips them silently. Slot 16 is not rewritten, so no task is
    // started.
    for (int slot = 0; slot < 16; ++slot)
        DownLoadOffFile(path, slot, false);
    uint8_t page[kFlashPage];
    BuildResetBufferPage(page, g_Sys.nBufDataCheckType);
    // The same temporary file is then replaced by the single reset buffer page, which goes through
    // slot 99; that result is returned.
    if (!ReplaceFileAtomically(path, page, kFlashPage)) {
        ReportCode("ResetCardFlash", TQ_ERR_OFFLINE_FILE);
        return TQ_ERR_OFFLINE_FILE;
    }
    return DownLoadOffFile(path, kResetSlot, false);
}

int SetOffLineMode()
{
    return BigEventFrame("SetOffLineMode", EVENT_OFFLINE_MODE,
                         [] { StartRaskAndWait(4, 0xF00000FF); });
}

extern "C" {

int TQ_SetFlag(int value)
{
    return BigEventFrame("TQ_SetFlag", EVENT_CARD_INITIALIZING, [&] {
        // Any other value still runs the frame but changes nothing.
        if (value == kSetFlagGuard)
            g_admin.bInitialised = true;
    });
}

int TQ_GetOffFileHead(unsigned char** header)
{
    return BigEventFrame("TQ_GetOffFileHead", EVENT_HEADER_UP, [&] {
        FLASH_HEAD head;
        ReadOffFileHead(head);
        // *header must point to a host buffer of at least the header's 535 bytes.
        std::memcpy(*header, head.bytes, sizeof head.bytes);
    });
}

int TQ_SetOffFileHead(unsigned char* header)
{
    return BigEventFrame("TQ_SetOffFileHead", EVENT_HEADER_DOWN, [&] {
        FLASH_HEAD head;
        std::memcpy(head.bytes, header, sizeof head.bytes);
        SetOffFileHead(head);
        // The record is copied back so the host sees the fields that SetOffFileHead changed.
        std::memcpy(header, head.bytes, sizeof head.bytes);
    });
}

int TQ_FlashWrite(const unsigned char* data, int length)
{
    // The plain read and write forms use the PAEG_USER address; the Addr forms take the caller's
    // address.
    return BigEventFrame("TQ_FlashWrite", EVENT_PAGE_DOWN, [&] { FlashWrite(PAEG_USER, data, length); });
}

int TQ_FlashWriteAddr(unsigned int address, const unsigned char* data, int length)
{
    return BigEventFrame("TQ_FlashWriteAddr", EVENT_PAGE_DOWN,
                         [&] { FlashWrite(address, data, length); });
}

int TQ_FlashRead(unsigned char* data, int length)
{
    return BigEventFrame("TQ_FlashRead", EVENT_PAGE_UP, [&] { FlashRead(PAEG_USER, data, length); });
}

int TQ_FlashReadAddr(unsigned int address, unsigned char* data, int length)
{
    return BigEventFrame("TQ_FlashReadAddr", EVENT_PAGE_UP, [&] { FlashRead(address, data, length); });
}

int TQ_DownLoadOffFile(const char* path, int slot)
{
    // A null path becomes an empty path, which QFile cannot open. With a valid slot on a capable
    // card, that ends in code 8.
    return BigEventFrame("TQ_DownLoadOffFile", EVENT_FILE_DOWN, [&] {
        // A download asked for by the host is forced: a card without the
        // off-line function says so instead of silently writing nothing.
        return DownLoadOffFile(path ? path : "", slot, true);
    });
}

int TQ_ResetCardFlash(void)
{
    return BigEventFrame("TQ_ResetCardFlash", EVENT_FLASH_RESET, [] { return ResetCardFlash(); });
}

int TQ_SetCaliParaFile(void)
{
    return BigEventFrame("TQ_SetCaliParaFile", EVENT_BOX_SAVING, [] {
        // Only the old calibration method is allowed here. LoadInit sets bNewBoxCali to 1, and
        // ConformConfigByVer reloads it from the settings.
        if (g_Sys.bNewBoxCali) {
            AfxMessageBox("当前系统不支持旧Box方法", 8);
            return 2;
        }
        // A non-zero code from SetCalibratePara is returned before anything is confirmed on flash.
        const int code = g_scan.SetCalibratePara();
        if (code != 0)
            return code;
        g_scan.ConformCaliTableOnFalsh();
        return 0;
    });
}

int TQ_SetCaliPara(SBoxPara* para)
{
    return BigEventFrame("TQ_SetCaliPara", EVENT_BOX_SAVING, [&] {
        if (!g_Sys.bNewBoxCali) {
            AfxMessageBox("当前系统不支持新Box方法", 8);
            return 2;
        }
        // The record, "CaliPara.cl", the tables and the flash change together
        // or not at all: the tables are built from the new record first, and
        // whatever cannot be completed puts the earlier state back.
        const SBoxPara before = g_boxParaS;
        const CCaliLink::Tables tablesBefore = g_caliLink.Snapshot();
        CheckBoxParaVer(para, false, true);
        const auto putBack = [&] {
            g_boxParaS = before;
            g_caliLink.Restore(tablesBefore);
            try {
                g_scan.WriteNewBoxImages();
            } catch (const MyException&) {
                LogBoth("TQ_SetCaliPara", "the earlier tables could not be written back to flash");
            }
        };
        // When the table build fails, only the record is put back and code 2 is returned.
        if (!g_caliLink.CreateTableAll()) {
            g_boxParaS = before;
            return static_cast<int>(TQ_ERR_GENERAL);
        }
        try {
            g_scan.WriteNewBoxImages();
        } catch (const MyException&) {
            putBack();
            throw;
        }
        if (g_caliLink.WritePara() != 0) {
            putBack();
            return static_cast<int>(TQ_ERR_BOX_FILE);
        }
        return 0;
    });
}

int TQ_MarkOffDoc(int document)
{
    return BigEventFrame("TQ_MarkOffDoc", EVENT_OFFLINE_MARKING, [&] {
        // Documents outside 0 to 15 return 0 without sending a command.
        if (document < 0 || document >= 16)
            return 0;
        // Command 83 carries 0x100 plus the document number; document 5 gives 0x105.
        g_Driver.SendFastCmd(83, 1, 0x100u | static_cast<uint32_t>(document));
        // The run lasts as long as the document: no time limit, it ends when
        // the card is idle again, the link is lost or the card reports an error.
        while (g_Driver_Conn) {
            const SCardInfo info = GetCardBusyInfo();
            if (info.cardTask == 0)
                break;
            if (info.InError()) {
                LogBoth("TQ_MarkOffDoc", "off-line document ended by a card error");
                break;
            }
            Sleep(1);
        }
        return 0;
    });
}

int TQ_TestSpeed(void)
{
    return BigEventFrame("TQ_TestSpeed", EVENT_TEST_SPEED, [] { return TestSpeed(); });
}

} // extern "C"
