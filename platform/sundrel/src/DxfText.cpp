#include "DxfText.h"

#include <QSet>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr qint64 kMaxAnnouncedCount = 1000000;

// A stretch of the file's text, not copied.
struct Span {
    const char* p = nullptr;
    int n = 0;

    Span Trimmed() const
    {
        Span s = *this;
        while (s.n > 0 && (s.p[0] == ' ' || s.p[0] == '\t' || s.p[0] == '\r')) {
            ++s.p;
            --s.n;
        }
        while (s.n > 0 && (s.p[s.n - 1] == ' ' || s.p[s.n - 1] == '\t' || s.p[s.n - 1] == '\r'))
            --s.n;
        return s;
    }
    bool Is(const char* literal) const
    {
        const int length = int(std::strlen(literal));
        return n == length && std::memcmp(p, literal, size_t(n)) == 0;
    }
    QByteArray Bytes() const { return QByteArray(p, n); }
};

// Group codes whose values are real numbers.
bool isRealCode(int code)
{
    return (code >= 10 && code <= 59) || (code >= 110 && code <= 149)
           || (code >= 210 && code <= 239) || (code >= 1010 && code <= 1059);
}

// Group codes whose values are free text, which may be shortened.
bool isTextCode(int code)
{
    return (code >= 1 && code <= 9) || code == 100 || code == 102 || code == 105
           || (code >= 300 && code <= 369) || (code >= 390 && code <= 399)
           || (code >= 410 && code <= 419) || (code >= 430 && code <= 439)
           || (code >= 470 && code <= 481) || (code >= 999 && code <= 1009);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A decimal number as DXF writes it, finite once read.
bool isFiniteDecimal(Span value)
{
    value = value.Trimmed();
    const char* s = value.p;
    const int n = value.n;
    int i = 0;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        ++i;
    int digits = 0;
    while (i < n && isDigit(s[i]))
        ++i, ++digits;
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return false;
    bool exponent = false;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            ++i;
        int expDigits = 0;
        while (i < n && isDigit(s[i]))
            ++i, ++expDigits;
        if (expDigits == 0)
            return false;
        exponent = true;
    }
    if (i != n)
        return false;
    // Without an exponent only a very long number can overflow.
    if (!exponent && n < 300)
        return true;
    return std::isfinite(std::strtod(value.Bytes().constData(), nullptr));
}

// A group code: an integer of at most nine digits.
bool parseCode(Span text, int& code)
{
    text = text.Trimmed();
    int i = 0;
    bool negative = false;
    if (i < text.n && (text.p[i] == '-' || text.p[i] == '+'))
        negative = text.p[i++] == '-';
    if (i == text.n || text.n - i > 9)
        return false;
    int value = 0;
    for (; i < text.n; ++i) {
        if (!isDigit(text.p[i]))
            return false;
        value = value * 10 + (text.p[i] - '0');
    }
    code = negative ? -value : value;
    return true;
}

// Entities the reader turns into drawing, and the markers around them.
bool isRead(Span type)
{
    for (const char* name : {"LINE", "LWPOLYLINE", "VERTEX", "POLYLINE", "SEQEND", "CIRCLE", "ARC",
                             "INSERT", "POINT", "ELLIPSE", "SPLINE", "BLOCK", "ENDBLK", "SECTION",
                             "ENDSEC"})
        if (type.Is(name))
            return true;
    return false;
}

// The groups dxflib sizes an entity's arrays from (LWPOLYLINE, SPLINE,
// LEADER), and the hatch's boundary groups.
bool announcesCount(Span entity, int code)
{
    return (entity.Is("LWPOLYLINE") && code == 90) || (entity.Is("SPLINE") && code >= 72 && code <= 74)
           || (entity.Is("LEADER") && code == 76) || (entity.Is("HATCH") && code >= 91 && code <= 93);
}

// A count as dxflib reads it: strtol's leading sign and digits, whatever
// follows them ("99999999x" is 99,999,999).
long countAsRead(Span value)
{
    return std::strtol(value.Bytes().constData(), nullptr, 10);
}

} // namespace

