// The screen resolution: the mode line of "ini/config.txt", the board's
// script run through the seam, and the reboot handed to the main window.

#include "MachineFixture.h"

#include "AuthorityManager.h"
#include "Class_CardPara.h"
#include "FullDisk.h"
#include "IOOutputSet.h"
#include "MainWindow.h"
#include "ResolutionSet.h"
#include "SystemParam.h"
#include "UIConfig.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// The one question box the dialog must raise after a successful write; ConfigFileTest compares the
// box texts against exactly this string.
const char* const kQuestion = "设置成功 / 设置分辨率成功,重启生效,是否重启?";

class ResolutionTest : public MachineFixture
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        // One test leaves a folder at the config path, so both a file and a folder are removed to
        // start with no config at all.
        QFile::remove(Path("ini/config.txt"));
        QDir(Path("ini/config.txt")).removeRecursively();
        // The seam answers the script command with exit code 0 and empty output, so no real script
        // runs; tests read system.Commands() to see whether the dialog got that far.
        system.programAnswers["bash " + Path("UpdateResolution.sh")] = {0, {}, {}};
    }
    void TearDown() override
    {
        // YesEndsTheProgramWithAReboot creates the main window; clearing it keeps later tests from
        // finding that instance.
        MainWindow::ClearMainWnd();
        MachineFixture::TearDown();
    }
    // Chooses the entry and presses "设置".
    void Set(ResolutionSet& dialog, const char* caption)
    {
        auto* combo = dialog.findChild<QComboBox*>("comboBoxResolution");
        combo->setCurrentIndex(combo->findText(QString::fromLatin1(caption)));
        QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonOKSet"), Qt::LeftButton);
    }
};

// name becomes the test name, before is written to the file, caption is chosen in the combo box,
// and after is the expected file.
struct ConfigCase {
    const char* name;
    QByteArray before;
    const char* caption;
    QByteArray after;
};

class ConfigFileTest : public ResolutionTest, public ::testing::WithParamInterface<ConfigCase>
{
};

TEST_P(ConfigFileTest, TheLastModeLineTakesTheNewMode)
{
    ASSERT_TRUE(Write("ini/config.txt", GetParam().before));
    ResolutionSet dialog;
    // The No answer is set before the click, since the question box opens inside Set.
    Answer(QMessageBox::No);
    Set(dialog, GetParam().caption);
    EXPECT_EQ(Read("ini/config.txt"), GetParam().after);
    EXPECT_EQ(system.Commands(), QStringList{"bash " + Path("UpdateResolution.sh")});
    EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8(kQuestion)});
    EXPECT_TRUE(system.Actions().contains("Sync"));
    EXPECT_EQ(dialog.result(), 0) << "after No the dialog stays open";
}

// Each case traces one rule: only the last hdmi_mode line is rewritten (16 stays, 85 becomes 82);
// a line starting with # is no mode line, so a new one is appended; CRLF endings become LF and the
// final line gets one; 16 replaced by 9 leaves no stray digit; an empty file gets just the line.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileTest,
    ::testing::Values(
        ConfigCase{"OnlyTheLaterOfTwo", "hdmi_mode=16\nx=1\nhdmi_mode=85\ny=2\n", "1920x1080",
                   "hdmi_mode=16\nx=1\nhdmi_mode=82\ny=2\n"},
        ConfigCase{"ACommentedLineStays", "#hdmi_mode=16\nhdmi_group=2\n", "1280x720",
                   "#hdmi_mode=16\nhdmi_group=2\nhdmi_mode=16\n"},
        ConfigCase{"EveryLineEndsWithALineFeed", "a=1\r\nhdmi_mode=35\r\nb=2", "1280x1024",
                   "a=1\nhdmi_mode=85\nb=2\n"},
        ConfigCase{"FewerDigitsLeaveNothingBehind", "hdmi_mode=16\n", "800x600", "hdmi_mode=9\n"},
        ConfigCase{"AnEmptyFileGetsTheLine", "", "1600x1200", "hdmi_mode=35\n"}),
    [](const ::testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

TEST_F(ResolutionTest, WithoutTheFileNothingHappens)
{
    ResolutionSet dialog;
    Set(dialog, "1920x1080");
    EXPECT_FALSE(QFile::exists(Path("ini/config.txt")));
    EXPECT_TRUE(system.Commands().isEmpty());
    EXPECT_TRUE(Boxes().isEmpty());
}

TEST_F(ResolutionTest, AFileThatCannotBeReadIsReportedAndRunsNothing)
{
    // A folder in the file's place: it exists but reads as no file, even for root.
    ASSERT_TRUE(QDir().mkpath(Path("ini/config.txt")));
    ResolutionSet dialog;
    // The default answer closes the error box so Set returns.
    Answer();
    Set(dialog, "1920x1080");
    EXPECT_EQ(Boxes(), QStringList{"错误 / 设置分辨率失败"});
    EXPECT_TRUE(system.Commands().isEmpty());
}

TEST_F(ResolutionTest, AFullDiskIsReportedAndLeavesTheFile)
{
    ASSERT_TRUE(Write("ini/config.txt", "hdmi_group=2\nhdmi_mode=16\n"));
    ResolutionSet dialog;
    Answer();
    {
        // The disk stays full only for the click; leaving the scope frees it before the file is
        // read back.
        const FullDisk disk(Path("ini"));
        Set(dialog, "1920x1080");
    }
    EXPECT_EQ(Boxes(), QStringList{"错误 / 设置分辨率失败"});
    EXPECT_EQ(Read("ini/config.txt"), "hdmi_group=2\nhdmi_mode=16\n");
    EXPECT_TRUE(system.Commands().isEmpty());
}

TEST_F(ResolutionTest, YesEndsTheProgramWithAReboot)
{
    ASSERT_TRUE(Write("ini/config.txt", "hdmi_mode=16\n"));
    UIConfig::Init();
    AuthorityManager::InitUsers();
    MainWindow::InitMainWnd();
    ASSERT_NE(MainWindow::Instance(), nullptr);
    ResolutionSet dialog;
    EXPECT_EQ(dialog.windowTitle(), "设置分辨率");
    Answer(QMessageBox::Yes);
    // The choice is made inside the program's event loop, which the end request quits.
    QTimer::singleShot(0, &dialog, [&] { Set(dialog, "1920x1080"); });
    // Quits the loop after five seconds if no end request came, so the test cannot hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        ADD_FAILURE() << "no end was requested";
        QCoreApplication::quit();
    });
    guard.start(5000);
    QCoreApplication::exec();
    EXPECT_EQ(MainWindow::Instance()->GetEndRequest(), MainWindow::EndReboot);
    EXPECT_FALSE(system.Actions().contains("Reboot")) << "the program's end reboots, in order";

    // The dialog is still open after Yes; its own OK button accepts it.
    QTest::mouseClick(dialog.findChild<QPushButton*>("pushButtonOK"), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << "确认 closes the dialog";
}
}
