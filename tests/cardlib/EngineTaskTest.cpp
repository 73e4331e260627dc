// Marking tasks against the simulated card: opening and closing sequences,
// pack framing per check type, the end report, refusals, stops, lost links
// and the card's initial buffer.

#include "EngineTestSupport.h"
#include "FullDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <cstring>
#include <chrono>
#include <future>
#include <thread>

namespace {

constexpr uint32_t kClosing = 0x51100001;
constexpr uint32_t kLaserStart = 0x15000001;

// Words of the stream of other words in a task without vectors: everything
// but the scanner steps.
std::vector<uint32_t> Sequence(const std::vector<EngineWord>& words)
{
    // Keeps only the word values and drops the times, so std::equal can compare against plain
    // lists.
    std::vector<uint32_t> out;
    for (const EngineWord& w : words)
        out.push_back(w.word);
    return out;
}

// A non-empty folder in place of the off-line file for the life of the
// object: it can be neither opened as a file nor removed.
class OffLineFileBlocked
{
public:
    // Removes any off-line file left behind, then makes the folder with a subfolder "keep" so that
    // it is not empty.
    OffLineFileBlocked() : m_path(CardEnvironment::Get().Path(QStringLiteral("OffLineFile.tmp")))
    {
        QFile::remove(m_path);
        m_ok = QDir().mkpath(m_path + QStringLiteral("/keep"));
    }
    // Removes the folder and its contents, so later tests can create the file again.
    ~OffLineFileBlocked() { QDir(m_path).removeRecursively(); }
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
};

template <class F>
auto Later(F&& f)
{
    // std::launch::async forces a new thread. A future from std::async blocks in its destructor
    // until the call returns, so a test that fails early still waits for the call at scope exit.
    return std::async(std::launch::async, std::forward<F>(f));
}

template <class T>
bool Ready(std::future<T>& f, int ms)
{
    // Ready only when the call finished within ms; a false result leaves the call running.
    return f.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
}

} // namespace

class EngineTask : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // This must be set in SetUp because the setting is read when OpenForMarking opens the
        // card.
        SetLaserType(0); // no master oscillator, amplifier or latch words in the way
    }
};

struct OpeningCase {
    unsigned type;
    uint32_t select;
    bool laser;
};

class EngineOpening : public EngineTask, public ::testing::WithParamInterface<OpeningCase>
{
};

TEST_P(EngineOpening, EmptyTaskSendsTheOpeningAndClosingSequences)
{
    // Mark type 0 selects with 0x04000000 and adds the laser start word. Types 1 and 3 select with
    // 0x04000001 and send no laser start.
    const OpeningCase c = GetParam();
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(c.type, 0, 0), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);

    const SimCardTaskInfo info = Sim().taskInfo(Sim().CurrentTask());
    EXPECT_EQ(info.state, SIMCARD_TASK_FINISHED);
    EXPECT_EQ(info.endOfData, 1);
    EXPECT_EQ(info.blockErrors, 0u);
    const std::vector<uint32_t> words = Sequence(TaskWords(Sim()));
    // Drive(0.0) is 0x100000, so homeX is 0x01300000 and homeY is 0x01700000.
    const uint32_t homeX = 0x01200000 | Drive(0.0);
    const uint32_t homeY = 0x01600000 | Drive(0.0);
    // The home move and its two following words are sent twice, with output 0 raised between them.
    std::vector<uint32_t> opening = {c.select, homeX, homeY, 0x560F4240, 0x51608001, OutputWord(0, 1),
                                     homeX,    homeY, 0x560F4240, 0x51608001};
    if (c.laser)
        opening.push_back(kLaserStart);
    ASSERT_GE(words.size(), opening.size());
    EXPECT_TRUE(std::equal(opening.begin(), opening.end(), words.begin()));
    // The laser start must appear exactly once in the whole task, not only in the opening.
    EXPECT_EQ(CountWord(TaskWords(Sim()), kLaserStart), c.laser ? 1 : 0);

    std::vector<uint32_t> closing;
    // Only the laser type re-selects and parks the scanner at the end. Every type lowers output 0
    // and ends with the closing word.
    if (c.laser)
        closing = {0x04000001, homeX, homeY, 0x560F4240, 0x51608001};
    closing.push_back(OutputWord(0, 0));
    closing.push_back(kClosing);
    // The list is compared from the back through reverse iterators, so it must match the last
    // words of the task; the last word is printed on failure.
    EXPECT_TRUE(std::equal(closing.rbegin(), closing.rend(), words.rbegin())) << Hex(words.back());
    EXPECT_TRUE(InfoLogHas("运行成功"));
    // A clean task shows no message.
    EXPECT_TRUE(Messages::Texts().empty());
}

