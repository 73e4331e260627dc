/*
 * Simulates the card behind the driver link. Each 10-byte command is checked by the parser for
 * numbering rules, handled by its number (settings, status, machine and axis, flash, or task
 * control), logged, and its reply queued for TQ_CmdRecv. Each 512-byte bulk block goes to the
 * first of three places that applies: a flash page buffer being filled, the current task's pack
 * assembly, or the stray list. Tasks are not run by a thread of their own; almost every entry
 * point calls advance(), which works out how far the task has got by wall time and finishes it
 * once its data has drained. Only the eight most recent tasks keep their data.
 */
#include "SimCard.h"

#include "SimPackDecoder.h"

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// Bulk transfers move in 512-byte blocks, and four of them make one 2048-byte pack or flash page.
constexpr uint32_t kBlock = 512;
constexpr uint32_t kPack = 2048;
// The card's 16 MiB data memory. Once more than this has been written but not yet consumed, a
// memory-overrun violation is logged.
constexpr uint64_t kDataMemory = 1u << 24;
// How many of the latest tasks keep their data. Older tasks keep only their summary.
constexpr size_t kRecentTasks = 8;

// End reports: bits 11-8 the outcome, bits 15-13 its detail.
constexpr uint32_t kReportSuccess = 0x0100;
constexpr uint32_t kReportStopped = 0x0200;
constexpr uint32_t kReportHeadError = 0x6000;

// Card-task bits of status word r1 (bits 0-2 one-hot).
constexpr uint32_t kTaskMarking = 1;
constexpr uint32_t kTaskFlash = 2;
constexpr uint32_t kTaskReload = 4;

// Control bits of command 82.
enum : uint32_t {
    kCtrlPause = 0x1,
    kCtrlResume = 0x2,
    kCtrlStop = 0x4,
    kCtrlEndOfData = 0x8,
    kCtrlRecordMode = 0x10,
    kCtrlOffLine = 0x20,
    kCtrlClearAlarm = 0x400,
    kCtrlEvent = 0x8000,
    kCtrlUnfinished = 0x20000,
    kCtrlStart = 0x40000,
    kCtrlRouteReset = 0x80000,
};

// Reads a little-endian word. The bytes 01 02 03 04 give 0x04030201, which is the byte order of
// the command's p1 and p2 fields.
uint32_t le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

