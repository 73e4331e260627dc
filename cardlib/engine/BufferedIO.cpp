/*
 * Builds the card's words for digital outputs, input waits, comparisons and conditions. Outputs
 * 0-43 fall into four groups (0-11, 12-21, 22-31, 32-43). An output word carries 0x20 plus the
 * group in its top byte, a mask from bit 12 up and the levels in the low bits. Waits, comparisons
 * and catches all start from MarkBufWaitMV, which spreads a 32-bit mask and its levels over four
 * byte lanes. Each then adds its source, limit, wait or branch words at the following times.
 */
#include "BufferedIO.h"

#include "engine/LaserGroup.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "services/MessageTable.h"

namespace {

constexpr uint32_t kLaneWord = 0x52000000;
constexpr uint32_t kCompareWord = 0x55000000;
constexpr uint32_t kLimitWord = 0x56000000;
constexpr uint32_t kSourceWord = 0x58000000;
constexpr uint32_t kWaitWord = 0x51600020;
constexpr uint32_t kBranchWord = 0x51B00001;
constexpr uint32_t kConditionWord = 0x53000000;
constexpr uint32_t kConditionEndWord = 0x51700000;
constexpr int kMaxOutput = 43;

struct Group {
    uint32_t kind;
    int base;
};

// Maps an output to its group number and first output; e.g. output 25 gives {2, 22}. Callers check
// the 0-43 range first.
Group GroupOf(int output)
{
    if (output < 12)
        return {0, 0};
    if (output < 22)
        return {1, 12};
    if (output < 32)
        return {2, 22};
    return {3, 32};
}

// Picks one of three mode values for the source word: one without a limit, and, with a limit, one
// for a nonzero and one for a zero limit.
uint32_t WaitMode(bool noLimit, uint32_t limit)
{
    if (noLimit)
        return 0x100;
    return limit != 0 ? 0x110 : 0x1110;
}

} // namespace

uint32_t BufferOutNoValue(int output, int level)
{
    if (output < 0 || output > kMaxOutput)
        return kFillerWord;
    const Group g = GroupOf(output);
    const int k = output - g.base;
    // Example: output 13 at level 1 gives group {1, 12} and k = 1, so 0x21000000 | 1 << 13 | 1 <<
    // 1 = 0x21002002. Only the lowest bit of level counts.
    return ((0x20u + g.kind) << 24) | (1u << (12 + k)) | ((static_cast<uint32_t>(level) & 1u) << k);
}

uint32_t BufferOutMaskValue(uint32_t mask, uint32_t levels)
{
    Group g{3, 0};
    // The lowest group the mask touches wins, and bits of higher groups in the same mask are
    // dropped. Any nonzero mask passes one of these three tests, so the {3, 0} start only stands
    // for the empty mask below.
    if (mask & 0xFFFu)
        g = {0, 0};
    else if (mask & 0x3FF000u)
        g = {1, 12};
    else if (mask & 0xFFC00000u)
        g = {2, 22};
    if (mask == 0)
        return 0x23000000u | (levels & 0xFFFu);
    return ((0x20u + g.kind) << 24) | (((mask >> g.base) & 0xFFFu) << 12) | ((levels >> g.base) & 0xFFFu);
}

int MarkBufIO(uint32_t levels, uint32_t mask)
{
    // Levels come before mask here, unlike the other builders. Up to three words go out, one for
    // each group the mask touches, each cut to that group's width.
    trySwitchUart(mask, levels, false);
    if (mask & 0xFFFu)
        PushMarkData(1, 0, 0x20000000u | (mask & 0xFFFu) << 12 | (levels & 0xFFFu));
    if (mask & 0x3FF000u)
        PushMarkData(1, 0, 0x21000000u | ((mask >> 12) & 0x3FFu) << 12 | ((levels >> 12) & 0x3FFu));
    if (mask & 0xFFC00000u)
        PushMarkData(1, 0, 0x22000000u | (mask >> 22) << 12 | (levels >> 22));
    return 0;
}

