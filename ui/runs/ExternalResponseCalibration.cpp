// The host's box-calibration commands: the standard box record with its test
// figure, the splice offsets with their test square.

#include "ExternalResponse.h"

#include "BoxCalibStandard.h"
#include "BoxRunStatus.h"
#include "BoxSpliceParam.h"
#include "CalibrationLayers.h"
#include "CalibrationMarking.h"
#include "CalibrationNumbers.h"
#include "Form_Splice.h"
#include "IMarkCardBase.h"
#include "MainWindow.h"
#include "MarkBoxThread.h"
#include "MarkCardInstance.h"
#include "ManualHighCarlibrationData.h"
#include "PoolStart.h"
#include "QRulerView.h"

#include <cmath>
#include <memory>

namespace {

QString Text(const char* source)
{
    return QString::fromUtf8(source);
}

// A host is told which files a command could not write. The names are
// not joined by commas, which separate a reply's parameters.
QString SaveFailedText(const QStringList& files)
{
    // Builds the reply text for failed writes. For example, files {"a.cfg", "b.cfg"} give the
    // prefix text, a ':' and then "a.cfg" and "b.cfg" joined by the single separator character
    // passed to join(), so a reply never gains an extra comma-separated parameter.
    return Text("保存失败") + QLatin1Char(':') + files.join(Text("、"));
}

// Does nothing when MainWindow::Instance() returns null, so the handlers can call it whether or
// not a main window exists.
void SetWindowBusy(bool busy)
{
    if (MainWindow* window = MainWindow::Instance())
        window->SetMarkStatus(busy);
}

// Numbers of a host command, read strictly: the whole text a finite decimal,
// integers where integers are due. One bad number spoils the lot.
class HostNumbers
{
public:
    explicit HostNumbers(const QStringList& params) : m_params(params) {}

    // On a failed parse it returns the 0 it started with and marks the whole set bad, so callers
    // check Ok() once after all reads. QStringList::value() yields an empty string past the end,
    // so an index beyond the list never reads out of bounds.
    double Real(int n)
    {
        double value = 0;
        if (!CalibrationNumbers::ParseDecimal(m_params.value(n), value))
            m_bOk = false;
        return value;
    }
    int Integer(int n)
    {
        int value = 0;
        if (!CalibrationNumbers::ParseInteger(m_params.value(n), value))
            m_bOk = false;
        return value;
    }
    // A value outside its range counts as a format error too.
    void Require(bool inRange)
    {
        if (!inRange)
            m_bOk = false;
    }
    bool Ok() const { return m_bOk; }

private:
    // This is a reference, not a copy: the list must outlive the HostNumbers. Each handler builds
    // it from a list it holds for the whole call.
    const QStringList& m_params;
    bool m_bOk = true;
};

// The layers of a test figure, taken on the GUI thread: the current
// document's, else the defaults marked with layer 0, each with the command's
// speeds.
LayerParamEx FigureLayers(int& layer, double speed, double jumpSpeed)
{
    // `layer` is in-out: with no current document it is forced to 0 and the table stays
    // default-constructed. The command's speeds are applied in both cases.
    LayerParamEx table;
    MainWindow* window = MainWindow::Instance();
    QRulerView* doc = window ? window->GetCurDoc() : nullptr;
    if (doc)
        table = *doc->GetLayerParams();
    else
        layer = 0;
    CalibrationLayers::SetFigureSpeeds(table, speed, jumpSpeed);
    return table;
}

// The sub-command as far as it decides which busy rule applies; an
// unreadable one is refused later.
int SubCommand(const QStringList& params)
{
    // toInt() gives 0 for unreadable text, so "abc" takes the work-command busy rule here and is
    // then refused by the strict parse in TakeBoxCommand.
    return params.isEmpty() ? 0 : params[0].trimmed().toInt();
}

// A calibration task's stop: the card's list, and a figure not yet on the
// card is never queued. The flag outlives the task: a stop taken from the
// registry just before the task ended may still set it.
struct TaskStop {
    // Shared so the `raise` callables stored in the guard keep the flag alive after the TaskStop
    // itself is gone.
    std::shared_ptr<std::atomic<bool>> requested = std::make_shared<std::atomic<bool>>(false);
    // Each worker resets this once its work is finished, on every path through the job.
    std::unique_ptr<CalibrationMarking::Guard> guard;
    bool Requested() const { return requested->load(); }
};

std::shared_ptr<TaskStop> RegisterTask()
{
    auto stop = std::make_shared<TaskStop>();
    // Registered before the worker starts, so a stop can never miss it.
    const auto raise = [requested = stop->requested] { requested->store(true); };
    // The guard gets two callables: the first only raises the flag, the second also stops the card
    // and sets its status to stopped. A null card instance skips the card calls but still raises
    // the flag.
    stop->guard = std::make_unique<CalibrationMarking::Guard>(raise, [raise] {
        raise();
        if (IMarkCardBase* card = MarkCardInstance::Instance()) {
            card->StopMark();
            card->SetMarkStaus(MarkStatus_Stop);
        }
    });
    return stop;
}

}

