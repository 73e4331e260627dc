#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// The encoder model of fly marking. The marking side schedules product
// positions (in encoder counts) and turns them into encoder waits; the
// measuring side unwraps the card's reports of its encoder counter into an
// absolute position. The configuration comes from the fly settings.
//
// Every field is guarded by g_mutexFlyEncode: the scheduling runs in the
// marking thread while another thread polls the encoder and may reset the
// run state. No operator message is shown while the lock is held.
class CFlyEncode
{
public:
    // Texts for the operator gathered under the lock: (function, text).
    using Notes = std::vector<std::pair<const char*, std::string>>;

    // Takes the configuration from the fly settings of g_Sys; the run state stays.
    void Configure();
    // Back to the state right after an encoder reset.
    void ResetRunState();
    // The distance from the measuring point to the marking origin, mm.
    void SetMeasMarkDisMM(double mm);

    // Schedule a product position given in mm from the marking origin:
    // intermediate encoder waits (empty) or also the final one (mark).
    // 0, or 1 when the position lies behind the last scheduled one.
    int SetFlyEmptyPosMM(double mm);
    int SetFlyMarkPosMM(double mm);
    int SetFlyEmptyPosPulse(double counts);
    int SetFlyMarkPosPulse(double counts);
    // Checks a mark position like SetFlyMarkPosPulse without scheduling it:
    // the position wrapped into the counter range, or 1 when it decreases.
    int GetFlyMarkPosPulse(double counts);

    // The position scheduled so far becomes the one the data sent reaches.
    void setMarkPosAbs();
    double getMarkOutPos() const;

    // One entry of the card's encoder position buffer.
    void CheckEncPosBuf(unsigned status, unsigned position);
    // The unwrapping step; the caller holds the lock.
    void updateEncPos(int pos, bool sample, bool countingDown, Notes& notes);
    // The comparison line of measured against scheduled position; the caller holds the lock.
    std::string CompareInOut() const;

    // Snapshots taken under the lock.
    int Range() const;
    double EncPosAbs() const;

    // Configuration.
    double dbMeasMarkDisPulse = 0.0;
    double dbEncMaxSpeedPulse = 0.0;
    int nRange = 0;
    int nRangeHalf = 0;
    int nRangeHalf2 = 0;
    int nEmptyStep = 0;
    // Run state.
    int state = 0;
    int bIO = 0;
    double nCountEnc = 0.0;
    int nEncPos = 0;
    double nEncPosAbs = 0.0;
    double dbMarkPosAbs = 0.0;
    double dbFlyPosPulse = 0.0;

private:
    bool BehindLastPosition(double target) const;
    // The next intermediate wait towards target, taken as scheduled; false
    // once the target is near enough for the final wait alone.
    bool NextEmptyWait(double target, long long& wait);
};

extern CFlyEncode g_FlyEncode;
extern std::mutex g_mutexFlyEncode;

// Encoder counts per millimetre of product travel (the setting, unsigned).
double FlyPulsesPerMm();
