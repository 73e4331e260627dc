#pragma once

#include <QString>

// A text a record keeps on one line of its file: each line break (pasted
// with a copied cell, say) becomes a blank, so nothing after it is read as
// a line of its own.
inline QString OneLine(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    }
    return text;
}
