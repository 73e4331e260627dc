#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// The run record of one marking task: every laser pulse with its length,
// its mean output level and the scanner positions at its ends. The
// marking side feeds a plan record while it schedules; plans are filed
// per task and can be compared with a record taken from the card, and
// written as tab-separated rows.
class MarkDocInfoRecord
{
public:
    explicit MarkDocInfoRecord(bool integrateAlways = false) : m_bIntegrateAlways(integrateAlways) {}

    // The laser switched at the given time (setTime) or at the current time.
    void updataLaserState(bool on, bool setTime, double time);
    // The output level changed at the given time (setTime) or at the current time.
    void updataDA(double level, bool setTime, double time);
    void laserOnInit();
    void pushLaserTime();
    // Files the mean level of the last pulse, once per pulse.
    void pushEnergySum();
    void pushScanPos();

    // Same pulse count, lengths within 0.005 and mean powers within 1.0.
    bool Compare(const MarkDocInfoRecord& other) const;
    // Against the oldest filed plan: a match removes it, a mismatch empties the list.
    bool Compare();
    // Compares (when plans are checked) and writes the record to the day's sheet.
    void TryRecordSaveExcel();
    // Appends one row per complete pulse to "<prefix>_<date>.xls" in the card
    // log folder; the record's lists are emptied either way.
    void RecordSaveExcel(const std::string& prefix, const std::string& date, const std::string& time, bool flagA,
                         bool flagB);

    // Back to an empty record (laser off, time and level 0).
    void Clear();
    bool HasPulses() const { return !m_vecLaserTime.empty(); }

    bool m_bLaserOn = false;
    double m_dbCurTime = 0.0;
    double m_dbLaserOnTime = 0.0;
    double m_dbLaserOffTime = 0.0;
    std::vector<double> m_vecLaserTime;
    bool m_bIntegrateAlways = false;
    double m_dbCurDA = 0.0;
    double m_dbDATime = 0.0;
    double m_dbEnergy = 0.0;
    std::vector<double> m_vecPower;
    // Scanner position words: X in the low 16 bits, Y in the high.
    uint32_t m_nCurPos = 0;
    uint32_t m_nPosAtOn = 0;
    std::vector<double> m_vecPos;

private:
    // Integrates the current level up to time where the laser state allows it.
    void Integrate(double time);
};

// The plan record of the running task and the record nothing feeds.
extern MarkDocInfoRecord g_MarkInfoPlan;
extern MarkDocInfoRecord g_MarkInfoFB;
// Filed plans, oldest first, at most kMaxPlans.
constexpr size_t kMaxPlans = 100;
extern std::deque<MarkDocInfoRecord> g_vecMarkInfoPlan;
extern std::mutex LockVecMarkPlan;

// Files the plan record of a task (when it holds pulses) and starts a new one.
void pushPlan();
// True while the plan record is fed (the setting, switched off by an overload).
bool PlanRecording();
