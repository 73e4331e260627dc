// The record thread (card records into "io" files) and the run records of
// marking tasks.

#include "CardTestSupport.h"

#include "calibration/CScan.h"
#include "engine/MarkDocInfoRecord.h"
#include "engine/RecordThread.h"
#include "services/CardHelpers.h"
#include "services/SystemPara.h"

#include <QDir>
#include <QFile>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

QString LogFolder()
{
    // The card log folder under the test environment's directory.
    return CardEnvironment::Get().Path(QString::fromUtf8("日志文件/板卡"));
}

// Every word of the "io" record files, unmasked, files in name (time) order.
std::vector<uint32_t> RecordFileWords()
{
    // Each word is four bytes, least significant first, XORed with kRecordFileMask. For example,
    // bytes 78 56 34 12 give 0x12345678 before the mask. Up to three trailing bytes are ignored,
    // and a file that cannot be opened is skipped.
    std::vector<uint32_t> words;
    QDir folder(LogFolder());
    for (const QString& name : folder.entryList({QStringLiteral("io___*.log")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (int i = 0; i + 4 <= bytes.size(); i += 4) {
            uint32_t w = 0;
            for (int k = 0; k < 4; ++k)
                w |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + k])) << (8 * k);
            words.push_back(w ^ kRecordFileMask);
        }
    }
    return words;
}

void RemoveRecordFiles()
{
    // Removes the io record files and the .xls sheets, so each test sees only what it writes.
    QDir folder(LogFolder());
    for (const QString& name : folder.entryList({QStringLiteral("io___*.log"), QStringLiteral("*.xls")}, QDir::Files))
        folder.remove(name);
}

class Records : public CardFixture
{
protected:
    void SetUp() override
    {
        CardFixture::SetUp();
        // Clears files and plans so that records from an earlier test do not count. The plan list
        // is cleared under LockVecMarkPlan, the same lock the tests take to read it.
        RemoveRecordFiles();
        g_MarkInfoPlan.Clear();
        std::lock_guard<std::mutex> lock(LockVecMarkPlan);
        g_vecMarkInfoPlan.clear();
    }
    void TearDown() override
    {
        CardFixture::TearDown();
        // Switches comparison off again, since several tests turn it on through g_Sys.
        g_Sys.bAutoCheckMarkInfoFB = 0;
    }
};

// One pulse of the given level from on to off (times in card us).
void Pulse(MarkDocInfoRecord& record, double on, double off, double level)
{
    // For example, a pulse from 10 to 30 us at 32,767.5 records 0.02 ms and 50 %. Each percent is
    // 655.35 level units.
    record.updataLaserState(true, true, on);
    record.updataDA(level, true, on);
    record.updataLaserState(false, true, off);
    record.pushEnergySum();
}

} // namespace

TEST(RecordSaving, DueAfterTheIntervalWithData)
{
    struct Row {
        bool data;
        uint32_t stamp, now;
        bool due;
        uint32_t stampAfter;
    };
    // The rows assume a 3000 ms interval. The stamp moves to now whenever a save is due or there
    // is no data, and is kept otherwise.
    const Row rows[] = {
        {false, 5, 100, false, 100},          // no data: the quiet time restarts
        {true, 0, 3000, false, 0},            // exactly the interval is not more
        {true, 0, 3001, true, 3001},
        {true, 0xFFFFFF00u, 3000, true, 3000}, // across a wrap of the tick count
        {true, 1000, 200, true, 200},         // a clock that went back: saved, not held for ever
    };
    for (const Row& r : rows) {
        uint32_t stamp = r.stamp;
        EXPECT_EQ(NewDataLongTimeNotSave(r.data, kRecordSaveIntervalMs, stamp, r.now), r.due) << r.now;
        EXPECT_EQ(stamp, r.stampAfter) << r.now;
    }
}

TEST_F(Records, ReadInRoundsOfAHundredUntilAnEmptyKind)
{
    OpenAndLoad();
    g_Sys.bRecordInThread = 0; // this test reads by itself
    // Counts words already written or still pending, so the later check sees only what these reads
    // add.
    const size_t before = RecordFileWords().size() + PendingRecordWords();
    for (uint32_t i = 0; i < 150; ++i)
        Sim().PushRecordEntry(0xAB000000u | i, i);
    // Each read takes at most 100 entries, so 150 entries need two reads. Each entry yields three
    // words, 450 in all.
    GetBufMsg();
    EXPECT_EQ(Sim().RecordEntriesLeft(), 50);
    GetBufMsg();
    EXPECT_EQ(Sim().RecordEntriesLeft(), 0);
    EXPECT_EQ(RecordFileWords().size() + PendingRecordWords(), before + 450);

    Sim().PushRecordEntry(0xAC000001u, 1);
    Sim().PushRecordEntry(0x12345678u, 2); // no record kind: the reading stops here
    Sim().PushRecordEntry(0xAC000003u, 3);
    GetBufMsg();
    // The entry without a record kind stops the read, but the check expects only one entry left,
    // so that entry is consumed and the one after it stays.
    EXPECT_EQ(Sim().RecordEntriesLeft(), 1);
}