// Both counters rise on the calling thread before the job is queued. They fall only inside the
// posted callback after `done` has run, so a reply sent from `done` still goes out while the task
// is counted.
void ExternalResponse::RunTask(std::function<void()> job, std::function<void()> done)
{
    ++m_nBusy;
    ++m_nWorkers;
    StartOnPool([this, job = std::move(job), done = std::move(done)] {
        job();
        m_taskDone.Post([this, done] {
            done();
            --m_nBusy;
            --m_nWorkers;
        });
    });
}

// Only appends to the card's list and starts it, so the caller must InitList() first. With no card
// instance nothing is queued or started.
void ExternalResponse::MarkBoxRect(double size, int layer)
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card)
        return;
    for (QVector<DOT3>& stroke : StandardTestFigure(size))
        card->AddList(stroke.data(), stroke.size(), layer);
    card->StartMark();
}

// Checks run in a fixed order: closing or busy, then this box kind's own flags, then an empty
// list, then a strict parse of the sub-command. Only on true does `sub` hold a parsed value.
bool ExternalResponse::TakeBoxCommand(const HSXCmd& cmd, int port, bool kindBusy, const char* busyText,
                                      bool stopCommand, int& sub)
{
    const QStringList& params = cmd.params;
    // Work refuses beside any run; a stop only beside a marking card.
    if (m_bClosing || (stopCommand ? !CardIdleNow() : IsBusy())) {
        Reply(cmd, port, false, Text("文档正在运行中"));
        return false;
    }
    // This kind's window or run flags refuse the command with the caller's text, even when the
    // command is a stop.
    if (kindBusy) {
        Reply(cmd, port, false, Text(busyText));
        return false;
    }
    if (params.isEmpty()) {
        Reply(cmd, port, false, Text("接收消息列表个数错误"));
        return false;
    }
    if (!CalibrationNumbers::ParseInteger(params[0], sub)) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return false;
    }
    return true;
}

