/*
 * Turns encoder counts into buffered waits on the 24-bit counter: each call ends in one
 * MarkBufWait of kind WAIT_ENCODER with a limit of 1000, using the range from g_FlyEncode.
 */
#include "EncoderWaits.h"

#include "engine/BufferedIO.h"
#include "motion/CFlyEncode.h"

namespace {
constexpr uint32_t kCounterMask = 0xFFFFFF;
constexpr uint32_t kWaitLimit = 1000;
} // namespace

int EncAbs2Rel(long long counts)
{
    const int range = g_FlyEncode.Range();
    if (range <= 0)
        return static_cast<int>(counts);
    return static_cast<int>(counts % range);
}

int MarkEncWaitAt(uint32_t counterValue)
{
    return MarkBufWait(kCounterMask, counterValue, true, kWaitLimit, WAIT_ENCODER);
}

int MarkEncWait1(int counts)
{
    const int range = g_FlyEncode.Range();
    // With a range of 1000, -5 becomes 995 and 1003 becomes 3, but 2500 only drops to 1500 because
    // one correction is made.
    int64_t value = counts;
    if (value < 0)
        value += range;
    if (static_cast<uint32_t>(value) >= static_cast<uint32_t>(range))
        value -= range;
    return MarkEncWaitAt(static_cast<uint32_t>(value));
}

int MarkEncWaitAbs(long long counts)
{
    // -1005 with a range of 1000 becomes -5 from the remainder, then 995.
    return MarkEncWait1(EncAbs2Rel(counts));
}
