#pragma once

#include <QByteArray>
#include <QString>

class QTcpSocket;
class QTextStream;

// The framing of a socket part's exchange with its text server: what the
// request carries and how the reply's text is found.
struct MsgPacket
{
    // Beyond these a record's values would hold a marking thread for hours.
    static constexpr int kMaxRetries = 10;
    static constexpr int kMinReplyMs = 1;
    static constexpr int kMaxReplyMs = 60000;
    // A reply that has not completed within this many bytes never will.
    static constexpr int kMaxReplyBytes = 1 << 20;

    int m_nVersion = 1;
    bool m_bHeader = false;
    QString m_strHeader = QStringLiteral("BEG");
    bool m_bSeparator = false;
    QString m_strSeparator = QStringLiteral(";");
    QString m_strCommand = QStringLiteral("T1");
    bool m_bEnd = false;
    QString m_strEnd = QStringLiteral("\r\n");
    // 0 Latin-1, 1 UTF-8.
    int m_nEncoding = 0;
    int m_nRetries = 0;
    bool m_bCheckLength = false;
    int m_nLength = 0;
    int m_nReplyMs = 2000;
    QString m_strDefaultText = QStringLiteral("SocketText");

    // The request as text and as the bytes sent; empty bytes for an
    // encoding that does not exist.
    QString RequestText() const;
    QByteArray RequestBytes() const;
    // Attempts one step makes, and the reply time-out it allows, as used.
    int Attempts() const;
    int ReplyTimeout() const;
    // Bytes as text in the packet's encoding, up to the first zero byte.
    QString Decode(const QByteArray& bytes) const;

    // Collects reply bytes until they form a reply or the time-out passes.
    bool ReadMsg(QTcpSocket& socket, int timeoutMs, QString& text) const;
    static QByteArray ReadData(QTcpSocket& socket, int ms);
    // Whether the bytes form a complete reply; its text goes to text (left
    // as it was for a separated reply of two pieces or fewer).
    bool IsMsg(const QByteArray& bytes, QString& text) const;

    void Save(QTextStream& stream) const;
    void Read(QTextStream& stream);
};
