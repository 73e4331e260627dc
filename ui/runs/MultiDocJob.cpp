/*
 * Writes and reads multi-document job text: a count line, then three lines per entry (file name,
 * level, mask), in UTF-8. Text writes that form; Parse reads it back and drops any entry whose
 * file name is not plain, listing it in `skipped` when given; FirstLine reads only the first line.
 * Job files sit in a folder of the program directory with an ".mdf" suffix.
 */
#include "MultiDocJob.h"

#include "ProgramDir.h"
#include "QRulerView.h"

#include <QTextStream>

namespace MultiDocJob {

namespace {
// A missing line or a non-number reads as 0; "-1" passes through the signed fallback as
// 4294967295.
quint32 NumberLine(QTextStream& in)
{
    if (in.atEnd())
        return 0;
    const QString line = in.readLine().trimmed();
    bool ok = false;
    const quint32 value = line.toUInt(&ok);
    if (ok)
        return value;
    // A writer that kept the pattern as a signed number.
    const int signedValue = line.toInt(&ok);
    return ok ? static_cast<quint32>(signedValue) : 0;
}
}

QString Folder()
{
    return ProgramDir::filePath(QStringLiteral("/MarkFile/MultiDocMarkFile/"));
}

QString JobPath(const QString& name)
{
    return Folder() + name + QStringLiteral(".mdf");
}

QString RecentPath()
{
    return Folder() + QStringLiteral("recent");
}

QByteArray Text(const QVector<TrigerDoc>& entries)
{
    QByteArray text = QByteArray::number(entries.size()) + '\n';
    for (const TrigerDoc& entry : entries) {
        text += entry.file.toUtf8() + '\n';
        text += QByteArray::number(entry.level) + '\n';
        text += QByteArray::number(entry.mask) + '\n';
    }
    return text;
}

QVector<TrigerDoc> Parse(const QByteArray& text, QStringList* skipped)
{
    QVector<TrigerDoc> entries;
    QTextStream in(text);
    in.setCodec("UTF-8");
    // A count that is not a number gives no entries, and reading stops early if the text ends
    // before `count` entries.
    const int count = in.atEnd() ? 0 : in.readLine().trimmed().toInt();
    for (int n = 0; n < count && !in.atEnd(); ++n) {
        TrigerDoc entry;
        entry.file = in.readLine();
        entry.level = NumberLine(in);
        entry.mask = NumberLine(in);
        // All three lines of an entry are read before this check, so a skipped entry leaves the
        // stream at the next entry's name line.
        if (!QRulerView::IsPlainFileName(entry.file)) {
            if (skipped)
                skipped->append(entry.file);
            continue;
        }
        entries.append(entry);
    }
    return entries;
}

QString FirstLine(const QByteArray& text)
{
    QTextStream in(text);
    in.setCodec("UTF-8");
    return in.atEnd() ? QString() : in.readLine();
}

}
