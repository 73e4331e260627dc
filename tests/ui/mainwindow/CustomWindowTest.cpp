// A customer's window from a plug-in in "CustomWindow": which library is
// taken, what the error log says about the others, and where the window goes;
// the X11 lookup of another program's window; and the display settings
// program that the lookup serves.

#include "MainWindowFixture.h"

#include "SundrelTesting.h"
#include "ThreadClock.h"
#include "X11WindowLookup.h"

#include <QMenuBar>
#include <QProcess>
#include <QTabWidget>
#include <QTest>

namespace {

class CustomWindowTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        QDir(Folder()).removeRecursively();
        QFile::remove(Env().Path(QString::fromUtf8("日志文件/SoftError.log")));
    }
    void TearDown() override
    {
        MainWindowFixture::TearDown();
        QDir(Folder()).removeRecursively();
    }

    QString Folder() { return Env().Path("CustomWindow"); }
    static QString Built(const char* name)
    {
        return QStringLiteral(ORBISK_CUSTOM_WINDOW_DIR "/lib%1.so").arg(QString::fromLatin1(name));
    }
    // The folder as the loader lists it.
    QStringList Listing() { return QDir(Folder()).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted); }

    void Copy(const char* plugin, const QString& name)
    {
        QDir().mkpath(Folder());
        ASSERT_TRUE(QFile::copy(Built(plugin), Folder() + "/" + name)) << name.toStdString();
    }
    // Writes the two files into the folder under names it lists in this
    // order, so the test knows the order the loader meets them in (the file
    // system decides it: names are tried until it fits). Their names, first
    // and second.
    QStringList PlaceInOrder(const QByteArray& first, const QByteArray& second)
    {
        QDir().mkpath(Folder());
        for (int i = 0; i < 64; ++i) {
            const QStringList names{QString("first%1.so").arg(i), QString("second%1.so").arg(i)};
            EXPECT_TRUE(Env().Dir().writeFile("CustomWindow/" + names[0], first));
            EXPECT_TRUE(Env().Dir().writeFile("CustomWindow/" + names[1], second));
            if (Listing().indexOf(names[0]) < Listing().indexOf(names[1]))
                return names;
            QFile::remove(Folder() + "/" + names[0]);
            QFile::remove(Folder() + "/" + names[1]);
        }
        ADD_FAILURE() << "no names listed in order";
        return {QString(), QString()};
    }
    static QByteArray Library(const char* plugin)
    {
        QFile file(Built(plugin));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << plugin;
        return file.readAll();
    }
    // The loader's report: everything after "GetCustom: " in the error log.
    QString Report()
    {
        const QString log = ErrorLog();
        const int at = log.indexOf("GetCustom: ");
        return at < 0 ? QString("<none>") : log.mid(at + 11).trimmed();
    }
    static QWidget* CustomWindow(const char* name) { return MainWindow::Instance()->findChild<QWidget*>(name); }
};

TEST_F(CustomWindowTest, TheFirstUsablePlugInInDirectoryOrderIsTakenAndOnlyItsWindowExists)
{
    WriteUiSettings("[CustomParam]\nType=2\n");
    Copy("CustomWindowAlpha", "alpha.so");
    Copy("CustomWindowBeta", "beta.so");
    const bool alphaFirst = Listing().indexOf("alpha.so") < Listing().indexOf("beta.so");
    StartWindow();
    EXPECT_EQ(CustomWindow("CustomWindowAlpha") != nullptr, alphaFirst);
    EXPECT_EQ(CustomWindow("CustomWindowBeta") != nullptr, !alphaFirst);
    EXPECT_EQ(Report(), "") << "nothing failed";
}

TEST_F(CustomWindowTest, AnyCaseOfSoCountsAndOtherEndingsAreNotTried)
{
    WriteUiSettings("[CustomParam]\nType=2\n");
    Copy("CustomWindowAlpha", "window.so.bak");
    Copy("CustomWindowAlpha", "window.txt");
    Copy("CustomWindowBeta", "Window.SO");
    StartWindow();
    EXPECT_NE(CustomWindow("CustomWindowBeta"), nullptr);
    EXPECT_EQ(CustomWindow("CustomWindowAlpha"), nullptr);
}

