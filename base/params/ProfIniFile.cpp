#include "ProfIniFile.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>

ProfIniFile::ProfIniFile(const QString& path) : m_path(path)
{
    if (!QFile::exists(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite | QIODevice::Text))
            file.close();
    }
    m_settings = OpenSettings(path, &m_brokenCopy);
}

ProfIniFile::~ProfIniFile() = default;

QString ProfIniFile::Read(const QString& section, const QString& key, const QString& def)
{
    m_settings->beginGroup(section);
    const QString value = m_settings->value(key, def).toString();
    m_settings->endGroup();
    return value;
}

int ProfIniFile::ReadInt(const QString& section, const QString& key, const int& def)
{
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
    m_settings->beginGroup(section);
    const bool found = m_settings->contains(key);
    m_settings->endGroup();
    return found;
}

void ProfIniFile::Write(const QString& section, const QString& key, const QString& value)
{
    m_settings->beginGroup(section);
    m_settings->setValue(key, value);
    m_settings->endGroup();
}

void ProfIniFile::WriteInt(const QString& section, const QString& key, const int& value)
{
    m_settings->beginGroup(section);
    m_settings->setValue(key, value);
    m_settings->endGroup();
    m_settings->sync();
}

void ProfIniFile::WriteDouble(const QString& section, const QString& key, const double& value)
{
    m_settings->beginGroup(section);
    m_settings->setValue(key, value);
    m_settings->endGroup();
}

bool ProfIniFile::Flush()
{
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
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
    const QString copy = path + QStringLiteral(".broken-")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
    if (!QFile::copy(path, copy))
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
    if (copy.isEmpty()) {
        qWarning("settings file %s cannot be parsed and could not be copied aside; "
                 "it is left as it is", qUtf8Printable(path));
        return settings;
    }
    qWarning("settings file %s cannot be parsed; its content was kept in %s",
             qUtf8Printable(path), qUtf8Printable(copy));

    QVariantMap readable;
    for (const QString& key : settings->allKeys())
        readable.insert(key, settings->value(key));
    settings.reset();
    QFile::resize(path, 0);
    settings = MakeSettings(path);
    for (auto it = readable.constBegin(); it != readable.constEnd(); ++it)
        settings->setValue(it.key(), it.value());
    settings->sync();
    return settings;
}
