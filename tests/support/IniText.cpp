/*
 * Parses INI text into a flat map keyed "group/key"; keys before any section header go under
 * General.
 */
#include "IniText.h"

#include <QStringList>

QMap<QString, QString> ParseIniText(const QByteArray& content)
{
    QMap<QString, QString> values;
    QString group = QStringLiteral("General");
    const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // "[Motion]" gives the group "Motion".
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // Skips lines with no '=' or an empty key; a repeated key replaces the earlier value.
        if (equals <= 0)
            continue;
        values.insert(group + QLatin1Char('/') + line.left(equals).trimmed(),
                      line.mid(equals + 1).trimmed());
    }
    return values;
}
