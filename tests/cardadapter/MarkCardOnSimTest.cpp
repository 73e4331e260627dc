/*
 * Runs the mark card adapter against a simulated card (Sim) and the settings file (Env), checking
 * card identification on open, a full list run, stop, pause and resume of a held run, input and
 * output caches and wait information. QueueJob downloads the layer table, opens a list and queues
 * a square, an output change, a delay and a dot; StartMark then ends the list and the simulator
 * reports the task's state. Threaded tests hold the task so the run stays in its end, act from the
 * test thread, then release the task before joining.
 */
#include "CardOnSimFixture.h"

#include <atomic>
#include <thread>

namespace {
class MarkCardOnSimTest : public CardOnSimFixture
{
protected:
    // The card-library code of the configured laser type in the settings file.
    int LaserCode() { return Env().Key("LASER", "LASER_TYPE").toInt(); }

    // Queues a small job: a square, an output change, a delay and a dot.
    void QueueJob(LayerParamEx& table)
    {
        // The layers are downloaded before InitList opens the list.
        card->DownLayerPara(&table, LayerParamEx::LayerCount);
        card->InitList(0);
        // The fifth point repeats the first, closing the square.
        DOT3 square[5] = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}, {0, 0, 0}};
        card->AddList(square, 5, 1);
        card->AddBufOutput(0x10, 0x10, 0, 0);
        card->AddBufDelay(2000);
        card->AddMarkPoint(table, 1, DOT3{5, 5, 0}, 0.5);
    }
};
}

TEST_F(MarkCardOnSimTest, OpensTheCardAndNamesItByItsHardwareWord)
{
    // Setting 3 at bit 24 changes the expected name to -5500 and drops motion; values at bit 5
    // change the expected laser type and code.
    const struct {
        uint32_t hardware;
        const char* text;
        bool motion;
        int laserCode;
    } cases[] = {
        {SIMCARD_HW_V60, "FIBER-60-5000", true, 2},
        {SIMCARD_HW_V60 | (3u << 24), "FIBER-60-5500", false, 2},
        {SIMCARD_HW_V60 | (3u << 5), "SPI-60-5000", true, 3},
        {SIMCARD_HW_V50 | (2u << 5), "YAG-50-5000", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each row starts from a reset card and reloaded parameters and opens its own TQMarkCard.
        FreshCard();
        MarkingMParam_TQ::Instance()->InitParaData();
        Sim().SetHardwareWord(c.hardware);
        TQMarkCard fresh;
        ASSERT_TRUE(fresh.OpenCard());
        EXPECT_EQ(fresh.GetCardVersion(), QString::fromLatin1(c.text));
        EXPECT_EQ(fresh.HasMotion(), c.motion);
        // Open writes the detected laser code into the settings, where LaserCode reads it back.
        EXPECT_EQ(LaserCode(), c.laserCode);
        // Open also leaves a scan step limit of 1000 in the settings.
        EXPECT_EQ(Env().Key("SCAN", "nScanStepLimit").toInt(), 1000);
        SimCardScanner scanner{};
        Sim().GetScanner(&scanner);
        EXPECT_GE(scanner.immediateMoves, 1u);
        fresh.CloseCard();
        EXPECT_FALSE(Sim().IsOpen());
        // A successful open asks no message box.
        EXPECT_TRUE(answers.AskedBoxes().isEmpty());
    }
}

TEST_F(MarkCardOnSimTest, AFibreTypeRefusedByAnOldCardIsCorrectedByTheDetectedType)
{
    // Version byte 0x34 carrying a YAG laser; the shipped settings say fibre.
    Sim().SetHardwareWord(0x114u | (2u << 5));
    ASSERT_EQ(LaserCode(), 2);

    ASSERT_TRUE(card->OpenCard());

    // The card library did refuse the first push, with its own message.
    EXPECT_TRUE(Messages::Contains("Fiber卡版本过低"));
    EXPECT_EQ(card->GetCardVersion(), "YAG-34-5000");
    // The settings now hold code 0 in place of 2.
    EXPECT_EQ(LaserCode(), 0);
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());
}

TEST_F(MarkCardOnSimTest, ARefusedPushWithoutDetectionClosesTheCardWithAMessage)
{
    // With detection off, the refused push is not corrected and the open fails.
    Env().SetKey("LASER", "AutoSetCardType", 0);
    MarkingMParam_TQ::Instance()->InitParaData();
    Sim().SetHardwareWord(0x114u | (2u << 5));
    // Queues the answer for the message box the failed open shows.
    answers.AnswerNextBox(QMessageBox::Ok);

    EXPECT_FALSE(card->OpenCard());

    EXPECT_TRUE(Messages::Contains("Fiber卡版本过低"));
    ASSERT_EQ(answers.AskedBoxes().size(), 1);
    EXPECT_EQ(answers.AskedBoxes()[0].request.title, QString::fromUtf8("参数加载失败"));
    EXPECT_FALSE(answers.AskedBoxes()[0].request.text.isEmpty());
    EXPECT_FALSE(Sim().IsOpen());
    // The settings keep code 2 and the version reads "-1".
    EXPECT_EQ(LaserCode(), 2);
    EXPECT_EQ(card->GetCardVersion(), "-1");
}

