// The driver-link functions and the test controls of the simulated card. One
// card per process, behind one mutex: commands come from the host's threads
// and from the card library's 50 ms monitor while bulk sends run.

#include "PortalisLink.h"
#include "SimCard.h"
#include "SimCardApi.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// The one mutex taken by every exported function that touches the card. It serialises the host's
// threads and the card library's monitor thread.
std::mutex g_mutex;

// A function-local static gives one card per process, built on first use. SimCard_Reset resets it
// in place rather than rebuilding it.
SimCard& card()
{
    static SimCard instance;
    return instance;
}

using Lock = std::lock_guard<std::mutex>;

// Runs f on the card under g_mutex and returns what f returns. Setters make their lambda return 0
// so the return type can be deduced. f must not call another exported function, because std::mutex
// is not recursive.
template <typename F>
auto locked(F&& f)
{
    Lock lock(g_mutex);
    return f(card());
}

} // namespace

// ---- driver link --------------------------------------------------------------------

int TQ_OpenDriver(unsigned short device)
{
    // Fails with 1 for any device other than 0, or while injected open failures remain. A
    // successful open also restarts the card's command numbering.
    return locked([&](SimCard& c) { return c.openDriver(device); });
}

int TQ_GetCardsNo(unsigned short* a, unsigned short* b, int magic)
{
    (void)magic;
    // magic is ignored. The card always reports *a = 1 and *b = 0, skipping null pointers.
    return locked([&](SimCard& c) { return c.getCardsNo(a, b); });
}

int TQ_CloseDriver(void)
{
    return locked([](SimCard& c) { return c.closeDriver(); });
}

int TQ_CmdSend(const void* cmd10, int timeout)
{
    (void)timeout;
    // The 10-byte record holds the code in bytes 0-1, then p1 and p2 as little-endian words. The
    // timeout is ignored because a reply is queued within the send itself.
    return locked([&](SimCard& c) { return c.cmdSend(static_cast<const uint8_t*>(cmd10)); });
}

