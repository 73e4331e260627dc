/*
 * Scans INI text into logical lines the way Qt's settings parse them, then rebuilds it with the
 * pending sets and removals applied as byte edits. ScanLines records each line's bounds, its first
 * unquoted '=', its full key and, per section, the anchor line after which new keys go. Result
 * encodes every set value first, so a type that cannot be written fails before any output is made.
 * It then collects removals of whole lines, in-place replacements of values and insertions at
 * anchors, and splices them between copied spans of the original. Sections that the text lacks are
 * appended at the end under new headers.
 */
#include "IniEdit.h"

#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTextCodec>
#include <algorithm>

namespace WholeFile {

namespace {

// The lines are found exactly where Qt's settings find them: a value may run
// over several lines inside quotes or after a backslash, a ';' outside quotes
// starts a comment, and blanks before a line do not count.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The bytes that can end a run of plain characters; NextLine skips every other byte in its tight
// inner loop.
bool IsSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

// One logical line from pos on: false when none is left. begin and end
// bound it, equals is its first '=' outside quotes (-1 for none); pos moves
// past it.
bool NextLine(const QByteArray& data, int& pos, int& begin, int& end, int& equals)
{
    const int size = data.size();
    bool inQuotes = false;
    equals = -1;
    begin = pos;
    // Leading blanks include line breaks, so empty lines between logical lines are consumed here.
    while (begin < size && IsSpace(data.at(begin)))
        ++begin;
    int i = begin;
    while (i < size) {
        char ch = data.at(i);
        while (!IsSpecial(ch)) {
            // Running off the end of the text ends the line at the text's end.
            if (++i == size)
                goto done;
            ch = data.at(i);
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && equals == -1)
                equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            // A break at begin itself is dropped from the line instead of ending an empty one.
            if (i == begin + 1) {
                ++begin;
            } else if (!inQuotes) {
                // An unquoted break ends the line; stepping back leaves pos on the break, and the
                // next call skips it as a leading blank, whereas inside quotes the break stays
                // part of the value.
                --i;
                goto done;
            }
        } else if (ch == '\\') {
            // The escaped byte is consumed whatever it is, so an escaped '"', '=' or ';' has no
            // effect; an escaped break joins the next physical line, and a CR LF or LF CR pair
            // after the backslash counts as one break.
            if (i < size) {
                const char escaped = data.at(i++);
                if (i < size) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else { // ';'
            // A ';' at begin makes the whole physical line a comment: it and the blanks after it
            // are skipped and the following line becomes this one's start, so comment lines are
            // never returned on their own.
            if (i == begin + 1) {
                while (i < size && (ch = data.at(i)) != '\n' && ch != '\r')
                    ++i;
                while (i < size && IsSpace(data.at(i)))
                    ++i;
                begin = i;
            } else if (!inQuotes) {
                --i;
                goto done;
            }
        }
    }
done:
    pos = i;
    end = i;
    // False when only blanks and comments were left.
    return end > begin;
}

// A key or section name as written: '\' stands for '/', "%XX" and "%UXXXX"
// for other characters.
QString UnescapedKey(const QByteArray& text, int from, int to)
{
    QString result;
    int i = from;
    while (i < to) {
        int ch = uchar(text.at(i));
        if (ch == '\\') {
            result += QLatin1Char('/');
            ++i;
            continue;
        }
        // A '%' in the last position has no digits after it and is kept as a literal character.
        if (ch != '%' || i == to - 1) {
            result += QLatin1Char(char(ch));
            ++i;
            continue;
        }
        int digits = 2;
        int first = i + 1;
        // Reading i + 1 is in range because the '%' is not the last byte.
        if (text.at(i + 1) == 'U') {
            ++first;
            digits = 4;
        }
        bool ok = first + digits <= to;
        if (ok)
            ch = text.mid(first, digits).toInt(&ok, 16);
        // Too few or non-hex digits: the '%' stays literal and decoding resumes at the very next
        // byte.
        if (!ok) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }
        result += QChar(ch);
        i = first + digits;
    }
    return result;
}

// The inverse of UnescapedKey. '/' becomes '\' because a slash separates the section from the key;
// a space (0x20) becomes "%20" from 0x20 / 16 = 2 and 0x20 % 16 = 0.
void AppendEscapedKey(const QString& key, QByteArray& out)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar c : key) {
        uint ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch / 16];
            out += hex[ch % 16];
        } else {
            out += "%U";
            QByteArray code;
            // The four hex digits are built lowest first by prepending, so they end up in reading
            // order.
            for (int n = 0; n < 4; ++n) {
                code.prepend(hex[ch % 16]);
                ch >>= 4;
            }
            out += code;
        }
    }
}