TEST_F(MarkCardOnSimTest, AListRunsOnTheCardToItsEndReport)
{
    ASSERT_TRUE(card->OpenCard());
    LayerParamEx table = OwnLayers();
    card->SetMarkStaus(MarkStatus_Marking);
    card->SetMarkType(MarkType_Work);
    // Counted before the run so the checks below see exactly one new task per list.
    const int tasksBefore = Sim().TaskCount();

    QueueJob(table);
    card->StartMark();

    ASSERT_EQ(Sim().TaskCount(), tasksBefore + 1);
    const SimCardTaskInfo task = Sim().taskInfo(Sim().CurrentTask());
    EXPECT_EQ(task.state, SIMCARD_TASK_FINISHED);
    EXPECT_EQ(task.endReport, 0x0100u);
    EXPECT_EQ(task.blockErrors, 0u);
    EXPECT_GT(task.words, 0u);
    bool outputOn = false;
    // Looks for an event at a non-negative time with output bit 0x10 set, the change AddBufOutput
    // queued.
    for (const SimCardOutputEvent& e : Sim().outputEvents())
        outputOn = outputOn || (e.time >= 0 && (e.levels & 0x10));
    EXPECT_TRUE(outputOn);
    EXPECT_GE(card->MarkBufferTime(), 2.0);
    EXPECT_FALSE(card->IsTrigerStop());

    // The list is closed: a further end runs nothing, a new list is a new task.
    card->StartMark();
    EXPECT_EQ(Sim().TaskCount(), tasksBefore + 1);
    card->InitList(0);
    card->StartMark();
    EXPECT_EQ(Sim().TaskCount(), tasksBefore + 2);
}

TEST_F(MarkCardOnSimTest, StopPauseAndResumeReachARunWaitingForItsEnd)
{
    ASSERT_TRUE(card->OpenCard());
    LayerParamEx table = OwnLayers();
    // Keeps the simulated task from finishing, so StartMark stays in its end until released.
    Sim().HoldTask(1);
    std::atomic<bool> returned{false};
    std::thread run([&] {
        QueueJob(table);
        card->StartMark();
        returned = true;
    });
    // The run waits in its end once the card has all the data.
    const bool waiting = SimCardControl::waitUntil(
        [&] { return Sim().TaskCount() > 0 && Sim().taskInfo(Sim().CurrentTask()).endOfData; }, kWaitMs);

    // Pause and resume are sent only when the wait succeeded; either way the stop and release
    // below run so the thread always ends.
    if (waiting) {
        card->PauseMark();
        EXPECT_TRUE(SimCardControl::waitUntil([&] { return Sim().taskInfo(Sim().CurrentTask()).paused; }, kWaitMs));
        card->ReStartMark();
        EXPECT_TRUE(SimCardControl::waitUntil([&] { return !Sim().taskInfo(Sim().CurrentTask()).paused; }, kWaitMs));
        EXPECT_FALSE(returned.load());
    }
    card->StopMark();
    const bool ended = QTest::qWaitFor([&] { return returned.load(); }, kWaitMs);
    // Releases the task before joining, so the run thread is not left waiting.
    Sim().HoldTask(0);
    run.join();

    // Assertions come after the join: leaving the test with a joinable std::thread would call
    // std::terminate.
    ASSERT_TRUE(waiting);
    ASSERT_TRUE(ended);
    const SimCardTaskInfo task = Sim().taskInfo(Sim().CurrentTask());
    EXPECT_TRUE(task.stopped);
    EXPECT_EQ(task.endReport, 0x0200u);
    EXPECT_TRUE(card->IsTrigerStop());
    EXPECT_FALSE(Sim().controls(0x1).empty());
    EXPECT_FALSE(Sim().controls(0x2).empty());

    // The next run starts afresh.
    card->InitList(0);
    EXPECT_FALSE(card->IsTrigerStop());
    card->StartMark();
}

TEST_F(MarkCardOnSimTest, InputsAndOutputsReachTheCardAndTheCaches)
{
    ASSERT_TRUE(card->OpenCard());
    Sim().SetInputs(0x00800010);
    // The input cache follows the card with a delay, hence the wait; 0x10 in the word is input bit
    // 4.
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->GetInput() == 0x00800010u; }, kWaitMs));
    EXPECT_TRUE(card->GetInputBit(4));

    card->SetOutputBit(3, 1);
    card->SetOutput(0xF00, 0x500);
    // Bit 3 and the value 0x500 under mask 0xF00 both reach the outputs, giving 0x508 under 0xF08.
    EXPECT_EQ(Sim().Outputs() & 0xF08u, 0x508u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->GetOutputBit(3) && card->GetOutputBit(10); }, kWaitMs));
    card->SetOutputBit(3, 0);
    EXPECT_EQ(Sim().Outputs() & 0x8u, 0u);

    // Preset to 7 so the test sees it overwritten with 0.
    unsigned int alarm = 7;
    EXPECT_EQ(card->SystemIsAlarm(alarm), 0);
    EXPECT_EQ(alarm, 0u);
    EXPECT_GE(card->GetMarkInfo(), 0);
}

TEST_F(MarkCardOnSimTest, WaitInformationIsTheCardLibrarysTextDecoded)
{
    ASSERT_TRUE(card->OpenCard());
    // Offline mode makes the simulated card report a wait text.
    Sim().SetOffLineMode(1);
    EXPECT_TRUE(card->GetWaitInfo().contains(QString::fromUtf8("脱机模式\r\n")));
    card->CloseCard();
    // A closed card answers with empty text.
    EXPECT_EQ(card->GetWaitInfo(), QString());
}
