/*
 * Checks texts that a record will store against the lines that frame records, and folds a text
 * onto one record line; both split a text on the same set of line breaks.
 */
#include "ReservedText.h"

#include "LanguageManager.h"
#include "ModalSeam.h"

#include <QRegularExpression>

namespace {
const QRegularExpression& LineBreak()
{
    // The two-character "\r\n" is tried first, so a Windows line break counts as one break and
    // leaves no empty line between its two characters.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|[\r\n\u2028\u2029]"));
    return lineBreak;
}
}

bool IsReservedTextLine(const QString& line)
{
    static const QStringList words = {
        QStringLiteral("TOOL_BEG"),     QStringLiteral("TOOL_END"),
        QStringLiteral("MarkShapeBeg"), QStringLiteral("MarkShapeEnd"),
        QStringLiteral("LayerParamExBeg"), QStringLiteral("LayerParamExEnd"),
    };
    return words.contains(line.trimmed());
}

bool RefuseReservedText(const QStringList& texts, QWidget* parent)
{
    bool reserved = false;
    for (const QString& text : texts) {
        for (const QString& line : text.split(LineBreak()))
            reserved = reserved || IsReservedTextLine(line);
    }
    if (!reserved)
        return false;
    ModalSeam::Inform(LanguageManager::GetLanText("Error"), LanguageManager::GetLanText("Reserved Text"), parent,
                      QMessageBox::Warning);
    return true;
}

QString OneRecordLine(const QString& text)
{
    QStringList lines = text.split(LineBreak());
    while (lines.size() > 1 && lines.first().isEmpty())
        lines.removeFirst();
    while (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    // "a\n\nb\n" gives "a  b": the trailing empty line is dropped, while the inner one stays as a
    // second blank. An empty text gives an empty one.
    return lines.join(QLatin1Char(' '));
}