INSTANTIATE_TEST_SUITE_P(MarkTypes, EngineOpening,
                         ::testing::Values(OpeningCase{0, 0x04000000, true}, OpeningCase{1, 0x04000001, false},
                                           OpeningCase{3, 0x04000001, false}));

TEST_F(EngineTask, KeepPositionLeavesTheScannerWhereItIs)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0); // parks the scanner
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    // The third argument 1 keeps the scanner where the previous task parked it.
    ASSERT_EQ(TQ_MarkStart(0, 0, 1), 0);
    const DOT3 spot{5.0, 5.0, 0.0};
    ASSERT_EQ(TQ_MarkBufScanPos(&spot, 0), 0);
    // The end call's argument 1 leads to the re-select and position re-send checked below.
    ASSERT_EQ(TQ_MarkEnd(1), 0);
    const std::vector<EngineWord> words = TaskWords(Sim());
    // No park move at the start: the first move re-sends the position.
    EXPECT_EQ(CountWord(words, 0x01200000 | Drive(0.0)), 1);
    // At the end the select word and the position re-sent where the scanner stands.
    EXPECT_TRUE(InOrder(words, {0x04000001, 0x01200000 | Drive(5.0), 0x01600000 | Drive(5.0), kClosing}));
}

TEST_F(EngineTask, OffLineTaskWritesItsPacksIntoTheFile)
{
    OpenForMarking();
    const int tasksBefore = Sim().TaskCount();
    ASSERT_EQ(TQ_MarkStart(2, 0, 0), 0);
    ASSERT_EQ(TQ_MarkBufIO(0x3, 0x3, 0, 0), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    // The count of card tasks is unchanged, so the task went only to the file.
    EXPECT_EQ(Sim().TaskCount(), tasksBefore) << "an off-line task does not open the card's buffer";

    const QByteArray file = Env().Dir().readFile(QStringLiteral("OffLineFile.tmp"));
    ASSERT_GT(file.size(), 0);
    // The file is a whole number of 2048-byte packs of check type 2.
    ASSERT_EQ(file.size() % 2048, 0);
    std::vector<uint32_t> words;
    // Pack p's block counters start at 16*p, so the trailer CRCs must run on without a gap across
    // the whole file.
    for (int p = 0; p < file.size() / 2048; ++p)
        EXPECT_TRUE(UnpackType2(reinterpret_cast<const uint8_t*>(file.constData()) + 2048 * p,
                                static_cast<uint32_t>(16 * p), words));
    // With mask 0x3 and level 0x3 the OutputWord layout gives 0x20003003.
    EXPECT_NE(std::find(words.begin(), words.end(), 0x20003003u), words.end());
    EXPECT_NE(std::find(words.begin(), words.end(), kClosing), words.end());
    EXPECT_TRUE(InfoLogHas("运行成功"));
}

struct CheckTypeCase {
    int profile;
    int checkType;
};

class EnginePacks : public EngineTask, public ::testing::WithParamInterface<CheckTypeCase>
{
};

TEST_P(EnginePacks, EveryCheckTypeDecodesCleanly)
{
    const CheckTypeCase c = GetParam();
    // Each profile gives the card a check type, which the test checks through taskInfo.
    OpenForMarking(c.profile);
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    // Enough outputs for several packs, each 10 us apart.
    constexpr int kOutputs = 1500;
    for (int i = 0; i < kOutputs; ++i) {
        // Output 2 (mask 4) is set high on odd i and low on even i. By the OutputWord layout that
        // gives 750 words of 0x20004004 and 750 of 0x20004000.
        ASSERT_EQ(TQ_MarkBufIO(i & 1 ? 4u : 0u, 4u, 0, 0), 0);
        ASSERT_EQ(TQ_MarkBufDelay(10), 0);
    }
    ASSERT_EQ(TQ_MarkEnd(0), 0);

    const SimCardTaskInfo info = Sim().taskInfo(Sim().CurrentTask());
    EXPECT_EQ(info.checkType, c.checkType);
    EXPECT_GT(info.packs, 3u);
    EXPECT_EQ(info.blockErrors, 0u);
    // 0x100 is the report of a normally ended task; the lost-link test below checks for it too.
    EXPECT_EQ(info.endReport, 0x100u);
    if (c.checkType == 0)
        EXPECT_EQ(info.firstWordOk, 1);
    else
        EXPECT_EQ(info.blockChecks, info.packs * (c.checkType == 1 ? 4u : 16u));
    const std::vector<EngineWord> words = TaskWords(Sim());
    EXPECT_EQ(CountWord(words, 0x20004004), kOutputs / 2);
    EXPECT_EQ(CountWord(words, 0x20004000), kOutputs / 2);

    // The last pack is padded from its end: a 1 us time word at every 20th position.
    std::vector<uint8_t> last(2048);
    ASSERT_EQ(Sim().GetTaskPack(Sim().CurrentTask(), static_cast<int>(info.packs) - 1, last.data()), 0);
    std::vector<uint32_t> payload;
    if (c.checkType == 2) {
        UnpackType2(last.data(), 0, payload);
    } else {
        // Types 0 and 1 are read as 4 blocks of 512 bytes with 128 words each; type 1 skips the
        // first word of each block.
        const int lead = c.checkType == 1 ? 1 : 0;
        for (int b = 0; b < 4; ++b)
            for (int i = lead; i < 128; ++i) {
                uint32_t w = 0;
                std::memcpy(&w, last.data() + 512 * b + 4 * i, 4);
                payload.push_back(w);
            }
    }
    ASSERT_FALSE(payload.empty());
    // Only the final word is checked. The trailers are already left out for type 2.
    EXPECT_EQ(payload.back(), 0x57000001u);
}

INSTANTIATE_TEST_SUITE_P(Profiles, EnginePacks,
                         ::testing::Values(CheckTypeCase{0x46, 0}, CheckTypeCase{0x50, 1}, CheckTypeCase{0x60, 2}));

struct EndCase {
    uint32_t report;
    const char* text;
    bool shown;
};

class EngineEndReport : public EngineTask, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(EngineEndReport, IsLoggedShownForFailuresAndNeverTheResult)
{
    const EndCase c = GetParam();
    OpenForMarking();
    // The simulated card returns this report at the end of the next task.
    Sim().SetEndReport(c.report);
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    // The end call returns 0 whatever the report says.
    EXPECT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_TRUE(InfoLogHas(c.text));
    // Only the failure reports (the two jump failures and the buffer head error) are shown as
    // messages; every report is logged.
    EXPECT_EQ(Messages::Contains(c.text), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Reports, EngineEndReport,
                         ::testing::Values(EndCase{0xA100, "运行成功", false}, EndCase{0x0200, "运行被停止", false},
                                           EndCase{0x0400, "数据断流", false}, EndCase{0x4200, "快跳失败", true},
                                           EndCase{0x0800, "被模块停止", false}, EndCase{0x2800, "后跳失败", true},
                                           EndCase{0x6000, "Buffer Head Err", true},
                                           EndCase{0x0000, "未知结果", false}));

TEST_F(EngineTask, CallsOutsideATaskAreRefused)
{
    OpenForMarking();
    // With no task started, end and buffer calls return 16 and show the message.
    EXPECT_EQ(TQ_MarkEnd(0), 16);
    EXPECT_TRUE(Messages::Contains("mark not start..."));
    EXPECT_EQ(TQ_MarkBufDelay(10), 16);
    // The -6 and -7 switches return 0 even with no task.
    EXPECT_EQ(TQ_MarkBufSmallTask(-6), 0) << "the joining switch needs no task";
    EXPECT_EQ(TQ_MarkBufSmallTask(-7), 0);

    // A start refused because an off-line document runs: the calls of the
    // refused run return 19 without a word.
    Sim().HoldTask(1);
    // With the card holding the task, the off-line document keeps running on its own thread until
    // HoldTask(0).
    auto document = Later([] { return TQ_MarkOffDoc(0); });
    ASSERT_TRUE(SimCardControl::waitUntil([&] { return Sim().TaskRunning() == 1; }, 2000));
    // The start is refused with 2 while the document runs.
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 2);
    // Messages are cleared so that the check below sees only the refused run's calls.
    Messages::Reset();
    EXPECT_EQ(TQ_MarkBufDelay(10), 19);
    EXPECT_EQ(TQ_MarkEnd(0), 19);
    EXPECT_TRUE(Messages::Texts().empty());
    Sim().HoldTask(0);
    ASSERT_TRUE(Ready(document, 2000));
    EXPECT_EQ(document.get(), 0);

    // With the card closed, calls return 1.
    TQ_CloseCard();
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 1);
    EXPECT_EQ(TQ_MarkBufDelay(10), 1);
}

