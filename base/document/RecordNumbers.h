#pragma once

#include <QString>
#include <functional>

class QTextStream;

// Real numbers in tool records. A text stream writes them with 6 significant
// digits, which loses what the dialogs accept (12345.67 from a field of 2
// decimals came back as 12345.7). Records are written through this instead:
// every real number in the shortest general form of 6 or more significant
// digits that reads back as the same value, so a value that 6 digits hold
// keeps the form files always had, and only what was lost gets longer.
//
// The writers of the built-in tools and the plug-ins put their numbers into a
// plain text stream, so the record is written twice, with 6 and with 17
// digits: only real numbers differ between the two, and of those only the
// ones that 6 digits do not hold are written anew. Texts and integers come
// out alike both times and stay as they are. The price is paid where digits
// were lost: a record of computed points (arcs, imported drawings) grows to
// about twice its length and takes that much longer to write and read.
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