QByteArray SectionHeader(const QString& section)
{
    QByteArray name;
    AppendEscapedKey(section, name);
    if (name.isEmpty())
        return "[General]";
    // A section literally called "general" in any letter case gets a '%' so it is not read back as
    // the general section; HeaderSection undoes this.
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return "[%General]";
    return '[' + name + ']';
}

// The section a header line opens: "" for the general section.
QString HeaderSection(const QByteArray& text, int begin, int end)
{
    int close = text.indexOf(']', begin);
    // A header without ']' on its line takes everything up to the line's end as its name.
    if (close == -1 || close >= end)
        close = end;
    const QByteArray name = text.mid(begin + 1, close - begin - 1).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.mid(1));
    return UnescapedKey(name, 0, name.size());
}

// A value as the text Qt's settings give it before escaping; false for a
// type they would write as a stream of a type of the program's own.
bool VariantText(const QVariant& value, QString& text)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
        text = QStringLiteral("@Invalid()");
        return true;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // Each byte becomes one Latin-1 character, and AppendEscapedString writes these without
        // the codec.
        text = QStringLiteral("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
        return true;
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double:
        text = value.toString();
        // A leading '@' is doubled, so "@a" is written as "@@a" and is not read back as a type
        // marker.
        if (text.contains(QChar::Null))
            text = QStringLiteral("@String(") + text + QLatin1Char(')');
        else if (text.startsWith(QLatin1Char('@')))
            text.prepend(QLatin1Char('@'));
        return true;
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        text = QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
        return true;
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        text = QString::asprintf("@Size(%d %d)", s.width(), s.height());
        return true;
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        text = QString::asprintf("@Point(%d %d)", p.x(), p.y());
        return true;
    }
    default:
        break;
    }
    // Types of the program's own fail here, and Result reports their name.
    if (value.userType() >= QMetaType::User)
        return false;
    // A date and time keeps its zone and milliseconds in the newer stream.
    const bool dateTime = value.userType() == QMetaType::QDateTime;
    QByteArray bytes;
    {
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << value;
    }
    text = (dateTime ? QStringLiteral("@DateTime(") : QStringLiteral("@Variant("))
        + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    return true;
}