TEST_F(EngineTask, MarkingErrorStopsTheCardAndLeavesTheTaskDead)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    const int stopsBefore = static_cast<int>(Sim().controls(4).size());
    // The second point has NaN as x, so the vector call fails with 6.
    DOT3 broken[] = {{0, 0, 0}, {std::nan(""), 1, 0}};
    EXPECT_EQ(TQ_MarkVector(broken, 2, 0), 6);
    // The failure adds exactly one stop command to the card.
    EXPECT_EQ(static_cast<int>(Sim().controls(4).size()), stopsBefore + 1);
    EXPECT_EQ(Messages::Texts(), std::vector<std::string>{"Data is nan..."});
    // After the error the dead task refuses data with 19 but still ends with 0.
    EXPECT_EQ(TQ_MarkBufDelay(10), 19);
    EXPECT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_EQ(CountWord(TaskWords(Sim()), kClosing), 0) << "no closing sequence after an error";
    EXPECT_EQ(Messages::Texts().size(), 1u) << "the text is shown once";
    // The next task starts clean.
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    EXPECT_EQ(TQ_MarkBufDelay(10), 0);
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

TEST_F(EngineTask, LayerOutsideTheTablesIsAMarkingError)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    // Layer 300 returns 5 and kills the task, as the NaN data does above.
    EXPECT_EQ(TQ_MarkLayer(300, 0), 5) << "a layer outside the tables is refused, not read";
    EXPECT_EQ(TQ_MarkBufDelay(1), 19);
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

