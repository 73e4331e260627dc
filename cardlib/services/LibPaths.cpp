/*
 * Builds the library's file paths from the process's working directory. GetIniFileFullName,
 * GetExtIniFileFullName and GetLogPath each first pass that directory through InNewFrmDir, and
 * switch to per-card folders when it holds the marker.
 */
#include "LibPaths.h"

#include "services/SystemPara.h"

#include <QDir>

namespace {
const std::string kMarker = "\\ZCardDLL";
}

std::string GetExePath()
{
    return QDir::currentPath().toStdString() + "/";
}

std::string GetDllFileFullName(const std::string& name)
{
    return GetExePath() + name;
}

// Example: the path "D:\App\ZCardDLL2\/" gives card '2' and is cut to "D:\App\". A marker at the
// very end of the path gives card '\0'.
bool InNewFrmDir(std::string& path, char& card)
{
    const size_t at = path.find(kMarker);
    if (at == std::string::npos)
        return false;
    const size_t after = at + kMarker.size();
    card = after < path.size() ? path[after] : '\0';
    path.resize(at + 1);
    return true;
}

std::string GetIniFileFullName(const std::string& name)
{
    std::string base = GetExePath();
    char card = 0;
    if (InNewFrmDir(base, card))
        return base + "ini/ZCard" + card + "/" + name;
    return base + "ini/" + name;
}

std::string GetExtIniFileFullName(const std::string& name, bool& isAxisFile)
{
    std::string base = GetExePath();
    char card = 0;
    if (InNewFrmDir(base, card)) {
        isAxisFile = true;
        // The card character is shifted up by one, so card '0' names "Card1AxisPara.ini".
        return base + "ini/MoveCardPara/Card" + static_cast<char>(card + 1) + "AxisPara.ini";
    }
    // SystemPara::InitParaOther sets nAxisFileSel to 1.
    if (g_Sys.nAxisFileSel == 1) {
        isAxisFile = true;
        return base + "ini/Card1AxisPara.ini";
    }
    isAxisFile = false;
    return base + "ini/" + name;
}

std::string GetLogFileFullName(const std::string& name)
{
    return GetLogPath() + name;
}

std::string GetLogPath()
{
    std::string base = GetExePath();
    char card = 0;
    if (InNewFrmDir(base, card))
        return base + "日志文件/板卡" + card + "/";
    return base + "日志文件/板卡/";
}