void ExternalResponse::OnStandardBoxCalib(HSXCmd cmd, int port)
{
    const QStringList params = cmd.params;
    BoxRunStatus* status = BoxRunStatus::Instance();
    int sub = 0;
    // Any sub-command other than 0 takes the stop busy rule.
    if (!TakeBoxCommand(cmd, port, status->m_bStandardOpen || status->m_bCalibBusy,
                        "Box正在运行,请先关闭对应窗口", SubCommand(params) != 0, sub))
        return;
    // A stop replies success at once, without waiting for the card to come to rest.
    if (sub != 0) {
        TQMarkStop();
        SetWindowBusy(false);
        Reply(cmd, port, true, Text("激光终止成功"));
        return;
    }
    // Index 0 is the sub-command and indexes 1 to 24 are values, so 25 entries are needed.
    if (params.size() < 25) {
        Reply(cmd, port, false, Text("接收消息列表个数错误"));
        return;
    }
    IMarkCardBase* card = MarkCardInstance::Instance();
    // Starts from the card's current standard record, so fields the command does not carry keep
    // their values.
    StandardCalibParam record = *card->GetStabtadrCalibParam();
    HostNumbers numbers(params);
    record.MaxArea = numbers.Real(1);
    record.OffsetX = numbers.Real(2);
    record.OffsetY = numbers.Real(3);
    record.Angle = numbers.Real(4);
    // Only exactly 1 sets a flag. A 2 parses cleanly and reads as false.
    record.bMirror1X = numbers.Integer(5) == 1;
    record.bInvMirror1 = numbers.Integer(6) == 1;
    record.bInvMirror2 = numbers.Integer(7) == 1;
    record.LightOffsetX = numbers.Real(8);
    record.LightOffsetY = numbers.Real(9);
    record.LightScaleX = numbers.Real(10);
    record.LightScaleY = numbers.Real(11);
    record.Scale1 = numbers.Real(12);
    record.Scale2 = numbers.Real(13);
    record.Barrel1 = numbers.Real(14);
    record.Barrel2 = numbers.Real(15);
    record.Parall1 = numbers.Real(16);
    record.Parall2 = numbers.Real(17);
    record.Trape1 = numbers.Real(18);
    record.Trape2 = numbers.Real(19);
    record.BoxSize = numbers.Real(20);
    // 0 chooses red light and any other integer chooses work marking.
    const int laser = numbers.Integer(21);
    int layer = numbers.Integer(22);
    const double speed = numbers.Real(23);
    const double jumpSpeed = numbers.Real(24);
    // A field of 0 would write an infinite scale; the card refuses a zero speed.
    numbers.Require(record.MaxArea > 0);
    numbers.Require(LayerParamEx::IsLayerNumber(layer));
    numbers.Require(speed > 0 && jumpSpeed > 0);
    if (!numbers.Ok()) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return;
    }

    // Set before the task starts, so a second standard command is refused through the kind-busy
    // check until `done` clears it.
    status->m_bCalibBusy = true;
    SetWindowBusy(true);
    // Built on the calling thread and shared with the worker. FigureLayers may rewrite `layer` to
    // 0 before the lambda copies it.
    auto table = std::make_shared<LayerParamEx>(FigureLayers(layer, speed, jumpSpeed));
    const MarkType type = laser == 0 ? MarkType_RedLight : MarkType_Work;
    const double size = record.BoxSize;
    // Registered before RunTask, so a stop arriving between here and the job is still seen by
    // Requested().
    auto stop = RegisterTask();
    auto outcome = std::make_shared<BoxCalibStandard::StoreOutcome>();
    RunTask(
        [this, record, table, type, size, layer, stop, outcome] {
            *outcome = BoxCalibStandard::StoreRecord(record);
            IMarkCardBase* card = MarkCardInstance::Instance();
            if (outcome->Stored() && !stop->Requested()) {
                card->DownLayerPara(table.get(), LayerParamEx::LayerCount);
                card->SetMarkStaus(MarkStatus_Marking);
                card->SetMarkType(type);
                // Starts a fresh list before MarkBoxRect appends the figure strokes.
                card->InitList(1);
                MarkBoxRect(size, layer);
            }
            // Runs whether or not the figure was marked, and the guard is then released.
            card->SetMarkStaus(MarkStatus_Stop);
            stop->guard.reset();
        },
        [cmd, port, outcome] {
            SetWindowBusy(false);
            BoxRunStatus::Instance()->m_bCalibBusy = false;
            // Unwritten files take precedence: any file left unwritten is reported even if
            // Stored() is true.
            if (!outcome->unwritten.isEmpty())
                Reply(cmd, port, false, SaveFailedText(outcome->unwritten));
            else if (outcome->Stored())
                Reply(cmd, port, true, Text("BOX校正成功"));
            else
                Reply(cmd, port, false, Text("BOX校正失败"));
        });
}

