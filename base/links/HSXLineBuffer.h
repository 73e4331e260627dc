#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// Cuts what a peer sends into lines at line feeds. Each received chunk counts
// up to its first NUL byte; the rest of that chunk is dropped. The unfinished
// last line waits for the next chunk.
class HSXLineBuffer
{
public:
    HSXLineBuffer() = default;
    explicit HSXLineBuffer(QByteArray pending) : m_pending(std::move(pending)) {}

    // From now on a line longer than this is dropped whole: what is held of
    // it is let go as soon as it passes the limit, and the rest of it is
    // skipped up to its line feed. Without a limit the owner watches
    // PendingSize itself.
    void SetLineLimit(qint64 bytes) { m_lineLimit = bytes; }
    // Lines dropped so far for passing the limit.
    int DroppedLines() const { return m_droppedLines; }

    // Appends a chunk and returns the lines it completes, without their line feeds.
    QVector<QByteArray> Append(const char* data, qint64 size);
    int PendingSize() const { return m_pending.size(); }
    QByteArray TakePending();

    // Each line as text, decoded from UTF-8 up to its first NUL byte.
    static QVector<QString> ChangeQbvToQsv(const QVector<QByteArray>& lines);

private:
    QByteArray m_pending;
    qint64 m_lineLimit = 0;
    int m_droppedLines = 0;
    // In the middle of a dropped line: everything up to its line feed goes.
    bool m_bSkipping = false;
};