TEST_F(EngineTask, StopFromAnotherThreadEndsACardSpaceWait)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkBufIO(1, 1, 0, 0), 0);
    // With the card reported full, a flush can only wait.
    Sim().SetCardSpaceFill(32767); // the card reports itself full
    auto flush = Later([] { return TQ_MarkFlush(); });
    ASSERT_FALSE(Ready(flush, 200)) << "the flush waits for room on the card";

    // Meanwhile every other marking call is refused at once and changes nothing.
    Messages::Reset();
    // While the flush waits in its thread, marking calls from another thread return 15 at once.
    EXPECT_EQ(TQ_MarkBufIO(2, 2, 0, 0), 15);
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 15);
    EXPECT_TRUE(Messages::Contains("非法同时调用打标函数！"));

    // The stop must end the wait well inside the 500 ms checked below, not through a long
    // time-out.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(TQ_Mark_Stop(0), 0);
    ASSERT_TRUE(Ready(flush, 2000));
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(500));
    EXPECT_EQ(flush.get(), 0);
    Sim().SetCardSpaceFill(-1);
    // The stopped task refuses data with 19 and ends with no closing sequence; the log records the
    // stop.
    EXPECT_EQ(TQ_MarkBufIO(2, 2, 0, 0), 19) << "the stopped task takes nothing more";
    EXPECT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_TRUE(InfoLogHas("运行被停止"));
    EXPECT_EQ(CountWord(TaskWords(Sim()), kClosing), 0);
}

