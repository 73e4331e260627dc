// The buffered fly-marking exports: encoder resets, fly compensation
// switches and encoder waits queued into the running task. The exports that
// wait on the encoder hand everything to the card at once.
#include "calibration/CScan.h"
#include "engine/MarkFrame.h"
#include "engine/MarkLevels.h"
#include "motion/CFlyEncode.h"
#include "motion/EncoderWaits.h"
#include "services/SystemPara.h"

#include <cstdint>

namespace {

constexpr uint32_t kEncoderResetWord = 0x61000000;
constexpr uint32_t kEncoderMarkWord = 0x61000001;
constexpr uint32_t kFlySwitchWord = 0x64000000;
constexpr uint32_t kEncoderBufferWord = 0x65000000;
constexpr uint32_t kFlyEndWaitWord = 0x51638040;
constexpr uint32_t kCounterMask = 0xFFFFFF;
constexpr int kPreWaitCounts = 5;

void PushWord(uint32_t word)
{
    // Every fly word is queued the same way, one word per call.
    PushMarkData(1, 1, word);
}

void SwitchFly(int on)
{
    // Only bit 0 of on is kept, so an even nonzero value sends the off word.
    PushWord(kFlySwitchWord | (static_cast<uint32_t>(on) & 1u));
    PushWord(kFlyEndWaitWord);
}

} // namespace

extern "C" {

int TQ_MarkFlyEmptyPosAbs(double mm)
{
    logInfo.w("TQ_MarkFlyEmptyPosAbs", YLog::Trace, "%.3f", mm);
    return BufferedFrame("TQ_MarkFlyEmptyPosAbs", TASK_FLY_POS, [&] {
        g_FlyEncode.SetFlyEmptyPosMM(mm);
        FlushHeldWaits();
    });
}

int TQ_MarkFlyMarkPosAbs(double mm)
{
    logInfo.w("TQ_MarkFlyMarkPosAbs", YLog::Trace, "%.3f", mm);
    return BufferedFrame("TQ_MarkFlyMarkPosAbs", TASK_FLY_POS, [&] {
        g_FlyEncode.SetFlyMarkPosMM(mm);
        FlushHeldWaits();
    });
}

int TQ_MarkEncMeasDis(double mm)
{
    logInfo.w("TQ_MarkEncMeasDis", YLog::Info, "%.3f", mm);
    return BufferedFrame("TQ_MarkEncMeasDis", TASK_FLY_POS, [&] {
        g_FlyEncode.SetMeasMarkDisMM(mm);
        // Setting a new measuring distance also resets the empty position to 0.
        g_FlyEncode.SetFlyEmptyPosMM(0.0);
        FlushHeldWaits();
    });
}

int TQ_MarkEncWait(int target)
{
    logInfo.w("TQ_MarkEncWait", YLog::Trace, "%d", target);
    return BufferedFrame("TQ_MarkEncWait", TASK_FLY_POS, [&] {
        // Bit 31 carries the direction: the first wait comes a few counts
        // early in the direction of travel.
        const int counter = static_cast<int>(static_cast<uint32_t>(target) & kCounterMask);
        // A target of 1000 waits at 995 and then at 1000. A negative target keeps its low 24 bits
        // and waits 5 counts above them first; each wait is wrapped by MarkEncWait1.
        MarkEncWait1(target >= 0 ? counter - kPreWaitCounts : counter + kPreWaitCounts);
        MarkEncWait1(counter);
        FlushHeldWaits();
    });
}

int TQ_MarkEncReset(void)
{
    logInfo.text("TQ_MarkEncReset", YLog::Info, "");
    return BufferedFrame("TQ_MarkEncReset", TASK_ENCODER, [] {
        // The reset word goes out before the model's run state is cleared.
        PushWord(kEncoderResetWord);
        g_FlyEncode.ResetRunState();
    });
}

int TQ_MarkEncBufSwitch(int on)
{
    logInfo.w("TQ_MarkEncBufSwitch", YLog::Info, "%d", on);
    return BufferedFrame("TQ_MarkEncBufSwitch", TASK_ENCODER,
                         [&] { PushWord(kEncoderBufferWord | (on == 0 ? 1u : 0u)); });
}

int TQ_MarkFlySwitch(int on)
{
    logInfo.text("TQ_MarkFlySwitch", YLog::Trace, "");
    return BufferedFrame("TQ_MarkFlySwitch", TASK_FLY, [&] {
        g_bOnFLy = on;
        SwitchFly(on);
        if (on != 0)
            return;
        // Switching off returns the scanner: nFlyOffHome 1 calls AutoGoHome, 0 calls AutoGo, and
        // other values do neither.
        if (g_Sys.nFlyOffHome == 1)
            g_scan.AutoGoHome();
        else if (g_Sys.nFlyOffHome == 0)
            g_scan.AutoGo();
    });
}

int TQ_MarkFlyOnEnc(int distance, int resetEncoder, int switchFly, int)
{
    logInfo.w("TQ_MarkFlyOnEnc", YLog::Trace, "%d", distance);
    return BufferedFrame("TQ_MarkFlyOnEnc", TASK_FLY_POS, [&] {
        // The reset word is queued only while g_bEncReseted is 0, so repeated calls reset the
        // encoder once.
        if (resetEncoder == 1 && g_bEncReseted == 0) {
            PushWord(kEncoderResetWord);
            g_bEncReseted = 1;
        }
        // If fly marking is already on it is switched off and the scanner sent home before the
        // mark word.
        if (switchFly != 0 && g_bOnFLy) {
            SwitchFly(0);
            g_scan.AutoGoHome();
        }
        PushWord(kEncoderMarkWord);
        // The distance counts from the mark word, as given.
        MarkEncWaitAt(static_cast<uint32_t>(distance));
        if (switchFly != 0) {
            g_bOnFLy = 1;
            SwitchFly(1);
        }
        FlushHeldWaits();
    });
}

} // extern "C"
