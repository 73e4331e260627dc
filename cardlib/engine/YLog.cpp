/*
 * Implements the line logger and the two global logs. Create closes any open file and opens a new
 * one, and text writes each line under the mutex, moving a daily log to a new file when the day of
 * the month changes. w formats first and then calls text. The mutex guards the file, path, mode
 * and clock, while the level is atomic so that the early level check needs no lock. DeleteLogFile
 * removes old files by age.
 */
#include "YLog.h"

#include "services/LibPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>

#include <cstdarg>
#include <ctime>

YLog logInfo;
YLog logErr;

namespace {

// Any level outside 0 to 3, negative ones included, is tagged FATAL.
const char* LevelTag(int level)
{
    switch (level) {
    case YLog::Trace: return "[TRACE]";
    case YLog::Info: return "[INFO]";
    case YLog::Warning: return "[WARNING]";
    case YLog::Error: return "[ERROR]";
    default: return "[FATAL]";
    }
}

// Drops the milliseconds and converts to local time.
std::tm LocalTime(int64_t ms)
{
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm parts{};
    localtime_r(&seconds, &parts);
    return parts;
}

// Only month and day go into the name, so the same date in a later year reuses the file.
std::string DailyFileName(int64_t ms)
{
    const std::tm parts = LocalTime(ms);
    char date[64];
    std::snprintf(date, sizeof date, "%d月%d日", parts.tm_mon + 1, parts.tm_mday);
    return std::string("日志_") + date + ".log";
}

} // namespace

YLog::YLog() : m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

YLog::~YLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
}

void YLog::SetClock(std::function<int64_t()> clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

std::string YLog::FilePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

// Any earlier file is closed first; a level above Fatal leaves the log closed, so text returns at
// once.
void YLog::Create(int mode, int level, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseLocked();
    m_level = level;
    m_mode = mode;
    if (level > Fatal)
        return;
    m_daily = name.empty();
    if (!m_daily)
        m_path = name;
    OpenLocked(m_clock());
}

void YLog::CloseLocked()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

void YLog::OpenLocked(int64_t nowMs)
{
    if (m_daily) {
        m_dayStamp = nowMs;
        m_path = GetLogPath() + DailyFileName(nowMs);
    }
    // The log folder may be missing on a fresh program directory.
    QDir().mkpath(QFileInfo(QString::fromStdString(m_path)).absolutePath());
    // mode 0 appends and any other mode truncates; if fopen fails, m_file stays null and lines are
    // dropped.
    m_file = std::fopen(m_path.c_str(), m_mode == 0 ? "at+" : "w");
}

void YLog::w(const char* function, int level, const char* format, ...)
{
    // Checking the level before formatting skips vsnprintf for filtered lines; longer messages are
    // cut to 7999 characters.
    if (level < m_level)
        return;
    char buffer[kMessageCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    text(function, level, buffer);
}

void YLog::text(const char* function, int level, const std::string& message)
{
    if (level < m_level || m_level > Fatal)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    const int64_t now = m_clock();
    // Only the day of the month is compared: a stamp on the 3rd with a line on the 4th opens a new
    // file.
    if (m_daily && m_file && LocalTime(now).tm_mday != LocalTime(m_dayStamp).tm_mday) {
        CloseLocked();
        OpenLocked(now);
    }
    if (!m_file)
        return;
    const std::tm parts = LocalTime(now);
    const std::string cut = message.size() > kMessageCapacity - 1
                                ? message.substr(0, kMessageCapacity - 1)
                                : message;
    // The tag is padded to nine characters, and the milliseconds come from now modulo 1000.
    std::fprintf(m_file, "%-9.9s[%04d-%02d-%02d %02d:%02d:%02d.%03d] %s:%s\n", LevelTag(level),
                 parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                 parts.tm_min, parts.tm_sec, static_cast<int>(now % 1000),
                 function ? function : "", cut.c_str());
    // Each line is flushed at once and is also echoed to the Qt debug output.
    std::fflush(m_file);
    QMessageLogger().debug("%s", cut.c_str());
}

void DeleteLogFile(const std::string& folder, const std::string& pattern)
{
    QDir dir(QString::fromStdString(folder));
    if (!dir.exists())
        return;
    // 864000 seconds is ten days before now.
    const QDateTime cutOff = QDateTime::currentDateTime().addSecs(-864000);
    const QFileInfoList files =
        dir.entryInfoList({QString::fromStdString(pattern)}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& file : files) {
        if (file.lastModified() < cutOff)
            QFile::remove(file.absoluteFilePath());
    }
}