TEST_F(EngineTask, StopEndsACountWaitOnAHeldTask)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    Sim().HoldTask(1);
    // The first call does not wait; the second, asked for while the card is held, blocks.
    ASSERT_EQ(TQ_MarkSetCountAndWait(1), 0) << "the first count word is within the lead";
    auto wait = Later([] { return TQ_MarkSetCountAndWait(1); });
    ASSERT_FALSE(Ready(wait, 200)) << "the card has not reached the first count";
    // The marking call stays held by the waiting thread, so the output call gets 15.
    EXPECT_EQ(TQ_MarkBufIO(1, 1, 0, 0), 15) << "the wait keeps the marking call";
    EXPECT_EQ(TQ_Mark_Stop(0), 0);
    ASSERT_TRUE(Ready(wait, 2000));
    EXPECT_EQ(wait.get(), 0);
    Sim().HoldTask(0);
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

TEST_F(EngineTask, CountWaitReturnsOnceTheCardCatchesUp)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    Sim().HoldTask(1);
    ASSERT_EQ(TQ_MarkSetCountAndWait(1), 0);
    auto wait = Later([] { return TQ_MarkSetCountAndWait(1); });
    ASSERT_FALSE(Ready(wait, 100));
    Sim().HoldTask(0);
    ASSERT_TRUE(Ready(wait, 2000));
    EXPECT_EQ(wait.get(), 0);
    // A count below 1 is refused with 2 and a message.
    EXPECT_EQ(TQ_MarkSetCountAndWait(0), 2);
    EXPECT_TRUE(Messages::Contains("缓存次数不允许小于1"));
    EXPECT_EQ(TQ_MarkEnd(0), 0);
    // The count words carry the running count in their low bits: 1 and then 2, one per accepted
    // call.
    const std::vector<EngineWord> counts = WordsMatching(TaskWords(Sim()), 0xFF000000, 0x62000000);
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[0].word, 0x62000001u);
    EXPECT_EQ(counts[1].word, 0x62000002u);
}

TEST_F(EngineTask, RefusedStartLeavesTheRunningTaskIntact)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkBufIO(1, 1, 0, 0), 0);
    // A second start while the task holds the busy state: refused with 2, silently.
    auto second = Later([] { return TQ_MarkStart(0, 0, 0); });
    ASSERT_TRUE(Ready(second, 2000));
    EXPECT_EQ(second.get(), 2);
    EXPECT_EQ(TQ_MarkBufIO(2, 2, 0, 0), 0) << "the first task still takes data";
    EXPECT_EQ(TQ_MarkEnd(0), 0);
    const std::vector<EngineWord> words = TaskWords(Sim());
    // The outputs of both IO calls (0x20001001 for output 0 and 0x20002002 for output 1) appear
    // before the closing word, so the first task was not disturbed.
    EXPECT_TRUE(InOrder(words, {0x20001001, 0x20002002, kClosing}));
}

TEST_F(EngineTask, LostLinkEndsTheTaskAndTheNextTaskAfterAReopenRuns)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkBufIO(1, 1, 0, 0), 0);
    Sim().DropLink();
    auto calls = Later([] {
        // Both calls run on a worker so that a hang would show as a failed Ready check, not as a
        // stuck test.
        const int flush = TQ_MarkFlush();
        const int end = TQ_MarkEnd(0);
        return std::make_pair(flush, end);
    });
    ASSERT_TRUE(Ready(calls, 5000)) << "nothing waits on a dead link";
    const auto results = calls.get();
    EXPECT_EQ(results.first, 1);
    EXPECT_EQ(results.second, 1);

    // After a lost link, the card must be opened and its settings pushed again before the next
    // task.
    ASSERT_EQ(TQ_InitCard(), 0);
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkBufIO(2, 2, 0, 0), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).endReport, 0x100u);
}

TEST_F(EngineTask, LinkLostAtTheEndStillEndsTheTask)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    // A receive failure is set on command number 85, which the end call sends.
    Sim().FailCommandNumbered(85, 1, SIMCARD_FAIL_CMD_RECV);
    // The end reports the lost link with 1 but still releases the busy state.
    EXPECT_EQ(TQ_MarkEnd(0), 1);
    ASSERT_EQ(TQ_InitCard(), 0);
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0) << "the busy state of the lost task was released";
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

