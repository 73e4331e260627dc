// Scroll marking end to end on an old-box card: lines along Y at five X
// positions, carried past the scanner by axis 1.

#include "BoxFileText.h"
#include "EngineTestSupport.h"

#include <cmath>

namespace {

constexpr uint32_t kGateOn = 0x16000001;
constexpr double kFieldMm = 200.0;
constexpr double kSpeed = 30.0; // mm/s
const double kLineX[5] = {-20, -10, 0, 10, 20};

// The X field units of the old-box converter over the 200 mm field.
int64_t FieldX(double mm)
{
    return static_cast<int64_t>((mm + kFieldMm / 2) * 65535.0 / kFieldMm);
}

class Scroll : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        SetLaserType(0);
        ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/Default.box"),
                                          QByteArray::fromStdString(BoxFileText::Field(kFieldMm).Text())));
        ASSERT_TRUE(Env().Dir().writeFile(QStringLiteral("ini/Card1AxisPara.ini"),
                                          "[AXIS1]\nScrew=5\nPulsePreScrew=1000\nReduce=1\n"
                                          "[SYSTEM]\nMaxVel=100\nMaxAcc=2000\n"));
    }

    void TearDown() override
    {
        TQ_SetRotateMarkPara(0, 0, kSpeed, 1.0);
        EngineFixture::TearDown();
    }

    static void Lines(int from, int to)
    {
        for (int i = from; i < to; ++i) {
            DOT3 line[] = {{kLineX[i], -10, 0}, {kLineX[i], 10, 0}};
            ASSERT_EQ(TQ_MarkVector(line, 2, 0), 0);
        }
    }
};

} // namespace

TEST_F(Scroll, LinesMeetTheAxisRunOnAnOldBoxCard)
{
    OpenForMarking(0x46);
    ASSERT_EQ(TQ_SetRotateMarkPara(1, 0, kSpeed, 1.0), 0);
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    Lines(0, 5);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    const SimCardTaskInfo info = Sim().taskInfo(Sim().CurrentTask());
    EXPECT_EQ(info.endReport, 0x100u);
    const std::vector<EngineWord> words = TaskWords(Sim());

    EXPECT_TRUE(WordsMatching(words, 0xFF000000, 0x05000000).empty()) << "no line marker";
    // X words are only the ramps near home: the scanner's own X steps are blanked.
    for (const EngineWord& w : WordsMatching(words, 0xFFFF0000, 0x01000000))
        EXPECT_NEAR(static_cast<double>(w.word & 0xFFFF), 32767.0, 300.0) << Hex(w.word);

    // Two axis runs, in the parameter order of the axis interface.
    std::vector<uint32_t> axis;
    for (const EngineWord& w : words) {
        const uint32_t kind = w.word >> 24;
        if ((kind >= 0x40 && kind <= 0x43) || kind == 0x84)
            axis.push_back(kind);
    }
    EXPECT_EQ(axis, (std::vector<uint32_t>{0x42, 0x41, 0x43, 0x40, 0x84, 0x42, 0x41, 0x43, 0x40, 0x84}));

    // Each line's laser comes on when the axis, at 80 % of the set speed,
    // has covered the distance from the previous one.
    const std::vector<int64_t> on = TimesOf(words, kGateOn);
    ASSERT_EQ(on.size(), 5u);
    const double v = 0.8 * kSpeed / (kFieldMm / 65535.0 * 1e6);
    for (size_t k = 1; k < on.size(); ++k) {
        const int64_t dp = FieldX(kLineX[k]) - FieldX(kLineX[k - 1]);
        EXPECT_EQ(on[k] - on[k - 1], static_cast<int64_t>(dp / v)) << "line " << k;
    }
    // A ramp follows each line while it is lit.
    for (const int64_t t : on) {
        int ramp = 0;
        for (const EngineWord& w : WordsMatching(words, 0xFFFF0000, 0x01000000))
            ramp += w.time > t - 200 && w.time < t + 21000;
        EXPECT_GT(ramp, 100) << t;
    }
}

TEST_F(Scroll, AFlushBetweenTwoGroupsSendsEveryLineOnce)
{
    OpenForMarking(0x46);
    ASSERT_EQ(TQ_SetRotateMarkPara(1, 0, kSpeed, 1.0), 0);
    ASSERT_EQ(TQ_MarkStart(0, 0, 0), 0);
    Lines(0, 2);
    ASSERT_EQ(TQ_MarkFlush(), 0);
    Lines(2, 5);
    ASSERT_EQ(TQ_MarkEnd(0), 0);
    EXPECT_EQ(Sim().taskInfo(Sim().CurrentTask()).endReport, 0x100u);
    const std::vector<EngineWord> words = TaskWords(Sim());
    EXPECT_EQ(CountWord(words, kGateOn), 5);
    EXPECT_EQ(CountWord(words, 0x84000001), 4) << "a picture per group";
}

TEST_F(Scroll, NewBoxCardRefusesTheStart)
{
    OpenForMarking();
    ASSERT_EQ(TQ_SetRotateMarkPara(1, 0, kSpeed, 1.0), 0);
    const int first = Sim().CommandCount();
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 2);
    for (const SimCardCommand& c : Sim().commandsNumbered(83, first))
        EXPECT_FALSE(c.p1 == 1 && c.p2 == 0) << "no task was opened";
    EXPECT_TRUE(InfoLogHas("scroll marking needs an old-box card"));
    EXPECT_TRUE(Env().ErrorLog().contains(QStringLiteral("scroll marking needs an old-box card")));
    EXPECT_EQ(TQ_MarkEnd(0), 19);
    // Without scroll marking the card marks as before.
    ASSERT_EQ(TQ_SetRotateMarkPara(0, 0, kSpeed, 1.0), 0);
    EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
    EXPECT_EQ(TQ_MarkEnd(0), 0);
}
