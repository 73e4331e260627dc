/*
 * Loads a record file as UTF-8 text, writes one by rendering it into memory through the caller's
 * callback and replacing the file in one piece through WholeFile, and logs records that read
 * short. Failures are reported in the MarkLog error log; callers get only false.
 */
#include "TextRecordFile.h"

#include "FileChanges.h"
#include "MarkLog.h"
#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <unistd.h>

bool TextRecordFile::Read(const QString& path, QString& text)
{
    QFile file(path);
    // A missing file is an expected case and is not logged, unlike one that cannot be opened.
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly)) {
        MarkLog::Instance()->ShowNode(NoteType::Error,
            QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

bool TextRecordFile::Write(const QString& path, const std::function<void(QTextStream&)>& write)
{
    QByteArray bytes;
    {
        // The stream lives only in this block, so its buffered text reaches bytes before they are
        // written.
        QTextStream out(&bytes);
        out.setCodec("UTF-8");
        write(out);
    }
    QString failure;
    const bool written = WholeFile::Write(path, bytes, WholeFile::Durability::Renamed, &failure);
    if (written)
        FileChanges::NoteWrittenWhole(path);
    else
        MarkLog::Instance()->ShowError(QStringLiteral("%1 cannot be written: %2").arg(path, failure));
    ::sync();
    return written;
}

void TextRecordFile::NoteShort(const QString& path, int missingLines, int totalLines)
{
    MarkLog::Instance()->ShowNode(NoteType::Error,
        QStringLiteral("%1 is short: %2 of %3 lines missing, read as 0")
            .arg(QFileInfo(path).fileName()).arg(missingLines).arg(totalLines));
}
