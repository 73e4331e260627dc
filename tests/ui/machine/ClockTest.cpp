// Setting the clock by hand and from the network time server: the scripts
// written, the commands run through the seam, the outcome told.

#include "MachineFixture.h"

#include "SetTime.h"
#include "SystemParam.h"
#include "WaitUpdateTime.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>

namespace {
class ClockTest : public MachineFixture
{
protected:
    QString Script(const char* name)  { return Path(QString::fromLatin1(name)); }
    // Registers the exit code, and an optional action run when the command runs, for the exact
    // command line bash plus the script's path.
    void AnswerBash(const char* name, int code, std::function<void(const QStringList&)> action = {})
    {
        system.programAnswers[QStringLiteral("bash ") + Script(name)] = {code, {}, std::move(action)};
    }
    QString ErrorLog() { return QString::fromUtf8(Read(QString::fromUtf8("日志文件/SoftError.log"))); }
};

TEST_F(ClockTest, TheTimeScriptCarriesTheEditorsMoment)
{
    // The longer old content must vanish, so the script is written whole, not overlaid.
    ASSERT_TRUE(Write("settime.sh", QByteArray(300, '#') + "\nan older and longer script\n"));
    AnswerBash("settime.sh", 0);
    SetTime dialog;
    auto* editor = dialog.findChild<QDateTimeEdit*>("dateTimeEdit");
    editor->setDateTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    EXPECT_EQ(editor->text(), "2024/3/5 14:07:09");

    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
    EXPECT_EQ(Read("settime.sh"), QByteArray("sudo date  --s=\"2024-03-05 14:07:09\"\nsudo hwclock -w\n"));
    // 15 characters of command and option, two quotes and 19 for the yyyy-MM-dd hh:mm:ss moment
    // put the first newline at index 36.
    EXPECT_EQ(SetTime::Script(editor->dateTime()).indexOf('\n'), 36);
    const QString path = Script("settime.sh");
    EXPECT_EQ(system.Commands(), (QStringList{"chmod +x " + path, "bash " + path}));
    // chmod and bash each get 30000 ms.
    EXPECT_EQ(system.CommandTimeouts(), (QList<int>{30000, 30000}));
    // OK sets the clock without ending the dialog, so its result is still 0.
    EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";

    // Twice in a row sets the clock twice.
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
    // The second OK repeats chmod and bash, giving four commands.
    EXPECT_EQ(system.Commands().size(), 4);
    EXPECT_TRUE(Boxes().isEmpty());
    EXPECT_TRUE(ErrorLog().isEmpty());

    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonCancel"), Qt::LeftButton);
    // Cancel ends the dialog with Accepted, not Rejected.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ClockTest, AFailingTimeScriptIsNotedNotShown)
{
    AnswerBash("settime.sh", 1);
    SetTime dialog;
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
    EXPECT_TRUE(Boxes().isEmpty());
    // A nonzero exit goes to the error log only; no box is raised.
    EXPECT_TRUE(ErrorLog().contains("settime.sh ended with 1")) << ErrorLog().toStdString();
}

struct NetTimeCase {
    int code;
    const char* box;
};

class NetworkTimeTest : public ClockTest, public ::testing::WithParamInterface<NetTimeCase>
{
};

TEST_P(NetworkTimeTest, TheScriptsExitCodeDecidesTheBox)
{
    UiSettings("[NTP]\nServer=ntp.example.org\n");
    ASSERT_TRUE(Write("timefromnet.sh", QByteArray(400, '#') + "\n"));
    // Only exit code 0 gives the success box; 1 and -2 both give the failure box.
    AnswerBash("timefromnet.sh", GetParam().code);
    Answer();
    WaitUpdateTime dialog;
    // The update runs off the calling thread; WaitFor polls until the dialog reports it finished.
    ASSERT_TRUE(WaitFor([&] { return dialog.IsFinished(); }));
    EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8(GetParam().box)});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The script's exit code carries ntpdate's outcome, and the hardware clock is written only on
    // success.
    EXPECT_EQ(Read("timefromnet.sh"), QByteArray("pkill ntpd\n"
                                                 "ntpdate ntp.example.org\n"
                                                 "if [[ \"$?\" -eq \"0\" ]];then\n"
                                                 "hwclock -w\n"
                                                 "exit 0\n"
                                                 "fi\n"
                                                 "exit 1\n"));
    const QString path = Script("timefromnet.sh");
    EXPECT_EQ(system.Commands(), (QStringList{"chmod +x " + path, "bash " + path}));
    // chmod gets 30000 ms, the network script 90000 ms.
    EXPECT_EQ(system.CommandTimeouts(), (QList<int>{30000, 90000}));
}

INSTANTIATE_TEST_SUITE_P(Outcomes, NetworkTimeTest,
                         ::testing::Values(NetTimeCase{0, "更新成功 / 时间更新成功"},
                                           NetTimeCase{1, "更新失败 / 从网络更新时间失败,请检测网络连接"},
                                           NetTimeCase{-2, "更新失败 / 从网络更新时间失败,请检测网络连接"}));

TEST_F(ClockTest, AServerThatIsNoHostNameRunsNothing)
{
    // A command separator, an option, a substitution and an empty value are each refused before
    // any script is written or command run.
    for (const char* server : {"a;reboot", "-p 1 pool.ntp.org", "$(reboot)", ""}) {
        system.ClearRecords();
        UiSettings(QByteArray("[NTP]\nServer=\"") + server + "\"\n");
        // The stored value comes back without the surrounding quotes the file holds.
        EXPECT_EQ(SystemParam::Instance()->GetNtpServer(), QString::fromLatin1(server));
        Answer();
        WaitUpdateTime dialog;
        ASSERT_TRUE(WaitFor([&] { return dialog.IsFinished(); })) << server;
        EXPECT_TRUE(system.Commands().isEmpty()) << server;
        EXPECT_FALSE(QFile::exists(Script("timefromnet.sh"))) << server;
    }
    EXPECT_EQ(Boxes(), Repeated(4, QString::fromUtf8("更新失败 / 从网络更新时间失败,请检测网络连接")));
}

TEST_F(ClockTest, TheWaitCannotBeClosedWhileTheClockIsSet)
{
    QSemaphore release;
    // The action blocks the script's run on the semaphore for up to 10 s, keeping the dialog in
    // its busy state until released.
    AnswerBash("timefromnet.sh", 0, [&](const QStringList&) { release.tryAcquire(1, 10000); });
    Answer();
    WaitUpdateTime dialog;
    EXPECT_TRUE(dialog.windowFlags() & Qt::FramelessWindowHint);
    dialog.show();
    // Both commands recorded means the script is now running and blocked.
    ASSERT_TRUE(WaitFor([&] { return system.Commands().size() == 2; }));

    auto* label = dialog.findChild<QLabel*>("label");
    EXPECT_EQ(label->text(), "时钟更新中...");
    QList<int> dots;
    for (int tick = 0; tick < 4; ++tick) {
        dialog.UpdateUI();
        dots << label->text().count(QLatin1Char('.'));
        EXPECT_TRUE(label->text().startsWith("时钟更新中"));
    }
    // The dot count climbs 6, 7, 8 per tick, then wraps back to 3.
    EXPECT_EQ(dots, (QList<int>{6, 7, 8, 3}));

    // Escape, close and reject are each ignored while the clock is being set.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());

    // Releasing lets the script end with 0, after which the dialog hides itself with Accepted.
    release.release();
    ASSERT_TRUE(WaitFor([&] { return dialog.IsFinished(); }));
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
}
