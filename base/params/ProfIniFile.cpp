/*
 * Reads and writes one ini file through a QSettings reader plus a list of pending writes. Reads
 * look in the pending list first and fall back to the file. Store replays the list into a
 * whole-file draft that commits in one step. The list is emptied before each commit, so a failed
 * store leaves only the error flag for Flush to report.
 */
#include "ProfIniFile.h"

#include "FileChanges.h"
#include "FileHelpers.h"
#include "IniEdit.h"
#include "MarkLog.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

ProfIniFile::ProfIniFile(const QString& path, Writes writes) : m_path(path), m_writes(writes)
{
    if (!QFile::exists(path)) {
        QFile file(path);
        // Records only a file this accessor itself created, so a failed store removes no file that
        // someone else made.
        m_madeFile = file.open(QIODevice::ReadWrite | QIODevice::Text);
    }
    m_settings = OpenSettings(path, &m_brokenCopy);
}

ProfIniFile::~ProfIniFile()
{
    if (!m_held.isEmpty())
        Store(WholeFile::Durability::Renamed);
}

const ProfIniFile::Held* ProfIniFile::FindHeld(const QString& section, const QString& key) const
{
    // Searched from the end so the latest write of a key wins: writing 1 then 2 to the same key
    // reads back 2.
    for (auto it = m_held.crbegin(); it != m_held.crend(); ++it) {
        if (it->section == section && it->key == key)
            return &*it;
    }
    return nullptr;
}

QString ProfIniFile::Read(const QString& section, const QString& key, const QString& def)
{
    if (const Held* held = FindHeld(section, key))
        return held->value.toString();
    m_settings->beginGroup(section);
    const QString value = m_settings->value(key, def).toString();
    m_settings->endGroup();
    return value;
}

int ProfIniFile::ReadInt(const QString& section, const QString& key, const int& def)
{
    // def is returned only for a missing key; a present key holding text such as abc reads as 0.
    if (!Contains(section, key))
        return def;
    // Through the text, as a later start will see it: 2.5 is not an integer.
    return Read(section, key, QString()).toInt();
}

double ProfIniFile::ReadDouble(const QString& section, const QString& key, const double& def)
{
    if (!Contains(section, key))
        return def;
    return Read(section, key, QString()).toDouble();
}

bool ProfIniFile::Contains(const QString& section, const QString& key)
{
    if (FindHeld(section, key))
        return true;
    m_settings->beginGroup(section);
    const bool found = m_settings->contains(key);
    m_settings->endGroup();
    return found;
}

void ProfIniFile::Hold(const QString& section, const QString& key, const QVariant& value)
{
    m_held.append(Held{section, key, value});
}

void ProfIniFile::Write(const QString& section, const QString& key, const QString& value)
{
    Hold(section, key, value);
}

bool ProfIniFile::WriteInt(const QString& section, const QString& key, const int& value)
{
    Hold(section, key, value);
    if (m_writes == Writes::HeldUntilFlush)
        return true;
    return Store(WholeFile::Durability::Renamed);
}

void ProfIniFile::WriteDouble(const QString& section, const QString& key, const double& value)
{
    Hold(section, key, value);
}

bool ProfIniFile::Flush(WholeFile::Durability durability)
{
    // With nothing held the store counts as done, so only an earlier failure makes Flush return
    // false, e.g. after a failed WriteInt; the flag is then cleared.
    const bool stored = m_held.isEmpty() || Store(durability);
    const bool allStored = stored && !m_storeFailed;
    m_storeFailed = false;
    return allStored;
}

QString ProfIniFile::HeldKey(const Held& held)
{
    return held.section.isEmpty() ? held.key : held.section + QLatin1Char('/') + held.key;
}

bool ProfIniFile::Store(WholeFile::Durability durability)
{
    WholeFile::SettingsDraft draft(m_path, "utf-8");
    // Stored or not, nothing stays held: the accessor reads what the file holds.
    const QVector<Held> held = m_held;
    m_held.clear();
    const bool followed = FileChanges::Followed(m_path);
    QVector<QVariant> before;
    // Old values are read only when FileChanges follows this path, and all before any SetValue, so
    // a key held twice gets the draft's original value both times.
    if (followed) {
        for (const Held& value : held)
            before << (draft.Contains(HeldKey(value)) ? draft.Value(HeldKey(value)) : QVariant());
    }
    for (const Held& value : held)
        draft.SetValue(HeldKey(value), value.value);
    QString failure;
    if (draft.Commit(durability, &failure)) {
        for (int i = 0; followed && i < held.size(); ++i)
            FileChanges::NoteKey(m_path, WholeFile::IniEdit::NormalKey(HeldKey(held[i])), before[i], held[i].value);
        return true;
    }
    m_storeFailed = true;
    // The file this accessor made empty for the store goes with it, while
    // the draft holds the lock (when it got it): a missing file stays missing.
    if (m_madeFile && QFileInfo(m_path).size() == 0)
        QFile::remove(m_path);
    MarkLog::Instance()->ShowError(QStringLiteral("%1 cannot be written: %2").arg(m_path, failure));
    return false;
}

namespace {
std::unique_ptr<QSettings> MakeSettings(const QString& path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->setIniCodec("utf-8");
    return settings;
}

QString CopyAside(const QString& path)
{
    // The millisecond timestamp keeps copies made at different times from sharing a name.
    const QString copy = path + QStringLiteral(".broken-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    if (!CopyFile(path, copy))
        return QString();
    return copy;
}
}

std::unique_ptr<QSettings> ProfIniFile::OpenSettings(const QString& path, QString* brokenCopy)
{
    auto settings = MakeSettings(path);
    if (settings->status() != QSettings::FormatError)
        return settings;

    const QString copy = CopyAside(path);
    if (brokenCopy)
        *brokenCopy = copy;
    // When no copy could be made the file is left untouched and the reader is returned with its
    // parse error.
    if (copy.isEmpty()) {
        qWarning("settings file %s cannot be parsed and could not be copied aside; "
                 "it is left as it is", qUtf8Printable(path));
        return settings;
    }
    qWarning("settings file %s cannot be parsed; its content was kept in %s",
             qUtf8Printable(path), qUtf8Printable(copy));

    // The draft starts empty, so only the keys QSettings managed to read are written back.
    WholeFile::SettingsDraft readable(path, "utf-8", WholeFile::SettingsDraft::Start::Empty);
    for (const QString& key : settings->allKeys())
        readable.SetValue(key, settings->value(key));
    // The old reader is dropped before the commit, and a fresh one is opened on the rewritten
    // file.
    settings.reset();
    QString failure;
    // A failed rewrite is only logged; the reader then opens whatever the file still holds.
    if (!readable.Commit(WholeFile::Durability::Renamed, &failure))
        MarkLog::Instance()->ShowError(QStringLiteral("%1 cannot be written: %2").arg(path, failure));
    return MakeSettings(path);
}
