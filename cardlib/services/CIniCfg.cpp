/*
 * Reads and writes single keys of one INI file. Each read opens the file through QSettings, and
 * each write goes through a WholeFile::SettingsDraft committed with a rename. Reads return the raw
 * text, which the number getters convert leniently. Writes turn the value into text first, and a
 * failed commit is logged with the file, key and value.
 */
#include "CIniCfg.h"

#include "engine/YLog.h"
#include "services/LibPaths.h"

#include "WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

QString KeyPath(const char* group, const char* key)
{
    // Group and key join as "group/key", the form QSettings uses for a key in an INI section.
    return QString::fromUtf8(group) + QLatin1Char('/') + QString::fromUtf8(key);
}

// Decimal text to int: an integer as it stands, a decimal truncated, anything
// else 0 (as the C library's conversion of a non-number gives).
int TextToInt(const std::string& text)
{
    // For example, " 42 " gives 42, "3.9" gives 3, "-3.9" gives -3, "abc" gives 0, and "1e12" is
    // clamped to the largest int.
    const QString trimmed = QString::fromStdString(text).trimmed();
    bool ok = false;
    const qlonglong whole = trimmed.toLongLong(&ok);
    if (ok)
        return static_cast<int>(whole);
    const double value = trimmed.toDouble(&ok);
    // NaN and infinities give 0 and never reach the cast.
    if (!ok || !std::isfinite(value))
        return 0;
    // Out-of-range values are clamped so that the cast below stays within int.
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

double TextToDouble(const std::string& text)
{
    bool ok = false;
    const double value = QString::fromStdString(text).trimmed().toDouble(&ok);
    // Unparsable text gives 0.0, not the caller's default; the default applies only to a missing
    // key.
    return ok ? value : 0.0;
}

} // namespace

CIniCfg::CIniCfg(const std::string& fileName) : m_path(GetIniFileFullName(fileName)) {}

CIniCfg::CIniCfg(const std::string& fileName, bool& isAxisFile)
    : m_path(GetExtIniFileFullName(fileName, isAxisFile))
{
}

bool CIniCfg::ReadText(const char* group, const char* key, std::string& out) const
{
    QSettings settings(QString::fromStdString(m_path), QSettings::IniFormat);
    // The file is read as UTF-8, so non-ASCII values come back as written.
    settings.setIniCodec("UTF-8");
    const QVariant value = settings.value(KeyPath(group, key));
    // A missing key reports false, which makes every getter return its default.
    if (!value.isValid())
        return false;
    // A value holding a comma comes back as a list; take the text as written.
    if (value.type() == QVariant::StringList)
        out = value.toStringList().join(QLatin1Char(',')).toStdString();
    else
        out = value.toString().toStdString();
    return true;
}

bool CIniCfg::Write(const char* group, const char* key, const std::string& value) const
{
    // A missing file is created by its first write, its folder with it.
    const QString path = QString::fromStdString(m_path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    WholeFile::SettingsDraft draft(path);
    draft.SetValue(KeyPath(group, key), QString::fromStdString(value));
    QString failure;
    if (draft.Commit(WholeFile::Durability::Renamed, &failure))
        return true;
    logErr.text("CIniCfg::Write", YLog::Error,
                m_path + " not written (" + group + "/" + key + "=" + value + "): " + failure.toStdString());
    return false;
}

int CIniCfg::GetProfileInt(const char* group, const char* key, int def, bool read) const
{
    if (!read)
        return def;
    std::string text;
    if (!ReadText(group, key, text))
        return def;
    // A present but empty value reads as 0 here, not as the default.
    return TextToInt(text);
}

double CIniCfg::GetProfileDouble(const char* group, const char* key, double def, bool read) const
{
    if (!read)
        return def;
    std::string text;
    if (!ReadText(group, key, text))
        return def;
    return TextToDouble(text);
}

std::string CIniCfg::GetProfileString(const char* group, const char* key,
                                      const std::string& def) const
{
    std::string text;
    if (!ReadText(group, key, text))
        return def;
    // An empty value comes back as an empty string, not as def, because only a missing key falls
    // back.
    return text;
}

bool CIniCfg::SetProfileInt(const char* group, const char* key, int value) const
{
    return Write(group, key, std::to_string(value));
}

bool CIniCfg::SetProfileDouble(const char* group, const char* key, double value) const
{
    char text[64];
    // Values are stored with three decimals, so 1.23456 is saved as "1.235" and reads back
    // different from what was set.
    std::snprintf(text, sizeof text, "%.3f", value);
    return Write(group, key, text);
}

CIniCfg SettingsFile()
{
    // Resolved at each use, like every file of the library, against the
    // working directory of the moment.
    return CIniCfg("REDuroRiza.cfg");
}