TEST_F(Records, ThreadWritesTheCardRecordsIntoRecordFiles)
{
    Env().SetKey("Main", "bRecordInThread", 1);
    Env().SetKey("Main", "nRecordSleep", 2);
    OpenAndLoad();
    ASSERT_EQ(bRecordThreadRunning.load(), 1);
    Sim().PushRecordEntry(0xAB000123u, 0x77);
    Sim().PushRecordEntry(0xA5B00010u, 0x5);
    Sim().PushRecordEntry(0xA9000042u, 0x9);
    // The three entries become these nine words, three per entry.
    const std::vector<uint32_t> first = {1, 0x123, 0x77, 1, 96, 5, 4, 0x42, 9};
    ASSERT_TRUE(SimCardControl::waitUntil([] { return RecordFileWords().size() >= 9; }, 10000))
        << "no record file within 10 s";
    EXPECT_EQ(RecordFileWords(), first);

    // Read but not yet due: the end of the thread writes them.
    Sim().PushRecordEntry(0xAC000456u, 0x1);
    // The fourth entry has been read but is not yet due to be saved. Closing the card makes the
    // thread write it as 2, 0x456, 1.
    ASSERT_TRUE(SimCardControl::waitUntil([&] { return Sim().RecordEntriesLeft() == 0; }, 5000));
    TQ_CloseCard();
    std::vector<uint32_t> both = first;
    both.insert(both.end(), {2, 0x456, 1});
    EXPECT_EQ(RecordFileWords(), both);
}

TEST_F(Records, ThreadOnlySleepsWithRecordingOff)
{
    OpenAndLoad();
    // By default bRecordInThread is 0. The thread runs but neither reads entries nor sends command
    // 87.
    ASSERT_EQ(g_Sys.bRecordInThread.load(), 0);
    Sim().PushRecordEntry(0xAB000001u, 1);
    ASSERT_TRUE(MonitorKeepsAlive()) << "the threads run";
    EXPECT_EQ(Sim().RecordEntriesLeft(), 1);
    EXPECT_TRUE(Sim().commandsNumbered(87).empty());
}

TEST_F(Records, CloseEndsTheThreadsWithoutWaitingOutTheirPause)
{
    // A pause far longer than any close may take: the stop cuts it short.
    Env().SetKey("Main", "nRecordSleep", 600000);
    OpenAndLoad();
    ASSERT_EQ(bRecordThreadRunning.load(), 1);
    ASSERT_TRUE(MonitorKeepsAlive()) << "the threads run";
    // The close must return with both threads already stopped, even though the record pause is
    // 600,000 ms.
    TQ_CloseCard();
    EXPECT_EQ(bRecordThreadRunning.load(), 0) << "the record thread ended within the close";
    EXPECT_EQ(bMonitorThreadRunning.load(), 0);

    OpenAndLoad();
    EXPECT_EQ(bRecordThreadRunning.load(), 1) << "the next settings load starts them again";
    EXPECT_TRUE(MonitorKeepsAlive());
}

TEST(RunRecord, PulseLengthAndMeanPower)
{
    MarkDocInfoRecord record;
    // 10 to 30 us is 0.02 ms, and 32,767.5 / 655.35 is 50 %. A second pushEnergySum with no new
    // pulse adds nothing.
    Pulse(record, 10.0, 30.0, 32767.5);
    ASSERT_EQ(record.m_vecLaserTime.size(), 1u);
    EXPECT_DOUBLE_EQ(record.m_vecLaserTime[0], 0.02);
    ASSERT_EQ(record.m_vecPower.size(), 1u);
    EXPECT_DOUBLE_EQ(record.m_vecPower[0], 50.0);
    record.pushEnergySum();
    EXPECT_EQ(record.m_vecPower.size(), 1u) << "one mean power per pulse";
}