void AppendEscapedString(const QString& text, QTextCodec* codec, QByteArray& out)
{
    // @ByteArray and @Variant text holds raw bytes rather than characters, so bytes from 0x7F up
    // are written as hex escapes instead of going through the codec.
    const bool useCodec = codec && !text.startsWith(QLatin1String("@ByteArray("))
        && !text.startsWith(QLatin1String("@Variant("));
    const int start = out.size();
    bool needsQuotes = false;
    // After "\x.." or "\0" a digit would be read as part of the escape.
    bool escapeNextIfDigit = false;
    for (int i = 0; i < text.size(); ++i) {
        const uint ch = text.at(i).unicode();
        // ',' forces quotes too, because an unquoted comma would split the value into a list.
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // The check stays set across a run, so NUL followed by '1' is written as "\0\x31" (0x31 in
        // hex) rather than as "\01".
        if (escapeNextIfDigit
            && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // Other control characters, and anything from 0x7F up when there is no codec, become
            // lowercase hex escapes; 0x1B, for example, is written as "\x1b".
            if (ch <= 0x1F || (ch >= 0x7F && !useCodec)) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (ch >= 0x7F) {
                // A whole run at once: a character beyond 16 bits is two halves.
                int j = i + 1;
                while (j < text.size() && text.at(j).unicode() >= 0x7F)
                    ++j;
                out += codec->fromUnicode(text.mid(i, j - i));
                i = j - 1;
            } else {
                out += char(ch);
            }
        }
    }
    // The quotes wrap only this value's bytes from start, so each list item is quoted on its own;
    // a leading or trailing space also forces quotes, because it would otherwise be trimmed on
    // reading.
    if (needsQuotes || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

bool AppendValue(const QVariant& value, QTextCodec* codec, QByteArray& out)
{
    // A variant list of exactly one item is not treated as a list: VariantText streams it whole as
    // a @Variant.
    const bool list = value.userType() == QMetaType::QStringList
        || (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        QString text;
        if (!VariantText(value, text))
            return false;
        AppendEscapedString(text, codec, out);
        return true;
    }
    const QVariantList items = value.toList();
    // An empty list cannot be told apart from no value, so it is written as @Invalid().
    if (items.isEmpty()) {
        out += "@Invalid()";
        return true;
    }
    for (int i = 0; i < items.size(); ++i) {
        QString text;
        if (!VariantText(items.at(i), text))
            return false;
        if (i != 0)
            out += ", ";
        AppendEscapedString(text, codec, out);
    }
    return true;
}

// One logical line as NextLine bounds it; key stays empty for headers and for lines without '='.
struct Line {
    int begin = 0;
    int end = 0;
    int equals = -1;
    bool header = false;
    QString key; // of a key line, with its section
};

struct Scan {
    QVector<Line> lines;
    // Per section: the line after which a key of it joins it (the last key
    // line of its last block, or that block's header).
    QMap<QString, int> anchors;
};

QString FullKey(const QString& section, const QString& key)
{
    return section.isEmpty() ? key : section + QLatin1Char('/') + key;
}

Scan ScanLines(const QByteArray& text)
{
    Scan scan;
    QString section;
    // A UTF-8 byte order mark is skipped so it does not become part of the first key.
    int pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    Line line;
    while (NextLine(text, pos, line.begin, line.end, line.equals)) {
        line.header = text.at(line.begin) == '[';
        line.key.clear();
        if (line.header) {
            section = HeaderSection(text, line.begin, line.end);
        } else if (line.equals != -1) {
            int keyEnd = line.equals;
            while (keyEnd > line.begin && (text.at(keyEnd - 1) == ' ' || text.at(keyEnd - 1) == '\t'))
                --keyEnd;
            line.key = FullKey(section, UnescapedKey(text, line.begin, keyEnd));
        } else {
            scan.lines << line;
            continue;
        }
        scan.anchors[section] = scan.lines.size();
        scan.lines << line;
    }
    return scan;
}

// Just past the line break that ends the line holding pos (the text's end
// when there is none).
int PastLineBreak(const QByteArray& text, int pos)
{
    while (pos < text.size() && text.at(pos) != '\n' && text.at(pos) != '\r')
        ++pos;
    // From pos 0 in "a=1\r\nb", CR LF counts as one break and the result is 5.
    if (pos < text.size() && text.at(pos) == '\r' && pos + 1 < text.size() && text.at(pos + 1) == '\n')
        return pos + 2;
    return pos < text.size() ? pos + 1 : pos;
}

// Where the physical line holding pos begins, when only blanks precede pos on it.
int LineHead(const QByteArray& text, int pos)
{
    int head = pos;
    while (head > 0 && (text.at(head - 1) == ' ' || text.at(head - 1) == '\t'))
        --head;
    // When anything other than blanks precedes pos, pos itself is returned and the bytes before it
    // stay.
    return head == 0 || text.at(head - 1) == '\n' || text.at(head - 1) == '\r' ? head : pos;
}

struct Edit {
    int pos;
    // Zero for an insertion at pos.
    int length; // bytes replaced from pos on
    QByteArray bytes;
};

} // namespace

IniEdit::IniEdit(const QByteArray& text, const QByteArray& codec)
    : m_text(text), m_codec(QTextCodec::codecForName(codec))
{
}

QString IniEdit::NormalKey(const QString& key)
{
    // "/a//b/" becomes "a/b".
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

void IniEdit::Set(const QString& key, const QVariant& value)
{
    const QString normal = NormalKey(key);
    // Each key is in at most one of the two collections, so whichever of Set or Remove came last
    // wins.
    m_removed.remove(normal);
    m_set.insert(normal, value);
}

void IniEdit::Remove(const QString& key)
{
    const QString normal = NormalKey(key);
    m_set.remove(normal);
    m_removed.insert(normal);
}

bool IniEdit::Result(QByteArray& text, QString* failure) const
{
    const Scan scan = ScanLines(m_text);
    // Any CR LF in the text makes every new line end with CR LF.
    const QByteArray eol = m_text.contains("\r\n") ? "\r\n" : "\n";
    QMap<QString, QByteArray> values;
    // All values are encoded before anything is edited, so on failure text is left untouched.
    for (auto it = m_set.constBegin(); it != m_set.constEnd(); ++it) {
        QByteArray value;
        if (!AppendValue(it.value(), m_codec, value)) {
            if (failure)
                *failure = QStringLiteral("the value of %1 is of a type that cannot be written (%2)")
                               .arg(it.key(), QString::fromLatin1(it.value().typeName()));
            return false;
        }
        values.insert(it.key(), value);
    }

    QVector<Edit> edits;
    QMap<QString, int> lastLine; // of each key set that the text holds
    for (int i = 0; i < scan.lines.size(); ++i) {
        const Line& line = scan.lines.at(i);
        // Every line of a removed key goes, duplicates included, from the head of its physical
        // line through its line break.
        if (m_removed.contains(line.key)) {
            const int head = LineHead(m_text, line.begin);
            edits << Edit{head, PastLineBreak(m_text, line.end) - head, {}};
        } else if (values.contains(line.key)) {
            // Only the last line holding a set key is rewritten; earlier duplicates keep their old
            // values.
            lastLine[line.key] = i;
        }
    }
    for (auto it = lastLine.constBegin(); it != lastLine.constEnd(); ++it) {
        const Line& line = scan.lines.at(it.value());
        // The key as it is written stays; the value after '=' is replaced.
        edits << Edit{line.equals + 1, line.end - line.equals - 1, values.value(it.key())};
    }

    // New keys join their section in key order; new sections follow the text.
    QMap<QString, QByteArray> joining;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (lastLine.contains(it.key()))
            continue;
        // The first slash splits the section: "A/b/c" joins section A as key "b/c", and its slash
        // is written as '\'.
        const int slash = it.key().indexOf(QLatin1Char('/'));
        const QString section = slash < 0 ? QString() : it.key().left(slash);
        QByteArray& lines = joining[section];
        AppendEscapedKey(slash < 0 ? it.key() : it.key().mid(slash + 1), lines);
        lines += '=' + it.value() + eol;
    }
    QByteArray appended;
    for (auto it = joining.constBegin(); it != joining.constEnd(); ++it) {
        const auto anchor = scan.anchors.constFind(it.key());
        if (anchor == scan.anchors.constEnd()) {
            // Each new section is preceded by a blank line.
            appended += eol + SectionHeader(it.key()) + eol + it.value();
            continue;
        }
        const int after = PastLineBreak(m_text, scan.lines.at(*anchor).end);
        // When the anchor line is the text's last line and has no break, a line break is written
        // before the new keys.
        const bool broken = after > 0 && (m_text.at(after - 1) == '\n' || m_text.at(after - 1) == '\r');
        edits << Edit{after, 0, (broken ? QByteArray() : eol) + it.value()};
    }

    // At the same position an insertion (length 0) sorts before a removal that starts there;
    // otherwise copied would already lie past the insertion point and the slice before it would be
    // wrong.
    std::stable_sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
        return a.pos != b.pos ? a.pos < b.pos : a.length < b.length;
    });
    text.clear();
    int copied = 0;
    // Edits never overlap, so the bytes between them are copied in order unchanged.
    for (const Edit& edit : qAsConst(edits)) {
        text += m_text.mid(copied, edit.pos - copied);
        text += edit.bytes;
        copied = edit.pos + edit.length;
    }
    text += m_text.mid(copied);
    if (!appended.isEmpty()) {
        // Text that holds only blanks is dropped, and the appended block then loses its leading
        // line break so the file does not start with a blank line.
        const bool blank = text.trimmed().isEmpty();
        if (blank)
            text.clear();
        else if (!text.endsWith('\n') && !text.endsWith('\r'))
            text += eol;
        text += blank ? appended.mid(eol.size()) : appended;
    }
    return true;
}

} // namespace WholeFile
