// The program itself, started as the operator starts it, offscreen, from a
// program directory of its own on the shipped settings and the simulated
// card: start-up trace and notes, the single-instance guard, and an orderly
// end on SIGTERM and SIGINT.

#include "SingleInstanceGuard.h"
#include "TempProgramDir.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The bounds the operator expects; a sanitizer build runs several times slower.
#ifndef ORBISK_SLOW_BUILD_FACTOR
#define ORBISK_SLOW_BUILD_FACTOR 1
#endif
const int kShowMs = 10000 * ORBISK_SLOW_BUILD_FACTOR;
const int kEndMs = 5000 * ORBISK_SLOW_BUILD_FACTOR;
const int kRefusedMs = 2000 * ORBISK_SLOW_BUILD_FACTOR;

class ProgramProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TempProgramDir::Options options;
        options.defaultFiles = QStringList{"ini/REDuroRiza.cfg", "ini/CaliPara.cl"};
        dir = std::make_unique<TempProgramDir>(options);
        ASSERT_TRUE(dir->isValid());
        // A copy, not a link: the program takes the folder it was started
        // from as its program directory.
        ASSERT_TRUE(QFile::copy(ORBISK_BUILT_PROGRAM_DIR "/Orbisk", dir->filePath("Orbisk")));
        QFile(dir->filePath("Orbisk")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const char* library : {"libVelmora.so", "libCordane.so", "libHalvric.so", "libTessivar.so",
                                    "libSundrel.so", "libPortalis.so", "libCalvero.so"})
            ASSERT_TRUE(dir->linkBuilt(library)) << library;
        if (QFile::exists(ORBISK_BUILT_PROGRAM_DIR "/Font/TTF/wqy-zenhei.ttc")) {
            ASSERT_TRUE(dir->linkBuilt("Font/TTF/wqy-zenhei.ttc"));
        }
    }
    void TearDown() override
    {
        for (auto& process : processes) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(kEndMs);
            }
        }
        // A sanitizer build's report from any instance, also from one that
        // was killed and so never set its exit status.
        for (size_t i = 0; i < processes.size(); ++i) {
            const QString errors = QString::fromUtf8(dir->readFile(QStringLiteral("stderr-%1.txt").arg(i)));
            EXPECT_FALSE(errors.contains("Sanitizer") || errors.contains("runtime error: ")) << errors.toStdString();
        }
    }

    QProcess* Start()
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(dir->filePath("Orbisk"));
        // Started from elsewhere: the program moves to its own directory.
        process->setWorkingDirectory(QDir::tempPath());
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(dir->filePath(QStringLiteral("stderr-%1.txt").arg(processes.size())));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        process->setProcessEnvironment(environment);
        process->start();
        EXPECT_TRUE(process->waitForStarted(kEndMs));
        processes.push_back(std::move(process));
        return processes.back().get();
    }

    QStringList Trace() const
    {
        return QString::fromUtf8(dir->readFile(QString::fromUtf8("日志文件/Debug.txt"))).split('\n', Qt::SkipEmptyParts);
    }
    QString DailyLog() const
    {
        return QString::fromUtf8(
            dir->readFile(QString::fromUtf8("日志文件/") + QDate::currentDate().toString("yyyy-MM-dd") + ".log"));
    }

    // Waits until the window is shown; a start that ends at once without a
    // trace was refused by another instance holding the guard.
    void WaitShown(QProcess* process)
    {
        const bool shown = QTest::qWaitFor(
            [&] { return Trace().mid(0, 2) == QStringList{"Aft InitMainWnd", "Aft Show"} ||
                         process->state() == QProcess::NotRunning; },
            kShowMs);
        ASSERT_EQ(process->state(), QProcess::Running)
            << "the program ended at once: another instance holds the single-instance guard \""
            << SingleInstanceGuard::kKey << "\"; end it and run the test again";
        ASSERT_TRUE(shown) << "no \"Aft Show\" in time: " << Trace().join('|').toStdString();
    }

    // Ends with code 0, every thread joined: nothing on its error output
    // speaks of a thread.
    void EndsInOrder(QProcess* process)
    {
        ASSERT_TRUE(process->waitForFinished(kEndMs));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0);
        for (size_t i = 0; i < processes.size(); ++i) {
            if (processes[i].get() != process)
                continue;
            const QString errors = QString::fromUtf8(dir->readFile(QStringLiteral("stderr-%1.txt").arg(i)));
            for (const QString& line : errors.split('\n'))
                EXPECT_FALSE(line.contains("thread", Qt::CaseInsensitive)) << line.toStdString();
        }
    }

    std::unique_ptr<TempProgramDir> dir;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ProgramProcessTest, RunsOnTheShippedSettingsAndEndsInOrderOnSigterm)
{
    QProcess* program = Start();
    WaitShown(program);
    // Without "uisetting.ini" only the error log is on.
    EXPECT_FALSE(DailyLog().contains(QString::fromUtf8("打开卡成功")));
    ::kill(pid_t(program->processId()), SIGTERM);
    EndsInOrder(program);
    EXPECT_EQ(Trace(), (QStringList{"Aft InitMainWnd", "Aft Show", "Aft exec"}));
}

