#pragma once

#include "include/TQMarkCardLib.h"

#include <cstdint>
#include <string>
#include <vector>

// Small shared helpers of the card library.

// Truncates towards zero into a signed 32-bit value, saturating; 0 for NaN.
int32_t TruncToInt32(double value);
// Sleeps the given milliseconds, resuming after signals; below 1 returns at once.
void Sleep(int ms);
// Wall-clock milliseconds since the epoch, used as a coarse tick.
uint64_t GetTickCount();
// System clock in whole milliseconds.
double appTimeMS();
void OutputDebugString(const std::string& text);
// printf-style formatting into a string of any length.
std::string std_string_format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends printf-style text to out.
void AppendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

bool MemIsSame(const void* a, const void* b, int length);
// False when any point has a NaN x or y.
bool DataValide(const DOT3* points, int count);
// Rounds half away from zero.
int GOT5LEFT4(double value);
// Drops points closer than 0.01 mm to the last kept one (in x and y).
void FilterSamePoint(const DOT3* points, int count, std::vector<std::pair<double, double>>& out);
// "TQU100<PID-0x8000>_NO<CARDNO>_File".
std::string GetCaliFileKey();
// The card's key prefix "TQU100<PID-0x8000>_NO<CARDNO>_".
std::string CardKeyPrefix();

// Replaces the file with the bytes as a whole (WholeFile::Write): a failed
// write or a power cut leaves the old file. False when the file could not be
// written.
bool ReplaceFileAtomically(const std::string& path, const void* data, size_t length);

// Copies text into a caller buffer of the given capacity, always terminated
// and never cutting a UTF-8 character in two.
void CopyTextBounded(const std::string& text, char* buffer, size_t capacity);
