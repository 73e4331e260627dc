/*
 * Emits card-buffer programs that run a laser module from its inputs. Labels, jumps, input waits
 * and output words are pushed in program order, and the card follows the jumps. A module program
 * is an endless loop: an input handshake, then SelectSlotByInputs jumping into one of 16 slot
 * sections, each of which loads its layer's parameters, fires through OpenLaser and jumps to a
 * common end that returns to the loop. The VKN variant adds a polling loop over four paths, each
 * with a switch section and a release section. MarkLaserByIO and MarkLaserByEnc each emit a single
 * firing instead.
 */
#include "LaserModule.h"

#include "calibration/DriveUnits.h"
#include "engine/BufferedIO.h"
#include "engine/CPowerFun.h"
#include "engine/ClaserFun.h"
#include "engine/LaserGroup.h"
#include "engine/LayerAdmin.h"
#include "engine/LayerTables.h"
#include "engine/LineSteps.h"
#include "engine/MarkFrame.h"
#include "engine/MarkLevels.h"
#include "engine/MarkTask.h"
#include "services/ExportFrame.h"
#include "services/SystemPara.h"

#include <algorithm>

namespace {

constexpr uint32_t kLabelWord = 0x51800000;
constexpr uint32_t kJumpWord = 0x51A00000;
constexpr uint32_t kLaserStartWord = 0x15000001;
constexpr uint32_t kBranchClearWord = 0x51B00000;
constexpr uint32_t kCloseLabel = 5;
// Slot sections use the even labels 0 to 30, and every fixed point in these programs uses an odd
// label, so the two never collide.
constexpr uint32_t kModuleLabel = 7;
constexpr uint32_t kVknStartLabel = 3;
constexpr uint32_t kVknReleaseLabel = 25;
constexpr uint32_t kVknCancelLabel = 37;
constexpr uint32_t kSlotEndLabel = 35;
constexpr int kSlots = 16;
constexpr int kExposureOffOnInterval = 2;
// Encoder compares use only the low 24 bits.
constexpr uint32_t kEncoderMask = 0xFFFFFF;

void Label(uint32_t n)
{
    PushMarkData(1, 1, kLabelWord | n);
}

void JumpTo(uint32_t n)
{
    PushMarkData(1, 1, kJumpWord | n);
}

void Output(int64_t before, int64_t after, int output, int level)
{
    PushMarkData(before, after, BufferOutNoValue(output, level));
}

// Waveform selection by inputs 1-4: the catch, then the card jumps to the
// slot whose label the inputs name.
void SelectSlotByInputs()
{
    MarkBufCatch(0x1E, 0, WAIT_INPUTS);
    PushMarkData(1, 0, 0x59100000);
    PushMarkData(0, 0, 0x5920001E);
    PushMarkData(1, 1, 0x51A20000);
}

void CloseProgram()
{
    // Ends the pushed program and flushes it; each module builder calls this last.
    PushMarkData(1, 0, 0x51100001);
    PushMarkData(1, 0, kFillerWord);
    Flush(true, true);
}

// The shortest laser-off to laser-on interval for the words of one
// exposure; the previous value comes back on every way out.
class OffOnInterval
{
public:
    explicit OffOnInterval(int value) : m_previous(g_Sys.LASER_OFF_ON_INTEVAL)
    {
        g_Sys.LASER_OFF_ON_INTEVAL = value;
    }
    ~OffOnInterval() { g_Sys.LASER_OFF_ON_INTEVAL = m_previous; }
    OffOnInterval(const OffOnInterval&) = delete;
    OffOnInterval& operator=(const OffOnInterval&) = delete;

private:
    int m_previous;
};

template <class Body>
void InNestedLevel(Body&& body)
{
    TempStart();
    body();
    TempEnd();
}

void Exposure(int exposureUs)
{
    InNestedLevel([&] {
        // Mult_LaserPowerLen turns the exposure into a line length; a length of zero or less emits
        // nothing inside the level.
        const int n = Mult_LaserPowerLen(exposureUs);
        if (n > 0)
            FillOneEmptyLine(n, 0);
    });
}

// The next layer switch sends the power again.
void ForgetPowers()
{
    for (int k = 0; k < PowerCount(); ++k)
        g_power[k].m_dbCurPower = -1.0;
}

// A slot is a layer: its mode is read from nJumpDelay, and its exposure, below, from nCornerDelay.
int SlotMode(int slot)
{
    return static_cast<int>(m_Lay[slot].nJumpDelay);
}

int SlotExposure(int slot)
{
    return static_cast<int>(m_Lay[slot].nCornerDelay);
}

} // namespace

