#include "CFlyEncode.h"

#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "engine/YLog.h"
#include "motion/EncoderWaits.h"
#include "services/AfxMessage.h"
#include "services/CardHelpers.h"
#include "services/MessageTable.h"
#include "services/SystemPara.h"

#include <cmath>
#include <cstdint>

CFlyEncode g_FlyEncode;
std::mutex g_mutexFlyEncode;

namespace {

const char* const kNotIncreasing = "飞行位置非递增";
constexpr uint32_t kStatusSample = 0x1;
constexpr uint32_t kStatusDown = 0x2;
constexpr uint32_t kStatusOverflow = 0x100;
constexpr uint32_t kStatusNoEntry = 0x200;
// Waits queued between two hand-overs to the card while a far position is scheduled.
constexpr size_t kWaitsPerFlush = 256;
// Positions beyond this many counts are no product positions (and would not
// convert to an integer count).
constexpr double kMaxCounts = 1e15;

void ShowNotes(const CFlyEncode::Notes& notes)
{
    for (const auto& note : notes)
        AfxMessageBox(note.second);
}

// Logs at once (the logs are safe under the lock) and keeps the text for the operator.
void Note(CFlyEncode::Notes& notes, const char* function, const std::string& text)
{
    LogBoth(function, text);
    notes.emplace_back(function, text);
}

bool UsablePosition(double counts)
{
    return std::isfinite(counts) && std::fabs(counts) <= kMaxCounts;
}

} // namespace

double FlyPulsesPerMm()
{
    return static_cast<double>(static_cast<uint32_t>(g_Sys.nEncPPM));
}

void CFlyEncode::Configure()
{
    std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
    nRange = g_Sys.nEncRange;
    nRangeHalf = g_Sys.nEncRange / 2;
    nRangeHalf2 = g_Sys.nEncRange / 4;
    nEmptyStep = g_Sys.nEncRange / 5;
    dbMeasMarkDisPulse = g_Sys.dbMeasMarkDisMM * FlyPulsesPerMm();
    dbEncMaxSpeedPulse = FlyPulsesPerMm() * g_Sys.dbEncMaxSpeedMMPS;
    if (nEmptyStep <= 0)
        LogBoth("CFlyEncode::Configure",
                std_string_format("encoder range %d is too small: no intermediate encoder waits", nRange));
}

void CFlyEncode::ResetRunState()
{
    std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
    state = 2;
    bIO = 0;
    nCountEnc = -2.0;
    nEncPos = 0;
    nEncPosAbs = 0.0;
    dbMarkPosAbs = 0.0;
    dbFlyPosPulse = 0.0;
}

void CFlyEncode::SetMeasMarkDisMM(double mm)
{
    std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
    dbMeasMarkDisPulse = FlyPulsesPerMm() * mm;
}

int CFlyEncode::SetFlyEmptyPosMM(double mm)
{
    double offset;
    {
        std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
        offset = dbMeasMarkDisPulse;
    }
    return SetFlyEmptyPosPulse(FlyPulsesPerMm() * mm + offset);
}

int CFlyEncode::SetFlyMarkPosMM(double mm)
{
    double offset;
    {
        std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
        offset = dbMeasMarkDisPulse;
    }
    return SetFlyMarkPosPulse(FlyPulsesPerMm() * mm + offset);
}

bool CFlyEncode::BehindLastPosition(double target) const
{
    std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
    return dbFlyPosPulse > target;
}

bool CFlyEncode::NextEmptyWait(double target, long long& wait)
{
    std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
    // A step of 0 (a range below 5, or no configuration yet) would never
    // reach the target: then only the final wait holds the data.
    if (nEmptyStep <= 0)
        return false;
    const double next = dbFlyPosPulse + nEmptyStep;
    if (!(next < target - nEmptyStep))
        return false;
    dbFlyPosPulse = next;
    wait = static_cast<long long>(next);
    return true;
}

int CFlyEncode::SetFlyEmptyPosPulse(double counts)
{
    if (!UsablePosition(counts)) {
        ReportAndShow("SetFlyEmptyPosPulse", MsgText(6));
        return 1;
    }
    if (BehindLastPosition(counts)) {
        ReportAndShow("SetFlyEmptyPosPulse", kNotIncreasing);
        return 1;
    }
    // One wait at a time, handed to the card now and then: a far position
    // is as long a job as the product's way, and a stop ends it.
    size_t queued = 0;
    long long wait = 0;
    while (!MarkHalted() && NextEmptyWait(counts, wait)) {
        MarkEncWaitAbs(wait);
        if (++queued % kWaitsPerFlush == 0)
            Flush(false, false);
    }
    return 0;
}