TEST(RunRecord, LevelChangesAfterTheSwitchOffCountWithinThePulse)
{
    // Events reach the record in stream order, not in time order: a level
    // change stamped inside the pulse may arrive after its switch-off.
    for (bool always : {false, true}) {
        SCOPED_TRACE(always);
        MarkDocInfoRecord record(always);
        // Traced without the flag: 100 for 15 us plus 200 for 5 us is 2500 level-us. Divided by
        // 1000, by 0.02 ms and by 655.35, that is about 0.19 %. With the flag the expected energy
        // is 1000 level-us.
        record.updataLaserState(true, true, 10.0);
        record.updataDA(100.0, true, 10.0);
        record.updataLaserState(false, true, 30.0);
        record.updataDA(200.0, true, 25.0);
        record.pushEnergySum();
        // Without the integrate-always flag the change at 25 splits the pulse.
        const double energy = always ? 200.0 * 5.0 : 100.0 * 15.0 + 200.0 * 5.0;
        ASSERT_EQ(record.m_vecPower.size(), 1u);
        EXPECT_NEAR(record.m_vecPower[0], energy / 1000.0 / 0.02 / 655.35, 1e-9);
    }
}

TEST(RunRecord, PositionsAreTheFieldValuesAsRecorded)
{
    MarkDocInfoRecord record;
    // Y is packed in the high 16 bits and X in the low. The position is read at both the switch-on
    // and the switch-off, then converted to mm per axis.
    record.m_nCurPos = (40000u << 16) | 33001u;
    record.updataLaserState(true, true, 0.0);
    record.m_nCurPos = (12345u << 16) | 54321u;
    record.updataLaserState(false, true, 100.0);
    const CCalibrate& cali = g_scan.m_cali;
    const std::vector<double> expected = {cali.BitToMm(0, 33001), cali.BitToMm(1, 40000), cali.BitToMm(0, 54321),
                                          cali.BitToMm(1, 12345)};
    EXPECT_EQ(record.m_vecPos, expected);
}

TEST_F(Records, RowsCarryTheRecordedValues)
{
    // The first pulse is 5000 us, or 5.0 ms, at 50.0 %. The second is 1234 us, printed as 1.2 ms,
    // at 13,107 / 655.35, which is 20.0 %.
    const auto fill = [](MarkDocInfoRecord& r) {
        r.m_nCurPos = (40000u << 16) | 33001u;
        Pulse(r, 0.0, 5000.0, 32767.5);
        Pulse(r, 6000.0, 7234.0, 13107.0);
    };
    MarkDocInfoRecord a, b;
    fill(a);
    fill(b);
    // Both records save to the same sheet, so its rows appear twice. Saving empties a's vectors.
    a.RecordSaveExcel("信息__", "01月02日", "03:04:05", true, false);
    b.RecordSaveExcel("信息__", "01月02日", "03:04:05", true, false);
    EXPECT_TRUE(a.m_vecLaserTime.empty() && a.m_vecPower.empty() && a.m_vecPos.empty());

    const double x = g_scan.m_cali.BitToMm(0, 33001), y = g_scan.m_cali.BitToMm(1, 40000);
    // The position is set once, so each row's switch-on and switch-off positions are the same x
    // and y.
    std::string row1 = std_string_format("03:04:05\tcount=1/2 \t5.0\t50.0\t%.1f\t%.1f\t%.1f\t%.1f\t1\t0\r\n", x, y, x, y);
    std::string row2 = std_string_format("03:04:05\tcount=2/2 \t1.2\t20.0\t%.1f\t%.1f\t%.1f\t%.1f\t1\t0\r\n", x, y, x, y);
    QFile file(LogFolder() + QString::fromUtf8("/信息___01月02日.xls"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), row1 + row2 + row1 + row2) << "both copies alike, values unchanged";
}

TEST_F(Records, UnwritableSheetLosesTheRecordButNothingElse)
{
    // A folder in the sheet's place cannot be opened as a file. The record is still emptied, and
    // the failure goes to the error log.
    ASSERT_TRUE(QDir().mkpath(LogFolder() + QString::fromUtf8("/信息___09月09日.xls")));
    MarkDocInfoRecord record;
    Pulse(record, 0.0, 100.0, 1000.0);
    record.RecordSaveExcel("信息__", "09月09日", "00:00:00", false, false);
    EXPECT_FALSE(record.HasPulses());
    EXPECT_NE(Env().ErrorLog().indexOf(QStringLiteral("RecordSaveExcel")), -1);
}

