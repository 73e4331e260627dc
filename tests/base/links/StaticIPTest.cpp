/*
 * Tests CCDServer::SetStaticIP against an interfaces file in the fixture's folder. A stored
 * address that passes the check is written as a static eth0 entry with a gateway, the network is
 * restarted through TestSystemActions, and a yes/no reboot question is asked. An invalid address
 * or a failing write leaves the old file, restarts nothing and shows a message instead. Message
 * boxes are answered ahead of time through ModalAnswers, and the reboot goes to a hook that only
 * counts.
 */
#include "CCDServer.h"
#include "FailingWrites.h"
#include "LinkTestSupport.h"
#include "ModalAnswers.h"
#include "SystemParam.h"
#include "TestSystemActions.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>

namespace {
const QByteArray kOldFile = "auto lo\niface lo inet loopback\n";

// The expected file: header comments, then the address, gateway and netmask lines, with no final
// line feed.
QByteArray Interfaces(const char* address, const char* gateway)
{
    return QByteArray("# interfaces(5) file used by ifup(8) and ifdown(8)\n"
                      "# Include files from /etc/network/interfaces.d:\n"
                      "#source /etc/network/interfaces.d/*\n"
                      "\n"
                      "auto eth0\n"
                      "iface eth0 inet static\n"
                      "address ")
        + address + "\ngateway " + gateway + "\nnetmask 255.255.255.0";
}

class StaticIPTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        ASSERT_TRUE(WriteFile("etc/network/interfaces", kOldFile));
        // The interfaces file named by the test system actions is moved into the fixture's folder.
        system.networkInterfacesFile = dir.filePath("etc/network/interfaces");
        // The hook stands in for the reboot; TearDown clears it so that no later test calls into a
        // destroyed fixture.
        CCDServer::SetRebootHook([this] { ++reboots; });
    }
    void TearDown() override
    {
        CCDServer::SetRebootHook(nullptr);
        LinkFixture::TearDown();
    }

    QByteArray Written() const { return ReadFile("etc/network/interfaces"); }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const ModalAnswers::AskedBox& box : answers.AskedBoxes())
            texts << box.request.text;
        return texts;
    }

    TestSystemActions system;
    ModalAnswers answers;
    int reboots = 0;
};

}

TEST_F(StaticIPTest, AValidAddressIsWrittenTheNetworkRestartedAndARebootOffered)
{
    // Leading zeros are dropped in the written file ("005" becomes "5", "010" becomes "10"), the
    // gateway is the address with its last part set to 1, and only a Yes answer reboots.
    const struct
    {
        const char* stored;
        int answer;
        QByteArray expected;
        int reboots;
    } cases[] = {
        {"192.168.5.200", QMessageBox::Yes, Interfaces("192.168.5.200", "192.168.5.1"), 1},
        {"192.168.005.200", QMessageBox::No, Interfaces("192.168.5.200", "192.168.5.1"), 0},
        {"010.0.0.7", QMessageBox::No, Interfaces("10.0.0.7", "10.0.0.1"), 0},
    };
    // Both counts grow across the cases, because each case restarts the network once and asks one
    // question.
    int restarts = 0;
    int asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        reboots = 0;
        SystemParam::Instance()->SetStaticIP(QString::fromLatin1(c.stored));
        answers.AnswerNextBox(c.answer);
        CCDServer::SetStaticIP();
        EXPECT_EQ(Written(), c.expected);
        EXPECT_EQ(system.networkRestarts, ++restarts);
        ASSERT_EQ(answers.AskedBoxes().size(), ++asked);
        const MessageBoxRequest question = answers.AskedBoxes().last().request;
        EXPECT_EQ(question.title, QString::fromUtf8("重启设备"));
        EXPECT_EQ(question.text, QString::fromUtf8("IP修改成功，是否重启设备"));
        EXPECT_EQ(question.buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(reboots, c.reboots);
    }
}

TEST_F(StaticIPTest, AnInvalidAddressChangesNothingAndSaysSo)
{
    // Each of these fails the check, so only the error message box is shown and the file is left
    // as it was.
    for (const char* stored : {"192.168.5", "192.168.5.256", "192.168.5.200 ", ""}) {
        SCOPED_TRACE(stored);
        SystemParam::Instance()->SetStaticIP(QString::fromLatin1(stored));
        answers.AnswerNextBox(QMessageBox::Ok);
        CCDServer::SetStaticIP();
        EXPECT_EQ(Written(), kOldFile);
        EXPECT_EQ(BoxTexts().last(), QString::fromUtf8("IP地址格式错误"));
    }
    EXPECT_EQ(system.networkRestarts, 0);
    EXPECT_EQ(reboots, 0);
}

TEST_F(StaticIPTest, AFileThatCannotBeWrittenKeepsTheOldOneAndRestartsNothing)
{
    SystemParam::Instance()->SetStaticIP(QStringLiteral("192.168.5.200"));
    answers.AnswerNextBox(QMessageBox::Ok);
    {
        // Writes into the folder fail while failing lives; the scope ends it before the checks
        // run.
        FailingWrites failing(dir.filePath("etc/network"));
        CCDServer::SetStaticIP();
    }
    EXPECT_EQ(Written(), kOldFile);
    EXPECT_EQ(BoxTexts(), QStringList{QString::fromUtf8("IP修改失败")});
    EXPECT_EQ(system.networkRestarts, 0);
    EXPECT_EQ(reboots, 0);
    // Only the interfaces file remains, so the failed write left no temporary file behind.
    EXPECT_EQ(QDir(dir.filePath("etc/network")).entryList(QDir::Files), QStringList{"interfaces"});
}