TEST_F(CustomWindowTest, ABrokenLibraryIsReportedWithTheLoadersTextAndTheNextOneIsTaken)
{
    WriteUiSettings("[CustomParam]\nType=2\n");
    const QStringList names = PlaceInOrder(QByteArray(4096, 'x'), Library("CustomWindowAlpha"));
    StartWindow();
    EXPECT_NE(CustomWindow("CustomWindowAlpha"), nullptr);
    const QString report = Report();
    EXPECT_TRUE(report.startsWith(Folder() + "/" + names[0] + " is load err(")) << report.toStdString();
    EXPECT_TRUE(report.contains("ELF")) << "the loader's own text: " << report.toStdString();
    EXPECT_TRUE(report.endsWith(");")) << report.toStdString();
}

TEST_F(CustomWindowTest, ALibraryWithoutTheExportEndsTheSearch)
{
    WriteUiSettings("[CustomParam]\nType=2\n");
    const QStringList names = PlaceInOrder(Library("CustomWindowNoExport"), Library("CustomWindowAlpha"));
    StartWindow();
    EXPECT_EQ(CustomWindow("CustomWindowAlpha"), nullptr);
    EXPECT_EQ(Report(), Folder() + "/" + names[0] + " is loadwindow err;");
    EXPECT_EQ(MainWindow::Instance()->findChild<QTabWidget*>("tabWidgetMian")->count(), 2);
}

TEST_F(CustomWindowTest, TypeZeroReadsNothingAndWritesNoNote)
{
    WriteUiSettings("[CustomParam]\nType=0\n");
    Copy("CustomWindowAlpha", "alpha.so");
    StartWindow();
    EXPECT_EQ(CustomWindow("CustomWindowAlpha"), nullptr);
    EXPECT_FALSE(ErrorLog().contains("GetCustom")) << ErrorLog().toStdString();
    EXPECT_FALSE(Action("actionChangeDebug")->isVisible());
}

TEST_F(CustomWindowTest, TypeTwoPutsTheWindowInATabBeforeTheLast)
{
    WriteUiSettings("[CustomParam]\nType=2\n");
    Copy("CustomWindowAlpha", "alpha.so");
    MainWindow* window = StartWindow();
    auto* tabs = window->findChild<QTabWidget*>("tabWidgetMian");
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->widget(1), CustomWindow("CustomWindowAlpha"));
    EXPECT_EQ(tabs->tabText(1), QString::fromUtf8("定制"));
    EXPECT_EQ(tabs->widget(2)->objectName(), "tabDoc");
    EXPECT_FALSE(Action("actionChangeDebug")->isVisible());

    // With three tabs the next custom window becomes the third.
    window->InitCustomWindow();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(2), QString::fromUtf8("定制"));
    EXPECT_EQ(tabs->widget(3)->objectName(), "tabDoc");
}

TEST_F(CustomWindowTest, TypeOneGivesTheWindowTheWorkingAreaAndTheSwitch)
{
    WriteUiSettings("[CustomParam]\nType=1\nHideMenu=0\n");
    Copy("CustomWindowAlpha", "alpha.so");
    MainWindow* window = StartWindow();
    QWidget* custom = CustomWindow("CustomWindowAlpha");
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->parentWidget(), window);
    EXPECT_FALSE(window->IsFullUIMode());
    EXPECT_FALSE(custom->isHidden());
    EXPECT_TRUE(window->findChild<QWidget*>("centralwidget")->isHidden());
    EXPECT_EQ(custom->pos(), QPoint(0, 50));
    EXPECT_TRUE(Action("actionChangeDebug")->isVisible());

    // Below a menu bar of 25 rows, the lowest five rows stay free.
    window->show();
    window->menuBar()->setFixedHeight(25);
    window->resize(1302, 770);
    QCoreApplication::processEvents();
    EXPECT_EQ(custom->geometry(), QRect(QPoint(0, 25), QPoint(1301, 764)));

    Action("actionChangeDebug")->trigger();
    EXPECT_TRUE(window->IsFullUIMode());
    EXPECT_TRUE(custom->isHidden());
    EXPECT_FALSE(window->findChild<QWidget*>("centralwidget")->isHidden());
    Action("actionChangeDebug")->trigger();
    EXPECT_FALSE(custom->isHidden());
}

// --- the X11 lookup under a display of the test's own ---