int CFlyEncode::SetFlyMarkPosPulse(double counts)
{
    SetFlyEmptyPosPulse(counts);
    if (!UsablePosition(counts))
        return 1;
    bool increasing;
    {
        std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
        increasing = dbFlyPosPulse <= counts;
        if (increasing)
            dbFlyPosPulse = counts;
    }
    if (!increasing) {
        ReportAndShow("SetFlyMarkPosPulse", kNotIncreasing);
        return 1;
    }
    if (!MarkHalted())
        MarkEncWaitAbs(static_cast<long long>(counts));
    return 0;
}

int CFlyEncode::GetFlyMarkPosPulse(double counts)
{
    if (!UsablePosition(counts))
        return 1;
    if (BehindLastPosition(counts)) {
        ReportAndShow("GetFlyMarkPosPulse", kNotIncreasing);
        return 1;
    }
    return EncAbs2Rel(static_cast<long long>(counts));
}

void CFlyEncode::setMarkPosAbs()
{
    std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
    dbMarkPosAbs = dbFlyPosPulse;
}

double CFlyEncode::getMarkOutPos() const
{
    std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
    return dbMarkPosAbs;
}

int CFlyEncode::Range() const
{
    std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
    return nRange;
}

double CFlyEncode::EncPosAbs() const
{
    std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
    return nEncPosAbs;
}

void CFlyEncode::CheckEncPosBuf(unsigned status, unsigned position)
{
    if (status & kStatusNoEntry)
        return;
    Notes notes;
    if (status & kStatusOverflow)
        Note(notes, "CheckEncPosBuf", "EncPosBuf Full Error!");
    {
        std::lock_guard<std::mutex> lock(g_mutexFlyEncode);
        updateEncPos(static_cast<int>(position), (status & kStatusSample) != 0, (status & kStatusDown) != 0, notes);
        logInfo.text("CompareInOut", YLog::Info, CompareInOut());
    }
    ShowNotes(notes);
}

void CFlyEncode::updateEncPos(int pos, bool sample, bool countingDown, Notes& notes)
{
    if (sample) {
        nEncPos = pos;
    } else if (pos == nRangeHalf2) {
        if (state == 2) {
            nCountEnc += countingDown ? -1.0 : 3.0;
            state = 1;
        }
        bIO = countingDown ? 1 : 0;
        nEncPos = pos;
    } else if (pos == nRangeHalf) {
        if (state == 1) {
            nCountEnc += countingDown ? -3.0 : 1.0;
            state = 2;
        }
        bIO = countingDown ? 1 : 0;
        nEncPos = pos;
    } else {
        Note(notes, "updateEncPos", "updateEncPos unExpect");
        nEncPos = pos;
    }

    // Wider than the counter, so a far position cannot overflow.
    const int64_t p64 = pos;
    if (state == 1) {
        if (pos == nRangeHalf)
            Note(notes, "updateEncPos", "nEncPos == nRangeHalf");
        const int64_t p = pos > nRangeHalf ? p64 - nRange : p64;
        nEncPosAbs = nRange * (nCountEnc * 0.25) + static_cast<double>(p - nRangeHalf2);
    } else if (state == 2) {
        if (pos == nRangeHalf2)
            Note(notes, "updateEncPos", "nEncPos == nRangeHalf2");
        const int64_t p = pos < nRangeHalf2 ? p64 + nRange : p64;
        nEncPosAbs = nRange * (nCountEnc * 0.25) + static_cast<double>(p - nRangeHalf);
    }
    logInfo.w("updateEncPos", YLog::Trace, "state=%d nCountEnc=%.2f nEncPosAbs=%.2f bIO=%d", state, nCountEnc,
              nEncPosAbs, sample ? 1 : 0);
}

std::string CFlyEncode::CompareInOut() const
{
    const double markIn = nEncPosAbs;
    const double markOut = dbMarkPosAbs;
    const double dif = markOut - markIn;
    // Without a line speed there is no time estimate (and no division by 0).
    const double tmLeft = dbEncMaxSpeedPulse > 0.0 ? dif / dbEncMaxSpeedPulse : 0.0;
    return std_string_format("PPM=%d nRange=%d MarkI=%.2f MarkO=%.2f dif=%.2f tmLeft=%.2f", g_Sys.nEncPPM, nRange,
                             markIn, markOut, dif, tmLeft);
}
