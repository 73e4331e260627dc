// The step and fly plug-ins' costs: an absolute camera reply of 1 MiB (about
// 60,000 points and 5,000 circles at 72 steps per circle) parsed and applied
// into a card that does nothing, with layers of their own (argument 1) and
// with every layer standing for the global default (argument 0), whose dots
// share one copy of the layer table with the default put in; the parse
// alone; and the searches of a fly jump and a cursor jump over a run list of
// 10,000 objects, the step they look for at its end. The operation log's
// per-dot notes are off, as the card's own cost is not what is measured.

#include "BenchMain.h"
#include "Conveyra.h"
#include "IMarkCardBase.h"
#include "LayerData.h"
#include "MarkCardInstance.h"
#include "MarkShapeContainer.h"
#include "MarkToolCCD.h"
#include "MarkToolCursor.h"
#include "ProgramDir.h"
#include "SystemParam.h"
#include "TempProgramDir.h"
#include "ToolFactory.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <memory>

namespace {

// A marking card that takes everything and does nothing with it.
class NullCard : public IMarkCardBase
{
public:
    ~NullCard() override { CloseCard(); }
    void StartMark() override {}
    void StopMark() override {}
    void PauseMark() override {}
    void ReStartMark() override {}
    void ResetCardFlash() override {}
    int GetAlarmTime() override { return 0; }
    bool SetAlarmTime(int) override { return true; }

protected:
    int SystemIsAlarmSub(unsigned int&) override { return 0; }
    int GetMarkInfoSub() override { return 0; }
    int GetScanStateSub() override { return 0; }
    QString GetWaitInfoSub() override { return QString(); }
    int ClearAlarmSub() override { return 0; }
    void AddBufOutputSub(unsigned int, unsigned int, unsigned int, unsigned int) override {}
    void SetOutputSubBit(int, int) override {}
    void SetOutputSub(unsigned int, unsigned int) override {}
    unsigned int GetInputSub() override { return 0; }
    unsigned int GetOutputSub() override { return 0; }
    void AddJumpPointSub(const LayerParamEx&, int, DOT3) override {}
    void AddMarkPointSub(const LayerParamEx&, int, DOT3, double) override {}
    void AddListSub(DOT3*, int, int) override {}
    void CheckRtnSub(unsigned int) override {}
    bool OpenCardSub() override { return true; }
    void CloseCardSub() override {}
    void MoveMirrorPosSub(double, double, double, int) override {}
    void DownLayerParaSub(QVector<LayerData>&) override {}
    void DownLayerParaSub(LayerParamEx*, int) override {}
    int SetCalibrationParamSub() override { return 0; }
    int SetCalibrationParamSub(StandardCalibParam*) override { return 0; }
    void AddBufDelaySub(unsigned int) override {}
    QString GetCardVersionSub() override { return QString(); }
};

struct Environment
{
    Environment()
    {
        ProgramDir::setPath(dir.path());
        SystemParam::Init();
        SystemParam::Instance()->SetSaveMarkData(false);
        SystemParam::Instance()->InitSaveLogBit();
        LayerData::InitLayerData();
        MarkCardInstance::SetMarkCardInstance(&card);
        card.OpenCard();
    }
    ~Environment() { MarkCardInstance::SetMarkCardInstance(nullptr); }

    TempProgramDir dir;
    NullCard card;
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

// The stretch the exchange hands over, up to the end marker's first letter.
QByteArray AbsoluteReply(int points, int circles)
{
    QByteArray data = "0," + QByteArray::number(points);
    for (int i = 0; i < points; ++i)
        data += "," + QByteArray::number(-40 + (i % 800) * 0.1, 'f', 3) + ","
            + QByteArray::number(-30 + (i / 800) * 0.1, 'f', 3);
    data += "|1," + QByteArray::number(circles);
    for (int i = 0; i < circles; ++i)
        data += "," + QByteArray::number(-40 + (i % 100) * 0.8, 'f', 3) + ","
            + QByteArray::number(10 + (i / 100) * 0.8, 'f', 3) + ",0.350";
    return "TQCMDS;TrigerCCD;1;1;" + data + ";T";
}

void BM_CameraReply(benchmark::State& state)
{
    Env();
    const QByteArray frame = AbsoluteReply(60000, 5000);
    LayerParamEx layers;
    for (LayerData& layer : layers.m_LayerData)
        layer.UseDefault = state.range(0) == 0;
    MarkToolCCD step;
    for (auto _ : state) {
        QVector<CCDBufdata> records;
        if (step.ParseCCDCmd(frame, records) != MarkToolCCD::ReplyOk || records.size() != 1)
            state.SkipWithError("the reply did not parse");
        step.CCDMarkData(records[0], &layers);
    }
    state.counters["bytes"] = frame.size();
    state.counters["shapes"] = step.CCDDatas().size();
}
BENCHMARK(BM_CameraReply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CameraReplyParseOnly(benchmark::State& state)
{
    Env();
    const QByteArray frame = AbsoluteReply(60000, 5000);
    MarkToolCCD step;
    for (auto _ : state) {
        QVector<CCDBufdata> records;
        step.ParseCCDCmd(frame, records);
    }
}
BENCHMARK(BM_CameraReplyParseOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// A run list of objects that are neither cursors nor fly steps, then the
// looked-for step and the jump to it.
struct RunList
{
    explicit RunList(IMarkToolBase* target, IMarkToolBase* jump)
    {
        for (int i = 0; i < 9998; ++i)
            records.append(new MarkTool(CreateToolCordane("MarkToolPoint")));
        records.append(new MarkTool(target));
        records.append(new MarkTool(jump));
    }
    ~RunList() { qDeleteAll(records); }
    QVector<MarkTool*> records;
};

void BM_FlyJumpSearch(benchmark::State& state)
{
    Env();
    SystemParam::Instance()->FlyMarkSetEncRangeEn(true);
    auto* wait = new Conveyra;
    wait->m_FlyOperation = Conveyra::WaitEncode;
    auto* jump = new Conveyra;
    jump->m_FlyOperation = Conveyra::JumpToEncode;
    RunList list(wait, jump);
    for (auto _ : state) {
        const MarkToolResult result = jump->Mark(&Env().card, nullptr, list.records, 9999);
        if (result.m_nTarget != 9998)
            state.SkipWithError("the wait step was not found");
    }
}
BENCHMARK(BM_FlyJumpSearch)->Unit(benchmark::kMicrosecond);

void BM_CursorJumpSearch(benchmark::State& state)
{
    Env();
    auto* cursor = new MarkToolCursor;
    cursor->m_CursorIndex = 7;
    auto* jump = new MarkToolJumCursor;
    jump->m_CursorIndex = 7;
    RunList list(cursor, jump);
    for (auto _ : state) {
        const MarkToolResult result = jump->Mark(&Env().card, nullptr, list.records, 9999);
        if (MarkShapeContainer::FindCursor(list.records, 0, result.m_nTarget) != 9998)
            state.SkipWithError("the cursor was not found");
    }
}
BENCHMARK(BM_CursorJumpSearch)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarks<QGuiApplication>(argc, argv);
}