MarkVec MarkBufWaitMV(int64_t time, uint32_t mask, uint32_t levels)
{
    MarkVec out;
    out.reserve(8);
    for (uint32_t k = 0; k < 4; ++k) {
        // Byte k of mask and levels goes to lane k; e.g. mask 0x0000FF00 gives m = 0xFF only in
        // lane 1, and the other lanes compare with mask 0.
        const uint32_t m = (mask >> (8 * k)) & 0xFF;
        const uint32_t v = (levels >> (8 * k)) & 0xFF;
        out.push_back({time, kLaneWord | k});
        out.push_back({time, kCompareWord | m << 8 | v});
    }
    return out;
}

MarkVec MarkBufWaitData(int64_t time, uint32_t mask, uint32_t levels, bool noLimit, uint32_t limit,
                        uint32_t source)
{
    // Compare words sit at time+1, limit and source at time+2 and the wait word at time+3. The
    // limit keeps its low 24 bits and the source its low four.
    MarkVec out = MarkBufWaitMV(time + 1, mask, levels);
    out.push_back({time + 2, kLimitWord | (limit & 0xFFFFFF)});
    out.push_back({time + 2, kSourceWord | WaitMode(noLimit, limit) | (source & 0xF)});
    out.push_back({time + 3, kWaitWord | (source & 0xF) << 16 | (noLimit ? 0u : 0x8000u)});
    return out;
}

int MarkBufWait(uint32_t mask, uint32_t levels, bool noLimit, uint32_t limit, uint32_t source)
{
    PushMarkVec(MarkBufWaitData(0, mask, levels, noLimit, limit, source));
    return 0;
}

MarkVec MarkBufWaitData(int64_t time, const std::string& name, bool noLimit, uint32_t limit)
{
    SWaitCondition wait{};
    // An unknown name is marking error 2 with the name in its text.
    if (!FindWaitByName(name, wait))
        SetMarkErrorAndThrow(2, "unknown card wait: " + name);
    return MarkBufWaitData(time, wait.mask, wait.value, noLimit, limit, wait.kind);
}

int MarkBufWait(const std::string& name, bool noLimit, uint32_t limit)
{
    PushMarkVec(MarkBufWaitData(0, name, noLimit, limit));
    return 0;
}

int MarkBufWait(uint32_t code, uint32_t limit)
{
    // The lane picks which byte of the 32-bit mask the packed byte fields are shifted into; e.g.
    // lane 2 gives shift 8, so mask byte 0xF0 becomes 0xF000.
    const uint32_t lane = (code >> 25) & 7;
    const uint32_t shift = ((lane + 3) % 4) * 8; // lanes 1-4: 0, 8, 16, 24; lane 0: 24
    const uint32_t levels = (code & 0xFF) << shift;
    const uint32_t mask = ((code >> 8) & 0xFF) << shift;
    const uint32_t edge = ((code >> 16) & 0xFF) << shift;
    const bool noLimit = limit == 0;
    if (edge == 0)
        return MarkBufWait(mask, levels, noLimit, limit, WAIT_INPUTS);
    // An edge is two waits in a row on mask plus edge bits: first for the level before the edge,
    // then the level after. Bit 24 set means rising, so the edge bits are waited for low, then
    // high.
    const bool rising = (code >> 24) & 1;
    const uint32_t low = levels & ~edge;
    const uint32_t high = levels | edge;
    MarkBufWait(mask | edge, rising ? low : high, noLimit, limit, WAIT_INPUTS);
    return MarkBufWait(mask | edge, rising ? high : low, noLimit, limit, WAIT_INPUTS);
}