double nowMicros()
{
    using namespace std::chrono;
    return static_cast<double>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

// On an empty queue it returns false and leaves r1 and r2 as they were, so callers that start them
// at zero reply with zeros.
bool popEntry(std::deque<std::pair<uint32_t, uint32_t>>& queue, uint32_t& r1, uint32_t& r2)
{
    if (queue.empty())
        return false;
    r1 = queue.front().first;
    r2 = queue.front().second;
    queue.pop_front();
    return true;
}

// Uses the same hash as SimCard_ThreadTag, so a test can match logged commands to its own thread.
uint64_t threadTag()
{
    return static_cast<uint64_t>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

} // namespace

SimCard::SimCard()
{
    reset();
}

// Assigns a freshly built NoInit card over this one. It then applies the V60 profile before
// resetting the machine and executor, so the parser, flash and machine flags follow that word.
void SimCard::reset()
{
    *this = SimCard(NoInit{});
    setHardwareWord(SIMCARD_HW_V60);
    m_machine.reset();
    m_executor.reset();
}

// Empties every log and counter but keeps the card's state: open link, tasks, profile and injected
// settings. The listed tasks drop their kept data.
void SimCard::clearRecords()
{
    m_commands.clear();
    m_violations.clear();
    m_stray.clear();
    m_stats = SimCardStats{};
    m_flash.clearRecords();
    m_executor.clearRecords();
    m_machine.outputEvents.clear();
    m_machine.laser.clearRecords();
    for (auto& task : m_tasks)
        task->releaseData();
}

// ---- profile -----------------------------------------------------------------

int SimCard::versionByte() const
{
    // The high three bits come from bits 8-10 of the word and the low five from bits 0-4. For
    // example, word 0x210 gives (0x42 & 0xE0) | 0x10 = 0x50.
    return static_cast<int>(((m_hardwareWord >> 3) & 0xE0) | (m_hardwareWord & 0x1F));
}

void SimCard::setHardwareWord(uint32_t word)
{
    m_hardwareWord = word;
    const int version = versionByte();
    // Every profile-dependent flag comes from this one byte. For byte 80, plain-after-version is
    // off (80 > 63), there is no NAND (80 ≥ 56), and both the new generation and the laser
    // handshake are on (80 > 79).
    m_parser.setPlainAfterVersion(version <= 63);
    m_flash.setHasNand(version < 56);
    m_machine.newGeneration = version > 79;
    m_machine.laser.setHandshake(version > 79);
}

void SimCard::setRequiredVersions(uint32_t library, uint32_t vkn)
{
    m_requiredLibrary = library & 0xFFFF;
    m_requiredVkn = vkn & 0xFF;
}

void SimCard::setUniqueId(uint32_t r1, uint32_t r2)
{
    m_uniqueR1 = r1;
    m_uniqueR2 = r2;
}

void SimCard::setLeftover(uint32_t event, uint32_t cardTask, uint32_t subEvent, bool sticky)
{
    m_event = event & 0x1F;
    m_leftoverTask = cardTask & 7;
    m_subEvent = subEvent & 0x1F;
    m_leftoverSticky = sticky;
}

void SimCard::setVkn(bool present, uint32_t r1, uint32_t r2, uint32_t need)
{
    m_vknPresent = present;
    m_vknR1 = r1;
    m_vknR2 = r2;
    m_vknNeed = need;
    // The low halves seed every path's stored position and the galvo's.
    for (uint32_t& path : m_vknPaths)
        path = r1 & 0xFFFF;
    m_vknGalvo = r2 & 0xFFFF;
}

void SimCard::setRouteStates(uint32_t low, uint32_t high)
{
    m_routeLow = low;
    m_routeHigh = high;
}

// ---- driver link ---------------------------------------------------------------

bool SimCard::transfersRefused() const
{
    return !m_open || m_linkDown;
}

int SimCard::openDriver(uint16_t device)
{
    m_stats.lastDevice = device;
    // A device other than 0 always fails. It does not use up one of the injected open failures;
    // only a pending failure is counted down.
    if (m_openFailuresLeft > 0 || device != 0) {
        if (m_openFailuresLeft > 0)
            --m_openFailuresLeft;
        ++m_stats.openFailures;
        return 1;
    }
    m_open = true;
    m_linkDown = false;
    // Restarts the parser's numbering on every successful open.
    m_parser.restart();
    ++m_stats.opens;
    return 0;
}

int SimCard::getCardsNo(uint16_t* a, uint16_t* b)
{
    ++m_stats.getCardsNo;
    if (a)
        *a = 1;
    if (b)
        *b = 0;
    return 0;
}

int SimCard::closeDriver()
{
    // Counts a close only when the link was open. Closing always ends any page stream.
    if (m_open)
        ++m_stats.closes;
    m_open = false;
    m_streaming = false;
    return 0;
}

void SimCard::failCommand(int nth, int kind, int number)
{
    // A fault with nth below 1 is dropped.
    if (nth >= 1)
        m_linkFaults.push_back(LinkFault{nth, kind, number});
}

void SimCard::setReplyDelay(int milliseconds, int count)
{
    m_replyDelayMs = milliseconds < 0 ? 0 : milliseconds;
    m_replyDelayCount = count;
}

void SimCard::setChannelStuck(int channel, bool on)
{
    if (channel >= 1 && channel <= 4)
        m_stuck[channel] = on;
}

int SimCard::takeLinkFault(uint16_t number)
{
    int kind = 0;
    // A fault applies to this command when it has no number (negative) or the same number. Each
    // fault that applies counts down by one. A fault that reaches zero is removed and its kind
    // returned; if several reach zero together, the last one in the list wins. A numbered fault
    // with nth 3 therefore fires on the third command with that number.
    for (auto it = m_linkFaults.begin(); it != m_linkFaults.end();) {
        if (it->number >= 0 && it->number != number) {
            ++it;
            continue;
        }
        if (--it->remaining == 0) {
            kind = it->kind;
            it = m_linkFaults.erase(it);
        } else {
            ++it;
        }
    }
    return kind;
}

int SimCard::cmdSend(const uint8_t* record)
{
    advance();
    if (transfersRefused() || !record) {
        ++m_stats.linkFailures;
        return 1;
    }
    m_streaming = false; // a new command ends a page stream
    const uint16_t raw = static_cast<uint16_t>(record[0] | record[1] << 8);
    // The number is peeked rather than parsed, so a fault can match the command before the parser
    // advances its sequence.
    const int fault = takeLinkFault(m_parser.peekNumber(raw));
    if (fault == SIMCARD_FAIL_CMD_SEND) {
        // Never arrived: the card's numbering does not move either.
        ++m_stats.linkFailures;
        return 1;
    }

    const uint32_t p1 = le32(record + 2);
    const uint32_t p2 = le32(record + 6);
    const SimCommandParser::Result parsed = m_parser.parse(raw);
    if (parsed.violation != SimCommandParser::None)
        addViolation(parsed.violation, parsed.expected, parsed.found);

    uint32_t r1 = 0, r2 = 0;
    const bool replied = handleCommand(parsed.number, p1, p2, r1, r2);
    // Runs after the handler but before m_commandIndex is increased, so any flash violations carry
    // this command's index.
    collectFlashViolations();

    SimCardCommand entry{};
    entry.index = m_commandIndex++;
    entry.thread = threadTag();
    entry.rawCode = raw;
    entry.number = parsed.number;
    entry.sequence = parsed.sequence;
    entry.p1 = p1;
    entry.p2 = p2;
    entry.replied = replied ? 1 : 0;
    if (replied) {
        Reply reply;
        // A wrong-echo fault flips bit 12 of the echoed code, so a sent code 0x0055 comes back as
        // 0x1055. r1 and r2 are still correct.
        entry.replyCode = fault == SIMCARD_FAIL_WRONG_ECHO ? static_cast<uint16_t>(raw ^ 0x1000) : raw;
        entry.r1 = r1;
        entry.r2 = r2;
        reply.bytes[0] = static_cast<uint8_t>(entry.replyCode);
        reply.bytes[1] = static_cast<uint8_t>(entry.replyCode >> 8);
        put32(reply.bytes.data() + 2, r1);
        put32(reply.bytes.data() + 6, r2);
        reply.failReceive = fault == SIMCARD_FAIL_CMD_RECV;
        // A negative count delays every reply, a positive count delays that many replies, and zero
        // delays none.
        if (m_replyDelayCount != 0) {
            reply.delayMs = m_replyDelayMs;
            if (m_replyDelayCount > 0)
                --m_replyDelayCount;
        }
        m_replies.push_back(reply);
    }
    // Every command that reached the card is logged, whether or not it queued a reply.
    recordCommand(entry);
    return 0;
}

int SimCard::takeReplyDelay()
{
    if (m_replies.empty())
        return 0;
    const int delay = m_replies.front().delayMs;
    // Cleared once it has been taken, so each reply is delayed at most once, even when the receive
    // after the sleep fails.
    m_replies.front().delayMs = 0;
    return delay;
}

int SimCard::cmdRecv(uint8_t* reply)
{
    advance();
    // With nothing queued the receive fails, and the queue is left as it was.
    if (transfersRefused() || m_replies.empty() || !reply) {
        ++m_stats.linkFailures;
        return 1;
    }
    if (m_replies.front().failReceive) {
        // The reply stays where the driver could not fetch it: stale data for
        // the next open to drain.
        m_replies.front().failReceive = false;
        ++m_stats.linkFailures;
        return 1;
    }
    std::memcpy(reply, m_replies.front().bytes.data(), 10);
    m_replies.pop_front();
    return 0;
}

int SimCard::bufSend(const uint8_t* data, int length)
{
    advance();
    if (transfersRefused() || !data) {
        ++m_stats.linkFailures;
        return 1;
    }
    // A send shorter than one block takes nothing, logs a partial-block violation and still
    // returns success.
    if (length < static_cast<int>(kBlock)) {
        addViolation(SIMCARD_VIOLATION_PARTIAL_BLOCK, kBlock, static_cast<uint32_t>(length));
        return 0;
    }
    // Only whole blocks are taken. A 1100-byte send hands over two blocks, and its last 76 bytes
    // are dropped.
    for (int offset = 0; offset + static_cast<int>(kBlock) <= length; offset += kBlock) {
        // The failure countdown carries across calls. Blocks earlier in the same call have already
        // been taken when the failing one returns 1.
        if (m_bulkFailIn > 0 && --m_bulkFailIn == 0) {
            ++m_stats.linkFailures;
            return 1;
        }
        bulkBlock(data + offset);
    }
    // Advances again so that the data just written can start the task or feed it.
    advance();
    return 0;
}

int SimCard::bufRecv(uint8_t* data, int length)
{
    advance();
    if (transfersRefused() || !data || length < static_cast<int>(kBlock)) {
        ++m_stats.linkFailures;
        return 1;
    }
    // While streaming, each drained queue is refilled with the next flash page as four blocks.
    // Each call returns one block, so one page takes four reads.
    if (m_bulkIn.empty() && m_streaming) {
        std::array<uint8_t, kPack> page;
        m_flash.streamPage(m_streamPage++, page.data());
        queueBulkIn(page.data(), page.size());
    }
    // The receive-failure countdown only counts calls that would have had a block to return.
    if (m_bulkIn.empty() || (m_bulkRecvFailIn > 0 && --m_bulkRecvFailIn == 0)) {
        ++m_stats.linkFailures;
        return 1;
    }
    std::memcpy(data, m_bulkIn.front().data(), kBlock);
    m_bulkIn.pop_front();
    ++m_stats.bulkBlocksOut;
    return 0;
}

int SimCard::probe(unsigned channel)
{
    advance();
    // Channels above 4 are counted in slot 0.
    m_stats.probes[channel <= 4 ? channel : 0]++;
    if (channel >= 1 && channel <= 4 && m_stuck[channel])
        return 0;
    // A dead link answers "ready" on every channel, so the transfer that
    // follows fails at once instead of a readiness wait running out.
    if (transfersRefused())
        return 1;
    // On a live link, channels 1 and 2 are always ready. Channel 3 is ready while a reply is
    // queued. Channel 4 is ready while bulk data is queued or a stream is running.
    switch (channel) {
    case 1:
    case 2:
        return 1;
    case 3:
        return m_replies.empty() ? 0 : 1;
    case 4:
        return (!m_bulkIn.empty() || m_streaming) ? 1 : 0;
    default:
        return 0;
    }
}

int SimCard::sendComCmd(uint8_t command, const uint8_t* data, int length, uint8_t* reply,
                        int replySize)
{
    (void)data;
    (void)length;
    advance();
    if (transfersRefused()) {
        ++m_stats.linkFailures;
        return 1;
    }
    uint8_t answer[4] = {0, 0, 0, 0};
    if (command == 220) {
        put32(answer, m_serialVersion);
    } else if (command == 223) {
        answer[1] = 1; // pages may be compared
    }
    if (reply && replySize > 0)
        std::memcpy(reply, answer, static_cast<size_t>(replySize < 4 ? replySize : 4));
    SimCardCommand entry{};
    entry.index = m_commandIndex++;
    entry.thread = threadTag();
    entry.number = command;
    entry.sequence = -1;
    entry.replied = 1;
    entry.r1 = le32(answer);
    entry.viaSerial = 1;
    recordCommand(entry);
    return 0;
}

// ---- immediate commands ----------------------------------------------------------

bool SimCard::handleCommand(uint16_t number, uint32_t p1, uint32_t p2, uint32_t& r1, uint32_t& r2)
{
    // Every command's parameters are stored under its number before dispatch, including commands
    // that have their own handler.
    m_settings[number] = {p1, p2};
    switch (number) {
    case 3:
        r1 = m_machine.scannerR1;
        r2 = m_machine.scannerR2;
        return true;
    case 4:
        m_machine.immediateMove(p1, p2);
        return true;
    case 6:
        if (p1 == 0) {
            r1 = m_machine.scannerMoving() ? 1 : 0;
            r2 = m_machine.positionWord();
        } else if (p1 == 1) {
            m_machine.scanner.noBoxCali = p2;
        } else if (p1 == 2) {
            r2 = m_machine.reportedPositionWord();
        }
        return true;
    case 17:
        if (m_executor.blocked()) {
            // Bit 4 marks a task blocked at a wait, and the low nibble gives the wait kind. Kind 3
            // reports the encoder in r2; other kinds report the inputs. A card that is not blocked
            // answers zeros.
            r1 = 0x10 | (m_executor.waitKind() & 0xF);
            r2 = m_executor.waitKind() == 3 ? static_cast<uint32_t>(m_machine.encoder) : m_machine.inputs;
        }
        return true;
    case 18:
        r1 = m_executor.waitMask();
        r2 = m_executor.waitValue();
        return true;
    case 19:
        r2 = m_waitReasons;
        return true;
    case 33:
        r1 = m_machine.inputs;
        r2 = m_machine.motorInputs;
        return true;
    case 34:
        // With p1 set to 0 the command only reads the outputs.
        if (p1 != 0)
            m_machine.setOutputs(p1, p2);
        r1 = static_cast<uint32_t>(m_machine.outputs);
        return true;
    case 35:
        m_machine.analogOut = p2;
        return true;
    case 39:
        r1 = m_machine.analogIn & 0xFFF;
        r2 = (m_machine.analogOut & 0xFFF) << 8;
        return true;
    case 41:
        r1 = 0x00020000;
        r2 = 0x00000200;
        return true;
    case 81:
        r1 = m_hardwareWord;
        // Before version 68, r2 stays 0. From 68 on, it holds the required vkn version in bits
        // 16-23 and the library version in the low 16 bits: vkn 0x12 and library 0x0345 give
        // 0x00120345.
        r2 = versionByte() >= 68 ? (m_requiredVkn << 16 | m_requiredLibrary) : 0;
        m_parser.versionTold();
        return true;
    case 82:
        control(p1, p2);
        return true;
    case 83:
        // Only flash operations 5 and 8 return false. Those send no reply, and their data arrives
        // as bulk blocks instead.
        return cardTask(p1, p2);
    case 85:
        status(r1, r2);
        return true;
    case 86:
        endOfTransfer(r1, r2);
        return true;
    case 87:
        popEntry(m_recordEntries, r1, r2); // empty: r1 0, no entry
        return true;
    case 89:
        cardSpace(r1, r2);
        return true;
    case 90:
        r1 = m_uniqueR1;
        r2 = m_uniqueR2;
        return true;
    case 100:
        r1 = m_machine.countProgress & 0xFFFF;
        r2 = static_cast<uint32_t>(m_machine.encoder);
        return true;
    case 101:
        m_machine.encoder = static_cast<int32_t>(p2);
        return true;
    case 102:
        if (!popEntry(m_positionEntries, r1, r2))
            r1 = 0x200; // status: no entry
        return true;
    case 114:
        m_machine.laser.write(p2);
        return true;
    case 115:
        r2 = m_machine.laser.sendAcknowledge();
        return true;
    case 116:
        m_machine.laser.receive(p2, r1, r2);
        return true;
    case 117:
        r1 = m_routeLow;
        r2 = m_routeHigh;
        return true;
    default:
        break;
    }
    // The numbered axis codes 0x120-0x135 become the plain 0x20-0x35 that SimAxes::command
    // switches on.
    if (number >= 0x120 && number <= 0x135) {
        m_machine.axes.command(number - 0x100u, p1, p2, r1, r2);
        return true;
    }
    if (number >= 0x148 && number <= 0x14E) {
        vknCommand(number, p1, p2, r1, r2);
        return true;
    }
    // Settings commands (1, 2, 5, 8, 9, 10, 36, 37, 40, 49, 84, 91, 97-99,
    // 103, 105, 106, 113 ...) are kept in m_settings and answered with zeros.
    return true;
}

void SimCard::vknCommand(uint32_t n, uint32_t p1, uint32_t p2, uint32_t& r1, uint32_t& r2)
{
    // Without a vkn every vkn command answers zeros.
    if (!m_vknPresent)
        return;
    if (n == 0x149) {
        // Path word of the path asked for; status word with the galvo position.
        r1 = (m_vknR1 & 0xFFFF0000u) | m_vknPaths[p1 & 3];
        r2 = (m_vknR2 & 0xFFFF0000u) | m_vknGalvo | (1u << 28);
    } else if (n == 0x14A) {
        m_vknGalvo = p2 & 0xFFFF;
    } else if (n == 0x14B) {
        m_vknPaths[p1 & 3] = p2 & 0xFFFF;
    } else if (n == 0x14E) {
        r2 = m_vknNeed;
    }
}

void SimCard::control(uint32_t p1, uint32_t p2)
{
    SimTask* task = current();
    const bool live = task && !task->finished();
    // Pause, resume, end-of-data and start only act on a live task. Stop, off-line, alarm, event
    // and the two leftover clears act whether or not a task is live.
    if ((p2 & kCtrlPause) && live)
        task->info.paused = 1;
    if ((p2 & kCtrlResume) && live)
        task->info.paused = 0;
    if (p2 & kCtrlStop) {
        if (live) {
            task->info.stopped = 1;
            finishTask(*task, reportFor(kReportStopped));
        }
        // A stop also clears the marking leftover, unless the test made the leftover sticky.
        if (!m_leftoverSticky)
            m_leftoverTask &= ~kTaskMarking;
    }
    if ((p2 & kCtrlEndOfData) && live)
        task->info.endOfData = 1;
    if (p2 & kCtrlOffLine)
        m_offLine = p1 != 0;
    if (p2 & kCtrlClearAlarm) {
        // Clearing acts on the rising edge of p1. The sequence 0 then 1 clears the error bits and
        // alarm code, but a second 1 does nothing until a 0 comes in between. The level starts at
        // 0, so a first 1 also clears.
        if (p1 == 1 && m_alarmClearLevel == 0) {
            m_errorBits = 0;
            m_alarmCode = 0;
        }
        m_alarmClearLevel = p1 ? 1 : 0;
    }
    if (p2 & kCtrlEvent) {
        m_event = p1 & 0x1F;
        if (m_event == 0)
            m_subEvent = 0;
    }
    if ((p2 & kCtrlUnfinished) && !m_leftoverSticky) {
        // The host found a flash task it left unfinished: drop it, a page
        // buffer still waiting for its blocks included.
        m_leftoverTask &= ~kTaskFlash;
        // Setting -1 ends any page-buffer fill, so later bulk blocks no longer go into the flash
        // buffer.
        m_fillBuffer = -1;
        m_busyTask &= ~kTaskFlash;
    }
    if ((p2 & kCtrlStart) && live)
        task->info.startCommanded = 1;
    if ((p2 & kCtrlRouteReset) && !m_leftoverSticky) {
        m_leftoverTask &= ~kTaskReload;
        m_busyTask &= ~kTaskReload;
    }
    // Advances so that a resume, start or end-of-data takes effect within this same command.
    advance();
}

void SimCard::startBusy(uint32_t taskBit, uint32_t subEvent)
{
    m_busySub = subEvent & 0x1F;
    // With zero busy polls, the task bit never shows as busy; only the sub-event is recorded.
    if (m_taskBusyPolls == 0) {
        m_busyTask = 0;
        return;
    }
    m_busyTask = taskBit;
    m_busyPollsLeft = m_taskBusyPolls;
}

bool SimCard::cardTask(uint32_t task, uint32_t argument)
{
    if (task == 1) {
        // Bit 8 marks an off-line document, whose number is in the low byte. Argument 0x105 opens
        // document 5, while 0x005 opens a task fed over the link.
        openTask((argument & 0x100) ? static_cast<int>(argument & 0xFF) : -1);
        return true;
    }
    // Any other card task closes the pack buffer, so bulk blocks sent afterwards no longer join
    // the current task.
    m_bufferOpen = false;
    if (task == 2)
        return flashOperation(argument);
    if (task == 4)
        reloadAreas(argument);
    return true;
}

bool SimCard::flashOperation(uint32_t argument)
{
    // The top nibble picks the operation and the low 28 bits are its value. For example,
    // 0x30000040 programs page 0x40.
    const uint32_t operation = argument >> 28;
    const uint32_t value = argument & 0x0FFFFFFF;
    uint32_t status = 0;
    switch (operation) {
    case 0x1:
        status = m_flash.nandErase(value & 0xFFFFFF);
        break;
    case 0x2:
        // Bit 0 of the value picks the buffer to fill from the next four bulk blocks. The last
        // result is left unchanged and no busy countdown starts; status shows the fill through
        // m_fillBuffer.
        m_fillBuffer = static_cast<int>(value & 1);
        m_fillBlocks = 0;
        m_flash.recordBufferFill(m_fillBuffer);
        m_busySub = operation;
        return true;
    case 0x3:
        status = m_flash.nandProgram(value & 0xFFFFFF);
        break;
    case 0x4:
        status = m_flash.nandRead(value & 0xFFFFFF);
        break;
    case 0x5:
        // No reply: the buffer comes back as four bulk blocks.
        queueBulkIn(m_flash.buffer(static_cast<int>(value & 1)), kPack);
        m_flash.recordBufferSend(static_cast<int>(value & 1));
        return false;
    case 0x6:
        status = m_flash.nandId();
        break;
    case 0x8:
        // No reply: pages stream to the host as long as it reads.
        m_bulkIn.clear();
        m_streaming = true;
        // Streaming starts at the page given in the low 24 bits. Each empty-queue bulk receive
        // then reads the next page.
        m_streamPage = value & 0xFFFFFF;
        m_flash.recordStream(m_streamPage);
        return false;
    case 0xE:
        status = m_flash.norOperation(value);
        break;
    default:
        status = SimFlash::kStatusFailed;
        break;
    }
    // The operation's status becomes the low 16 bits of r2 in the next status reply.
    m_lastResult = status;
    startBusy(kTaskFlash, operation);
    return true;
}

// Which parameter areas a reload argument names: bit 0 the off-line header
// (area 1), bit 1 the calibration tables (areas 2 and 3), bit 2 the
// initialisation commands (area 4), bit 3 the buffers (areas 5 and 6), bit 6
// the user buffer (area 6); 0xFF every area, the bad-block table included.
void SimCard::reloadAreas(uint32_t argument)
{
    m_flash.recordReload(argument);
    // Argument 0x03 gives area bit 1 (from bit 0) plus bits 2 and 3 (from bit 1), so areas = 0x0E.
    const uint32_t low = argument & 0xFF;
    uint32_t areas = 0;
    if (low == 0xFF) {
        areas = 0x7F;
    } else {
        if (low & 0x01)
            areas |= 1u << 1;
        if (low & 0x02)
            areas |= 3u << 2;
        if (low & 0x04)
            areas |= 1u << 4;
        if (low & 0x08)
            areas |= 3u << 5;
        if (low & 0x40)
            areas |= 1u << 6;
    }
    // Each reloaded area's update-error bit is replaced by whether that area is set to fail. Areas
    // not reloaded keep their bits.
    m_updateErrorBits = (m_updateErrorBits & ~areas) | (areas & m_failingAreas);
    m_lastResult = 0;
    startBusy(kTaskReload, argument >> 28);
}

void SimCard::status(uint32_t& r1, uint32_t& r2)
{
    // The task bits gather the leftover task, the busy flash or reload task, a running page fill
    // and a live marking task.
    uint32_t taskBits = m_leftoverTask | m_busyTask;
    uint32_t sub = m_subEvent;
    if (m_fillBuffer >= 0)
        taskBits |= kTaskFlash;
    // While a flash or reload task is busy, or a buffer is filling, the sub-event field shows that
    // operation instead of the stored sub-event.
    if (m_busyTask || m_fillBuffer >= 0)
        sub = m_busySub;
    const SimTask* task = current();
    if (task && !task->finished())
        taskBits |= kTaskMarking;
    // r1 holds the task bits in 0-2, the error bits, the update-error areas in bits 14-20, and bit
    // 0 of the alarm code in bit 7. r2 holds the result in 0-15, the sub-event in 16-20, the event
    // in 21-25, off-line in 26, and alarm-code bits 1-5 in 27-31.
    r1 = taskBits | m_errorBits | (m_updateErrorBits & 0x7F) << 14 | (m_alarmCode & 1) << 7;
    r2 = (m_lastResult & 0xFFFF) | (sub & 0x1F) << 16 | (m_event & 0x1F) << 21 |
         (m_offLine ? 1u : 0u) << 26 | ((m_alarmCode >> 1) & 0x1F) << 27;
    // The busy countdown is spent by status reads. With 2 polls, the first two replies show busy
    // and the third shows idle.
    if (m_busyTask && m_busyPollsLeft > 0 && --m_busyPollsLeft == 0)
        m_busyTask = 0;
}

void SimCard::cardSpace(uint32_t& r1, uint32_t& r2) const
{
    // An injected fill reports consumed as 0 and written as pages × 512, kept to 24 bits. A fill
    // of 3 pages gives r2 = 1536.
    if (m_spaceFill >= 0) {
        r1 = 0;
        r2 = static_cast<uint32_t>((static_cast<uint64_t>(m_spaceFill) * kBlock) & 0xFFFFFF);
        return;
    }
    // Otherwise both byte counters are reported modulo 2^24.
    r1 = static_cast<uint32_t>(m_dataConsumed & 0xFFFFFF);
    r2 = static_cast<uint32_t>(m_dataWritten & 0xFFFFFF);
}

void SimCard::endOfTransfer(uint32_t& r1, uint32_t& r2) const
{
    // With no task opened yet, the reply is zeros.
    if (m_current < 0)
        return;
    const SimTask& task = *m_tasks[static_cast<size_t>(m_current)];
    // r1 is 1 while a pack is only partly assembled.
    r1 = task.assembledBlocks != 0 ? 1 : 0;
    // pagesReceived counts 512-byte blocks. The offset is added and the sum kept to 8 bits, so 300
    // blocks with offset 0 read as 44.
    r2 = static_cast<uint32_t>(static_cast<int64_t>(task.info.pagesReceived) + m_pageCountOffset) & 0xFF;
}

// ---- tasks ---------------------------------------------------------------------

SimTask* SimCard::current()
{
    return m_current < 0 ? nullptr : m_tasks[static_cast<size_t>(m_current)].get();
}

const SimTask* SimCard::task(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_tasks.size()))
        return nullptr;
    return m_tasks[static_cast<size_t>(index)].get();
}