void ExternalResponse::OnManualBoxCalib(HSXCmd cmd, int port)
{
    const QStringList params = cmd.params;
    BoxRunStatus* status = BoxRunStatus::Instance();
    int sub = 0;
    if (!TakeBoxCommand(cmd, port, status->m_bSpliceOpen || status->m_bSpliceRunning,
                        "手动补偿校正正在运行,请先关闭对应窗口", SubCommand(params) != 0, sub))
        return;
    if (sub != 0) {
        TQMarkStop();
        Reply(cmd, port, true, Text("激光终止成功"));
        return;
    }
    // Sub-command plus nine values, at indexes 1 to 9.
    if (params.size() < 10) {
        Reply(cmd, port, false, Text("接收消息列表个数错误"));
        return;
    }
    HostNumbers numbers(params);
    const int enable = numbers.Integer(1);
    const double offsetX = numbers.Real(2);
    const double offsetY = numbers.Real(3);
    const double angle = numbers.Real(4);
    const int laserMode = numbers.Integer(5);
    int layer = numbers.Integer(6);
    const double speed = numbers.Real(7);
    const double jumpSpeed = numbers.Real(8);
    const double size = numbers.Real(9);
    numbers.Require(LayerParamEx::IsLayerNumber(layer));
    numbers.Require(speed > 0 && jumpSpeed > 0);
    if (!numbers.Ok()) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return;
    }
    // The square below and every later run use the new values, once the
    // file holds them. Without a figure the command has no reply, failed
    // or not.
    if (!BoxSpliceParam::Save(enable, offsetX, offsetY, angle)) {
        // When laserMode is below 1, a failed save gets no reply.
        if (laserMode >= 1)
            Reply(cmd, port, false, SaveFailedText({BoxSpliceParam::m_strFileName}));
        return;
    }
    // The in-memory values change only after Save succeeded, so memory and file agree.
    BoxSpliceParam::m_EnableSplice = enable;
    BoxSpliceParam::m_OffsetX = offsetX;
    BoxSpliceParam::m_OffsetY = offsetY;
    BoxSpliceParam::m_OffsetA = angle;
    if (laserMode < 1)
        return;
    // A size of 0 or less is refused only after the new offsets are already saved and applied, so
    // they stand despite the failure reply.
    if (!(size > 0)) {
        Reply(cmd, port, false, Text("测试矩形大小错误"));
        return;
    }

    status->m_bSpliceRunning = true;
    SetWindowBusy(true);
    // Set to marking on the calling thread before the task starts. `done` sets it back to stopped
    // on every path.
    MarkCardInstance::Instance()->SetMarkStaus(MarkStatus_Marking);
    auto table = std::make_shared<LayerParamEx>(FigureLayers(layer, speed, jumpSpeed));
    // 1 chooses work marking and 2 or more chooses red light. Values below 1 have already
    // returned.
    const MarkType type = laserMode == 1 ? MarkType_Work : MarkType_RedLight;
    auto stop = RegisterTask();
    RunTask(
        [table, type, layer, size, stop] {
            if (!stop->Requested())
                MarkSpliceSquare(*table, type, layer, size, [stop] { return stop->Requested(); });
            stop->guard.reset();
        },
        [cmd, port] {
            MarkCardInstance::Instance()->SetMarkStaus(MarkStatus_Stop);
            SetWindowBusy(false);
            BoxRunStatus::Instance()->m_bSpliceRunning = false;
            // Replies success even when a stop cut the square short.
            Reply(cmd, port, true, Text("手动补偿校正成功"));
        });
}

// ---------------------------------------------------------------------------
// High-precision calibration ("ManualHighBoxCalib")

namespace {

// Host ranges are accepted from 1 to this value, inclusive.
const double kMaxRange = 999.0;
// Passed to CarlibLaser as the grid-point count for each host-started run.
const int kHostGridPoints = 17;

ManualHighCarlibrationData* HighStore()
{
    return ManualHighCarlibrationData::Instance();
}

// (x, y) pairs of `count` values from parameter `first` on.
QVector<QPointF> ReadPairs(HostNumbers& numbers, int first, int count)
{
    QVector<QPointF> points;
    points.reserve(count / 2);
    for (int n = first; n + 1 < first + count; n += 2) {
        const double x = numbers.Real(n);
        const double y = numbers.Real(n + 1);
        points << QPointF(x, y);
    }
    return points;
}

}

void ExternalResponse::OnManualHighBoxCalib(HSXCmd cmd, int port)
{
    const QStringList params = cmd.params;
    BoxRunStatus* status = BoxRunStatus::Instance();
    // Sub-commands 0 to 3 are work; any other value takes the stop busy rule.
    const int peek = SubCommand(params);
    int sub = 0;
    if (!TakeBoxCommand(cmd, port, status->m_bHighPreOpen || status->m_bHighPreRunning,
                        "手动高精度正在运行中,请先关闭对应窗口", peek < 0 || peek > 3, sub))
        return;
    // `sub` comes from the strict parse. Negative values and values above 3 fall through to the
    // stop below.
    switch (sub) {
    case 0:
        HighPrecisionSwitch(cmd, port);
        return;
    case 1:
        HighPrecisionResetList(cmd, port);
        return;
    case 2:
        HighPrecisionMark(cmd, port);
        return;
    case 3:
        HighPrecisionTable(cmd, port);
        return;
    default:
        break;
    }
    // Only the card stops, and a grid run with it.
    HighStore()->StopCarlib();
    if (IMarkCardBase* card = MarkCardInstance::Instance()) {
        card->StopMark();
        card->SetMarkStaus(MarkStatus_Stop);
    }
    SetWindowBusy(false);
    Reply(cmd, port, true, Text("手动高精度校正成功"));
}

