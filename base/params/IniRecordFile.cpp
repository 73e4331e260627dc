#include "IniRecordFile.h"

#include "ProfIniFile.h"

#include <unistd.h>

bool IniRecordFile::Save(const QString& path, const std::function<void(ProfIniFile&)>& write)
{
    // The record's keys are held and stored as one file: all of them, or
    // none (the accessor notes a failure in the error log).
    ProfIniFile ini(path, ProfIniFile::Writes::HeldUntilFlush);
    write(ini);
    const bool written = ini.Flush(WholeFile::Durability::OnStorage);
    ::sync();
    return written;
}