TEST_F(EngineTask, UncreatableOffLineFileIsReportedAndTheTaskStillEnds)
{
    OpenForMarking();
    const OffLineFileBlocked blocked;
    ASSERT_TRUE(blocked.ok());
    // The off-line start returns 0 and shows the message instead of refusing, so the task can
    // still be ended.
    EXPECT_EQ(TQ_MarkStart(2, 0, 0), 0) << "the task opens, so that it can be closed";
    EXPECT_TRUE(Messages::Contains("Can't Open OffLine File"));
    EXPECT_EQ(TQ_MarkBufIO(1, 1, 0, 0), 0);
    // 8 tells the caller the file could not be written.
    EXPECT_EQ(TQ_MarkEnd(0), 8) << "the end tells the caller that nothing was written";
    // The blocking folder is left as it was.
    EXPECT_TRUE(QFileInfo(Env().Path(QStringLiteral("OffLineFile.tmp"))).isDir());
    // The next laser task runs as always.
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

TEST_F(EngineTask, AnOffLineFileTheDiskCutsShortIsReported)
{
    OpenForMarking();
    QFile::remove(Env().Path(QStringLiteral("OffLineFile.tmp")));
    {
        // A short task: its packs fit the stream's buffer and meet the disk
        // only when the file is closed.
        const FullDisk disk(Env().Dir().path());
        ASSERT_EQ(TQ_MarkStart(2, 0, 0), 0);
        ASSERT_EQ(TQ_MarkBufIO(0x3, 0x3, 0, 0), 0);
        // The full disk shows only when the file is closed at the end, which again returns 8.
        EXPECT_EQ(TQ_MarkEnd(0), 8);
    }
    // After the disk frees up on scope exit, a laser task still runs.
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

TEST_F(EngineTask, InitialBufferIsWrittenOnlyWhenItDiffers)
{
    OpenAndLoad();
    const uint32_t address = 0x150000; // NOR: initial-buffer base plus one step
    const std::vector<uint8_t> page = Sim().nor(address, 2048);
    ASSERT_EQ(page.size(), 2048u);
    EXPECT_EQ(page.back(), 0xA5);
    std::vector<uint32_t> words;
    std::vector<uint8_t> unmarked = page;
    // The page's last byte, the top byte of block 15's trailer, is 0xA5. It is cleared before
    // unpacking, and the CRC result is ignored because only the words matter here.
    unmarked.back() = 0;
    UnpackType2(unmarked.data(), 0, words);
    EXPECT_NE(std::find(words.begin(), words.end(), kClosing), words.end());
    EXPECT_EQ(words.front(), 0x57000002u) << "the first event 1 us into the task";

    // Counts the NOR program operations at the given address in the card's flash log.
    const auto programsAt = [&](uint32_t at) {
        int n = 0;
        for (const SimCardFlashOp& op : Sim().flashOps())
            n += op.kind == SIMCARD_FLASH_NOR_PROGRAM && op.address == at;
        return n;
    };
    const int written = programsAt(address);
    EXPECT_GE(written, 1);
    // Pushing unchanged settings must not program the page again.
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    EXPECT_EQ(programsAt(address), written) << "the same buffer is not written again";

    // A different park position changes the buffer, so the page is programmed exactly once more.
    Env().SetKey(QStringLiteral("HARDWARE"), QStringLiteral("MarkEnd_X"), 5.0);
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    EXPECT_EQ(programsAt(address), written + 1) << "another park position changes the buffer";
    bool reloaded = false;
    // The new buffer must also trigger a reload at 0x30000008.
    for (const SimCardFlashOp& op : Sim().flashOps())
        reloaded |= op.kind == SIMCARD_FLASH_RELOAD && op.address == 0x30000008u;
    EXPECT_TRUE(reloaded);
}

TEST_F(EngineTask, InitialBufferIsRightEvenWithoutTheOffLineFile)
{
    OpenAndLoad();
    const std::vector<uint8_t> good = Sim().nor(0x150000, 2048);
    // With the off-line file path blocked, the buffer must be built some other way and still match
    // the earlier bytes.
    const OffLineFileBlocked blocked;
    ASSERT_TRUE(blocked.ok());
    // The page is erased to 0xFF first, so only a fresh write can restore it.
    Sim().WriteNorRaw(0x150000, std::vector<uint8_t>(2048, 0xFF).data(), 2048);
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    EXPECT_EQ(Sim().nor(0x150000, 2048), good);
}

TEST_F(EngineTask, MarkTimeOfTheLastTask)
{
    OpenForMarking();
    // Starts at 1 so that a call that writes nothing still fails the range checks.
    unsigned int us = 1;
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkBufDelay(50000), 0);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_EQ(TQ_GetMarkTime(&us), 0);
    // The 50000 us delay plus the opening and closing words must come to between 50 ms and 60 ms.
    EXPECT_GT(us, 50000u);
    EXPECT_LT(us, 60000u);
}

TEST_F(EngineTask, LinkSpeedTestRunsAsItsOwnEvent)
{
    OpenForMarking();
    // Decoding is off during the test and back on afterwards.
    Sim().SetDecoding(0);
    EXPECT_EQ(TQ_TestSpeed(), 0);
    Sim().SetDecoding(1);
    EXPECT_TRUE(Messages::Contains("缓冲数据大小：97.7 MB"));
    EXPECT_TRUE(Messages::Contains("立即指令次数:  50000 次"));
    const SimCardTaskInfo info = Sim().taskInfo(Sim().CurrentTask());
    // 50000 commands of 4 pages each, 200000 pages.
    EXPECT_EQ(info.pagesReceived, 4u * 50000u);
    // The library is idle again: a task runs.
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

TEST_F(EngineTask, ResetOfTheCardFlashRewritesTheInitialBuffer)
{
    OpenForMarking();
    const std::vector<uint8_t> page = Sim().nor(0x150000, 2048);
    // The page is erased so the reset must write the initial buffer again, byte for byte.
    Sim().WriteNorRaw(0x150000, std::vector<uint8_t>(2048, 0xFF).data(), 2048);
    EXPECT_EQ(TQ_ResetCardFlash(), 0);
    EXPECT_EQ(Sim().nor(0x150000, 2048), page);
}

TEST_F(EngineTask, CardErrorEndsACardSpaceWait)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    ASSERT_EQ(TQ_MarkBufIO(1, 1, 0, 0), 0);
    Sim().SetCardSpaceFill(32767);
    auto flush = Later([] { return TQ_MarkFlush(); });
    ASSERT_FALSE(Ready(flush, 200));
    // Setting error bit 13 ends the waiting flush with 2 and shows the receive-error message.
    Sim().SetErrorBits(1u << 13);
    ASSERT_TRUE(Ready(flush, 2000));
    EXPECT_EQ(flush.get(), 2);
    EXPECT_TRUE(Messages::Contains("板卡接收下发指令出错"));
    Sim().SetCardSpaceFill(-1);
    // The failed task then refuses data with 19.
    EXPECT_EQ(TQ_MarkBufIO(2, 2, 0, 0), 19);
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}

TEST_F(EngineTask, CardErrorEndsTheWaitForTheEndReport)
{
    OpenForMarking();
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    Sim().HoldTask(1);
    auto end = Later([] { return TQ_MarkEnd(0); });
    ASSERT_FALSE(Ready(end, 300)) << "a held card keeps the end waiting";
    // The error ends the wait for the end report; the end still returns 0.
    Sim().SetErrorBits(1u << 13);
    ASSERT_TRUE(Ready(end, 3000));
    EXPECT_EQ(end.get(), 0);
    Sim().HoldTask(0);
}

TEST_F(EngineTask, BeamSplitSwitchingTestReportsEachPath)
{
    OpenAndLoad();
    // Target 5, position 3; planned arrival, feedback and switch all reported.
    Sim().SetVkn(1, 0x00E00005, 3, 0);
    EXPECT_EQ(TQ_TestVknSwitchSpeed(), 0);
    ASSERT_FALSE(Messages::Texts().empty());
    const std::string text = Messages::Texts().back();
    EXPECT_NE(text.find("1光路切换到1光路总时间"), std::string::npos);
    EXPECT_NE(text.find("4光路切换到1光路总时间"), std::string::npos);
    // Three steps take the galvo from position 3 to 5 for the first path, then one per path for
    // the other three paths, 6 commands in all.
    EXPECT_EQ(Sim().commandsNumbered(0x14A).size(), 3u + 3u * 1u)
        << "position 3 stepped to 5 for the first path; the galvo then stays at 5";
    // Bit 30 of the card's outputs must be low once the test ends.
    EXPECT_EQ(Sim().Outputs() & (1ull << 30), 0u) << "output 30 back low";
}
