/*
 * Small shared helpers: printf-style formatting into std::string, clamped conversion and rounding,
 * sleeping and clocks, point checks and thinning, card key names, bounded text copying and
 * whole-file replacement. The functions do not depend on each other apart from the formatting pair
 * sharing FormatV and the key builders reusing CardKeyPrefix, which reads g_Sys.PID and CARDNO.
 */
#include "CardHelpers.h"

#include "services/SystemPara.h"

#include "WholeFile.h"

#include <QDateTime>
#include <QString>
#include <QLoggingCategory>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <limits>

namespace {

// Two passes: the first measures on a copy, because a va_list is used up once read. A length of 0
// or below (empty output or an encoding error) gives an empty string.
std::string FormatV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length <= 0)
        return {};
    // One extra byte holds vsnprintf's terminator, which the resize then drops.
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), format, args);
    out.resize(static_cast<size_t>(length));
    return out;
}

} // namespace

int32_t TruncToInt32(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Saturates instead of overflowing: 3e9 gives INT32_MAX, while -1.7 truncates to -1.
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

void Sleep(int ms)
{
    if (ms < 1)
        return;
    // Example: 1500 ms becomes 1 s and 500000000 ns.
    timespec request{ms / 1000, (ms % 1000) * 1000000L};
    timespec remaining{};
    // An interrupted sleep resumes with the time remaining, so signals do not shorten the wait.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

uint64_t GetTickCount()
{
    // This is wall-clock time, so it moves when the system clock is set.
    return static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
}

double appTimeMS()
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    // Integer division drops the sub-millisecond part before the conversion to double.
    return static_cast<double>(ns / 1000000);
}

void OutputDebugString(const std::string& text)
{
    QMessageLogger().debug("%s", text.c_str());
}

std::string std_string_format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string out = FormatV(format, args);
    va_end(args);
    return out;
}

void AppendFormat(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    out += FormatV(format, args);
    va_end(args);
}

bool MemIsSame(const void* a, const void* b, int length)
{
    // A length below 1 counts as equal and reads neither pointer.
    if (length < 1)
        return true;
    return std::memcmp(a, b, static_cast<size_t>(length)) == 0;
}

bool DataValide(const DOT3* points, int count)
{
    for (int i = 0; i < count; ++i) {
        if (std::isnan(points[i].x) || std::isnan(points[i].y))
            return false;
    }
    return true;
}

int GOT5LEFT4(double value)
{
    // Example: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(value > 0 ? value + 0.5 : value - 0.5);
}

void FilterSamePoint(const DOT3* points, int count, std::vector<std::pair<double, double>>& out)
{
    out.clear();
    if (count < 1)
        return;
    out.emplace_back(points[0].x, points[0].y);
    for (int i = 1; i < count; ++i) {
        // Each point is compared with the last kept point, not the previous input, so a slow drift
        // is kept once it reaches 0.01 on either axis.
        const auto& last = out.back();
        if (std::fabs(points[i].x - last.first) >= 0.01 ||
            std::fabs(points[i].y - last.second) >= 0.01)
            out.emplace_back(points[i].x, points[i].y);
    }
    // When every point collapses to one, the last input is added, so any non-empty input yields at
    // least two points; a single point is duplicated.
    if (out.size() == 1)
        out.emplace_back(points[count - 1].x, points[count - 1].y);
}

std::string CardKeyPrefix()
{
    return std_string_format("TQU100%d_NO%d_", static_cast<int>(g_Sys.PID) - 0x8000,
                             static_cast<int>(g_Sys.CARDNO));
}

std::string GetCaliFileKey()
{
    return CardKeyPrefix() + "File";
}

void CopyTextBounded(const std::string& text, char* buffer, size_t capacity)
{
    if (!buffer || capacity == 0)
        return;
    // capacity - 1 leaves room for the terminator.
    size_t length = std::min(text.size(), capacity - 1);
    // Step back over UTF-8 continuation bytes so no character is cut.
    if (length < text.size()) {
        // When the text is cut, a multi-byte character straddling the cut is dropped whole;
        // otherwise nothing is stepped back.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

bool ReplaceFileAtomically(const std::string& path, const void* data, size_t length)
{
    // The length is narrowed to int for QByteArray.
    return WholeFile::Write(QString::fromStdString(path),
                            QByteArray::fromRawData(static_cast<const char*>(data), static_cast<int>(length)));
}

extern "C" int Add(int a, int b)
{
    return a + b;
}