bool DxfText::Prepare(QByteArray const& contents, QString& error)
{
    m_text.clear();
    m_skipped.clear();
    if (contents.left(32).contains("Binary DXF")) {
        error = QStringLiteral("a binary DXF file; save the drawing as ASCII DXF");
        return false;
    }
    if (contents.contains('\0')) {
        error = QStringLiteral("not a DXF text file (save the drawing as ASCII DXF)");
        return false;
    }

    const char* const data = contents.constData();
    const int size = contents.size();
    QByteArray out; // built only once the text has to change
    int copied = 0; // bytes of contents already in out
    bool changed = false;
    QSet<QByteArray> paperRecords;
    Span section, entity;
    QByteArray recordName, recordHandle;
    bool nextIsSectionName = false;
    bool inGeometry = false;
    int end = -1;
    int pos = 0;

    // The next line; true when it is too long for dxflib (a CR counts).
    const auto nextLine = [&](Span& line, int& start) {
        start = pos;
        const void* found = std::memchr(data + pos, '\n', size_t(size - pos));
        const int stop = found ? int(static_cast<const char*>(found) - data) : size;
        pos = found ? stop + 1 : size;
        line = {data + start, stop - start};
        return line.n >= kLineLimit;
    };
    const auto copyUpTo = [&](int at) {
        out.append(data + copied, at - copied);
        copied = at;
        changed = true;
    };

    while (pos < size) {
        Span codeLine, value;
        int codeStart = 0, valueStart = 0;
        if (nextLine(codeLine, codeStart)) {
            error = QStringLiteral("a group code line of %1 characters or more").arg(kLineLimit);
            return false;
        }
        int code = 0;
        if (!parseCode(codeLine, code)) {
            if (codeLine.Trimmed().n == 0 && pos >= size)
                break; // an empty last line
            error = QStringLiteral("a group code is not a number; not an ASCII DXF file");
            return false;
        }
        if (pos >= size) {
            error = QStringLiteral("the file ends inside a group");
            return false;
        }
        if (nextLine(value, valueStart)) {
            if (!isTextCode(code)) {
                error = QStringLiteral("a value line of %1 characters or more").arg(kLineLimit);
                return false;
            }
            copyUpTo(valueStart);
            out.append(data + valueStart, kMaxValueLength);
            out.append('\n');
            copied = pos;
            value = {data + valueStart, kMaxValueLength};
        }
        value = value.Trimmed();

        if (code == 0) {
            if (value.Is("EOF")) {
                end = pos;
                break;
            }
            entity = value;
            recordName.clear();
            recordHandle.clear();
            if (value.Is("SECTION")) {
                nextIsSectionName = true;
            } else if (value.Is("ENDSEC")) {
                section = Span();
                inGeometry = false;
            } else if (inGeometry && !isRead(value)) {
                ++m_skipped[value.Bytes().toStdString()];
            }
            continue;
        }
        if (code == 2 && nextIsSectionName) {
            section = value;
            inGeometry = section.Is("ENTITIES") || section.Is("BLOCKS");
            nextIsSectionName = false;
            continue;
        }
        // dxflib reads an entity and sizes its vertex array wherever the
        // entity stands, whatever the section is called; a negative count
        // sends it writing through a null array.
        if (announcesCount(entity, code)) {
            const long count = countAsRead(value);
            if (count < 0 || count > kMaxAnnouncedCount) {
                error = QStringLiteral("an entity announces an impossible number of points");
                return false;
            }
        }
        if (!inGeometry) {
            if (section.Is("TABLES") && entity.Is("BLOCK_RECORD") && (code == 2 || code == 5)) {
                (code == 2 ? recordName : recordHandle) = value.Bytes().toUpper();
                if (recordName.startsWith("*PAPER_SPACE") && !recordHandle.isEmpty())
                    paperRecords.insert(recordHandle);
            }
            continue;
        }
        if (isRealCode(code) && !isFiniteDecimal(value)) {
            error = QStringLiteral("group %1 of %2 is not a finite number: \"%3\"")
                        .arg(code)
                        .arg(QString::fromLatin1(entity.Bytes()),
                             QString::fromLatin1(value.Bytes().left(40)));
            return false;
        }
        // An entity of a paper-space layout is marked as one, so that the
        // reader skips it as it skips those flagged with group 67.
        if (code == 330 && section.Is("ENTITIES") && !paperRecords.isEmpty()
            && paperRecords.contains(value.Bytes().toUpper())) {
            copyUpTo(codeStart);
            out.append("67\n1\n");
        }
    }
    if (end < 0) {
        error = QStringLiteral("the DXF file is cut short (no EOF marker)");
        return false;
    }
    if (!changed) {
        m_text = end == size ? contents : contents.left(end);
    } else {
        copyUpTo(end);
        m_text = out;
    }
    return true;
}
