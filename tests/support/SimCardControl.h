#pragma once

// Typed access to the test controls of the simulated card (libPortalis) and of
// the box-calibration stand-in (libCalvero), for tests that run the card
// library on them. The libraries are found among those already loaded
// (dlopen with RTLD_NOLOAD, so this never loads or links them) and every
// control is resolved by name with dlsym.
//
//   SimCardControl sim;              // after the card library has loaded libPortalis
//   ASSERT_TRUE(sim.isValid());
//   sim.Reset();
//   sim.SetProfile(0x35);
//   ... run the card library ...
//   for (const SimCardCommand& c : sim.commands()) ...
//
// Members are the SimCard_... functions without their prefix, with the same
// arguments. A control missing from the loaded library throws
// std::runtime_error naming it.

#include "../../platform/calvero/CalveroControl.h"
#include "../../platform/portalis/SimCardApi.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace simcard_detail {

// Finds an already-loaded library: by its name (its SONAME), in the working
// directory, or in the assembled program directory of the build.
inline void* findLoaded(const char* fileName)
{
    std::vector<std::string> candidates{fileName, std::string("./") + fileName};
#ifdef ORBISK_BUILT_PROGRAM_DIR
    candidates.push_back(std::string(ORBISK_BUILT_PROGRAM_DIR) + "/" + fileName);
#endif
    for (const std::string& name : candidates) {
        if (void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD))
            return handle;
    }
    return nullptr;
}