// An X server on a free display for one test; the test process itself stays
// on the offscreen platform and only the lookup talks to the server.
class OwnXServer
{
public:
    OwnXServer()
    {
        m_server.setProgram("Xvfb");
        m_server.setArguments({"-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp"});
        m_server.start();
        if (!m_server.waitForStarted(5000))
            return;
        // No display number in time leaves m_display empty, which the tests check.
        if (!QTest::qWaitFor([this] { return m_server.canReadLine() || m_server.state() != QProcess::Running; },
                             10000))
            return;
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_display = ":" + number;
    }
    ~OwnXServer()
    {
        m_server.terminate();
        if (!m_server.waitForFinished(5000))
            m_server.kill();
        m_server.waitForFinished(2000);
    }
    QString Display() const { return m_display; }

private:
    QProcess m_server;
    QString m_display;
};

// Points the process's DISPLAY where the test says for its lifetime.
class DisplayVariable
{
public:
    explicit DisplayVariable(const QString& display) : m_had(qEnvironmentVariableIsSet("DISPLAY")), m_old(qgetenv("DISPLAY"))
    {
        if (display.isNull())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display.toLocal8Bit());
    }
    ~DisplayVariable()
    {
        if (m_had)
            qputenv("DISPLAY", m_old);
        else
            qunsetenv("DISPLAY");
    }

private:
    bool m_had;
    QByteArray m_old;
};

TEST(WindowLookupTest, TheWindowOfAChildProcessIsFoundByItsPidAndNothingElse)
{
    {
        DisplayVariable none{QString()};
        EXPECT_EQ(get_win_id_from_pid(int(QCoreApplication::applicationPid())), 0u) << "no display";
    }
    OwnXServer server;
    if (server.Display().isEmpty())
        GTEST_SKIP() << "Xvfb could not start here; the lookup under a display is not tested";
    DisplayVariable display(server.Display());

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", server.Display());
    program.setProcessEnvironment(environment);
    program.start(ORBISK_CUSTOM_WINDOW_DIR "/XcbWindowProgram", QStringList());
    ASSERT_TRUE(program.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return program.canReadLine(); }, 10000)) << program.readAllStandardError().toStdString();
    const unsigned long shown = program.readLine().trimmed().toULong();

    unsigned long found = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (found = get_win_id_from_pid(int(program.processId()))) != 0; }, 10000));
    EXPECT_EQ(found, shown);
    EXPECT_EQ(get_win_id_from_pid(int(QCoreApplication::applicationPid())), 0u) << "a process without windows";

    program.kill();
    program.waitForFinished(5000);
}

// --- the display settings program ---

class DisplaySettingsTest : public CustomWindowTest
{
protected:
    void TearDown() override
    {
        CustomWindowTest::TearDown();
        SundrelTesting::ClearCMTypeOverride();
    }
};

TEST_F(DisplaySettingsTest, OnBoardZeroTheProgramRunsBesideTheWindowAndItsOutputIsNoted)
{
    SundrelTesting::SetCMTypeOverride(0);
    StartWindow();
    TestSystemActions::ProgramAnswer settings{0, "HDMI-1 1920x1080\n", {}};
    settings.runMs = 3000;
    recorder.programAnswers["xfce4-display-settings"] = settings;
    recorder.ClearRecords();

    // The GUI thread's own time: a loaded machine does not count as a pause.
    ThreadClock clock;
    QTimer ticks;
    qint64 last = 0;
    qint64 longestGap = 0;
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, clock.elapsed() - last);
        last = clock.elapsed();
    });
    clock.start();
    ticks.start(30);
    Action("action_ResolutionSet")->trigger();
    // Bounds far above a loaded machine's hiccups and far below the
    // program's run: what they catch is a slot that waits for the program.
    EXPECT_LT(clock.elapsed(), 500) << "the slot returns at once";
    EXPECT_EQ(recorder.Commands(), QStringList{"xfce4-display-settings"});
    EXPECT_EQ(recorder.CommandTimeouts(), QList<int>{600000});

    const QString note = QString::fromUtf8("分辨率设置结果:HDMI-1 1920x1080");
    QTest::qWait(500);
    EXPECT_FALSE(DailyLog().contains(note)) << "noted when the program ends";
    EXPECT_TRUE(QTest::qWaitFor([&] { return DailyLog().contains(note); }, 6000));
    EXPECT_LT(longestGap, 500) << "the GUI thread went on meanwhile";
}

TEST_F(DisplaySettingsTest, OtherBoardsStartNothing)
{
    StartWindow();
    SundrelTesting::SetCMTypeOverride(1);
    recorder.ClearRecords();
    Action("action_ResolutionSet")->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.Commands().isEmpty());
}

}