int SimCard::restartTaskRecord(int index, uint32_t first)
{
    if (index < 0 || index >= static_cast<int>(m_tasks.size()))
        return -1;
    SimRecords<SimCardWord>& words = m_tasks[static_cast<size_t>(index)]->words;
    words.restartAt(first);
    return static_cast<int>(words.first());
}

std::vector<uint32_t> SimCard::taskStream(int index) const
{
    std::vector<uint32_t> stream;
    const SimTask* t = task(index);
    if (!t)
        return stream;
    SimPackDecoder::Payload words;
    // Each kept pack is unframed with the task's check type and its words appended, so the stream
    // is rebuilt on every call and covers only packs that were kept.
    for (size_t p = 0; p < t->rawPacks.size(); ++p) {
        const size_t n = SimPackDecoder::unframe(t->info.checkType, t->rawPacks.at(p).data(), words);
        stream.insert(stream.end(), words.begin(), words.begin() + static_cast<long>(n));
    }
    return stream;
}

uint32_t SimCard::reportFor(uint32_t natural) const
{
    return m_endReport >= 0 ? static_cast<uint32_t>(m_endReport) : natural;
}

void SimCard::openTask(int offLineDoc)
{
    // Opening a task finishes any still-live previous task as stopped.
    if (SimTask* old = current(); old && !old->finished())
        finishTask(*old, reportFor(kReportStopped));
    // Version 96 and up frames packs with check type 2, versions 80-95 with 1, and older versions
    // with 0.
    const int checkType = versionByte() >= 96 ? 2 : versionByte() >= 80 ? 1 : 0;
    m_tasks.push_back(std::make_unique<SimTask>(checkType, offLineDoc, m_dataWritten, m_wordRecordLimit));
    m_current = static_cast<int>(m_tasks.size()) - 1;
    // When a ninth task is pushed, the task just outside the latest eight (here index 0) drops its
    // data. Tasks further back were already dropped.
    if (m_tasks.size() > kRecentTasks)
        m_tasks[m_tasks.size() - kRecentTasks - 1]->releaseData();
    // All earlier data counts as consumed, so the new task's backlog starts empty.
    m_dataConsumed = m_dataWritten;
    // Only a task fed over the link opens the pack buffer. An off-line document leaves bulk blocks
    // to go astray.
    m_bufferOpen = offLineDoc < 0;
    ++m_stats.tasks;
    if (offLineDoc >= 0) {
        // An off-line document runs from flash: nothing arrives, it just runs.
        SimTask& task = *current();
        task.info.state = SIMCARD_TASK_RUNNING;
        task.info.endOfData = 1;
    }
}

