/*
 * Splits a byte stream into lines. Append cuts each chunk at its first NUL and finishes the held
 * partial line with the first line feed. It returns every complete line and keeps the tail in
 * m_pending for the next call. A line limit turns an over-long tail into a skip that lasts until
 * the next line feed. ChangeQbvToQsv decodes the returned lines as UTF-8.
 */
#include "HSXLineBuffer.h"

#include <cstring>

QVector<QByteArray> HSXLineBuffer::Append(const char* data, qint64 size)
{
    if (const void* nul = std::memchr(data, '\0', size_t(size)))
        size = static_cast<const char*>(nul) - data;
    QVector<QByteArray> lines;
    const char* end = data + size;
    const char* start = data;
    if (m_bSkipping) {
        const char* feed = static_cast<const char*>(std::memchr(start, '\n', size_t(end - start)));
        if (!feed)
            return lines;
        m_bSkipping = false;
        start = feed + 1;
    }
    while (start < end) {
        const char* feed = static_cast<const char*>(std::memchr(start, '\n', size_t(end - start)));
        if (!feed)
            break;
        if (m_pending.isEmpty()) {
            lines.append(QByteArray(start, int(feed - start)));
        } else {
            m_pending.append(start, int(feed - start));
            lines.append(TakePending());
        }
        start = feed + 1;
    }
    m_pending.append(start, int(end - start));
    // Only the tail left after the loop is checked. With a limit of 10, a 12-byte tail is freed
    // and everything up to the next line feed is skipped.
    if (m_lineLimit > 0 && m_pending.size() > m_lineLimit) {
        m_pending.clear();
        m_bSkipping = true;
        ++m_droppedLines;
    }
    return lines;
}

QByteArray HSXLineBuffer::TakePending()
{
    QByteArray pending;
    pending.swap(m_pending);
    return pending;
}

QVector<QString> HSXLineBuffer::ChangeQbvToQsv(const QVector<QByteArray>& lines)
{
    QVector<QString> texts;
    texts.reserve(lines.size());
    for (const QByteArray& line : lines) {
        const int nul = line.indexOf('\0');
        texts.append(QString::fromUtf8(line.constData(), nul < 0 ? line.size() : nul));
    }
    return texts;
}
