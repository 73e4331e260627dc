// The host and camera links as the main window brings them up and down: the
// HSX servers only in central-control mode outside system mode, the camera
// server always, the photo-position dialog from the menu, and the reboot a
// new static address asks for.

#include "MainWindowFixture.h"

#include "CCDPosSet.h"
#include "CCDServer.h"

#include <QTcpSocket>
#include <QTest>

namespace {

const quint16 kHostPort = 10461;

bool Accepts(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    return socket.waitForConnected(2000);
}

// True when a status question on the UDP port gets an answer. An answer
// comes within milliseconds; the wait for one that should not come is short.
bool AnswersStatus(bool expected)
{
    return !HostStatusReply(expected ? 2000 : 300).isEmpty();
}

class HostLinksWiringTest : public MainWindowFixture
{
};

TEST_F(HostLinksWiringTest, TheHostServersRunOnlyInCentralControlOutsideSystemModeAndTheCameraServerAlways)
{
    struct Case {
        const char* what;
        int workMode;
        bool systemMode;
        bool hostServers;
    };
    const Case cases[] = {
        {"central control", 3, false, true},
        {"work mode 0", 0, false, false},
        {"work mode 2", 2, false, false},
        {"central control in system mode", 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshCard();
        WriteUiSettings(QStringLiteral("[OTHER]\nm_bWorkMode=%1\n").arg(c.workMode).toUtf8());
        Env().SetKey("OTHER", "m_bSysMode", c.systemMode ? 1 : 0);
        StartWindow();
        EXPECT_EQ(Accepts(kHostPort), c.hostServers);
        EXPECT_EQ(AnswersStatus(c.hostServers), c.hostServers);

        ASSERT_NE(CCDServer::Instance(), nullptr);
        QTcpSocket camera;
        camera.connectToHost(QHostAddress::LocalHost, CCDServer::kPort);
        ASSERT_TRUE(camera.waitForConnected(2000));
        EXPECT_TRUE(QTest::qWaitFor([] { return CCDServer::Instance()->HasClient(); }, 2000));

        MainWindow::ClearMainWnd();
        EXPECT_FALSE(Accepts(kHostPort));
        HostLinks::Shutdown();
        EXPECT_EQ(CCDServer::Instance(), nullptr);
        EXPECT_FALSE(AnswersStatus(false));
    }
}

TEST_F(HostLinksWiringTest, ThePhotoPositionActionShowsTheSharedDialogOnce)
{
    MainWindow* window = StartWindow();
    Action("actionCCD")->trigger();
    ASSERT_TRUE(CCDPosSet::IsVisible());
    CCDPosSet* shown = CCDPosSet::m_pCCDPosInstance;
    EXPECT_EQ(shown->parentWidget(), window);
    Action("actionCCD")->trigger();
    EXPECT_EQ(CCDPosSet::m_pCCDPosInstance, shown);
    EXPECT_EQ(window->findChildren<CCDPosSet*>().size(), 1);
}

TEST_F(HostLinksWiringTest, YesToTheRebootAfterANewStaticAddressEndsTheProgramInOrder)
{
    recorder.networkInterfacesFile = Env().Path("interfaces");
    MainWindow* window = StartWindow();
    SystemParam::Instance()->SetStaticIP("192.168.5.200");
    answers.AnswerNextBox(QMessageBox::Yes);
    CCDServer::SetStaticIP();
    EXPECT_EQ(recorder.networkRestarts, 1);
    EXPECT_EQ(window->GetEndRequest(), MainWindow::EndReboot);
    EXPECT_TRUE(recorder.Actions().isEmpty());
    TakeTheQuit();
}

} // namespace
