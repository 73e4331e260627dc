// A document that marks one product per encoder pass: the fly steps through
// the real card adapter and card library on the simulated card, whose
// encoder the test moves and whose encoder waits really hold the task.
#include "CardOnSimFixture.h"
#include "../cardlib/EngineTestSupport.h"

#include "Conveyra.h"
#include "MarkCardInstance.h"
#include "MarkShapeContainer.h"
#include "MarkToolLine.h"

#include <atomic>
#include <thread>

namespace {
constexpr uint32_t kEncoderReset = 0x61000000;
constexpr uint32_t kEncoderMark = 0x61000001;
constexpr uint32_t kCountWord = 0x62000000;
constexpr uint32_t kEncoderSource = 3;
constexpr int kWaitMs = 10000;

class FlyOnSimTest : public CardOnSimFixture
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        Env().SetKey("FLY", "nEncRange", 1000000);
        SystemParam::Instance()->SetCanvas(100, 100, 0, 0);
        ASSERT_TRUE(card->OpenCard());
        MarkCardInstance::SetMarkCardInstance(card.get());
        layers = OwnLayers();
        // The line takes a tenth of a second on the card.
        layers.m_LayerData[0].Vel = 100;
    }
    void TearDown() override
    {
        if (marking.joinable())
            marking.join();
        MarkCardInstance::SetMarkCardInstance(nullptr);
        CardOnSimFixture::TearDown();
    }

    Conveyra* Fly(int operation)
    {
        auto* step = new Conveyra;
        step->m_FlyOperation = operation;
        doc.AddMarkTool(new MarkTool(step));
        return step;
    }
    void Line() { doc.AddMarkTool(new MarkTool(new MarkToolLine({QPointF(-5, 0), QPointF(5, 0)}))); }

    // Plays the run box on a marking thread of its own.
    void StartRun()
    {
        finished = false;
        card->SetMarkStaus(MarkStatus_Marking);
        card->SetMarkType(MarkType_Work);
        card->DownLayerPara(&layers, LayerParamEx::LayerCount);
        marking = std::thread([this] {
            result = doc.StartMark(false, false, &layers);
            card->SetMarkStaus(MarkStatus_Stop);
            finished = true;
        });
    }
    bool WaitFinished()
    {
        const bool done = SimCardControl::waitUntil([this] { return finished.load(); }, kWaitMs);
        if (done)
            marking.join();
        return done;
    }

    // Nothing before the run's task has reached the card.
    bool HasTask() { return Sim().CurrentTask() >= 0; }
    std::vector<EngineWord> Words() { return HasTask() ? TaskWords(Sim()) : std::vector<EngineWord>(); }
    int CountWords() { return static_cast<int>(WordsMatching(Words(), 0xFFFF0000, kCountWord).size()); }
    // Values of the encoder waits the card has got past, in order.
    std::vector<uint32_t> EncoderWaits()
    {
        std::vector<uint32_t> values;
        for (const SimCardWaitEvent& w : Sim().waitEvents())
            if (w.source == kEncoderSource)
                values.push_back(w.value);
        return values;
    }
    bool Blocked() { return HasTask() && Sim().taskInfo(Sim().CurrentTask()).blockedAtWait == 1; }

    LayerParamEx layers;
    MarkShapeContainer doc;
    std::thread marking;
    std::atomic<bool> finished{false};
    std::atomic<bool> result{false};
};

int Find(const std::vector<EngineWord>& words, uint32_t mask, uint32_t value, int from = 0)
{
    for (int i = from; i < static_cast<int>(words.size()); ++i)
        if ((words[i].word & mask) == value)
            return i;
    return -1;
}
}

