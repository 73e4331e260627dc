/*
 * Builds a request from an optional header, separator, command and end. It encodes the request as
 * Latin-1 or UTF-8 and reads the reply from a TCP socket until a whole message is seen, the time
 * runs out or the byte limit is passed. It then takes the reply's text out from between the header
 * and the end, or as the second separator piece. Save and Read keep the settings as record lines
 * in one order, and older records stop after the encoding.
 */
#include "MsgPacket.h"

#include "RecordLines.h"
#include "TextLineWriter.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTextStream>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// Carriage return and line feed cannot stand on a record line as they are.
const QString kCrLfStored = QStringLiteral("\\r\\n");
}

QString MsgPacket::RequestText() const
{
    QString request;
    if (m_bHeader)
        request += m_strHeader;
    if (m_bSeparator)
        request += m_strSeparator;
    request += m_strCommand;
    if (m_bEnd) {
        if (m_bSeparator)
            request += m_strSeparator;
        request += m_strEnd;
    }
    return request;
}

QByteArray MsgPacket::RequestBytes() const
{
    // Any encoding other than 0 or 1 gives an empty request.
    if (m_nEncoding == 0)
        return RequestText().toLatin1();
    if (m_nEncoding == 1)
        return RequestText().toUtf8();
    return QByteArray();
}

int MsgPacket::Attempts() const
{
    // A negative retry count means no attempts. Otherwise there is one try plus the clamped
    // retries; for example, 2 retries give 3 attempts.
    return m_nRetries < 0 ? 0 : qMin(m_nRetries, kMaxRetries) + 1;
}

int MsgPacket::ReplyTimeout() const
{
    return qBound(kMinReplyMs, m_nReplyMs, kMaxReplyMs);
}

QString MsgPacket::Decode(const QByteArray& bytes) const
{
    // Everything from the first NUL byte on is ignored.
    const int zero = bytes.indexOf('\0');
    const QByteArray text = zero < 0 ? bytes : bytes.left(zero);
    return m_nEncoding == 0 ? QString::fromLatin1(text) : QString::fromUtf8(text);
}

QByteArray MsgPacket::ReadData(QTcpSocket& socket, int ms)
{
    if (socket.bytesAvailable() == 0)
        socket.waitForReadyRead(ms);
    return socket.readAll();
}

bool MsgPacket::ReadMsg(QTcpSocket& socket, int timeoutMs, QString& text) const
{
    QElapsedTimer timer;
    timer.start();
    QByteArray buffer;
    for (;;) {
        const qint64 elapsed = timer.elapsed();
        if (elapsed >= timeoutMs)
            break;
        // Each read waits at most the time that is left, so the whole loop stays within timeoutMs.
        const QByteArray piece = ReadData(socket, int(timeoutMs - elapsed));
        buffer += piece;
        // A reply over the limit fails even if a whole message is already in it.
        if (buffer.size() > kMaxReplyBytes)
            return false;
        QString ignored;
        if (IsMsg(buffer, ignored))
            break;
        // A closed connection brings nothing more.
        if (piece.isEmpty() && socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    // The buffer is checked once more here, because the loop also ends on timeout or when the
    // connection closes.
    return IsMsg(buffer, text);
}

bool MsgPacket::IsMsg(const QByteArray& bytes, QString& text) const
{
    if (bytes.isEmpty())
        return false;
    const QString reply = Decode(bytes);
    int start = 0;
    int stop = reply.size();
    if (m_bHeader && !m_strHeader.isEmpty()) {
        const int at = reply.indexOf(m_strHeader);
        if (at < 0)
            return false;
        // The text starts right after the first header found.
        start = at + m_strHeader.size();
    }
    if (m_bEnd) {
        const int at = reply.indexOf(m_strEnd);
        // The end must come after the start, so an end before the header or right at the text's
        // start does not count.
        if (at < 0 || at <= start)
            return false;
        stop = at;
    }
    if (!m_bHeader && !m_bEnd) {
        text = reply;
        return true;
    }
    if (!m_bSeparator) {
        text = reply.mid(start, stop - start);
        return true;
    }
    // The whole reply is split, not just the part between header and end. For example, "S,OK,E"
    // split on "," gives "OK", and text is only set when there are more than two pieces.
    const QStringList pieces = reply.split(m_strSeparator, Qt::KeepEmptyParts);
    if (pieces.size() > 2)
        text = pieces[1];
    return true;
}

void MsgPacket::Save(QTextStream& stream) const
{
    TextLineWriter out(stream);
    out.Int(m_nVersion);
    out.Flag(m_bHeader);
    out.Text(m_strHeader);
    out.Flag(m_bSeparator);
    out.Text(m_strSeparator);
    out.Text(m_strCommand);
    out.Flag(m_bEnd);
    out.Text(m_strEnd == kCrLf ? kCrLfStored : m_strEnd);
    out.Int(m_nEncoding);
    out.Int(m_nRetries);
    out.Flag(m_bCheckLength);
    out.Int(m_nLength);
    out.Int(m_nReplyMs);
    out.Text(m_strDefaultText);
}

void MsgPacket::Read(QTextStream& stream)
{
    RecordLineReader in(stream);
    int version = 0;
    // The version read only decides how much of the record follows, and m_nVersion is left as it
    // was.
    in.Int(version);
    in.Flag(m_bHeader);
    in.Text(m_strHeader);
    in.Flag(m_bSeparator);
    in.Text(m_strSeparator);
    in.Text(m_strCommand);
    in.Flag(m_bEnd);
    in.Text(m_strEnd);
    if (m_strEnd == kCrLfStored)
        m_strEnd = kCrLf;
    in.Int(m_nEncoding);
    // Records before version 1 end here.
    if (version < 1)
        return;
    in.Int(m_nRetries);
    in.Flag(m_bCheckLength);
    in.Int(m_nLength);
    in.Int(m_nReplyMs);
    in.Text(m_strDefaultText);
}
