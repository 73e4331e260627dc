/*
 * Builds per-pulse run records and checks them against each other. The marking side reports level
 * changes through updataDA and switching through updataLaserState, each with a time. Levels are
 * integrated while the laser is on; switch-off files the pulse length and positions, and
 * pushEnergySum then files its mean level. pushPlan files a task's plan into a mutex-guarded
 * deque, Compare matches a record against the oldest plan, and RecordSaveExcel appends the pulses
 * as rows to a per-day file.
 */
#include "MarkDocInfoRecord.h"

#include "calibration/CScan.h"
#include "services/AfxMessage.h"
#include "services/CardHelpers.h"
#include "services/LibPaths.h"
#include "services/SystemPara.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

MarkDocInfoRecord g_MarkInfoPlan;
MarkDocInfoRecord g_MarkInfoFB(true);
std::deque<MarkDocInfoRecord> g_vecMarkInfoPlan;
std::mutex LockVecMarkPlan;

namespace {

constexpr double kTimeTolerance = 0.005;
constexpr double kPowerTolerance = 1.0;
// Per cent of the full 16-bit level.
constexpr double kLevelPerPercent = 655.35;

bool SameWithin(const std::vector<double>& a, const std::vector<double>& b, double tolerance)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::fabs(a[i] - b[i]) > tolerance)
            return false;
    return true;
}

} // namespace

bool PlanRecording()
{
    return g_Sys.bAutoCheckMarkInfoFB == 1;
}

// While the laser is on, the level in force since the last change is added as level times elapsed
// time. With the laser off, a record built with integrateAlways adds nothing, and any other record
// adds only for times inside the last on-off window.
void MarkDocInfoRecord::Integrate(double time)
{
    if (!m_bLaserOn) {
        if (m_bIntegrateAlways)
            return;
        if (time < m_dbLaserOnTime || time > m_dbLaserOffTime)
            return;
    }
    m_dbEnergy += m_dbCurDA * (time - m_dbDATime);
}

// Switching off closes the pulse by filing its length and its positions. Switching on starts a new
// energy sum from the on time.
void MarkDocInfoRecord::updataLaserState(bool on, bool setTime, double time)
{
    if (setTime)
        m_dbCurTime = time;
    else
        time = m_dbCurTime;
    m_bLaserOn = on;
    if (!on) {
        m_dbLaserOffTime = time;
        pushLaserTime();
        pushScanPos();
        return;
    }
    m_dbLaserOnTime = time;
    laserOnInit();
}

void MarkDocInfoRecord::updataDA(double level, bool setTime, double time)
{
    if (setTime)
        m_dbCurTime = time;
    else
        time = m_dbCurTime;
    // The old level is integrated up to time before the new level takes over.
    Integrate(time);
    m_dbCurDA = level;
    m_dbDATime = time;
}

void MarkDocInfoRecord::laserOnInit()
{
    m_dbEnergy = 0.0;
    m_dbDATime = m_dbLaserOnTime;
    m_nPosAtOn = m_nCurPos;
}

void MarkDocInfoRecord::pushLaserTime()
{
    m_vecLaserTime.push_back((m_dbCurTime - m_dbLaserOnTime) / 1000.0);
}

void MarkDocInfoRecord::pushEnergySum()
{
    // The mean is filed only when exactly one pulse length lacks its power, so a second call for
    // the same pulse adds nothing. Example: a constant 32767.5 over 2000 time units sums to
    // 65,535,000; divided by 1000 that is 65535, over a length of 2 it is 32767.5, which is 50
    // percent.
    if (m_vecPower.size() + 1 != m_vecLaserTime.size())
        return;
    m_dbEnergy += m_dbCurDA * (m_dbLaserOffTime - m_dbDATime);
    const double length = (m_dbLaserOffTime - m_dbLaserOnTime) / 1000.0;
    // A pulse without length has no mean: its level is what it had.
    const double mean = length > 0.0 ? m_dbEnergy / 1000.0 / length : m_dbCurDA;
    m_vecPower.push_back(mean / kLevelPerPercent);
}

void MarkDocInfoRecord::pushScanPos()
{
    // Each pulse adds four values: X and Y at switch-on, then X and Y at the current position,
    // each converted through the calibration.
    const auto mm = [](int axis, uint32_t v) { return g_scan.m_cali.BitToMm(axis, static_cast<int>(v)); };
    m_vecPos.push_back(mm(0, m_nPosAtOn & 0xFFFF));
    m_vecPos.push_back(mm(1, m_nPosAtOn >> 16));
    m_vecPos.push_back(mm(0, m_nCurPos & 0xFFFF));
    m_vecPos.push_back(mm(1, m_nCurPos >> 16));
}

