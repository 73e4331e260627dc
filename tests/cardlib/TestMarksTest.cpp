// The calibration test marks as the card receives them: the test grid and
// the X/Y guide in field units around the centre, with the field correction
// switched off.

#include "EngineTestSupport.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr uint32_t kNoCorrectionSelect = 0x04000002;
constexpr uint32_t kGateOn = 0x16000001;

// Drive units of a test-mark field position (marks are offset by 0.2).
uint32_t MarkDrive(int field)
{
    return static_cast<uint32_t>(std::llround(32.0 * (field + 0.2)));
}

using Position = std::pair<uint32_t, uint32_t>;

// The scanner positions stepped to after the first word equal to from.
std::vector<Position> StepsAfter(const std::vector<EngineWord>& words, uint32_t from)
{
    std::vector<Position> out;
    const int start = FindWord(words, from);
    uint32_t x = 0;
    for (size_t i = start < 0 ? words.size() : static_cast<size_t>(start); i < words.size(); ++i) {
        const uint32_t w = words[i].word;
        if ((w & 0xFFE00000) == 0x01000000)
            x = w & 0x1FFFFF;
        else if ((w & 0xFFE00000) == 0x01400000)
            out.push_back({x, w & 0x1FFFFF});
    }
    return out;
}

bool Visits(const std::vector<Position>& steps, int x, int y)
{
    return std::find(steps.begin(), steps.end(), Position{MarkDrive(x), MarkDrive(y)}) != steps.end();
}

int StepsAtY(const std::vector<Position>& steps, int y)
{
    return static_cast<int>(std::count_if(steps.begin(), steps.end(),
                                          [y](const Position& p) { return p.second == MarkDrive(y); }));
}

class TestMarks : public EngineFixture
{
protected:
    // A fresh card with a plain laser: one gate word per lit polyline.
    void Reopen()
    {
        FreshCard();
        SetLaserType(0);
        OpenForMarking();
    }

    template <class Body>
    std::vector<EngineWord> Task(Body&& body)
    {
        EXPECT_EQ(TQ_MarkStart(0, 0, 0), 0);
        body();
        EXPECT_EQ(TQ_MarkEnd(0), 0);
        return TaskWords(Sim());
    }

    void SetRecord(uint32_t boxType, uint32_t flags, uint32_t mirror1)
    {
        SBoxPara record{};
        ASSERT_EQ(TQ_GetCaliPara(&record), 0);
        record.nBoxType = boxType;
        record.nCaliFlags = flags;
        record.bInvMirror1 = mirror1;
        ASSERT_EQ(TQ_SetCaliPara(&record), 0);
    }
};

} // namespace

TEST_F(TestMarks, GridOfTheDefaultRecord)
{
    struct Row {
        uint32_t boxType;
        bool innerLines;
        int polylines;
    };
    for (const Row row : {Row{0, true, 40}, Row{1, false, 36}}) {
        SCOPED_TRACE(row.boxType);
        Reopen();
        SetRecord(row.boxType, 0, 0);
        const auto words = Task([] { EXPECT_EQ(TQ_MarkTestRect(), 0); });
        const std::vector<Position> steps = StepsAfter(words, kNoCorrectionSelect);
        ASSERT_FALSE(steps.empty()) << "the marks come after the no-correction select word";
        EXPECT_EQ(MarkDrive(7768), 248582u);
        EXPECT_EQ(MarkDrive(57768), 1848582u);
        for (const Position& corner : {Position{7768, 7768}, Position{7768, 57768}, Position{57768, 57768},
                                      Position{57768, 7768}})
            EXPECT_TRUE(Visits(steps, static_cast<int>(corner.first), static_cast<int>(corner.second)));
        // The centre lines in both, the quarter lines only in the 25-point grid.
        EXPECT_GT(StepsAtY(steps, 32768), 100);
        EXPECT_EQ(StepsAtY(steps, 20268) > 100, row.innerLines);
        EXPECT_EQ(StepsAtY(steps, 45268) > 100, row.innerLines);
        // Border, lines, guide and the 32 strokes of the 24 labels, each lit once.
        EXPECT_EQ(CountWord(words, kGateOn), row.polylines);
        EXPECT_TRUE(Visits(steps, 39018, 35893)) << "the guide";
    }
}

TEST_F(TestMarks, MirroringFollowsTheMarkedFlagsOnly)
{
    struct Row {
        const char* name;
        uint32_t flags;
        int guideMode;
        bool mirrored;
    };
    const Row rows[] = {{"flags marked", 0xA5000001, 1, true},
                        {"marker byte wrong", 0x5A000001, 1, false},
                        {"guide mode 2", 0xA5000001, 2, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reopen();
        SetRecord(0, row.flags, 1);
        const auto words = Task([&] { EXPECT_EQ(TQ_MarkGuideXY(row.guideMode), 0); });
        const std::vector<Position> steps = StepsAfter(words, kNoCorrectionSelect);
        const int a = row.mirrored ? 65536 - 39018 : 39018;
        const int b = row.mirrored ? 65536 - 35893 : 35893;
        EXPECT_TRUE(Visits(steps, a, 35893));
        EXPECT_TRUE(Visits(steps, b, 35893));
        EXPECT_TRUE(Visits(steps, b, 42143));
    }
}

TEST_F(TestMarks, WithoutATaskTheMarksAreRefusedOnce)
{
    Reopen();
    EXPECT_EQ(TQ_MarkTestRect(), 16);
    EXPECT_EQ(TQ_MarkGuideXY(1), 16);
    EXPECT_EQ(Messages::Texts(), (std::vector<std::string>{"mark not start...", "mark not start..."}));
}
