#include "TextRecordFile.h"

#include "MarkLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>
#include <unistd.h>

bool TextRecordFile::Read(const QString& path, QString& text)
{
    QFile file(path);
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
    QSaveFile file(path);
    bool written = false;
    if (file.open(QIODevice::WriteOnly)) {
        QTextStream out(&file);
        out.setCodec("UTF-8");
        write(out);
        out.flush();
        written = out.status() == QTextStream::Ok && file.commit();
    }
    if (!written) {
        MarkLog::Instance()->ShowNode(NoteType::Error,
            QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
    }
    ::sync();
    return written;
}

void TextRecordFile::NoteShort(const QString& path, int missingLines, int totalLines)
{
    MarkLog::Instance()->ShowNode(NoteType::Error,
        QStringLiteral("%1 is short: %2 of %3 lines missing, read as 0")
            .arg(QFileInfo(path).fileName()).arg(missingLines).arg(totalLines));
}
