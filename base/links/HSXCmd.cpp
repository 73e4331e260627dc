/*
 * Converts HSXCmd records to and from their semicolon-separated line. ToString builds it in one
 * reserved buffer, IsHSXCmd checks only its shape, and FromString parses it and checks the numeric
 * fields.
 */
#include "HSXCmd.h"

namespace {
const QString kMagic = QStringLiteral("TQU5000");
const QChar kField = QLatin1Char(';');
const QChar kParam = QLatin1Char(',');
}

// Example: type 0, name GET, tag 5, index 7 and params a and b give "TQU5000;0;GET;5;7;a,b;"
// followed by a line feed.
QString HSXCmd::ToString() const
{
    // Built in one buffer: a line can carry a whole calibration table.
    const QString joined = params.join(kParam);
    QString line;
    // The extra 40 covers the three numbers, the six separators and the line feed.
    line.reserve(kMagic.size() + name.size() + joined.size() + 40);
    line.append(kMagic).append(kField).append(QString::number(type)).append(kField).append(name).append(kField);
    line.append(QString::number(tag)).append(kField).append(QString::number(index)).append(kField);
    line.append(joined).append(kField).append(QLatin1Char('\n'));
    return line;
}

bool HSXCmd::IsHSXCmd(const QString& text)
{
    // trimmed removes the final line feed, so a full line splits into seven parts with the last
    // one empty.
    const QStringList parts = text.trimmed().split(kField);
    return parts.size() == 7 && parts.first() == kMagic;
}

bool HSXCmd::FromString(const QString& text, HSXCmd& cmd)
{
    const QStringList parts = text.trimmed().split(kField);
    if (parts.size() != 6 && parts.size() != 7)
        return false;
    if (parts[0] != kMagic)
        return false;
    bool ok = false;
    cmd.type = parts[1].toInt(&ok, 10);
    if (!ok || cmd.type > 1)
        return false;
    cmd.name = parts[2];
    bool tagOk = false;
    bool indexOk = false;
    cmd.tag = parts[3].toInt(&tagOk, 10);
    cmd.index = parts[4].toInt(&indexOk, 10);
    if (!tagOk || !indexOk)
        return false;
    // An empty parameter field gives a list with one empty string, not an empty list.
    cmd.params = parts[5].trimmed().split(kParam);
    return true;
}

void HSXCmd::RegisterMetaType()
{
    qRegisterMetaType<HSXCmd>("HSXCmd");
}
