#pragma once

// A host on the scribe port (10306), as a test's own socket: it sends the
// port's commands and reads its replies as GBK.

#include "HostResponseTcp.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QTcpSocket>
#include <QTest>
#include <QTextCodec>

const quint16 kScribePort = 10306;
// A harmless command whose reply shows that everything sent before it has
// been handled.
const char kProbe[] = "_TQGetLayerParas(0);";
const char kProbeReply[] = "_TQGetLayerParas(1,有效数据长度错误);";

// A host on the scribe port. Replies end with ");", which in GBK never
// occurs inside a character, so the bytes are cut there and then decoded.
class ScribeHost
{
public:
    bool Connect()
    {
        m_socket.connectToHost(QHostAddress::LocalHost, kScribePort);
        // Connected, and taken on by the scribe port as its host.
        return m_socket.waitForConnected(5000) && QTest::qWaitFor([&] {
                   return HostResponseTcp::Instance()->ClientPort() == m_socket.localPort();
               });
    }
    void Send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // The next reply; empty after the time-out.
    QString Next(int timeoutMs = 5000)
    {
        if (!QTest::qWaitFor([&] { return Fill() && m_bytes.contains(");"); }, timeoutMs))
            return QString();
        const int end = m_bytes.indexOf(");") + 2;
        const QByteArray reply = m_bytes.left(end);
        m_bytes.remove(0, end);
        return QTextCodec::codecForName("GBK")->toUnicode(reply);
    }
    QString Ask(const QByteArray& command)
    {
        Send(command);
        return Next();
    }
    // Sends the probe and gives every reply that came before its own.
    QStringList RepliesBeforeProbe()
    {
        Send(kProbe);
        QStringList replies;
        // Generous: before the probe the port may have megabytes to scan,
        // slow in a sanitizer build.
        const int kProbeWaitMs = 30000;
        for (QString reply = Next(kProbeWaitMs); !reply.isEmpty(); reply = Next(kProbeWaitMs)) {
            if (reply == QString::fromUtf8(kProbeReply))
                return replies;
            replies << reply;
        }
        replies << QStringLiteral("(no probe reply)");
        return replies;
    }
    bool WaitClosed(int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::UnconnectedState; }, timeoutMs);
    }
    QByteArray Raw()
    {
        Fill();
        return m_bytes;
    }
    QTcpSocket& Socket() { return m_socket; }

private:
    bool Fill()
    {
        m_bytes += m_socket.readAll();
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_bytes;
};
