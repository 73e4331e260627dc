/*
 * Matches whole lines against a fixed set of framing words and warns the operator when any given
 * line is one of them.
 */
#include "ReservedText.h"

#include "LanguageManager.h"
#include "ModalSeam.h"

bool IsReservedTextLine(const QString& line)
{
    static const QStringList words = {
        QStringLiteral("TOOL_BEG"),     QStringLiteral("TOOL_END"),
        QStringLiteral("MarkShapeBeg"), QStringLiteral("MarkShapeEnd"),
        QStringLiteral("LayerParamExBeg"), QStringLiteral("LayerParamExEnd"),
    };
    // Only an exact, case-sensitive match of the whole line counts, so "TOOL_BEG " with a trailing
    // space is not reserved.
    return words.contains(line);
}

bool RefuseReservedText(const QStringList& lines, QWidget* parent)
{
    bool reserved = false;
    for (const QString& line : lines)
        reserved = reserved || IsReservedTextLine(line);
    if (!reserved)
        return false;
    ModalSeam::Inform(LanguageManager::GetLanText("Error"), LanguageManager::GetLanText("Reserved Text"), parent,
                      QMessageBox::Warning);
    return true;
}