void ClosePower()
{
    PushMarkDelay(100);
    tryResetPower(false);
    PushMarkDelay(100);
}

void OpenLaser(bool compare, int target, unsigned mask, unsigned levels, int, int mode, int exposureUs,
               bool encoder)
{
    // The off-to-on interval is 2 while this firing is emitted and returns to its earlier value
    // when the call ends.
    const OffOnInterval interval(kExposureOffOnInterval);
    // Mode 1 holds the power on until the wait on mask and levels ends, by encoder or by inputs,
    // then switches it off.
    if (mode == 1) {
        InNestedLevel([] { Mult_LaserPowerOn(); });
        MarkBufWait(mask, levels, true, 1000, encoder ? WAIT_ENCODER : WAIT_INPUTS);
        InNestedLevel([] { Mult_LaserPowerOff(false); });
        PushMarkDelay(1000);
        ClosePower();
    } else if (compare && !encoder) {
        // target goes to MarkBufCompare as a label number: RunLaserWave passes the close label 5.
        MarkBufCompare(mask, levels, WAIT_INPUTS, static_cast<uint32_t>(target));
        Exposure(exposureUs);
        PushMarkData(1, 1, kBranchClearWord);
        PushMarkDelay(1000);
        ClosePower();
        MarkBufWait(mask, levels, true, 1000, WAIT_INPUTS);
    } else {
        Exposure(exposureUs);
        PushMarkDelay(1000);
        ClosePower();
        // A firing by encoder skips the closing input wait.
        if (!encoder)
            MarkBufWait(mask, levels, true, 1000, WAIT_INPUTS);
    }
}

void CloseLaser(int label)
{
    const OffOnInterval interval(kExposureOffOnInterval);
    Label(static_cast<uint32_t>(label));
    InNestedLevel([] { Mult_LaserPowerOff(true); });
    PushMarkDelay(1000);
    ClosePower();
}

void RunLaserWave(int slot, int, int, unsigned mask, unsigned levels)
{
    // Slot k sits at label 2k, the label that SelectSlotByInputs jumps to; the slot number is
    // written under mask 0xF00, so slot 5 gives 0x500.
    Label(static_cast<uint32_t>((slot & 15) * 2));
    PushMarkData(1, 1, BufferOutMaskValue(0xF00, static_cast<uint32_t>(slot) << 8));
    // The slot's first laser-on sends all its parameters.
    if (g_Sys.nLaserCount > 0) {
        // At most two lasers are reset, whatever nLaserCount is above 1.
        const int lasers = g_Sys.nLaserCount == 1 ? 1 : 2;
        for (int k = 0; k < lasers; ++k) {
            g_laser[k].ResetSwitching();
            g_power[k].m_dbCurPower = -1.0;
        }
    }
    const int mode = SlotMode(slot);
    g_LayerAdmin.UpdatePara_ReadyOneLaser(slot, mode == 0);
    OpenLaser(true, static_cast<int>(kCloseLabel), mask, levels, 0, mode, SlotExposure(slot), false);
    // Every slot ends at label 35, which drops output 0 and jumps back to the module loop.
    JumpTo(kSlotEndLabel);
}

