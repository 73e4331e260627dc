// A document built in the base library marks through the card adapter and
// the card library onto the simulated card: what the card decodes is what
// was drawn, with each layer's laser and scanner values.

#include "CardOnSimFixture.h"
#include "../cardlib/EngineTestSupport.h"

#include "BoxSpliceParam.h"
#include "IOOutputSet.h"
#include "MarkCardInstance.h"
#include "MarkShapeContainer.h"
#include "MarkTool.h"
#include "MarkToolCircle.h"
#include "MarkToolLine.h"
#include "MarkToolPointArraySpiral.h"
#include "MarkToolRectangle.h"
#include "QRulerView.h"
#include "SystemParam.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

namespace {

constexpr uint32_t kClosing = 0x51100001;
constexpr uint32_t kPowerWord = 0x29000000;
constexpr uint32_t kPwmHigh = 0x11000000;
constexpr uint32_t kPwmLow = 0x12000000;
constexpr uint32_t kGateOn = 0x16000001;
// The shipped laser is a fibre laser: its amplifier output follows every
// marked stretch.
constexpr int kAmplifierOutput = 20;
constexpr int kGasOutput = 3;

// The drawing: a line and a rectangle in layer 0, a circle in layer 1
// between them, so the run switches layers twice.
const QPointF kLineFrom(-30, -20);
const QPointF kLineTo(30, -20);
const QPointF kCentre(0, 10);
const double kRadius = 10;
const QRectF kRectangle(15, 25, 20, 10);

struct Position {
    int64_t time;
    uint32_t x, y;
};

// The scanner steps of a task as positions: an x step word and the y step
// word that follows it.
std::vector<Position> StepPositions(const std::vector<EngineWord>& words)
{
    std::vector<Position> out;
    uint32_t x = 0;
    bool haveX = false;
    for (const EngineWord& w : words) {
        if ((w.word & 0xFFE00000) == 0x01000000) {
            x = w.word & 0x1FFFFF;
            haveX = true;
        } else if ((w.word & 0xFFE00000) == 0x01400000 && haveX) {
            out.push_back({w.time, x, w.word & 0x1FFFFF});
            haveX = false;
        }
    }
    return out;
}

class EndToEndTest : public CardOnSimFixture
{
protected:
    void SetUp() override
    {
        CardOnSimFixture::SetUp();
        // Process gas on an output, 5 ms ahead of the first object.
        ASSERT_TRUE(Env().Dir().writeFile("ini/IOUsed.ini", "[OUTPUT]\nPROTECT_BIT=3\nPROTECT_DELAY=5\n"));
        IOOutputSet::Instance()->Read();
        BoxSpliceParam::m_EnableSplice = 0;
        ASSERT_TRUE(card->OpenCard());
        MarkCardInstance::SetMarkCardInstance(card.get());
        ASSERT_EQ(TQ_GetBoxRange(&m_boxSize), 0);
        BuildLayers();
        BuildDocument();
    }

    void TearDown() override
    {
        MarkCardInstance::SetMarkCardInstance(nullptr);
        CardOnSimFixture::TearDown();
    }

    // The values of a layer that differ between the two layers of the run.
    struct Pen {
        double power;     // percent
        double kHz;
        double speed;     // mm/s
        int cornerDelay;  // µs
        int laserOnDelay; // µs; negative: the laser leads the scanner
    };

    static void SetPen(LayerData& layer, const Pen& pen)
    {
        layer.Powers = pen.power;
        layer.MarkHz = pen.kHz;
        layer.Vel = pen.speed;
        layer.RedSpeed = 3000;
        layer.TurningDelay = pen.cornerDelay;
        layer.JumpDelay = 300;
        layer.OpenDelay = pen.laserOnDelay;
        layer.CloseDelay = 100;
    }

    void BuildLayers()
    {
        m_layers = OwnLayers();
        SetPen(m_layers.m_LayerData[0], {50, 20, 1000, 100, 100});
        SetPen(m_layers.m_LayerData[1], {80, 40, 500, 0, -200});
    }

    void BuildDocument()
    {
        m_doc.AddMarkTool(new MarkTool(new MarkToolLine({kLineFrom, kLineTo})));
        auto* circle = new MarkToolCircle(kCentre, kRadius, kRadius, 0, 360);
        circle->SetLayerNumber(1);
        m_doc.AddMarkTool(new MarkTool(circle));
        m_doc.AddMarkTool(new MarkTool(
            new MarkToolRectangle(kRectangle.x(), kRectangle.y(), kRectangle.width(), kRectangle.height())));
    }

