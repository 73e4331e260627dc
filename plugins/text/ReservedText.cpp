#include "ReservedText.h"

#include <QStringList>

bool IsReservedTextLine(const QString& line)
{
    static const QStringList words = {
        QStringLiteral("TOOL_BEG"),     QStringLiteral("TOOL_END"),
        QStringLiteral("MarkShapeBeg"), QStringLiteral("MarkShapeEnd"),
        QStringLiteral("LayerParamExBeg"), QStringLiteral("LayerParamExEnd"),
    };
    return words.contains(line);
}