void LaserModuleStart(int, bool)
{
    // The program's fixed words use interval 0; OpenLaser raises it only while it emits a firing.
    g_Sys.LASER_OFF_ON_INTEVAL = 0;
    Output(1, 0, 0, 0);
    Output(1, 1, 5, 0);
    Output(1, 1, 6, 0);
    PushMarkData(1, 0, kLaserStartWord);
    tryOnMo();
    Label(kModuleLabel);
    // The handshake: wait for input bit 0 to set, answer on output 5, wait for the bit to clear,
    // let the signal settle for nWobDocNoStableTmUs, raise output 0 and drop output 5.
    MarkBufWait(1, 1, true, 1000, WAIT_INPUTS);
    Output(1, 1, 5, 1);
    MarkBufWait(1, 0, true, 1000, WAIT_INPUTS);
    PushMarkDelay(g_Sys.nWobDocNoStableTmUs);
    Output(1, 0, 0, 1);
    Output(1, 1, 5, 0);
    SelectSlotByInputs();
    // All sixteen slot sections come after the selection, and each one ends with its jump to label
    // 35.
    for (int k = 0; k < kSlots; ++k)
        RunLaserWave(k, 2, 0, 1, 1);
    // CloseLaser lays out label 5, the compare target of the slots, after them.
    CloseLaser(static_cast<int>(kCloseLabel));
    Label(kSlotEndLabel);
    Output(1, 0, 0, 0);
    JumpTo(kModuleLabel);
    CloseProgram();
}

void ResetVknLaserModule()
{
    Output(1, 0, 0, 0);
    // Mask 0x60 holds outputs 5 and 6 low, and mask 0xF000 holds the path outputs 12 to 15 low.
    PushMarkData(1, 1, BufferOutMaskValue(0x60, 0));
    Output(1, 1, 16, 0);
    PushMarkData(1, 1, BufferOutMaskValue(0xF000, 0));
}

void try2CancelScanModule()
{
    // Reached at label 37, the cancel target of Switch2Vkn's compare; it ends by jumping back to
    // the polling loop at label 3.
    MarkBufWait(0x100000, 0, false, 0, 4);
    JudgeCondition(5, 1, static_cast<int>(kVknStartLabel), 0, 0);
    PushMarkData(1, 1, 0x51C1FFFE);
    MarkBufWait(0x100000, 0, true, 0, 4);
    PushMarkData(1, 1, 0x51C1FFFF);
    JumpTo(kVknStartLabel);
}

void Switch2Vkn(int path, unsigned pathX, int relay)
{
    // Path p sits at label 2(p+4)+1, so paths 0-3 get labels 9, 11, 13 and 15, the targets 2j-5 of
    // the polling loop for inputs 7-10.
    Label(static_cast<uint32_t>(((path + 4) & 63) * 2 + 1));
    Output(1, 1, 16, 0);
    MarkBufCompare(64, 0, WAIT_INPUTS, kVknCancelLabel);
    // A BASETIME of zero or less falls back to 10.
    const int b = g_Sys.BASETIME > 0 ? g_Sys.BASETIME : 10;
    const int t = getTailBit();
    PushMarkData(b, 0, 0x01200000u | ((pathX << t) & kDriveMax));
    PushMarkData(0, b, 0x01600000u | ((0x8000u << t) & kDriveMax));
    PushMarkData(1, 1, 0x51600001);
    // With closed feedback on and a scan type other than 1, arrival is awaited with a feedback
    // word; otherwise with a fixed nArriveTime delay.
    if (g_Sys.bCloseFeedback != 0 && g_Sys.nScanType != 1) {
        PushMarkData(30, 1, 0x0300000F);
        PushMarkData(1, 1, 0x51640001);
    } else {
        PushMarkDelay(g_Sys.nArriveTime);
    }
    PushMarkData(1, 1, kBranchClearWord);
    // The number ORed in, with bit 0 set, equals this path's release label in ReleaseVkn: 27, 29,
    // 31 and 33 for paths 0-3.
    PushMarkData(1, 1, 0x59400001u | static_cast<uint32_t>(((path + 13) & 63) * 2));
    // Without relay, the path output 12+p goes high here and stays high until its release.
    if (relay == 0)
        Output(1, 1, 12 + path, 1);
    tryOnMo();
    MarkBufWait(64, 0, false, 0, WAIT_INPUTS);
    JudgeCondition(5, 1, static_cast<int>(kVknReleaseLabel), 1, static_cast<int>(kModuleLabel));
}