void SimCard::finishTask(SimTask& task, uint32_t report)
{
    task.info.state = SIMCARD_TASK_FINISHED;
    task.info.endReport = report;
    task.info.blockedAtWait = 0;
    task.pending.clear();
    // Releases any wait the executor holds, so the finished task cannot stay blocked.
    m_executor.releaseWait(task, m_machine);
    m_lastResult = report;
    // Everything written counts as consumed once the task has finished.
    m_dataConsumed = m_dataWritten;
}

void SimCard::updateConsumption(SimTask& task)
{
    // Without decoding, or with nothing pending, everything written except a partly assembled pack
    // counts as consumed. Otherwise consumption stops at the start of the first pending pack. With
    // dataBase 0 and front pack 3, that is 3 × 2048 = 6144 bytes.
    if (!m_decoding || task.pending.empty()) {
        m_dataConsumed = m_dataWritten - static_cast<uint64_t>(task.assembledBlocks) * kBlock;
        return;
    }
    m_dataConsumed = task.dataBase + static_cast<uint64_t>(task.pending.front().pack) * kPack;
}

void SimCard::advance()
{
    SimTask* task = current();
    if (!task || task->finished())
        return;
    if (task->info.state == SIMCARD_TASK_OPEN) {
        // An open task starts on a start command, on end-of-data, or once the bytes written since
        // it opened reach the start threshold. Until then nothing runs.
        const bool start = task->info.startCommanded || task->info.endOfData ||
                           m_dataWritten - task->dataBase >= m_startThreshold;
        if (!start)
            return;
        task->info.state = SIMCARD_TASK_RUNNING;
    }
    // The executor is still called when frozen, and takes the frozen flag; only the consumption
    // update and finishing wait.
    const bool frozen = m_hold || task->info.paused;
    m_executor.advance(*task, m_machine, nowMicros(), frozen);
    if (!frozen)
        updateConsumption(*task); // a held or paused card keeps what it holds
    // The task finishes only when end-of-data has been seen, no pack is pending or half assembled,
    // no wait blocks it and it is not frozen.
    const bool done = task->info.endOfData && task->pending.empty() && task->assembledBlocks == 0 &&
                      !m_executor.blocked() && !frozen;
    if (done)
        finishTask(*task, reportFor(kReportSuccess));
}

