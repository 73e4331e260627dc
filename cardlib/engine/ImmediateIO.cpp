// The immediate IO exports: inputs, outputs, scanner state, waveform
// outputs and the analog channels, read or set at once.
#include "engine/ImmediateIO.h"
#include "engine/ClaserFun.h"
#include "engine/LaserGroup.h"
#include "services/CIniCfg.h"
#include "services/ExportFrame.h"
#include "services/SystemPara.h"

#include <algorithm>

namespace {

// Fast command numbers sent to the card by these exports.
constexpr uint16_t kCmdScanState = 3;
constexpr uint16_t kCmdInputs = 33;
constexpr uint16_t kCmdOutputs = 34;
constexpr uint16_t kCmdSetDa = 35;
constexpr uint16_t kCmdAnalog = 39;
constexpr uint32_t kCtrlErrorOutput = 0x200000;

// Waveform number field: bit mask and shift into the output word; a zero mask means the type has
// no such outputs.
struct WaveOutputs {
    uint32_t mask = 0;
    int shift = 0;
};

// Which outputs carry the waveform number for the laser type.
WaveOutputs WaveNumberOutputs()
{
    WaveOutputs w;
    const int type = g_Sys.LASER_TYPE;
    if (type == 0)
        w = {0x1F, 23};
    else if (type == 3)
        w = {SettingsFile().GetProfileInt("SPI", "bO29WaveNoSPI", 0) != 0 ? 0x7Fu : 0x3Fu, 23};
    if (type == 0 || type == 1 || type == 7) {
        switch (g_Sys.bYLS) {
        case 3: w = {7, 25}; break;
        case 4: w = {0xF, 24}; break;
        case 5: w = {1, 25}; break;
        default: break;
        }
    }
    return w;
}

// count must be below 32 for the mask shift.
uint32_t Bits(uint32_t value, int first, int count)
{
    return (value >> first) & ((1u << count) - 1);
}

} // namespace

// The condensed scanner state of a status word (bit 1 set: feedback on).
uint32_t CondensedScanState(uint32_t s)
{
    if (s & (1u << 16))
        return 3;
    if (Bits(s, 22, 2) != 0)
        return 2u | Bits(s, 22, 2) << 6;
    return 2u | Bits(s, 18, 2) << 2 | (~Bits(s, 20, 2) & 3u) << 4 | Bits(s, 0, 1) << 8 |
           (~Bits(s, 1, 6) & 0x3Fu) << 9 | Bits(s, 7, 1) << 15;
}

extern "C" {

// The reply is zeroed first, so a failed command reports 0.
int TQ_Input(unsigned int* levels)
{
    return ImmediateFrame("TQ_Input", [&] {
        tagCMD reply{};
        g_Driver.SendFastCmd(kCmdInputs, 0, 0, &reply);
        *levels = reply.p1;
    });
}

int TQ_GetOutput(unsigned int* levels)
{
    return ImmediateFrame("TQ_GetOutput", [&] {
        tagCMD reply{};
        g_Driver.SendFastCmd(kCmdOutputs, 0, 0, &reply);
        *levels = reply.p1;
    });
}

// After the outputs are set, the same mask and levels go to trySwitchUart.
int TQ_Output(unsigned int mask, unsigned int levels)
{
    return ImmediateFrame("TQ_Output", [&] {
        g_Driver.SendFastCmd(kCmdOutputs, mask, levels);
        trySwitchUart(mask, levels, true);
    });
}

// Without closed-loop feedback the state is always 0 and the reply is not read.
int TQ_GetScanState(unsigned int* state)
{
    return ImmediateFrame("TQ_GetScanState", [&] {
        tagCMD reply{};
        g_Driver.SendFastCmd(kCmdScanState, 1, 0, &reply);
        *state = g_Sys.bCloseFeedback ? CondensedScanState(reply.p1) : 0;
    });
}

// With type 0 and waveNo 5, mask 0x1F<<23 and value 5<<23 are sent; when the type has no such
// outputs nothing is sent.
int TQ_OutputWaveNo(int waveNo)
{
    return ImmediateFrame("TQ_OutputWaveNo", [&] {
        const WaveOutputs w = WaveNumberOutputs();
        if (w.mask == 0)
            return;
        g_Driver.SendFastCmd(kCmdOutputs, w.mask << w.shift,
                             (static_cast<uint32_t>(waveNo) & w.mask) << w.shift);
    });
}

// The low 12 bits scale so that 4095 is 100% and 2048 about 50.01%.
int TQ_GetAD(double* percent)
{
    *percent = 0.0;
    return ImmediateFrame("TQ_GetAD", [&] {
        tagCMD reply{};
        g_Driver.SendFastCmd(kCmdAnalog, 0, 0, &reply);
        *percent = (reply.p1 & 0xFFF) * 100.0 / 4095.0;
    });
}

// Two 12-bit fields of p2, at bits 8 and 20; both stay 0 when the command fails.
int TQ_GetDA(double* first, double* second)
{
    *first = 0.0;
    *second = 0.0;
    return ImmediateFrame("TQ_GetDA", [&] {
        tagCMD reply{};
        if (!g_Driver.SendFastCmd(kCmdAnalog, 0, 0, &reply))
            return;
        *first = ((reply.p2 >> 8) & 0xFFF) * 100.0 / 4095.0;
        *second = (reply.p2 >> 20) * 100.0 / 4095.0;
    });
}

// Scaled by the first laser's current range over the DA range: 5 over 10 turns 50% into 1023.75,
// which is sent as 1023. A zero DA range uses ratio 1.
int TQ_SetDA(double percent)
{
    return ImmediateFrame("TQ_SetDA", [&] {
        const ClaserFun& laser = g_laser[0];
        const double ratio = laser.dbDaCurrentRange != 0.0 ? laser.dbLaserCurrentRange / laser.dbDaCurrentRange : 1.0;
        const double value = std::clamp(percent * 4095.0 / 100.0 * ratio, 0.0, 4294967295.0);
        g_Driver.SendFastCmd(kCmdSetDa, 0, static_cast<uint32_t>(value));
    });
}

// The value goes in the first argument, and the error output mask in the second.
int TQ_OutputError(int value)
{
    return ImmediateFrame("TQ_OutputError", [&] {
        g_Driver.SendFastCmd(82, static_cast<uint32_t>(value), kCtrlErrorOutput);
    });
}

} // extern "C"
