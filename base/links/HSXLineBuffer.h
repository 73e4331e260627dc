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

    // Appends a chunk and returns the lines it completes, without their line feeds.
    QVector<QByteArray> Append(const char* data, qint64 size);
    int PendingSize() const { return m_pending.size(); }
    QByteArray TakePending();

    // Each line as text, decoded from UTF-8 up to its first NUL byte.
    static QVector<QString> ChangeQbvToQsv(const QVector<QByteArray>& lines);

private:
    QByteArray m_pending;
};
