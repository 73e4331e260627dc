#pragma once

#include <QString>
#include <functional>

class ProfIniFile;

// Saving a settings record kept in an ini file.
class IniRecordFile
{
public:
    // Opens the file, lets write fill it, writes it out and syncs the file
    // system; false (noted in the error log) when the file could not be written.
    static bool Save(const QString& path, const std::function<void(ProfIniFile&)>& write);
};