TEST_F(FlyOnSimTest, EachEncoderPassMarksOneProductAndTheHostStaysTwoPassesAhead)
{
    SystemParam::Instance()->FlyMarkSetEncRangeEn(true);
    Fly(Conveyra::ResetEncoder);
    Fly(Conveyra::WaitEncode)->SetEncPos(500);
    Line();
    Fly(Conveyra::JumpToEncode)->m_BufCnt = 2;
    Sim().SetWaitsBlock(1);
    Sim().SetPacing(1.0);
    Sim().SetEncoder(0);
    StartRun();

    // The card holds at the first wait; the host queued three passes and
    // waits for the card.
    ASSERT_TRUE(SimCardControl::waitUntil([this] { return Blocked() && CountWords() == 3; }, kWaitMs));
    EXPECT_TRUE(EncoderWaits().empty());
    EXPECT_EQ(Sim().CountProgress(), 0u);
    EXPECT_FALSE(finished);

    for (uint32_t pass = 1; pass <= 3; ++pass) {
        SCOPED_TRACE(pass);
        // The product passes: the count goes past 500, and back below 495
        // before the card reaches the next pass's wait.
        Sim().SetEncoder(501);
        Sim().SetEncoder(0);
        ASSERT_TRUE(SimCardControl::waitUntil([&] { return Sim().CountProgress() == pass && Blocked(); }, kWaitMs));
        ASSERT_TRUE(SimCardControl::waitUntil([&] { return CountWords() == int(pass) + 3; }, kWaitMs));
        std::vector<uint32_t> expected;
        for (uint32_t i = 0; i < pass; ++i)
            expected.insert(expected.end(), {495, 500});
        EXPECT_EQ(EncoderWaits(), expected);
    }
    EXPECT_EQ(CountWords(), 6);

    // The first pass in the card's words: the reset, the two encoder waits,
    // the line, the pass's count word.
    const std::vector<EngineWord> words = Words();
    const int reset = Find(words, 0xFFFFFFFF, kEncoderReset);
    const int firstWait = Find(words, 0xFFFF7FFF, 0x51630020, reset);
    const int secondWait = Find(words, 0xFFFF7FFF, 0x51630020, firstWait + 1);
    const int line = Find(words, 0xFF000000, 0x01000000, secondWait);
    const int count = Find(words, 0xFFFFFFFF, kCountWord | 1, line);
    EXPECT_GE(reset, 0);
    EXPECT_GT(firstWait, reset);
    EXPECT_GT(secondWait, firstWait);
    EXPECT_GT(line, secondWait);
    EXPECT_GT(count, line);
    EXPECT_EQ(Find(words, 0xFFFFFFFF, kEncoderReset, reset + 1), -1) << "the jump goes back to the wait";

    // A stop from this thread ends the run; the card reports the stop.
    card->SetMarkStaus(MarkStatus_Stop);
    card->StopMark();
    ASSERT_TRUE(WaitFinished());
    EXPECT_FALSE(result);
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).endReport, 0x0200u);

    // The next run completes.
    Sim().SetPacing(0);
    doc.ReleaseData();
    Fly(Conveyra::ResetEncoder);
    Line();
    StartRun();
    ASSERT_TRUE(WaitFinished());
    EXPECT_TRUE(result);
    const SimCardTaskInfo next = Sim().taskInfo(Sim().CurrentTask());
    EXPECT_EQ(next.state, SIMCARD_TASK_FINISHED);
    EXPECT_EQ(next.endReport, 0x0100u);
}

TEST_F(FlyOnSimTest, TheRelativeVariantWaitsForADistanceFromTheMarkWord)
{
    SystemParam::Instance()->FlyMarkSetEncRangeEn(false);
    Fly(Conveyra::WaitEncode)->SetEncPos(500);
    Line();
    StartRun();
    ASSERT_TRUE(WaitFinished());
    EXPECT_TRUE(result);
    const std::vector<EngineWord> words = Words();
    const int mark = Find(words, 0xFFFFFFFF, kEncoderMark);
    const int line = Find(words, 0xFF000000, 0x01000000, mark);
    EXPECT_GE(mark, 0);
    EXPECT_GT(line, mark);
    EXPECT_EQ(EncoderWaits(), std::vector<uint32_t>({500}));
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).endReport, 0x0100u);
}