TEST_F(ProgramProcessTest, ASecondStartIsRefusedAndSigintEndsInOrder)
{
    ASSERT_TRUE(dir->writeFile("ini/uisetting.ini", "[LOG]\nOpenCard=1\nCloseCard=1\nDebug=1\n"));
    QProcess* program = Start();
    WaitShown(program);
    // The start-up mode is noted right after the window is shown.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return DailyLog().contains(QString::fromUtf8("[调试信息]  开软件启动方式:0\n")); }, kEndMs));
    EXPECT_TRUE(DailyLog().contains(QString::fromUtf8("[打开卡]  打开卡成功\n"))) << DailyLog().toStdString();

    const QStringList trace = Trace();
    const QString log = DailyLog();
    QProcess* second = Start();
    ASSERT_TRUE(second->waitForFinished(kRefusedMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(Trace(), trace);
    EXPECT_EQ(DailyLog(), log);
    EXPECT_EQ(program->state(), QProcess::Running);

    ::kill(pid_t(program->processId()), SIGINT);
    EndsInOrder(program);
    EXPECT_EQ(Trace().value(2), "Aft exec");
    EXPECT_TRUE(DailyLog().contains(QString::fromUtf8("[关闭卡]  关闭卡\n"))) << DailyLog().toStdString();
}

TEST_F(ProgramProcessTest, InCentralControlTheHostLinksServeAndEndWithTheProgram)
{
    ASSERT_TRUE(dir->writeFile("ini/uisetting.ini", "[OTHER]\nm_bWorkMode=3\n"));
    QProcess* program = Start();
    WaitShown(program);
    QTcpSocket host;
    host.connectToHost(QHostAddress::LocalHost, 10461);
    EXPECT_TRUE(host.waitForConnected(kEndMs));
    QTcpSocket camera;
    camera.connectToHost(QHostAddress::LocalHost, 10305);
    EXPECT_TRUE(camera.waitForConnected(kEndMs));
    ::kill(pid_t(program->processId()), SIGTERM);
    EndsInOrder(program);
    EXPECT_EQ(Trace().value(2), "Aft exec");
}

TEST_F(ProgramProcessTest, AKilledInstanceDoesNotBlockTheNextStart)
{
    QProcess* killed = Start();
    WaitShown(killed);
    killed->kill();
    ASSERT_TRUE(killed->waitForFinished(kEndMs));
    QFile::remove(dir->filePath(QString::fromUtf8("日志文件/Debug.txt")));

    QProcess* next = Start();
    WaitShown(next);
    ::kill(pid_t(next->processId()), SIGTERM);
    EndsInOrder(next);
}

} // namespace