void SimCard::holdTask(bool on)
{
    m_hold = on;
    if (!on) {
        // Lifting the hold releases any blocked wait, so the task can move past it on the advance
        // that follows.
        if (SimTask* task = current())
            m_executor.releaseWait(*task, m_machine);
    }
    advance();
}

// Under the card's one lock, so a host thread cannot start the next task
// while the hold is off.
void SimCard::releaseHeldTask()
{
    // Without a hold it does nothing.
    if (!m_hold)
        return;
    holdTask(false);
    // The hold goes back on inside the same locked call, so the task advances exactly once in
    // between.
    m_hold = true;
}

void SimCard::setWaitsBlock(bool on)
{
    m_executor.setWaitsBlock(on);
    if (!on) {
        if (SimTask* task = current())
            m_executor.releaseWait(*task, m_machine);
    }
    advance();
}

void SimCard::setInputs(uint32_t inputs)
{
    m_machine.inputs = inputs;
    advance();
}

void SimCard::setEncoder(int32_t value)
{
    m_machine.encoder = value;
    advance();
}

bool SimCard::taskRunning()
{
    advance();
    const SimTask* task = current();
    // Also counts as running: a busy flash or reload task, a page fill, or a leftover task.
    return (task && !task->finished()) || m_busyTask != 0 || m_fillBuffer >= 0 || m_leftoverTask != 0;
}

