#pragma once

#include "ProfIniFile.h"

#include <QString>

// Writes a record's members to the keys of one ini section; the counterpart
// of IniKeyReader (the defaults are not used here). Flags are written as 0 or 1.
// Integers go in as their decimal text: the same file content as an integer
// write, without flushing the whole file once per key; the caller flushes.
class IniKeyWriter
{
public:
    IniKeyWriter(ProfIniFile& ini, const QString& section) : m_ini(ini), m_section(section) {}

    void SetSection(const QString& section) { m_section = section; }

    void Int(const QString& key, const int& value, int) { m_ini.Write(m_section, key, QString::number(value)); }
    void Flag(const QString& key, const bool& value, int) { Int(key, value ? 1 : 0, 0); }
    void Double(const QString& key, const double& value, double) { m_ini.WriteDouble(m_section, key, value); }
    void Text(const QString& key, const QString& value, const QString&) { m_ini.Write(m_section, key, value); }

private:
    ProfIniFile& m_ini;
    QString m_section;
};