    bool Run(MarkType type, MarkShapeContainer* doc = nullptr)
    {
        return RunDocument(doc ? *doc : m_doc, m_layers, type);
    }

    // A millimetre position in 16-bit field units: the field spans the
    // correction box, 65536 units from one edge to the other.
    double FieldUnits(double mm) const
    {
        const double half = m_boxSize / 2.0;
        return (half + mm) / (2.0 * half) * 65536.0;
    }
    // The scanner word carries 32 drive units per field unit; the identity
    // correction of the card maps them back one to one.
    uint32_t DriveUnits(double mm) const
    {
        return static_cast<uint32_t>(std::llround(FieldUnits(mm) * 32.0));
    }
    double Millimetres(uint32_t drive) const
    {
        return drive / 32.0 / 65536.0 * m_boxSize - m_boxSize / 2.0;
    }

    // Times at which the scanner steps onto the point.
    std::vector<int64_t> Arrivals(const std::vector<Position>& steps, QPointF mm) const
    {
        const uint32_t x = DriveUnits(mm.x());
        const uint32_t y = DriveUnits(mm.y());
        std::vector<int64_t> out;
        for (const Position& p : steps)
            if (p.x == x && p.y == y)
                out.push_back(p.time);
        return out;
    }

    SimCardTaskInfo LastTask() { return Sim().taskInfo(Sim().CurrentTask()); }

    double m_boxSize = 0;
    LayerParamEx m_layers;
    MarkShapeContainer m_doc;
};

TEST_F(EndToEndTest, AWorkRunMarksTheDrawingWithEachLayersValues)
{
    const int tasksBefore = Sim().TaskCount();

    EXPECT_TRUE(Run(MarkType_Work));

    ASSERT_EQ(Sim().TaskCount(), tasksBefore + 1);
    const SimCardTaskInfo task = LastTask();
    EXPECT_EQ(task.state, SIMCARD_TASK_FINISHED);
    EXPECT_EQ(task.blockErrors, 0u);
    EXPECT_EQ(task.endReport, 0x0100u);
    EXPECT_TRUE(Messages::Texts().empty());
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());

    const std::vector<EngineWord> words = TaskWords(Sim());
    const uint32_t power50 = kPowerWord | 2047;
    const uint32_t power80 = kPowerWord | 3276;
    const uint32_t on = OutputWord(kAmplifierOutput, 1);
    const uint32_t off = OutputWord(kAmplifierOutput, 0);
    // Each object lights once, after its layer's power; the task closes last.
    EXPECT_TRUE(InOrder(words, {power50, on, off, power80, on, off, power50, on, off, kClosing}));
    EXPECT_EQ(CountWord(words, on), 3);
    EXPECT_EQ(words.back().word, kClosing) << Hex(words.back().word);
    // 20 kHz is 2400 ticks of 48 MHz, 40 kHz 1200, both at half duty.
    EXPECT_TRUE(InOrder(words, {kPwmHigh | 1200, kPwmLow | 1200, kPwmHigh | 600, kPwmLow | 600,
                                kPwmHigh | 1200, kPwmLow | 1200}));

    const std::vector<Position> steps = StepPositions(words);
    const std::vector<int64_t> lightOn = TimesOf(words, on);
    const std::vector<int64_t> lightOff = TimesOf(words, off);
    ASSERT_EQ(lightOn.size(), 3u);
    // (The task's end switches the amplifier off once more.)
    ASSERT_EQ(lightOff.size(), 4u);

    // The line at layer 0's 1000 mm/s: 60 mm in 60 ms after the jump delay,
    // lit from end to end.
    const std::vector<int64_t> lineStart = Arrivals(steps, kLineFrom);
    const std::vector<int64_t> lineEnd = Arrivals(steps, kLineTo);
    ASSERT_FALSE(lineStart.empty());
    ASSERT_FALSE(lineEnd.empty());
    EXPECT_EQ(lineEnd.front() - lineStart.front(), 300 + 60000);
    // The laser follows the scanner by the layer's on and off delays.
    EXPECT_EQ(lightOn[0], lineStart.front() + 300 + 100);
    EXPECT_EQ(lightOff[0], lineEnd.front() + 100);