template <typename F>
F resolve(void* handle, const char* name)
{
    return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

template <typename F>
F require(F f, const char* name)
{
    if (!f)
        throw std::runtime_error(std::string(name) + " is not available in the loaded library");
    return f;
}

// Reads a record list window by window.
template <typename T, typename Count, typename Get>
std::vector<T> readAll(Count count, Get get, int first)
{
    std::vector<T> out;
    const int total = count();
    if (first < 0 || first >= total)
        return out;
    out.resize(static_cast<size_t>(total - first));
    const int n = get(out.data(), first, total - first);
    out.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return out;
}

// Holds a library found among the loaded ones (and gives back the reference
// the lookup took), or a handle the test owns.
class LoadedLibrary
{
protected:
    explicit LoadedLibrary(const char* fileName) : m_handle(findLoaded(fileName)), m_owned(true) {}
    explicit LoadedLibrary(void* handle) : m_handle(handle), m_owned(false) {}
    ~LoadedLibrary()
    {
        if (m_handle && m_owned)
            dlclose(m_handle);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;
    void* handle() const { return m_handle; }

private:
    void* m_handle;
    bool m_owned;
};

} // namespace simcard_detail

// One typed member per control: the function pointer, its lookup, and a
// forwarding member function named like the control without its prefix.
#define ORBISK_CONTROL_POINTER(prefix, n) decltype(&::prefix##n) m_##n = nullptr;
#define ORBISK_CONTROL_RESOLVE(prefix, n)                                                          \
    m_##n = simcard_detail::resolve<decltype(&::prefix##n)>(handle(), #prefix #n);
#define ORBISK_CONTROL_MEMBER(prefix, n)                                                           \
    template <typename... A>                                                                       \
    auto n(A&&... a) const->decltype(std::declval<decltype(&::prefix##n)>()(std::forward<A>(a)...)) \
    {                                                                                              \
        return simcard_detail::require(m_##n, #prefix #n)(std::forward<A>(a)...);                 \
    }

#define ORBISK_SIMCARD_CONTROLS(X)                                                                 \
    X(Reset) X(ClearRecords) X(ThreadTag)                                                          \
    X(SetHardwareWord) X(HardwareWord) X(SetProfile) X(SetRequiredVersions) X(SetUniqueId)         \
    X(SetSerialVersion)                                                                            \
    X(CommandCount) X(GetCommands) X(ViolationCount) X(GetViolations) X(GetStats) X(IsOpen)        \
    X(IsOnline) X(TaskCount) X(GetTaskInfo) X(GetTaskWords) X(GetTaskBlockChecks) X(GetTaskPack)   \
    X(RestartTaskRecord) X(SetWordRecordLimit)                                                     \
    X(TaskStreamLength) X(GetTaskStream)                                                           \
    X(StrayBlockCount) X(GetStrayBlock) X(FlashOpCount) X(GetFlashOps) X(ReadNand) X(WriteNandRaw) \
    X(ReadNor) X(WriteNorRaw) X(HasNand) X(OutputEventCount) X(GetOutputEvents) X(WaitEventCount)  \
    X(GetWaitEvents) X(Outputs) X(SetOutputs) X(CountProgress) X(Analog) X(GetScanner) X(GetAxis)  \
    X(LaserBytes) X(LaserByteCount)                                                                \
    X(SetInputs) X(SetMotorInputs) X(SetEncoder) X(Encoder) X(SetAnalogInput) X(SetErrorBits)      \
    X(SetAlarmCode) X(SetUpdateErrorAreas) X(SetWaitReasons) X(SetLeftover) X(SetOffLineMode)      \
    X(SetScannerWords) X(SetScannerBusyPolls) X(SetPositionOffset)                                 \
    X(PushRecordEntry) X(PushPositionEntry)                                                        \
    X(RecordEntriesLeft) X(SetAxisStatus) X(SetAxisBusyPolls) X(SetAxisHomeStates) X(SetVkn)       \
    X(SetRouteStates) X(SetLaserReply) X(PushLaserReplyBytes) X(SetUartStuck)                      \
    X(SetDecoding) X(SetKeepRawPacks) X(SetEndReport) X(SetCardSpaceFill) X(SetStartThreshold)     \
    X(HoldTask) X(ReleaseHeldTask) X(SetPacing) X(SetWaitsBlock) X(TaskRunning) X(CurrentTask)     \
    X(FailCommand) X(FailCommandNumbered) X(SetReplyDelay) X(FailOpen) X(FailBulkSend)              \
    X(FailBulkRecv) X(DropLink) X(SetChannelStuck)                                                 \
    X(SetFlashFault) X(SetNandBadBlock) X(SetTaskBusyPolls) X(SetPageCountOffset)

#define ORBISK_SIMCARD_POINTER(n) ORBISK_CONTROL_POINTER(SimCard_, n)
#define ORBISK_SIMCARD_RESOLVE(n) ORBISK_CONTROL_RESOLVE(SimCard_, n)
#define ORBISK_SIMCARD_MEMBER(n) ORBISK_CONTROL_MEMBER(SimCard_, n)

class SimCardControl : private simcard_detail::LoadedLibrary
{
public:
    SimCardControl() : LoadedLibrary("libPortalis.so") { resolveAll(); }
    // For a test that loaded the library itself; the handle stays the test's.
    explicit SimCardControl(void* handle) : LoadedLibrary(handle) { resolveAll(); }

    bool isValid() const { return handle() && m_Reset; }

    ORBISK_SIMCARD_CONTROLS(ORBISK_SIMCARD_MEMBER)

    // ---- whole record lists ------------------------------------------------
    std::vector<SimCardCommand> commands(int first = 0) const
    {
        return simcard_detail::readAll<SimCardCommand>([&] { return CommandCount(); },
            [&](SimCardCommand* o, int f, int m) { return GetCommands(o, f, m); }, first);
    }
    // Commands of one number (82 for the control bits, 0x125 for axis moves ...).
    std::vector<SimCardCommand> commandsNumbered(unsigned number, int first = 0) const
    {
        std::vector<SimCardCommand> out;
        for (const SimCardCommand& c : commands(first))
            if (c.number == number && !c.viaSerial)
                out.push_back(c);
        return out;
    }
    // Control commands 82 that carry the given bit.
    std::vector<SimCardCommand> controls(uint32_t bit, int first = 0) const
    {
        std::vector<SimCardCommand> out;
        for (const SimCardCommand& c : commandsNumbered(82, first))
            if (c.p2 & bit)
                out.push_back(c);
        return out;
    }
    std::vector<SimCardViolation> violations() const
    {
        return simcard_detail::readAll<SimCardViolation>([&] { return ViolationCount(); },
            [&](SimCardViolation* o, int f, int m) { return GetViolations(o, f, m); }, 0);
    }
    SimCardStats stats() const
    {
        SimCardStats s{};
        GetStats(&s);
        return s;
    }
    SimCardTaskInfo taskInfo(int task) const
    {
        SimCardTaskInfo info{};
        if (GetTaskInfo(task, &info) != 0)
            throw std::runtime_error("no such task on the simulated card");
        return info;
    }
    // The words the task's record holds; task -1: the current (or last) task.
    std::vector<SimCardWord> taskWords(int task = -1) const
    {
        const int t = task < 0 ? CurrentTask() : task;
        const SimCardTaskInfo info = taskInfo(t);
        std::vector<SimCardWord> out(info.recordedWords);
        out.resize(static_cast<size_t>(
            GetTaskWords(t, out.data(), static_cast<int>(info.recordFirst), static_cast<int>(out.size()))));
        return out;
    }
    // Every stream word of the task as framed (time words and fillers included).
    std::vector<uint32_t> taskStream(int task = -1) const
    {
        const int t = task < 0 ? CurrentTask() : task;
        std::vector<uint32_t> out(static_cast<size_t>(TaskStreamLength(t)));
        out.resize(static_cast<size_t>(GetTaskStream(t, out.data(), 0, static_cast<int>(out.size()))));
        return out;
    }
    std::vector<SimCardBlockCheck> blockChecks(int task = -1) const
    {
        const int t = task < 0 ? CurrentTask() : task;
        const SimCardTaskInfo info = taskInfo(t);
        std::vector<SimCardBlockCheck> out(info.blockChecks);
        out.resize(static_cast<size_t>(GetTaskBlockChecks(t, out.data(), 0, static_cast<int>(out.size()))));
        return out;
    }
    std::vector<SimCardFlashOp> flashOps(int first = 0) const
    {
        return simcard_detail::readAll<SimCardFlashOp>([&] { return FlashOpCount(); },
            [&](SimCardFlashOp* o, int f, int m) { return GetFlashOps(o, f, m); }, first);
    }
    std::vector<SimCardOutputEvent> outputEvents(int first = 0) const
    {
        return simcard_detail::readAll<SimCardOutputEvent>([&] { return OutputEventCount(); },
            [&](SimCardOutputEvent* o, int f, int m) { return GetOutputEvents(o, f, m); }, first);
    }
    std::vector<SimCardWaitEvent> waitEvents(int first = 0) const
    {
        return simcard_detail::readAll<SimCardWaitEvent>([&] { return WaitEventCount(); },
            [&](SimCardWaitEvent* o, int f, int m) { return GetWaitEvents(o, f, m); }, first);
    }
    std::vector<uint8_t> nandPage(uint32_t page) const
    {
        std::vector<uint8_t> out(2048);
        if (ReadNand(page, out.data()) != 0)
            out.clear();
        return out;
    }
    std::vector<uint8_t> nor(uint32_t address, uint32_t length) const
    {
        std::vector<uint8_t> out(length);
        if (ReadNor(address, out.data(), length) != 0)
            out.clear();
        return out;
    }
    std::string laserBytes() const
    {
        std::string out(static_cast<size_t>(LaserByteCount()), '\0');
        out.resize(static_cast<size_t>(LaserBytes(reinterpret_cast<uint8_t*>(&out[0]), static_cast<int>(out.size()))));
        return out;
    }

    // Polls a condition (typically on the card's state) until it holds or the
    // time-out passes; returns whether it held.
    static bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!condition()) {
            if (std::chrono::steady_clock::now() >= deadline)
                return condition();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    void resolveAll() { ORBISK_SIMCARD_CONTROLS(ORBISK_SIMCARD_RESOLVE) }

    ORBISK_SIMCARD_CONTROLS(ORBISK_SIMCARD_POINTER)
};

#define ORBISK_CALVERO_CONTROLS(X)                                                                 \
    X(Reset) X(SetScale) X(CallCount) X(LastRecord) X(LastMode) X(ModuleCallCount) X(LastModuleCall)

// Controls of the box-calibration stand-in: members are the Calvero_...
// functions without their prefix.
#define ORBISK_CALVERO_POINTER(n) ORBISK_CONTROL_POINTER(Calvero_, n)
#define ORBISK_CALVERO_RESOLVE(n) ORBISK_CONTROL_RESOLVE(Calvero_, n)
#define ORBISK_CALVERO_MEMBER(n) ORBISK_CONTROL_MEMBER(Calvero_, n)

class CalveroControl : private simcard_detail::LoadedLibrary
{
public:
    CalveroControl() : LoadedLibrary("libCalvero.so") { resolveAll(); }
    // For a test that loaded the library itself; the handle stays the test's.
    explicit CalveroControl(void* handle) : LoadedLibrary(handle) { resolveAll(); }

    bool isValid() const { return handle() && m_Reset; }

    ORBISK_CALVERO_CONTROLS(ORBISK_CALVERO_MEMBER)

private:
    void resolveAll() { ORBISK_CALVERO_CONTROLS(ORBISK_CALVERO_RESOLVE) }

    ORBISK_CALVERO_CONTROLS(ORBISK_CALVERO_POINTER)
};
