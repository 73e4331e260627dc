#pragma once

#include "ProfIniFile.h"

#include <QString>

// Reads the keys of one ini section into a record's members, each with its
// default for a missing key. A record lists its keys once, for this reader and
// for IniKeyWriter, so reading and saving cannot drift apart.
class IniKeyReader
{
public:
    IniKeyReader(ProfIniFile& ini, const QString& section) : m_ini(ini), m_section(section) {}

    void SetSection(const QString& section) { m_section = section; }

    void Int(const QString& key, int& value, int def) { value = m_ini.ReadInt(m_section, key, def); }
    // An integer, true when not 0.
    void Flag(const QString& key, bool& value, int def) { value = m_ini.ReadInt(m_section, key, def) != 0; }
    void Double(const QString& key, double& value, double def) { value = m_ini.ReadDouble(m_section, key, def); }
    void Text(const QString& key, QString& value, const QString& def) { value = m_ini.Read(m_section, key, def); }

private:
    ProfIniFile& m_ini;
    QString m_section;
};