void ReleaseVkn(int path, int relay)
{
    Label(kVknReleaseLabel);
    PushMarkData(1, 0, 0x59500000);
    PushMarkData(1, 1, 0x51A20000);
    Label(static_cast<uint32_t>(((path + 13) & 63) * 2 + 1));
    Output(1, 1, 5, 0);
    ClosePower();
    // MO outputs of lasers with bMoPerTask drop after each use of a path.
    for (int k = 0; k < LaserCount(); ++k) {
        if (g_laser[k].bMoPerTask)
            Output(100, 100, g_laser[k].nMoOutput, 0);
    }
    // Without relay, the path output drops and polling resumes; with relay, the path output is
    // pulsed after a further check on input 6.
    if (relay == 0) {
        Output(1, 1, 12 + path, 0);
        JumpTo(kVknStartLabel);
        return;
    }
    MarkBufWait(64, 0, false, 0, WAIT_INPUTS);
    JudgeCondition(5, 1, static_cast<int>(kVknStartLabel), 0, 0);
    Output(1, 1, 12 + path, 1);
    MarkBufWait(64, 0, true, 1000, WAIT_INPUTS);
    Output(1, 1, 12 + path, 0);
    JumpTo(kVknStartLabel);
}

void VknOnWayLaserModuleStart(int, int relay)
{
    Label(kModuleLabel);
    Output(1, 1, 5, 1);
    if (relay == 0) {
        // The start handshake of the module part, given up when input 6 falls.
        Label(19);
        MarkBufWait(1, 1, false, 0, WAIT_INPUTS);
        JudgeCondition(5, 1, 21, 0, 0);
        MarkBufWait(64, 0, false, 0, WAIT_INPUTS);
        JudgeCondition(5, 1, static_cast<int>(kVknReleaseLabel), 1, 19);
        Label(21);
        Output(1, 1, 5, 1);
        MarkBufWait(1, 0, false, 0, WAIT_INPUTS);
        JudgeCondition(5, 1, 23, 0, 0);
        MarkBufWait(64, 0, false, 0, WAIT_INPUTS);
        JudgeCondition(5, 1, static_cast<int>(kVknReleaseLabel), 1, 21);
    }
    Label(23);
    PushMarkDelay(g_Sys.nWobDocNoStableTmUs);
    Output(1, 0, 0, 1);
    Output(1, 1, 5, 0);
    SelectSlotByInputs();
    // With relay, the slots' compare watches input bit 6 for 0; without relay, it watches bit 5
    // for 1.
    const unsigned mask = relay ? 64u : 32u;
    const unsigned levels = relay ? 0u : 32u;
    for (int k = 0; k < kSlots; ++k)
        RunLaserWave(k, relay, 0, mask, levels);
    CloseLaser(static_cast<int>(kCloseLabel));
    Label(kSlotEndLabel);
    Output(1, 0, 0, 0);
    // With relay the module part ends through the release section; without relay it loops back to
    // label 7.
    JumpTo(relay ? kVknReleaseLabel : kModuleLabel);
}

void VknLaserModuleStart(const unsigned short* paths, int type, int relay)
{
    g_Sys.LASER_OFF_ON_INTEVAL = 0;
    ResetVknLaserModule();
    PushMarkData(1, 0, kLaserStartWord);
    Label(kVknStartLabel);
    Output(1, 1, 16, 1);
    // Inputs 7-10 are polled in turn, and a request on input j goes to label 2j-5, the switch
    // section of path j-7: input 7 leads to label 9.
    for (int j = 7; j <= 10; ++j) {
        // A request is input j together with input 6.
        const uint32_t request = (1u << j) | 64u;
        MarkBufWait(request, request, false, 0, WAIT_INPUTS);
        JudgeCondition(5, 1, 2 * j - 5, 0, 0);
    }
    JumpTo(kVknStartLabel);
    Label(kVknCancelLabel);
    try2CancelScanModule();
    // The switch and release sections of the four paths, in path order.
    for (int i = 0; i < 4; ++i) {
        Switch2Vkn(i, paths[i], relay);
        ReleaseVkn(i, relay);
    }
    VknOnWayLaserModuleStart(type, relay);
    CloseProgram();
}

