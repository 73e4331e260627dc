#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class QLibrary;

#pragma pack(push, 1)
// One immediate command or its reply: code, then two parameters (reply words).
struct tagCMD {
    uint16_t code;
    uint32_t p1;
    uint32_t p2;
};
#pragma pack(pop)
static_assert(sizeof(tagCMD) == 10, "an immediate command is 10 bytes on the wire");

// 1 while the card is open and answering; any channel failure clears it.
extern std::atomic<bool> g_Driver_Conn;

// The library's only road to the card: the driver-link library, loaded by
// name from the working directory, and the command, bulk and serial channels
// built on it. Every channel failure closes the link and throws code 1.
class CPortalis
{
public:
    CPortalis();
    ~CPortalis();
    CPortalis(const CPortalis&) = delete;
    CPortalis& operator=(const CPortalis&) = delete;

    // Loads the driver-link library when it is not loaded yet; true when all
    // nine functions are resolved. Shows a message when that fails.
    bool Bind();
    bool IsBound() const { return m_bBound; }

    int LockAndOpenDriver(uint16_t device);
    int LockAndCloseDriver();
    int GetCardsNo(uint16_t* a, uint16_t* b, int magic);

    // One command exchange; true on success, every failure throws.
    bool SendFastCmd(uint16_t code, uint32_t p1, uint32_t p2, tagCMD* reply = nullptr);
    // The same exchange for a query: the card's reply comes back.
    tagCMD Exchange(uint16_t code, uint32_t p1, uint32_t p2);
    // Whole 512-byte blocks towards the card; a shorter rest is not sent.
    bool SendBuffData(const void* data, int length);
    // Sends a command without a reply record, then receives length bytes in blocks.
    bool ReadFlash(uint16_t code, uint32_t p1, uint32_t p2, void* buffer, int length);
    // The same for a long read: the command channel stays held for the whole
    // stream, which is handed to the sink in slices of sliceBytes.
    bool ReadFlashStream(uint16_t code, uint32_t p1, uint32_t p2, uint64_t length, int sliceBytes,
                         const std::function<void(const uint8_t*, int)>& sink);
    bool SendComCmd(uint8_t command, const void* data, int length, void* reply, int replySize);

    void SetNumberedCommands(bool on) { m_bNumbered = on; }
    bool NumberedCommands() const { return m_bNumbered; }
    // counts[0] sent commands, counts[1] completed commands, counts[2..3] 0.
    void GetCounts(uint32_t counts[4]) const;

    // Longest time a readiness wait polls before it counts as a driver failure.
    static constexpr int kReadyTimeoutMs = 2000;

private:
    using FnOpen = int (*)(unsigned short);
    using FnCardsNo = int (*)(unsigned short*, unsigned short*, int);
    using FnClose = int (*)();
    using FnCmdSend = int (*)(const void*, int);
    using FnCmdRecv = int (*)(void*, int);
    using FnBufSend = int (*)(const void*, int);
    using FnBufRecv = int (*)(void*, int);
    using FnIoControl = int (*)(unsigned, void*, unsigned, void*, unsigned, unsigned*);
    using FnComCmd = int (*)(int, unsigned char, const void*, int, void*, int);

    int OpenPortalis(uint16_t device);
    int ClearUSB();
    int SendCtrlCmd(uint16_t code, uint32_t p1, uint32_t p2, tagCMD* reply);
    int SendBufDrive(const void* data, int length);
    int ReadFlashDrive(uint16_t code, uint32_t p1, uint32_t p2, void* buffer, int length);
    uint16_t NumberCode(uint16_t code);
    bool Ready(unsigned channel);
    int WaitReady(unsigned channel);
    bool ReturnV(int result);
    void RequireConnection() const;
    bool LockPID(uint16_t device);
    void RemoveLockPID();

    std::unique_ptr<QLibrary> m_library;
    bool m_bBound = false;
    FnOpen m_pOpenDriver = nullptr;
    FnCardsNo m_pGetCardsNo = nullptr;
    FnClose m_pCloseDriver = nullptr;
    FnCmdSend m_pCmdSend = nullptr;
    FnCmdRecv m_pCmdRecv = nullptr;
    FnBufSend m_pBufSend = nullptr;
    FnBufRecv m_pBufRecv = nullptr;
    FnIoControl m_pDeviceIoControl = nullptr;
    FnComCmd m_pSendComCmd = nullptr;

    std::atomic<uint32_t> m_nSent{0};
    std::atomic<uint32_t> m_nDone{0};
    uint8_t m_nSequence = 0;
    uint8_t m_nEchoMatch = 0;
    std::atomic<bool> m_bNumbered{true};
    int m_nLockedDevice = -1;

    std::mutex m_bindLock;
    std::mutex LockCmd;
    std::mutex LockBuf;
};

extern CPortalis g_Driver;