int TQ_CmdRecv(void* reply10, int timeout)
{
    (void)timeout;
    // An injected delay is slept without the lock, so the card keeps answering
    // other threads meanwhile.
    const int delay = locked([](SimCard& c) { return c.takeReplyDelay(); });
    if (delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // The reply is taken in a second lock, so it is whichever reply is at the front of the queue
    // once the sleep ends.
    return locked([&](SimCard& c) { return c.cmdRecv(static_cast<uint8_t*>(reply10)); });
}

int TQ_BufSend(const void* block, int length)
{
    // The card takes whole 512-byte blocks from length. A length under 512 logs a partial-block
    // violation and still returns 0.
    return locked([&](SimCard& c) { return c.bufSend(static_cast<const uint8_t*>(block), length); });
}

int TQ_BufRecv(void* block, int length)
{
    // Returns one 512-byte block per call, whatever length allows. Fails with 1 when length is
    // under 512 or nothing is queued.
    return locked([&](SimCard& c) { return c.bufRecv(static_cast<uint8_t*>(block), length); });
}

int TQ_DeviceIoControl(unsigned channel, void* in, unsigned inSize, void* out, unsigned outSize,
                       unsigned* returned)
{
    (void)in;
    (void)inSize;
    // Only channel matters. Readiness is written as one byte to out[0], and the call itself always
    // returns 0.
    const int ready = locked([&](SimCard& c) { return c.probe(channel); });
    if (out && outSize >= 1)
        *static_cast<uint8_t*>(out) = static_cast<uint8_t>(ready);
    // *returned is 1 only when the readiness byte was written.
    if (returned)
        *returned = (out && outSize >= 1) ? 1u : 0u;
    return 0;
}

int TQ_SendComCmd(int port, unsigned char command, const void* data, int length, void* reply,
                  int replySize)
{
    (void)port;
    // port is ignored. Command 220 answers the serial version as four little-endian bytes, 223
    // sets byte 1, and others answer zeros; at most 4 bytes are copied into reply.
    return locked([&](SimCard& c) {
        return c.sendComCmd(command, static_cast<const uint8_t*>(data), length,
                            static_cast<uint8_t*>(reply), replySize);
    });
}

// ---- life cycle ----------------------------------------------------------------------

void SimCard_Reset(void)
{
    // Returns the card to its built state: V60 profile, closed link, no tasks, empty logs, and no
    // faults or injections.
    locked([](SimCard& c) { c.reset(); return 0; });
}

void SimCard_ClearRecords(void)
{
    // Empties the logs and counters only. The link state, tasks and injected settings stay, though
    // tasks drop their kept data.
    locked([](SimCard& c) { c.clearRecords(); return 0; });
}

uint64_t SimCard_ThreadTag(void)
{
    // Takes no lock because it reads no card state. It uses the same hash the card stores in each
    // logged command's thread field.
    return static_cast<uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

// ---- profile -------------------------------------------------------------------------

void SimCard_SetHardwareWord(uint32_t word)
{
    locked([&](SimCard& c) { c.setHardwareWord(word); return 0; });
}

uint32_t SimCard_HardwareWord(void)
{
    return locked([](SimCard& c) { return c.hardwareWord(); });
}

int SimCard_SetProfile(int versionByte)
{
    uint32_t word;
    // Only these four version bytes are known. Any other returns -1 and leaves the profile as it
    // was.
    switch (versionByte) {
    case 0x60: word = SIMCARD_HW_V60; break;
    case 0x50: word = SIMCARD_HW_V50; break;
    case 0x46: word = SIMCARD_HW_V46; break;
    case 0x35: word = SIMCARD_HW_V35; break;
    default: return -1;
    }
    // Calls the exported setter, which takes the lock itself, so the mutex is not held here.
    SimCard_SetHardwareWord(word);
    return 0;
}

void SimCard_SetRequiredVersions(uint32_t libraryVersion, uint32_t vknVersion)
{
    // The library version is kept to 16 bits and vkn to 8. Command 81 reports them only on version
    // 68 and up.
    locked([&](SimCard& c) { c.setRequiredVersions(libraryVersion, vknVersion); return 0; });
}

void SimCard_SetUniqueId(uint32_t r1, uint32_t r2)
{
    locked([&](SimCard& c) { c.setUniqueId(r1, r2); return 0; });
}

void SimCard_SetSerialVersion(uint32_t version)
{
    locked([&](SimCard& c) { c.setSerialVersion(version); return 0; });
}

// ---- records -------------------------------------------------------------------------

int SimCard_CommandCount(void)
{
    return locked([](SimCard& c) { return static_cast<int>(c.commands().size()); });
}

int SimCard_GetCommands(SimCardCommand* out, int first, int max)
{
    // Returns copy's result unchanged, so a test can page through the log with first and max.
    return locked([&](SimCard& c) { return c.commands().copy(out, first, max); });
}

int SimCard_ViolationCount(void)
{
    return locked([](SimCard& c) { return static_cast<int>(c.violations().size()); });
}

int SimCard_GetViolations(SimCardViolation* out, int first, int max)
{
    return locked([&](SimCard& c) { return c.violations().copy(out, first, max); });
}

void SimCard_GetStats(SimCardStats* out)
{
    // A null out returns without taking the lock. Otherwise the stats are copied under the lock
    // and stored after it is released.
    if (out)
        *out = locked([](SimCard& c) { return c.stats(); });
}

int SimCard_IsOpen(void)
{
    return locked([](SimCard& c) { return c.isOpen() ? 1 : 0; });
}

int SimCard_IsOnline(void)
{
    return locked([](SimCard& c) { return c.isOnline() ? 1 : 0; });
}

int SimCard_TaskCount(void)
{
    return locked([](SimCard& c) { return c.taskCount(); });
}

int SimCard_GetTaskInfo(int task, SimCardTaskInfo* out)
{
    return locked([&](SimCard& c) {
        // Advances first, so state, packs and words reflect the time elapsed. Returns -1 for an
        // unknown index or a null out.
        c.advance();
        const SimTask* t = c.task(task);
        if (!t || !out)
            return -1;
        *out = t->report();
        return 0;
    });
}

int SimCard_GetTaskWords(int task, SimCardWord* out, int first, int max)
{
    return locked([&](SimCard& c) {
        // No advance here: words are read as last recorded, and an unknown task gives 0, the same
        // as an empty record.
        const SimTask* t = c.task(task);
        return t ? t->words.copy(out, first, max) : 0;
    });
}

int SimCard_RestartTaskRecord(int task, uint32_t first)
{
    return locked([&](SimCard& c) { return c.restartTaskRecord(task, first); });
}

void SimCard_SetWordRecordLimit(uint32_t words)
{
    locked([&](SimCard& c) { c.setWordRecordLimit(words); return 0; });
}

int SimCard_GetTaskBlockChecks(int task, SimCardBlockCheck* out, int first, int max)
{
    return locked([&](SimCard& c) {
        const SimTask* t = c.task(task);
        return t ? t->checks.copy(out, first, max) : 0;
    });
}

int SimCard_GetTaskPack(int task, int pack, uint8_t* out2048)
{
    return locked([&](SimCard& c) {
        const SimTask* t = c.task(task);
        // Packs exist only while raw packs are kept and the task is among the latest eight. Any
        // index outside the kept packs gives -1.
        if (!t || !out2048 || pack < 0 || static_cast<size_t>(pack) >= t->rawPacks.size())
            return -1;
        std::memcpy(out2048, t->rawPacks.at(static_cast<size_t>(pack)).data(), 2048);
        return 0;
    });
}

int SimCard_TaskStreamLength(int task)
{
    // The stream is decoded from the raw packs on each call, so this and SimCard_GetTaskStream
    // each rebuild it. An unknown task gives 0.
    return locked([&](SimCard& c) { return static_cast<int>(c.taskStream(task).size()); });
}

int SimCard_GetTaskStream(int task, uint32_t* out, int first, int max)
{
    return locked([&](SimCard& c) {
        const std::vector<uint32_t> stream = c.taskStream(task);
        if (!out || first < 0 || max <= 0 || static_cast<size_t>(first) >= stream.size())
            return 0;
        // For a 10-word stream with first 8 and max 5, n = min(2, 5) = 2 words are copied.
        const size_t n = std::min(stream.size() - static_cast<size_t>(first), static_cast<size_t>(max));
        std::copy_n(stream.begin() + first, n, out);
        return static_cast<int>(n);
    });
}

int SimCard_StrayBlockCount(void)
{
    return locked([](SimCard& c) { return static_cast<int>(c.strayBlocks().size()); });
}

int SimCard_GetStrayBlock(int index, uint8_t* out512)
{
    return locked([&](SimCard& c) {
        // Stray blocks are 512-byte blocks that arrived with neither a page-buffer fill nor an
        // open task buffer to take them.
        if (!out512 || index < 0 || static_cast<size_t>(index) >= c.strayBlocks().size())
            return -1;
        std::memcpy(out512, c.strayBlocks().at(static_cast<size_t>(index)).data(), 512);
        return 0;
    });
}

int SimCard_FlashOpCount(void)
{
    return locked([](SimCard& c) { return static_cast<int>(c.flash().ops().size()); });
}

int SimCard_GetFlashOps(SimCardFlashOp* out, int first, int max)
{
    return locked([&](SimCard& c) { return c.flash().ops().copy(out, first, max); });
}

int SimCard_ReadNand(uint32_t page, uint8_t* out2048)
{
    // The flash's bool result becomes 0 for success and -1 for failure; the other raw flash calls
    // below do the same.
    return locked([&](SimCard& c) { return c.flash().readNandRaw(page, out2048) ? 0 : -1; });
}

int SimCard_WriteNandRaw(uint32_t page, const uint8_t* data2048)
{
    return locked([&](SimCard& c) { return c.flash().writeNandRaw(page, data2048) ? 0 : -1; });
}

int SimCard_ReadNor(uint32_t address, uint8_t* out, uint32_t length)
{
    return locked([&](SimCard& c) { return c.flash().readNorRaw(address, out, length) ? 0 : -1; });
}

int SimCard_WriteNorRaw(uint32_t address, const uint8_t* data, uint32_t length)
{
    return locked([&](SimCard& c) { return c.flash().writeNorRaw(address, data, length) ? 0 : -1; });
}

int SimCard_HasNand(void)
{
    return locked([](SimCard& c) { return c.flash().hasNand() ? 1 : 0; });
}

int SimCard_OutputEventCount(void)
{
    return locked([](SimCard& c) { return static_cast<int>(c.machine().outputEvents.size()); });
}

int SimCard_GetOutputEvents(SimCardOutputEvent* out, int first, int max)
{
    return locked([&](SimCard& c) { return c.machine().outputEvents.copy(out, first, max); });
}

int SimCard_WaitEventCount(void)
{
    return locked([](SimCard& c) { return static_cast<int>(c.executor().waits().size()); });
}

int SimCard_GetWaitEvents(SimCardWaitEvent* out, int first, int max)
{
    return locked([&](SimCard& c) { return c.executor().waits().copy(out, first, max); });
}

uint64_t SimCard_Outputs(void)
{
    // Advances first, so outputs switched by a running task show up.
    return locked([](SimCard& c) { c.advance(); return c.machine().outputs; });
}

void SimCard_SetOutputs(uint64_t levels)
{
    locked([&](SimCard& c) { c.machine().outputs = levels; return 0; });
}

uint32_t SimCard_CountProgress(void)
{
    return locked([](SimCard& c) { c.advance(); return c.machine().countProgress; });
}

uint32_t SimCard_Analog(int which)
{
    // which 0 reads the analog output; any other value reads the analog input.
    return locked([&](SimCard& c) { return which == 0 ? c.machine().analogOut : c.machine().analogIn; });
}

void SimCard_GetScanner(SimCardScanner* out)
{
    // A null out takes no lock and does not advance.
    if (out)
        *out = locked([](SimCard& c) { c.advance(); return c.machine().scanner; });
}

int SimCard_GetAxis(int axis, SimCardAxis* out)
{
    return locked([&](SimCard& c) { return out && c.machine().axes.get(axis, *out) ? 0 : -1; });
}

int SimCard_LaserBytes(uint8_t* out, int max)
{
    return locked([&](SimCard& c) {
        const auto& bytes = c.machine().laser.received();
        // Copies the smaller of the received count and max. A negative max gives n < 0, so nothing
        // is copied and 0 is returned.
        const int n = static_cast<int>(bytes.size()) < max ? static_cast<int>(bytes.size()) : max;
        if (out && n > 0)
            std::memcpy(out, bytes.data(), static_cast<size_t>(n));
        return n < 0 ? 0 : n;
    });
}

int SimCard_LaserByteCount(void)
{
    return locked([](SimCard& c) { return static_cast<int>(c.machine().laser.received().size()); });
}

// ---- inputs and injectable state ---------------------------------------------------------

void SimCard_SetInputs(uint32_t inputs)
{
    // Setting inputs advances the task, so a task waiting on them can move at once.
    locked([&](SimCard& c) { c.setInputs(inputs); return 0; });
}

void SimCard_SetMotorInputs(uint32_t inputs)
{
    // Unlike SimCard_SetInputs, this stores the value without advancing.
    locked([&](SimCard& c) { c.machine().motorInputs = inputs; return 0; });
}

void SimCard_SetEncoder(int32_t value)
{
    locked([&](SimCard& c) { c.setEncoder(value); return 0; });
}

int32_t SimCard_Encoder(void)
{
    return locked([](SimCard& c) { c.advance(); return c.machine().encoder; });
}

void SimCard_SetAnalogInput(uint32_t raw12)
{
    // Only the low 12 bits are kept: 0x1ABC is stored as 0xABC.
    locked([&](SimCard& c) { c.machine().analogIn = raw12 & 0xFFF; return 0; });
}

void SimCard_SetErrorBits(uint32_t statusBits)
{
    locked([&](SimCard& c) { c.setErrorBits(statusBits); return 0; });
}

void SimCard_SetAlarmCode(uint32_t code)
{
    locked([&](SimCard& c) { c.setAlarmCode(code); return 0; });
}

void SimCard_SetUpdateErrorAreas(uint32_t areaMask)
{
    locked([&](SimCard& c) { c.setUpdateErrorAreas(areaMask); return 0; });
}

void SimCard_SetWaitReasons(uint32_t word)
{
    locked([&](SimCard& c) { c.setWaitReasons(word); return 0; });
}

void SimCard_SetLeftover(uint32_t event, uint32_t cardTask, uint32_t subEvent, int sticky)
{
    // The leftover is masked to a 5-bit event, a 3-bit task and a 5-bit sub-event. While sticky,
    // stop and the two leftover-clear controls keep it.
    locked([&](SimCard& c) { c.setLeftover(event, cardTask, subEvent, sticky != 0); return 0; });
}

void SimCard_SetOffLineMode(int on)
{
    locked([&](SimCard& c) { c.setOffLineMode(on != 0); return 0; });
}

void SimCard_SetScannerWords(uint32_t r1, uint32_t r2)
{
    locked([&](SimCard& c) {
        // Command 3 returns these two words as r1 and r2 unchanged.
        c.machine().scannerR1 = r1;
        c.machine().scannerR2 = r2;
        return 0;
    });
}

void SimCard_SetScannerBusyPolls(int polls)
{
    locked([&](SimCard& c) { c.machine().scannerBusyPolls = polls; return 0; });
}

void SimCard_SetPositionOffset(int32_t dx, int32_t dy)
{
    locked([&](SimCard& c) {
        c.machine().positionOffsetX = dx;
        c.machine().positionOffsetY = dy;
        return 0;
    });
}

void SimCard_PushRecordEntry(uint32_t r1, uint32_t r2)
{
    locked([&](SimCard& c) { c.pushRecordEntry(r1, r2); return 0; });
}

void SimCard_PushPositionEntry(uint32_t status, uint32_t value)
{
    locked([&](SimCard& c) { c.pushPositionEntry(status, value); return 0; });
}

int SimCard_RecordEntriesLeft(void)
{
    return locked([](SimCard& c) { return c.recordEntriesLeft(); });
}

void SimCard_SetAxisStatus(int axis, int64_t status)
{
    // Axes 1-4 only. While the status is 0 or more, it replaces the computed status; a negative
    // status turns the override off.
    locked([&](SimCard& c) { c.machine().axes.setStatusOverride(axis, status); return 0; });
}

void SimCard_SetAxisBusyPolls(int polls)
{
    locked([&](SimCard& c) { c.machine().axes.setBusyPolls(polls); return 0; });
}

void SimCard_SetAxisHomeStates(uint32_t raw16)
{
    locked([&](SimCard& c) { c.machine().axes.setHomeStates(raw16); return 0; });
}

void SimCard_SetVkn(int present, uint32_t stateR1, uint32_t stateR2, uint32_t needWord)
{
    // The low halves of the two state words seed every path position and the galvo position.
    locked([&](SimCard& c) { c.setVkn(present != 0, stateR1, stateR2, needWord); return 0; });
}

void SimCard_SetRouteStates(uint32_t low, uint32_t high)
{
    locked([&](SimCard& c) { c.setRouteStates(low, high); return 0; });
}

void SimCard_SetLaserReply(const char* line, const char* reply)
{
    if (!line)
        return;
    // A null line is ignored, and a null reply is stored as an empty string.
    locked([&](SimCard& c) { c.machine().laser.setReply(line, reply ? reply : ""); return 0; });
}

void SimCard_PushLaserReplyBytes(const uint8_t* data, int length)
{
    locked([&](SimCard& c) { c.machine().laser.pushReplyBytes(data, length); return 0; });
}

void SimCard_SetUartStuck(int on)
{
    locked([&](SimCard& c) { c.machine().laser.setStuck(on != 0); return 0; });
}

// ---- task control ----------------------------------------------------------------------

void SimCard_SetDecoding(int on)
{
    locked([&](SimCard& c) { c.setDecoding(on != 0); return 0; });
}

void SimCard_SetKeepRawPacks(int on)
{
    locked([&](SimCard& c) { c.setKeepRawPacks(on != 0); return 0; });
}

void SimCard_SetEndReport(int64_t report)
{
    locked([&](SimCard& c) { c.setEndReport(report); return 0; });
}

void SimCard_SetCardSpaceFill(int64_t pages)
{
    locked([&](SimCard& c) { c.setCardSpaceFill(pages); return 0; });
}

void SimCard_SetStartThreshold(uint32_t bytes)
{
    locked([&](SimCard& c) { c.setStartThreshold(bytes); return 0; });
}

void SimCard_HoldTask(int on)
{
    // While held, the executor is given the frozen flag, and the task neither consumes data nor
    // finishes.
    locked([&](SimCard& c) { c.holdTask(on != 0); return 0; });
}

void SimCard_ReleaseHeldTask(void)
{
    // Lets a held task advance once, then holds it again, all under one lock.
    locked([](SimCard& c) { c.releaseHeldTask(); return 0; });
}

void SimCard_SetPacing(double cardUsPerWallUs)
{
    locked([&](SimCard& c) { c.executor().setPacing(cardUsPerWallUs); return 0; });
}

void SimCard_SetWaitsBlock(int on)
{
    locked([&](SimCard& c) { c.setWaitsBlock(on != 0); return 0; });
}

int SimCard_TaskRunning(void)
{
    return locked([](SimCard& c) { return c.taskRunning() ? 1 : 0; });
}

int SimCard_CurrentTask(void)
{
    return locked([](SimCard& c) { return c.currentTaskIndex(); });
}

// ---- faults --------------------------------------------------------------------------

void SimCard_FailCommand(int nth, int kind)
{
    // The fault fires on the nth command counted from now. A send fault returns 1 before parsing;
    // the other kinds affect the reply.
    locked([&](SimCard& c) { c.failCommand(nth, kind); return 0; });
}

void SimCard_FailCommandNumbered(int number, int nth, int kind)
{
    // Only commands with this parsed number count toward nth.
    locked([&](SimCard& c) { c.failCommand(nth, kind, number); return 0; });
}

void SimCard_SetReplyDelay(int milliseconds, int count)
{
    // A negative count delays every reply, a positive count that many replies, and zero none.
    // Negative milliseconds become 0.
    locked([&](SimCard& c) { c.setReplyDelay(milliseconds, count); return 0; });
}

void SimCard_FailOpen(int count)
{
    locked([&](SimCard& c) { c.failOpen(count); return 0; });
}

void SimCard_FailBulkSend(int nthBlock)
{
    locked([&](SimCard& c) { c.failBulkSend(nthBlock); return 0; });
}

void SimCard_FailBulkRecv(int nthBlock)
{
    locked([&](SimCard& c) { c.failBulkRecv(nthBlock); return 0; });
}

void SimCard_DropLink(void)
{
    // A successful TQ_OpenDriver clears the down state, so tests can bring the link back by
    // reopening it.
    locked([](SimCard& c) { c.dropLink(); return 0; });
}

void SimCard_SetChannelStuck(int channel, int on)
{
    // Only channels 1-4 can stick. A stuck channel probes 0, even on a dead link.
    locked([&](SimCard& c) { c.setChannelStuck(channel, on != 0); return 0; });
}

void SimCard_SetFlashFault(int kind, uint32_t address, int count)
{
    locked([&](SimCard& c) { c.flash().setFault(kind, address, count); return 0; });
}

void SimCard_SetNandBadBlock(uint32_t block, int bad)
{
    locked([&](SimCard& c) { c.flash().setBadBlock(block, bad != 0); return 0; });
}

void SimCard_SetTaskBusyPolls(int polls)
{
    // The number of status reads for which a flash or reload task shows as busy. 0 means it is
    // never shown busy.
    locked([&](SimCard& c) { c.setTaskBusyPolls(polls); return 0; });
}

void SimCard_SetPageCountOffset(int offset)
{
    // Added to the block count that command 86 reports, with the sum kept to 8 bits.
    locked([&](SimCard& c) { c.setPageCountOffset(offset); return 0; });
}