    // The circle at layer 1's 500 mm/s: every lit step on the circle.
    // It starts at 0°; the laser comes on 200 µs ahead of the scanner, which
    // waits the jump delay there, and goes off 100 µs after it, at the end
    // of a whole pulse (25 µs at 40 kHz).
    const std::vector<int64_t> circleStart = Arrivals(steps, kCentre + QPointF(kRadius, 0));
    ASSERT_FALSE(circleStart.empty());
    EXPECT_EQ(lightOn[1], circleStart.front() + 300 - 200);
    const int64_t from = lightOn[1] + 200;
    const int64_t to = lightOff[1] - 100 - 25;
    const double chordDepth = kRadius * (1 - std::cos(M_PI / 72));
    const double unit = m_boxSize / 2097152.0;
    int onCircle = 0;
    int offCircle = 0;
    for (const Position& p : steps) {
        if (p.time < from || p.time > to)
            continue;
        const double r = std::hypot(Millimetres(p.x) - kCentre.x(), Millimetres(p.y) - kCentre.y());
        if (r > kRadius + 2 * unit || r < kRadius - chordDepth - 2 * unit)
            ++offCircle;
        else
            ++onCircle;
    }
    EXPECT_EQ(offCircle, 0);
    const double seconds = 2 * M_PI * kRadius / 500.0;
    EXPECT_NEAR(to - from, seconds * 1e6, seconds * 1e6 * 0.02);
    EXPECT_GT(onCircle, 10000);

    // The rectangle back at layer 0: the scanner reaches its first corner by
    // the jump, waits the jump delay, then runs the sides at 1000 mm/s with
    // the corner delay at each turn, lit from the first corner to the last.
    std::vector<std::pair<int64_t, QPointF>> corners;
    for (QPointF corner : {kRectangle.topLeft(), kRectangle.topRight(), kRectangle.bottomRight(),
                           kRectangle.bottomLeft()}) {
        const std::vector<int64_t> at = Arrivals(steps, corner);
        ASSERT_FALSE(at.empty()) << corner.x() << "," << corner.y();
        corners.push_back({at.front(), corner});
    }
    std::sort(corners.begin(), corners.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    EXPECT_EQ(lightOn[2] - 100, corners.front().first + 300);
    for (size_t i = 1; i < corners.size(); ++i) {
        const QPointF side = corners[i].second - corners[i - 1].second;
        const int64_t wait = i == 1 ? 300 : 100;
        const int64_t run = std::llround(std::hypot(side.x(), side.y()) * 1000);
        EXPECT_EQ(corners[i].first - corners[i - 1].first, wait + run) << "side " << i;
    }
    EXPECT_GE(lightOff[2] - 100, corners.back().first);

    // The gas is on from before the first light to after the last.
    std::vector<int64_t> gas;
    uint64_t levels = 0;
    for (const SimCardOutputEvent& e : Sim().outputEvents()) {
        if (e.time >= 0 && ((e.levels ^ levels) >> kGasOutput & 1))
            gas.push_back(e.time);
        levels = e.levels;
    }
    ASSERT_EQ(gas.size(), 2u);
    EXPECT_LE(gas[0] + 5000, lightOn[0]);
    EXPECT_GT(gas[1], lightOff[2]);
    EXPECT_TRUE(Env().InfoLog().contains(QString::fromUtf8("运行成功")));
}

TEST_F(EndToEndTest, ARedLightPreviewRunsTheSameRoadWithoutLight)
{
    EXPECT_TRUE(Run(MarkType_RedLight));

    const SimCardTaskInfo task = LastTask();
    EXPECT_EQ(task.endReport, 0x0100u);
    EXPECT_EQ(task.blockErrors, 0u);
    const std::vector<EngineWord> words = TaskWords(Sim());
    EXPECT_EQ(CountWord(words, OutputWord(kAmplifierOutput, 1)), 0);
    EXPECT_EQ(CountWord(words, kGateOn), 0);
    EXPECT_TRUE(WordsMatching(words, 0xFF000000, kPowerWord).empty()) << "no power on a red-light task";
    EXPECT_EQ(words.back().word, kClosing);
    // The same path, at the red-light speed of layer 0: 60 mm at 3000 mm/s.
    const std::vector<Position> steps = StepPositions(words);
    const std::vector<int64_t> lineStart = Arrivals(steps, kLineFrom);
    const std::vector<int64_t> lineEnd = Arrivals(steps, kLineTo);
    ASSERT_FALSE(lineStart.empty());
    ASSERT_FALSE(lineEnd.empty());
    EXPECT_EQ(lineEnd.front() - lineStart.front(), 300 + 20000);
    EXPECT_FALSE(Arrivals(steps, kRectangle.bottomRight()).empty());
}

TEST_F(EndToEndTest, AStopFromTheGuiThreadEndsARunWaitingOnTheCard)
{
    Sim().HoldTask(1);
    std::atomic<bool> returned{false};
    std::atomic<bool> result{true};
    std::thread marking([&] {
        result = Run(MarkType_Work);
        returned = true;
    });
    // The run waits in its list's end once the card holds all the data.
    const bool waiting = QTest::qWaitFor(
        [&] { return Sim().TaskCount() > 0 && LastTask().endOfData; }, kWaitMs);
    EXPECT_FALSE(returned.load());

    card->SetMarkStaus(MarkStatus_Stop);
    card->StopMark();
    const bool ended = QTest::qWaitFor([&] { return returned.load(); }, kWaitMs);
    Sim().HoldTask(0);
    marking.join();

    ASSERT_TRUE(waiting);
    ASSERT_TRUE(ended);
    EXPECT_FALSE(result.load());
    const SimCardTaskInfo task = LastTask();
    EXPECT_TRUE(task.stopped);
    EXPECT_EQ(task.endReport, 0x0200u);
    EXPECT_TRUE(card->IsTrigerStop());
    EXPECT_TRUE(answers.AskedBoxes().isEmpty());

    // The next run marks in full again.
    EXPECT_TRUE(Run(MarkType_Work));
    EXPECT_EQ(LastTask().endReport, 0x0100u);
}

} // namespace

