#pragma once

// The main window in central control on the simulated card, a host on the
// HSX port, and the helpers that hold a run on the card and read replies.

#include "../mainwindow/MainWindowFixture.h"

#include "ExternalResponse.h"
#include "GapWatch.h"
#include "HSXCmd.h"
#include "IMarkCardBase.h"
#include "MarkCardInstance.h"
#include "QRulerView.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>

// A host on the HSX command port.
class HostClient
{
public:
    static const quint16 kPort = 10461;

    bool Connect()
    {
        m_socket.abort();
        m_socket.connectToHost(QHostAddress::LocalHost, kPort);
        return m_socket.waitForConnected(2000);
    }
    void Close() { m_socket.abort(); }

    void Send(const QString& name, const QStringList& params)
    {
        HSXCmd cmd;
        cmd.name = name;
        cmd.tag = 7;
        cmd.index = ++m_index;
        cmd.params = params;
        m_socket.write(cmd.ToString().toUtf8());
        m_socket.flush();
    }
    // The next reply's parameters joined by ","; empty when none came in time.
    QString Reply(int ms = 5000)
    {
        if (!QTest::qWaitFor([this] { return m_socket.canReadLine(); }, ms))
            return QString();
        HSXCmd reply;
        if (!HSXCmd::FromString(QString::fromUtf8(m_socket.readLine()), reply))
            return QStringLiteral("<unparsable>");
        return reply.params.join(QLatin1Char(','));
    }
    QString Ask(const QString& name, const QStringList& params, int ms = 5000)
    {
        Send(name, params);
        return Reply(ms);
    }
    // Sends the command and a harmless marker after it, which is handled
    // after the command: true when the marker's reply is the next one.
    bool AskExpectingNoReply(const QString& name, const QStringList& params)
    {
        Send(name, params);
        return Ask(QStringLiteral("SetCurDoc"), {QString()}) == QString::fromUtf8("1,接收消息列表为空");
    }

private:
    QTcpSocket m_socket;
    int m_index = 0;
};

class HostFixture : public MainWindowFixture
{
protected:
    void TearDown() override
    {
        Sim().HoldTask(0);
        MainWindowFixture::TearDown();
    }

    // `settings`: more of "ini/uisetting.ini" after the work mode.
    MainWindow* StartHost(const QByteArray& settings = QByteArray())
    {
        WriteUiSettings("[OTHER]\nm_bWorkMode=3\n" + settings);
        // No document of an earlier case comes back with the recent list.
        QDir(Env().Path("MarkFile")).removeRecursively();
        QDir().mkpath(Env().Path("MarkFile"));
        MainWindow* window = StartWindow();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        EXPECT_TRUE(host.Connect());
        return window;
    }

    // An open document under `name`, with one point unless empty.
    QRulerView* OpenDoc(const QString& name, bool withPoint = true)
    {
        MainWindow* window = MainWindow::Instance();
        EXPECT_TRUE(window->SyncFileData(QString(), name));
        QRulerView* doc = window->GetDoc(name);
        if (doc && withPoint)
            doc->AddMarkPoint(QPointF(1, 1));
        window->SetCurDoc(name);
        return doc;
    }

    static QStringList OpenNames()
    {
        QStringList names;
        for (QRulerView* doc : MainWindow::Instance()->GetDocs())
            names << doc->GetFileName();
        return names;
    }

    static IMarkCardBase* Card() { return MarkCardInstance::Instance(); }
    static MarkStatus CardStatus() { return Card()->GetMarkStatus(); }
    static bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
    {
        return QTest::qWaitFor(condition, ms);
    }
    // The card holds every task until Sim().HoldTask(0) or a stop.
    void HoldRuns() { Sim().HoldTask(1); }
    bool WaitRunOnCard() { return WaitFor([this] { return Sim().TaskRunning() != 0; }); }
    static bool WaitHostIdle()
    {
        return WaitFor([] { return !ExternalResponse::Instance()->HasActiveWork() && CardStatus() == MarkStatus_Stop; });
    }

    static QString U(const char* text) { return QString::fromUtf8(text); }

    HostClient host;
};
