#include "IniRecordFile.h"

#include "MarkLog.h"
#include "ProfIniFile.h"

#include <unistd.h>

bool IniRecordFile::Save(const QString& path, const std::function<void(ProfIniFile&)>& write)
{
    bool written = false;
    {
        ProfIniFile ini(path);
        write(ini);
        written = ini.Flush();
    }
    // The accessor has ended, so everything it held is in the file.
    ::sync();
    if (!written)
        MarkLog::Instance()->ShowNode(NoteType::Error, QStringLiteral("%1 cannot be written").arg(path));
    return written;
}