TEST_F(Records, PlansAreFiledComparedAndBounded)
{
    g_Sys.bAutoCheckMarkInfoFB = 1;
    pushPlan();
    EXPECT_TRUE(g_vecMarkInfoPlan.empty()) << "a plan without pulses is not filed";

    Pulse(g_MarkInfoPlan, 0.0, 1000.0, 6553.5);
    pushPlan();
    ASSERT_EQ(g_vecMarkInfoPlan.size(), 1u);
    EXPECT_FALSE(g_MarkInfoPlan.HasPulses()) << "the plan record starts afresh";

    MarkDocInfoRecord measured;
    // 1004 us against 1000 us is 0.004 ms apart, within the 0.005 ms the expectation names.
    Pulse(measured, 0.0, 1004.0, 6553.5 * 1.05);
    EXPECT_TRUE(measured.Compare()) << "within 0.005 ms and 1 %";
    EXPECT_TRUE(g_vecMarkInfoPlan.empty()) << "a matched plan is removed";

    for (int i = 0; i < 2; ++i) {
        Pulse(g_MarkInfoPlan, 0.0, 1000.0, 6553.5);
        pushPlan();
    }
    MarkDocInfoRecord other;
    // A level 20 % higher fails the comparison and empties the list, although it held two plans.
    Pulse(other, 0.0, 1000.0, 6553.5 * 1.2);
    EXPECT_FALSE(other.Compare());
    EXPECT_TRUE(g_vecMarkInfoPlan.empty()) << "a mismatch empties the list";

    // The list fills to kMaxPlans with no message shown. One more plan clears the list, turns
    // checking off and shows the overload message.
    for (size_t i = 0; i < kMaxPlans; ++i) {
        Pulse(g_MarkInfoPlan, 0.0, 1000.0, 6553.5);
        pushPlan();
    }
    EXPECT_EQ(g_vecMarkInfoPlan.size(), kMaxPlans);
    EXPECT_TRUE(Messages::Texts().empty());
    Pulse(g_MarkInfoPlan, 0.0, 1000.0, 6553.5);
    pushPlan();
    EXPECT_TRUE(g_vecMarkInfoPlan.empty());
    EXPECT_EQ(g_Sys.bAutoCheckMarkInfoFB, 0) << "checking is switched off";
    EXPECT_EQ(Messages::Texts(), std::vector<std::string>{"监控数据未比对，超载，已关闭比对功能"});
}

TEST_F(Records, FailedComparisonIsShownAndWritten)
{
    g_Sys.bAutoCheckMarkInfoFB = 1;
    Pulse(g_MarkInfoPlan, 0.0, 1000.0, 6553.5);
    pushPlan();
    MarkDocInfoRecord measured;
    // A 2000 us pulse against a 1000 us plan fails. The message is shown and its row is written:
    // 2.0 ms, 6553.5 / 655.35 = 10.0 %, and the position for 0 bits, since m_nCurPos was never
    // set.
    Pulse(measured, 0.0, 2000.0, 6553.5);
    measured.TryRecordSaveExcel();
    EXPECT_EQ(Messages::Texts(), std::vector<std::string>{"比对失败，检查是否被手动停止或其他异常"});
    QDir folder(LogFolder());
    const QStringList sheets = folder.entryList({QStringLiteral("*.xls")}, QDir::Files);
    ASSERT_EQ(sheets.size(), 1);
    QFile file(folder.filePath(sheets.front()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const double x = g_scan.m_cali.BitToMm(0, 0), y = g_scan.m_cali.BitToMm(1, 0);
    const std::string tail = std_string_format("\t2.0\t10.0\t%.1f\t%.1f\t%.1f\t%.1f\t1\t0\r\n", x, y, x, y);
    EXPECT_TRUE(file.readAll().toStdString().find(tail) != std::string::npos) << tail;
}

TEST_F(Records, MarkingTasksFeedThePlans)
{
    Env().SetKey("Main", "bRecordInThread", 1);
    Env().SetKey("Main", "bAutoCheckMarkInfoFB", 1);
    OpenAndLoad();
    ASSERT_EQ(g_Sys.bAutoCheckMarkInfoFB, 1);
    for (int task = 0; task < 2; ++task) {
        ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
        DOT3 line[] = {{-10, 0, 0}, {10, 0, 0}};
        ASSERT_EQ(TQ_MarkVector(line, 2, 0), 0);
        DOT3 dot{5, 5, 0};
        ASSERT_EQ(TQ_MarkDot(&dot, 1, 500.0, 0), 0);
        ASSERT_EQ(TQ_MarkEnd(0), 0);
    }
    // The record thread is running, so the plan list is read under its lock.
    std::lock_guard<std::mutex> lock(LockVecMarkPlan);
    ASSERT_EQ(g_vecMarkInfoPlan.size(), 2u) << "one plan per task";
    const MarkDocInfoRecord& plan = g_vecMarkInfoPlan.front();
    ASSERT_EQ(plan.m_vecLaserTime.size(), 2u) << "the line and the dot";
    EXPECT_GT(plan.m_vecLaserTime[0], 0.0);
    // The dot is exposed for 500 us, so its pulse is at least 0.5 ms.
    EXPECT_GE(plan.m_vecLaserTime[1], 0.5) << "at least the dot's exposure";
    ASSERT_EQ(plan.m_vecPower.size(), 2u);
    for (double power : plan.m_vecPower)
        EXPECT_TRUE(std::isfinite(power) && power > 0.0) << power;
    EXPECT_TRUE(plan.Compare(g_vecMarkInfoPlan.back())) << "the same task plans the same";
}
