/*
 * Drives the process-wide RunDataGather through the calls a marking run makes and checks three
 * things. With the running log switched on in the settings file, each end of run appends its notes
 * to the day's log in a fixed order. With the log off, nothing is written but the values are still
 * kept. Concurrent setters and getters never let a reader see a half-written value. Each test
 * first writes the [LOG] group and reinitialises SystemParam, and because the instance is shared
 * between tests, counts are checked relative to their value at the start.
 */
#include "ProgramDirFixture.h"
#include "RunDataGather.h"
#include "SystemParam.h"
#include "WorkerThreads.h"

#include <QDate>
#include <atomic>

namespace {
class RunDataGatherTest : public ProgramDirFixture
{
protected:
    // Writes the given keys as the whole [LOG] group of ini/uisetting.ini, then reloads
    // SystemParam so the switch holds for the calls that follow.
    void Settings(const QByteArray& logGroup)
    {
        ASSERT_TRUE(WriteFile("ini/uisetting.ini", "[LOG]\n" + logGroup));
        SystemParam::Init();
    }
    // Reads the day's log file and cuts each non-empty line after the marker, leaving just the
    // note text; a line without the marker gives indexOf -1, so mid starts at marker.size() - 1
    // and keeps nearly the whole line.
    QStringList RunningNotes() const
    {
        const QString name = QString::fromUtf8("日志文件/") + QDate::currentDate().toString("yyyy-MM-dd") + ".log";
        QStringList notes;
        const QString marker = QString::fromUtf8("[运行信息]  ");
        for (const QString& line : QString::fromUtf8(ReadFile(name)).split('\n', Qt::SkipEmptyParts))
            notes << line.mid(line.indexOf(marker) + marker.size());
        return notes;
    }
    // What the marking loop records at the end of a run.
    static void EndOfRun(bool success, const QString& doc, int layers)
    {
        RunDataGather* runs = RunDataGather::Instance();
        // The count is read and written back one higher, so it ends one above whatever earlier
        // tests left in the shared instance.
        runs->SetRunCount(runs->GetRunCount() + 1);
        runs->SetRunResult(success);
        runs->SetDocName(doc);
        runs->SetRunStatus(RunStatus_Idle);
        // The layer list gets `layers` default LayerData, and the layer numbers get `layers`
        // copies of `layers`: EndOfRun(false, ..., 2) leaves {2, 2}.
        runs->SetLayerList(QVector<LayerData>(layers));
        runs->SetLayerNums(QVector<int>(layers, layers));
        runs->SetEndTimeStamp(QDateTime::currentDateTime());
    }
};
}

TEST_F(RunDataGatherTest, RunsAreCountedAndNotedInOrderWhenRunningLogIsOn)
{
    Settings("SaveRunning=1\n");
    RunDataGather* runs = RunDataGather::Instance();
    // The instance outlives each test, so the run count is taken as a base instead of being
    // assumed zero.
    const int before = runs->GetRunCount();
    runs->SetStartTimeStamp(QDateTime::currentDateTime());
    runs->SetRunStatus(RunStatus_Marking);
    EXPECT_EQ(runs->GetRunStatus(), RunStatus_Marking);
    EndOfRun(true, QString::fromUtf8("标签"), 3);
    runs->SetStartTimeStamp(QDateTime::currentDateTime());
    EndOfRun(false, QStringLiteral("second"), 2);

    EXPECT_EQ(runs->GetRunCount(), before + 2);
    // Only the last run's values remain: its false result, its name and its two layers replace
    // those of the first run.
    EXPECT_FALSE(runs->GetRunResult());
    EXPECT_EQ(runs->GetDocName(), QStringLiteral("second"));
    EXPECT_EQ(runs->GetLayerList().size(), 2) << "only the last run's layers";
    EXPECT_EQ(runs->GetLayerNums(), QVector<int>({2, 2}));
    EXPECT_EQ(runs->GetRunStatus(), RunStatus_Idle);
    EXPECT_LE(runs->GetStartTimeStamp(), runs->GetEndTimeStamp());

    // Each run yields five notes; the second carries the count after that run's increment (before
    // + 1, then before + 2), and the fourth carries the document name appended to its prefix.
    const QStringList expected = {
        QString::fromUtf8("运行开始"),
        QString::fromUtf8("运行次数%1").arg(before + 1),
        QString::fromUtf8("运行成功"),
        QString::fromUtf8("运行程序名标签"),
        QString::fromUtf8("运行完成"),
        QString::fromUtf8("运行开始"),
        QString::fromUtf8("运行次数%1").arg(before + 2),
        QString::fromUtf8("运行失败"),
        QString::fromUtf8("运行程序名second"),
        QString::fromUtf8("运行完成"),
    };
    EXPECT_EQ(RunningNotes(), expected);
}