int MarkInputWait(uint32_t mask, uint32_t levels, uint32_t edge, uint32_t direction, uint32_t limit)
{
    const bool noLimit = limit == 0;
    if (edge == 0)
        return MarkBufWait(mask, levels, noLimit, limit, WAIT_INPUTS);
    const uint32_t low = levels & ~edge;
    const uint32_t high = levels | edge;
    // Only direction 1 counts as rising; any other value is falling.
    const bool rising = direction == 1;
    MarkBufWait(edge | mask, rising ? low : high, noLimit, limit, WAIT_INPUTS);
    return MarkBufWait(edge | mask, rising ? high : low, noLimit, limit, WAIT_INPUTS);
}

int MarkBufCompare(uint32_t mask, uint32_t levels, uint32_t source, uint32_t target)
{
    MarkVec block = MarkBufWaitMV(1, mask, levels);
    block.push_back({2, kSourceWord | (source & 0xF)});
    // Fixed times 1 to 3; the source word has no mode bits and the branch word holds target
    // shifted left by one.
    block.push_back({3, kBranchWord | target << 1});
    PushMarkVec(block);
    return 0;
}

MarkVec MarkBufCatchData(int64_t time, uint32_t mask, uint32_t levels, uint32_t source)
{
    MarkVec block = MarkBufWaitMV(time + 1, mask, levels);
    block.push_back({time + 2, kSourceWord | (source & 0xF)});
    // Where a wait has its wait word, a catch puts a filler word.
    block.push_back({time + 3, kFillerWord});
    return block;
}

int MarkBufCatch(uint32_t mask, uint32_t levels, uint32_t source)
{
    PushMarkVec(MarkBufCatchData(0, mask, levels, source));
    return 0;
}

MarkVec JudgeConditionData(int64_t time, int target, int a, int b, int c, int d)
{
    const auto pair = [](int high, int low) {
        return kConditionWord | (static_cast<uint32_t>(high) & 0xFF) << 8 | (static_cast<uint32_t>(low) & 0xFF);
    };
    // Lane 0 gets a and b and lane 1 gets c and d, each as two low bytes. A lane word with the
    // target's low 24 bits follows, all at time+1, and the end word comes at time+2.
    return MarkVec{{time + 1, kLaneWord},
                   {time + 1, pair(a, b)},
                   {time + 1, kLaneWord | 1},
                   {time + 1, pair(c, d)},
                   {time + 1, kLaneWord | (static_cast<uint32_t>(target) & 0xFFFFFF)},
                   {time + 2, kConditionEndWord}};
}

int JudgeCondition(int target, int a, int b, int c, int d)
{
    PushMarkVec(JudgeConditionData(0, target, a, b, c, d));
    return 0;
}

void CreateSerialIO(MarkVec& out, int64_t start, int bitUs, int count, int output, int idleLevel,
                    const uint8_t* bytes)
{
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < 8; ++j) {
            // Bit j of byte i lands at start + (8i + j) * bitUs. Example: start 100, bitUs 10, one
            // byte gives bits at 100 to 170 and the idle level at 180.
            const int bit = (bytes[i] >> (7 - j)) & 1;
            out.push_back({start + static_cast<int64_t>(8 * i + j) * bitUs, BufferOutNoValue(output, bit)});
        }
    }
    // With count 0 and an empty out, last is start - bitUs, so the idle word lands at start.
    const int64_t last = out.empty() ? start - bitUs : out.back().time;
    out.push_back({last + bitUs, BufferOutNoValue(output, idleLevel)});
}

void CreateSerialIO(MarkVec& out, int64_t start, int period, int count, int output, int idleLevel)
{
    for (int k = 0; k < count; ++k) {
        out.push_back({start + static_cast<int64_t>(period) * k, BufferOutNoValue(output, 1 - idleLevel)});
        // The return to idle comes half a period later, truncated toward zero; e.g. period 15 and
        // k 0 give the active level at start and idle at start + 7.
        out.push_back({start + static_cast<int64_t>(period * (k + 0.5)), BufferOutNoValue(output, idleLevel)});
    }
}
