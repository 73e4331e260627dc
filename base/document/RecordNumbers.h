#pragma once

#include <QString>
#include <functional>

class QTextStream;

// Real numbers in tool records. A text stream writes them with 6 significant
// digits, which loses what the dialogs accept (12345.67 from a field of 2
// decimals came back as 12345.7). Records are written through this instead:
// a real number that 6 digits hold keeps the form files always had; any
// other is written with up to 10 significant digits, so every value a
// dialog takes reads back as itself, and only what was lost gets longer
// (the form of RecordReals, which writes a single number so).
//
// The writers of the built-in tools and the plug-ins put their numbers into a
// plain text stream, so the record is written twice, with 6 and with 10
// digits: only real numbers differ between the two, and of those only the
// ones that 6 digits do not hold are taken from the second. Texts and
// integers come out alike both times and stay as they are.
class RecordNumbers
{
public:
    // Writes what the writer makes into the stream, its real numbers exact.
    // A record written while another is (a group's children) goes straight
    // into the outer one's text and is made exact with it.
    static void Write(QTextStream& stream, const std::function<void(QTextStream&)>& write);

private:
    static QString Merged(const QString& six, const QString& full);
};
