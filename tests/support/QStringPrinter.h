#pragma once

#include <QString>
#include <ostream>

// Texts, and lists of them, print as text when a comparison fails.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
