#pragma once

#include <string>

// Path rules of the card library: everything is resolved against the
// process's working directory. A working directory containing the multi-card
// marker "\ZCardDLL<c>" moves settings, axis file and logs into per-card
// folders under the part of the path before the marker.

// The working directory followed by "/".
std::string GetExePath();
// GetExePath() followed by the name (driver-link and calibration libraries).
std::string GetDllFileFullName(const std::string& name);
// True when the path holds the multi-card marker; then path is cut right
// after the marker's backslash and card receives the character after it.
bool InNewFrmDir(std::string& path, char& card);
// "ini/<name>" or "ini/ZCard<c>/<name>".
std::string GetIniFileFullName(const std::string& name);
// The axis file ("ini/MoveCardPara/Card<c+1>AxisPara.ini", or
// "ini/Card1AxisPara.ini" once the settings chose it) or "ini/<name>".
std::string GetExtIniFileFullName(const std::string& name, bool& isAxisFile);
// "日志文件/板卡/<name>" or "日志文件/板卡<c>/<name>".
std::string GetLogFileFullName(const std::string& name);
std::string GetLogPath();