void ExternalResponse::HighPrecisionSwitch(const HSXCmd& cmd, int port)
{
    if (cmd.params.size() < 2) {
        Reply(cmd, port, false, Text("接收消息列表个数错误"));
        return;
    }
    HostNumbers numbers(cmd.params);
    // Any nonzero flag enables high precision.
    const int flag = numbers.Integer(1);
    if (!numbers.Ok()) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return;
    }
    const ManualHighCarlibrationData::SwitchOutcome outcome = HighStore()->SwitchHighPrecision(flag != 0);
    SetWindowBusy(false);
    // Unwritten files are reported first, then the card library's code, and only then success.
    if (!outcome.unwritten.isEmpty())
        Reply(cmd, port, false, SaveFailedText(outcome.unwritten));
    else if (!outcome.Done())
        Reply(cmd, port, false, ManualHighCarlibrationData::CardLibraryText(outcome.code));
    else
        Reply(cmd, port, true, Text("设置是否启用高精度成功"));
}

void ExternalResponse::HighPrecisionResetList(const HSXCmd& cmd, int port)
{
    const QStringList& params = cmd.params;
    if (params.size() < 4) {
        Reply(cmd, port, false, Text("接收消息列表个数错误"));
        return;
    }
    ManualHighCarlibrationData* store = HighStore();
    // Resetting the list requires high precision to be enabled already.
    if (!store->m_CarlibEnable) {
        Reply(cmd, port, false, Text("未启用手动高精度"));
        return;
    }
    HostNumbers numbers(params);
    const int grid = numbers.Integer(1);
    const double range = numbers.Real(2);
    const int count = numbers.Integer(3);
    // The grid index must name an entry of m_GridSizes, which GridSize() then maps to a side
    // length.
    numbers.Require(grid >= 0 && grid < store->m_GridSizes.size());
    if (!numbers.Ok()) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return;
    }
    if (range < 1 || range > kMaxRange) {
        Reply(cmd, port, false, Text("校正范围错误"));
        return;
    }
    const int side = store->GridSize(grid);
    // One pair per grid point, and nothing left over.
    if (count != 2 * side * side || params.size() != count + 4) {
        Reply(cmd, port, false, Text("接收消息列表个数错误"));
        return;
    }
    const QVector<QPointF> points = ReadPairs(numbers, 4, count);
    if (!numbers.Ok()) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return;
    }
    // The flag is set and cleared on the calling thread around a synchronous store, with no worker
    // involved.
    BoxRunStatus::Instance()->m_bHighPreRunning = true;
    // The ideal grid starts at the corner (-range/2, -range/2); for range 100 that corner is (-50,
    // -50).
    const QVector<QPointF> ideal = store->Calculate(QPointF(-range / 2, -range / 2), side);
    QVector<BoxManualData> list;
    for (int i = 0; i < ideal.size(); ++i)
        list << BoxManualData(ideal[i], points.value(i, ideal[i]));
    QStringList unwritten;
    const bool written = store->StoreGrid(grid, range, list, unwritten);
    BoxRunStatus::Instance()->m_bHighPreRunning = false;
    SetWindowBusy(false);
    if (written)
        Reply(cmd, port, true, Text("手动高精度重置校正列表成功"));
    else
        Reply(cmd, port, false, Text("手动高精度校正失败"));
}