bool MarkDocInfoRecord::Compare(const MarkDocInfoRecord& other) const
{
    return SameWithin(m_vecLaserTime, other.m_vecLaserTime, kTimeTolerance) &&
           SameWithin(m_vecPower, other.m_vecPower, kPowerTolerance);
}

bool MarkDocInfoRecord::Compare()
{
    // The oldest plan is copied under the lock. A match removes it, a mismatch drops every filed
    // plan, and an empty list never matches.
    std::lock_guard<std::mutex> lock(LockVecMarkPlan);
    if (g_vecMarkInfoPlan.empty())
        return false;
    const MarkDocInfoRecord oldest = g_vecMarkInfoPlan.front();
    const bool same = Compare(oldest);
    if (same)
        g_vecMarkInfoPlan.pop_front();
    else
        g_vecMarkInfoPlan.clear();
    return same;
}

void MarkDocInfoRecord::TryRecordSaveExcel()
{
    if (m_vecLaserTime.empty())
        return;
    // Any non-zero setting marks the rows as checked, but only setting 1 runs the comparison. The
    // file name carries month and day, so each day gets its own sheet.
    const bool checked = g_Sys.bAutoCheckMarkInfoFB != 0;
    bool same = false;
    if (g_Sys.bAutoCheckMarkInfoFB == 1) {
        same = Compare();
        if (!same)
            AfxMessageBox("比对失败，检查是否被手动停止或其他异常", 8);
    }
    const QDateTime now = QDateTime::currentDateTime();
    const std::string date = std_string_format("%02d月%02d日", now.date().month(), now.date().day());
    const std::string time =
        std_string_format("%02d:%02d:%02d", now.time().hour(), now.time().minute(), now.time().second());
    RecordSaveExcel("信息__", date, time, checked, same);
}

void MarkDocInfoRecord::RecordSaveExcel(const std::string& prefix, const std::string& date, const std::string& time,
                                        bool flagA, bool flagB)
{
    const QString path = QString::fromStdString(GetLogFileFullName(std_string_format("%s_%s.xls", prefix.c_str(),
                                                                                     date.c_str())));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Rows stop at the first pulse that lacks its power or its four positions. The lists are
    // emptied even when the file cannot be opened.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        const size_t count = m_vecLaserTime.size();
        std::string rows;
        // Rows carry the values as recorded: a quality record is never adjusted.
        for (size_t i = 0; i < count && i < m_vecPower.size() && 4 * i + 3 < m_vecPos.size(); ++i) {
            AppendFormat(rows, "%s\tcount=%d/%d \t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%.1f\t%d\t%d\r\n", time.c_str(),
                         static_cast<int>(i + 1), static_cast<int>(count), m_vecLaserTime[i], m_vecPower[i],
                         m_vecPos[4 * i], m_vecPos[4 * i + 1], m_vecPos[4 * i + 2], m_vecPos[4 * i + 3],
                         flagA ? 1 : 0, flagB ? 1 : 0);
        }
        file.write(rows.data(), static_cast<qint64>(rows.size()));
        file.close();
    } else {
        LogBoth("RecordSaveExcel", "cannot open " + path.toStdString());
    }
    m_vecLaserTime.clear();
    m_vecPower.clear();
    m_vecPos.clear();
}

// The on and off times, the energy sum and the position words are left as they are.
void MarkDocInfoRecord::Clear()
{
    m_bLaserOn = false;
    m_dbCurTime = 0.0;
    m_dbCurDA = 0.0;
    m_dbDATime = 0.0;
    m_vecLaserTime.clear();
    m_vecPower.clear();
    m_vecPos.clear();
}

void pushPlan()
{
    if (!g_MarkInfoPlan.HasPulses())
        return;
    // A copy of the plan is filed. Past kMaxPlans, every filed plan is dropped and checking is
    // switched off. The message comes only after the lock is released.
    bool overloaded = false;
    {
        std::lock_guard<std::mutex> lock(LockVecMarkPlan);
        g_vecMarkInfoPlan.push_back(g_MarkInfoPlan);
        if (g_vecMarkInfoPlan.size() > kMaxPlans) {
            g_vecMarkInfoPlan.clear();
            g_Sys.bAutoCheckMarkInfoFB = 0;
            overloaded = true;
        }
    }
    g_MarkInfoPlan.Clear();
    if (overloaded)
        AfxMessageBox("监控数据未比对，超载，已关闭比对功能", 8);
}