namespace {

using EndToEndDelayTest = EndToEndTest;

// For each switch of the output: how long after the scanner's last step it
// comes (the laser's delays against the scanner).
std::vector<int64_t> AfterTheScanner(const std::vector<EngineWord>& words, uint32_t output)
{
    std::vector<int64_t> out;
    int64_t step = -1;
    for (const EngineWord& w : words) {
        if ((w.word & 0xFF800000) == 0x01000000)
            step = w.time;
        else if (w.word == output)
            out.push_back(w.time - step);
    }
    return out;
}

// The card settings' delay factor changes the unit of the laser delays in the
// layer records, not where the laser switches against the scanner. (Each
// switch's fine-delay reset word, 1 us after it, moves the objects after it
// by that microsecond.)
TEST_F(EndToEndDelayTest, LaserSwitchesAtTheSameTimesWhateverTheDelayFactor)
{
    const uint32_t on = OutputWord(kAmplifierOutput, 1);
    const uint32_t off = OutputWord(kAmplifierOutput, 0);
    ASSERT_TRUE(Run(MarkType_Work));
    const std::vector<EngineWord> plain = TaskWords(Sim());
    EXPECT_TRUE(WordsMatching(plain, 0xFF000000, 0x2C000000).empty()) << "no fine delays at factor 1";

    Env().SetKey(QStringLiteral("LASER"), QStringLiteral("nLaserDelayZoom"), 3);
    ASSERT_EQ(TQ_SetCardParaFile(""), 0);
    ASSERT_TRUE(Run(MarkType_Work));
    const std::vector<EngineWord> zoomed = TaskWords(Sim());
    EXPECT_EQ(TimesOf(zoomed, on).front(), TimesOf(plain, on).front());
    EXPECT_EQ(AfterTheScanner(zoomed, on), AfterTheScanner(plain, on));
    // The three objects' switch-offs (the task's end switches once more).
    std::vector<int64_t> offPlain = AfterTheScanner(plain, off);
    std::vector<int64_t> offZoomed = AfterTheScanner(zoomed, off);
    ASSERT_EQ(offPlain.size(), 4u);
    ASSERT_EQ(offZoomed.size(), 4u);
    offPlain.pop_back();
    offZoomed.pop_back();
    EXPECT_EQ(offZoomed, offPlain);
    EXPECT_EQ(offPlain, (std::vector<int64_t>{100, 100, 100})) << "the off delay";
    EXPECT_EQ(WordsMatching(zoomed, 0xFF000000, 0x2C000000).size(), 4 * TimesOf(plain, on).size())
        << "a fine delay word and its reset at every switch";
}

} // namespace

namespace {

// A point array turned by an angle, as the document's history, ungrouping
// and the clipboard copy it: every copy must draw and mark the dots the
// original draws and marks.
class PointArrayCopiesTest : public EndToEndTest
{
protected:
    void SetUp() override
    {
        EndToEndTest::SetUp();
        SystemParam::Instance()->SetCanvas(80, 80, 0, 0);
        SystemParam::Instance()->SetPasteOffset(0, 0);
        QRulerView::Init();
    }

