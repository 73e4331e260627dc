#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

// Line logger of the card library: "[LEVEL]  [date time.ms] function:text".
// A daily log (created with an empty name) moves to a new file at the first
// line written on a new day of the month. Any thread may write.
class YLog
{
public:
    enum Level { Trace = 0, Info = 1, Warning = 2, Error = 3, Fatal = 4 };

    YLog();
    ~YLog();
    YLog(const YLog&) = delete;
    YLog& operator=(const YLog&) = delete;

    // mode 0 appends, any other truncates; a level above 4 disables the log;
    // an empty name makes the log daily in the card log folder.
    void Create(int mode, int level, const std::string& name);
    void w(const char* function, int level, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // Writes an already formatted text (no printf interpretation).
    void text(const char* function, int level, const std::string& text);

    void SetLevel(int level) { m_level = level; }
    std::string FilePath() const;

    // Milliseconds since the epoch; replaceable so the day change can be tested.
    void SetClock(std::function<int64_t()> clock);

    static constexpr size_t kMessageCapacity = 8000;

private:
    void OpenLocked(int64_t nowMs);
    void CloseLocked();

    mutable std::mutex m_mutex;
    std::atomic<int> m_level{0};
    std::string m_path;
    int m_mode = 0;
    std::FILE* m_file = nullptr;
    bool m_daily = false;
    int64_t m_dayStamp = 0;
    std::function<int64_t()> m_clock;
};

extern YLog logInfo;
extern YLog logErr;

// Removes regular files of the folder matching the pattern whose last change
// is more than ten days old. Nothing happens when the folder does not exist.
void DeleteLogFile(const std::string& folder, const std::string& pattern);