// ---- bulk ------------------------------------------------------------------------

void SimCard::bulkBlock(const uint8_t* block)
{
    ++m_stats.bulkBlocksIn;
    // A page-buffer fill takes blocks first, then an open task buffer; anything else is stray.
    if (m_fillBuffer >= 0) {
        std::memcpy(m_flash.buffer(m_fillBuffer) + kBlock * static_cast<uint32_t>(m_fillBlocks), block, kBlock);
        // The fourth block completes the 2048-byte page and ends the fill.
        if (++m_fillBlocks == 4)
            m_fillBuffer = -1;
        return;
    }
    if (m_bufferOpen && current()) {
        takePackBlock(block);
        return;
    }
    std::array<uint8_t, kBlock> stray;
    std::memcpy(stray.data(), block, kBlock);
    m_stray.push(stray);
    ++m_stats.strayBlocks;
}

void SimCard::takePackBlock(const uint8_t* block)
{
    SimTask& task = *current();
    std::memcpy(task.assembly.data() + kBlock * static_cast<uint32_t>(task.assembledBlocks), block, kBlock);
    // Counted per 512-byte block, not per pack, before any decoding.
    ++task.info.pagesReceived;
    m_dataWritten += kBlock;
    // The overrun violation is logged once per task, the first time more than 16 MiB stands
    // written but not consumed.
    if (m_dataWritten - m_dataConsumed > kDataMemory && !task.overrunReported) {
        task.overrunReported = true;
        addViolation(SIMCARD_VIOLATION_MEMORY_OVERRUN, static_cast<uint32_t>(kDataMemory),
                     static_cast<uint32_t>(m_dataWritten - m_dataConsumed));
    }
    if (++task.assembledBlocks < 4)
        return;
    task.assembledBlocks = 0;
    ++m_stats.packs;
    // Packs for a finished task are counted and dropped, and count as consumed at once.
    if (task.finished()) {
        // After a stop the card still counts what arrives, and drops it.
        ++task.info.packs;
        m_dataConsumed = m_dataWritten;
        return;
    }
    // With decoding off, packs are only counted, never decoded.
    if (!m_decoding) {
        ++task.info.packs;
        return;
    }
    const uint32_t wordsBefore = task.info.words;
    const bool ok = SimPackDecoder::decode(task, task.assembly.data(), m_keepRawPacks);
    m_stats.decodedWords += task.info.words - wordsBefore;
    // The first corrupt pack sets error bit 4 and finishes the task with the head-error report.
    // Later failures in the same task add nothing.
    if (!ok && !task.checkFailed) {
        // A corrupt pack aborts the task, as the card's data-check error does.
        task.checkFailed = true;
        m_errorBits |= 1u << 4;
        finishTask(task, reportFor(kReportHeadError));
    }
}

void SimCard::queueBulkIn(const uint8_t* data, size_t length)
{
    // Only whole blocks are queued; any trailing partial block is dropped.
    for (size_t offset = 0; offset + kBlock <= length; offset += kBlock) {
        std::array<uint8_t, kBlock> block;
        std::memcpy(block.data(), data + offset, kBlock);
        m_bulkIn.push_back(block);
    }
}

// ---- records ---------------------------------------------------------------------

void SimCard::addViolation(int kind, uint32_t expected, uint32_t found)
{
    // Each violation is stamped with the index of the command being handled when it happened.
    m_violations.push(SimCardViolation{kind, m_commandIndex, expected, found});
    ++m_stats.violations;
}

void SimCard::collectFlashViolations()
{
    for (const SimCardViolation& v : m_flash.takeViolations())
        addViolation(v.kind, v.expected, v.found);
}

void SimCard::recordCommand(const SimCardCommand& command)
{
    m_commands.push(command);
    ++m_stats.commands;
}