    static MarkToolPointArraySpiral* MakeArray()
    {
        const QVector<QVector<QPointF>> contours = {
            {{-10, -5}, {10, -5}, {10, 5}, {-10, 5}, {-10, -5}}};
        PointSprialArrayParam param;
        param.m_nGenType = 0;
        param.m_dbDistance = 2.5;
        QVector<QPointF> dots;
        EXPECT_TRUE(GenPointRows(contours, param, dots));
        auto* array = new MarkToolPointArraySpiral(contours, param, dots);
        array->SetToolAngle(30);
        return array;
    }

    // Where the laser comes on: the scanner's place at each switch-on.
    std::vector<QPointF> LitDots()
    {
        const std::vector<EngineWord> words = TaskWords(Sim());
        const uint32_t on = OutputWord(kAmplifierOutput, 1);
        std::vector<QPointF> lit;
        QPointF at;
        uint32_t x = 0;
        for (const EngineWord& w : words) {
            if ((w.word & 0xFFE00000) == 0x01000000)
                x = w.word & 0x1FFFFF;
            else if ((w.word & 0xFFE00000) == 0x01400000)
                at = QPointF(Millimetres(x), Millimetres(w.word & 0x1FFFFF));
            else if (w.word == on)
                lit.push_back(at);
        }
        return lit;
    }

    struct Outcome {
        QImage drawn;
        std::vector<QPointF> marked;
        int split = 0;
    };

    // What the view's document draws (nothing selected, so no frame) and
    // marks, and how many parts the array splits into.
    Outcome Observe(QRulerView& view)
    {
        MarkShapeContainer* doc = view.GetMarkTools();
        QVector<bool> selected;
        for (int i = 0; i < doc->Size(); ++i) {
            selected.append((*doc)[i]->GetTool()->IsSelected());
            (*doc)[i]->GetTool()->SetSelected(false);
        }
        Outcome out;
        out.drawn = view.grab().toImage();
        EXPECT_TRUE(Run(MarkType_Work, doc));
        out.marked = LitDots();
        for (MarkTool* leaf : doc->SelectMarkTools(false)) {
            if (auto* array = dynamic_cast<MarkToolPointArraySpiral*>(leaf->GetTool())) {
                QVector<MarkTool*> parts;
                array->Split(parts);
                out.split += parts.size();
                qDeleteAll(parts);
            }
        }
        for (int i = 0; i < doc->Size(); ++i)
            (*doc)[i]->GetTool()->SetSelected(selected[i]);
        return out;
    }
};

TEST_F(PointArrayCopiesTest, EveryExactCopyDrawsAndMarksTheSameDots)
{
    const struct {
        const char* path;
        std::function<void(QRulerView&)> copy;
    } paths[] = {
        {"undo and redo", [](QRulerView& v) { v.Undo(); v.Redo(); }},
        {"ungroup", [](QRulerView& v) { v.Combine(); v.UnCombine(); }},
        {"a group through the history", [](QRulerView& v) { v.Combine(); v.Undo(); v.Redo(); }},
        {"paste at no offset", [](QRulerView& v) {
             v.CopySelectObj();
             v.Paste();
             v.GetMarkTools()->RemoveAt(0);
         }},
    };
    for (const auto& p : paths) {
        SCOPED_TRACE(p.path);
        QRulerView view;
        view.resize(824, 624);
        view.ResetView();
        view.AddMarkTool(new MarkTool(MakeArray()));
        const Outcome original = Observe(view);
        ASSERT_EQ(original.marked.size(), 24u);
        ASSERT_EQ(original.split, 24);

        p.copy(view);
        EXPECT_EQ(view.GetMarkTools()->Size(), 1);
        const Outcome copy = Observe(view);
        EXPECT_EQ(copy.split, original.split);
        EXPECT_EQ(copy.marked.size(), original.marked.size());
        for (size_t i = 0; i < std::min(copy.marked.size(), original.marked.size()); ++i) {
            EXPECT_NEAR(copy.marked[i].x(), original.marked[i].x(), 1e-3) << "dot " << i;
            EXPECT_NEAR(copy.marked[i].y(), original.marked[i].y(), 1e-3) << "dot " << i;
        }
        EXPECT_TRUE(copy.drawn == original.drawn);
    }
}

} // namespace