void ExternalResponse::HighPrecisionMark(const HSXCmd& cmd, int port)
{
    const QStringList& params = cmd.params;
    // Sub-command plus eight values, at indexes 1 to 8.
    if (params.size() < 9) {
        Reply(cmd, port, false, Text("接收消息列表个数错误"));
        return;
    }
    ManualHighCarlibrationData* store = HighStore();
    HostNumbers numbers(params);
    const int figure = numbers.Integer(1);
    const double cross = numbers.Real(2);
    const int platform = numbers.Integer(3);
    const double range = numbers.Real(4);
    const int grid = numbers.Integer(5);
    int layer = numbers.Integer(6);
    const double speed = numbers.Real(7);
    const double jumpSpeed = numbers.Real(8);
    // The figure must be one of the store's known graph types, and the grid index must lie within
    // m_GridSizes.
    numbers.Require(store->m_GraphTypes.contains(figure));
    numbers.Require(grid >= 0 && grid < store->m_GridSizes.size());
    numbers.Require(LayerParamEx::IsLayerNumber(layer));
    numbers.Require(speed > 0 && jumpSpeed > 0);
    if (!numbers.Ok()) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return;
    }
    if (range < 1 || range > kMaxRange) {
        Reply(cmd, port, false, Text("校正范围错误"));
        return;
    }
    // The cross length must be positive and no longer than the range.
    if (!(cross > 0 && cross <= range)) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return;
    }
    // Applied to the settings object that StoreSettings passes in, and to nothing else.
    const auto figureSettings = [&](ManualHighCarlibrationData& edited) {
        edited.m_Graph = figure;
        edited.m_CrossLength = cross;
        edited.m_PlatformEnable = platform != 0;
    };
    QStringList unwritten;
    if (!store->StoreSettings(figureSettings, unwritten)) {
        // Nothing is marked with a figure the file does not hold.
        Reply(cmd, port, false, SaveFailedText(unwritten));
        return;
    }

    BoxRunStatus::Instance()->m_bHighPreRunning = true;
    SetWindowBusy(true);
    // Prepared on the calling thread before the worker starts, from the validated layer and
    // speeds.
    store->PrepareLayerParams(layer, speed, jumpSpeed);
    auto result = std::make_shared<ManualHighCarlibrationData::GridRunResult>(ManualHighCarlibrationData::GridRunDone);
    // Claimed before the worker starts: a stop that comes before the run
    // does ends it all the same.
    auto claim = std::make_shared<std::unique_ptr<ManualHighCarlibrationData::GridRunClaim>>(
        std::make_unique<ManualHighCarlibrationData::GridRunClaim>(*store));
    RunTask([store, range, layer, speed, jumpSpeed, result, claim] {
                *result = store->CarlibLaser(range, kHostGridPoints, layer, speed, jumpSpeed);
                // The worker releases the claim once CarlibLaser returns.
                claim->reset();
            },
            [cmd, port, result] {
                SetWindowBusy(false);
                if (IMarkCardBase* card = MarkCardInstance::Instance())
                    card->SetMarkStaus(MarkStatus_Stop);
                BoxRunStatus::Instance()->m_bHighPreRunning = false;
                // Only a missing motion card is reported as a failure; every other result replies
                // success.
                if (*result == ManualHighCarlibrationData::GridRunNoMotionCard)
                    Reply(cmd, port, false, Text("运动控制卡未打开"));
                else
                    Reply(cmd, port, true, Text("手动高精度出光成功"));
            });
}

void ExternalResponse::HighPrecisionTable(const HSXCmd& cmd, int port)
{
    const QStringList& params = cmd.params;
    if (params.size() < 3) {
        Reply(cmd, port, false, Text("接收消息列表个数错误"));
        return;
    }
    ManualHighCarlibrationData* store = HighStore();
    HostNumbers numbers(params);
    // The value count is at index 2; index 1 is not read.
    const int count = numbers.Integer(2);
    if (!numbers.Ok()) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return;
    }
    // The grid comes from the store's m_Point, not from the command.
    const int grid = store->m_Point;
    const int side = store->GridSize(grid);
    const int pointValues = 2 * side * side;
    // The whole table after the points of the stored grid: a partial one
    // would mix old and new corrections.
    if (count != pointValues + 2 * ManualHighCarlibrationData::TableRecords || params.size() != count + 3) {
        Reply(cmd, port, false, Text("接收消息列表个数错误"));
        return;
    }
    const QVector<QPointF> points = ReadPairs(numbers, 3, pointValues);
    const QVector<QPointF> pairs = ReadPairs(numbers, 3 + pointValues, 2 * ManualHighCarlibrationData::TableRecords);
    IMarkCardBase* card = MarkCardInstance::Instance();
    // With no card the field is 0, so only offsets of exactly zero pass the check below.
    const double field = card ? card->GetStabtadrCalibParam()->MaxArea : 0;
    std::vector<CaliOffset> table;
    table.reserve(pairs.size());
    for (const QPointF& p : pairs) {
        // Each offset must lie within ±field on both axes; one offset out of range fails the whole
        // table.
        numbers.Require(std::fabs(p.x()) <= field && std::fabs(p.y()) <= field);
        table.push_back({p.x(), p.y()});
    }
    if (!numbers.Ok()) {
        Reply(cmd, port, false, Text("数据格式错误"));
        return;
    }
    BoxRunStatus::Instance()->m_bHighPreRunning = true;
    SetWindowBusy(true);
    auto stored = std::make_shared<bool>(false);
    // The table and points are copied into the worker, and the result comes back through the
    // shared `stored` flag.
    RunTask([store, table, points, grid, stored] {
                *stored = store->StoreTable(table, points, grid);
            },
            [cmd, port, stored] {
                SetWindowBusy(false);
                BoxRunStatus::Instance()->m_bHighPreRunning = false;
                if (*stored)
                    Reply(cmd, port, true, Text("手动高精度校正成功"));
                else
                    Reply(cmd, port, false, Text("手动高精度校正失败"));
            });
}