void MarkLaserByIO(unsigned layer, int mode, int exposureUs)
{
    // Wait for input bit 0 to set, load the layer's parameters, wait for the bit to clear, then
    // fire once without a compare.
    MarkBufWait(1, 1, true, 1000, WAIT_INPUTS);
    g_LayerAdmin.UpdatePara_ReadyOneLaser(static_cast<int>(layer), mode == 0);
    MarkBufWait(1, 0, true, 1000, WAIT_INPUTS);
    OpenLaser(false, 0, 1, 1, 0, mode, exposureUs, false);
    ForgetPowers();
}

void MarkLaserByEnc(unsigned layer, int mode, int exposureUs, unsigned position, unsigned levels)
{
    MarkBufWait(1, 1, true, 1000, WAIT_INPUTS);
    g_LayerAdmin.UpdatePara_ReadyOneLaser(static_cast<int>(layer), mode == 0);
    // The encoder position is compared on its low 24 bits only.
    MarkBufWait(kEncoderMask, position, true, 1000, WAIT_ENCODER);
    OpenLaser(false, 0, kEncoderMask, levels, 0, mode, exposureUs, true);
    ForgetPowers();
}

extern "C" {

int TQ_LaserModuleStart(unsigned int type)
{
    return StartProgram("TQ_LaserModuleStart", type, g_Sys.wob != 0, "bWob未设置为1",
                        [&] { LaserModuleStart(static_cast<int>(type), true); });
}

int TQ_VknLaserModuleStart(unsigned short* paths, unsigned int type, int flag)
{
    return StartProgram("TQ_VknLaserModuleStart", type, g_Sys.bTquVKN != 0, "bTquVKN未设置为1", [&] {
        // A null paths array is read as four zero positions, and any nonzero flag counts as relay
        // 1.
        const unsigned short none[4] = {0, 0, 0, 0};
        VknLaserModuleStart(paths ? paths : none, static_cast<int>(type), flag != 0 ? 1 : 0);
    });
}

int TQ_LaserWaveEnd(void)
{
    logInfo.text("TQ_LaserWaveEnd", YLog::Info, "");
    // Stops the running task at once, outside the buffered program.
    return ImmediateFrame("TQ_LaserWaveEnd", [] { StopTask(); });
}

int TQ_MarkLaserByIO(unsigned int layer)
{
    logInfo.text("TQ_MarkLaserByIO", YLog::Trace, "");
    return BufferedFrame("TQ_MarkLaserByIO", TASK_LASER, [&] {
        // The plain form uses mode 1, where OpenLaser does not use the exposure length.
        MarkLaserByIO(layer, 1, 0);
        FlushHeldWaits();
    });
}

int TQ_MarkLaserByIO2(unsigned int layer, int mode, int exposureUs)
{
    logInfo.text("TQ_MarkLaserByIO2", YLog::Trace, "");
    return BufferedFrame("TQ_MarkLaserByIO2", TASK_LASER, [&] {
        MarkLaserByIO(layer, mode, exposureUs);
        FlushHeldWaits();
    });
}

int TQ_MarkLaserByEnc(unsigned int layer, int mode, int exposureUs, int position, int levels)
{
    logInfo.text("TQ_MarkLaserByEnc", YLog::Trace, "");
    return BufferedFrame("TQ_MarkLaserByEnc", TASK_LASER, [&] {
        MarkLaserByEnc(layer, mode, exposureUs, static_cast<unsigned>(position), static_cast<unsigned>(levels));
        FlushHeldWaits();
    });
}

} // extern "C"