TEST_F(RunDataGatherTest, NothingIsLoggedWithTheRunningLogOff)
{
    // Operator=1 is set while the switch is off, to show that another key of the [LOG] group being
    // on does not bring the running notes back.
    Settings("SaveRunning=0\nOperator=1\n");
    RunDataGather::Instance()->SetOpenTimeStamp(QDateTime::currentDateTime());
    EndOfRun(true, QStringLiteral("doc"), 1);
    RunDataGather::Instance()->SetCurDocName(QStringLiteral("open"));
    RunDataGather::Instance()->SetErrInfo(QStringLiteral("none"));
    EXPECT_TRUE(RunningNotes().isEmpty());
    // The setters still store their values while logging is off.
    EXPECT_EQ(RunDataGather::Instance()->GetCurDocName(), QStringLiteral("open"));
    EXPECT_EQ(RunDataGather::Instance()->GetErrInfo(), QStringLiteral("none"));
}

TEST_F(RunDataGatherTest, WritersAndReadersOfManyThreadsSeeWholeValues)
{
    Settings("SaveRunning=0\n");
    RunDataGather* runs = RunDataGather::Instance();
    // The name is 500 copies of one character, so a reader that catches a name mid-copy sees
    // something equal to neither it nor the empty string.
    const QString longName = QString(500, QChar(0x6587));
    std::atomic<bool> torn{false};
    // Each writer stores values derived from its seed that check themselves. Seed 2 writes an
    // empty name, 3 layers with Vel 1002, layer numbers {2, 2, 2} and run time 2000000002. A
    // reader can therefore tell a whole value from a mix without knowing which writer wrote last.
    auto writer = [&](int seed) {
        return [&, seed] {
            for (int i = 0; i < 400; ++i) {
                runs->SetDocName(seed % 2 ? longName : QString());
                QVector<LayerData> layers(seed % 3 + 1);
                layers.first().Vel = 1000 + seed;
                runs->SetLayerList(layers);
                runs->SetLayerNums(QVector<int>(seed + 1, seed));
                runs->SetRunTime(seed * 1000000000LL + seed);
                runs->SetLaserAlarm(seed % 2);
            }
        };
    };
    auto reader = [&] {
        for (int i = 0; i < 400; ++i) {
            const QString name = runs->GetDocName();
            if (!name.isEmpty() && name != longName)
                torn = true;
            const QVector<LayerData> layers = runs->GetLayerList();
            if (!layers.isEmpty() && (layers.first().Vel < 1000 || layers.size() > 3))
                torn = true;
            const QVector<int> numbers = runs->GetLayerNums();
            // A whole layer-number vector from seed s has s + 1 entries, each equal to s, so its
            // size always equals its first entry plus one.
            if (!numbers.isEmpty() && numbers.size() != numbers.first() + 1)
                torn = true;
            const long long time = runs->GetRunTime();
            // For a value seed * 1000000000 + seed, both the remainder and the quotient equal the
            // seed: 2000000002 gives 2 and 2. A run time of 0 also passes.
            if (time % 1000000000LL != time / 1000000000LL)
                torn = true;
            // The alarm is read only so that its getter takes part in the race; its value is not
            // checked.
            runs->GetLaserAlarm();
        }
    };
    // Three writers and two readers race on the one shared instance.
    RunInWorkers({writer(1), writer(2), writer(3), reader, reader});
    EXPECT_FALSE(torn);
}
