// The host's box-calibration commands: the standard box record with its test
// figure, the splice offsets with their test square.

#include "ExternalResponse.h"

#include "BoxCalibStandard.h"
#include "BoxRunStatus.h"
#include "BoxSpliceParam.h"
#include "CalibrationMarking.h"
#include "CalibrationNumbers.h"
#include "Form_Splice.h"
#include "IMarkCardBase.h"
#include "MainWindow.h"
#include "MarkBoxThread.h"
#include "MarkCardInstance.h"
#include "QRulerView.h"

#include <QThreadPool>
#include <memory>

namespace {

QString Text(const char* source)
{
    return QString::fromUtf8(source);
}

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
    const QStringList& m_params;
    bool m_bOk = true;
};

// The layers of a test figure, taken on the GUI thread: the current
// document's, else the defaults marked with layer 0, each with the command's
// speeds. A layer that follows the global default takes its values now, so
// the speeds are not replaced by the default's when the table is sent.
LayerParamEx FigureLayers(int& layer, double speed, double jumpSpeed)
{
    LayerParamEx table;
    MainWindow* window = MainWindow::Instance();
    QRulerView* doc = window ? window->GetCurDoc() : nullptr;
    if (doc)
        table = *doc->GetLayerParams();
    else
        layer = 0;
    const LayerData* fallback = LayerData::GetDefaultLayerData();
    for (int n = 0; n < LayerParamEx::LayerCount; ++n) {
        LayerData& data = table.GetLayerData()[n];
        if (data.UseDefault && fallback)
            data = *fallback;
        data.UseDefault = false;
        data.Vel = speed;
        data.JumpVel = jumpSpeed;
    }
    return table;
}

// A calibration task's stop: the card's list, and a figure not yet on the
// card is never queued. The flag outlives the task: a stop taken from the
// registry just before the task ended may still set it.
struct TaskStop {
    std::shared_ptr<std::atomic<bool>> requested = std::make_shared<std::atomic<bool>>(false);
    std::unique_ptr<CalibrationMarking::Guard> guard;
    bool Requested() const { return requested->load(); }
};

std::shared_ptr<TaskStop> RegisterTask()
{
    auto stop = std::make_shared<TaskStop>();
    // Registered before the worker starts, so a stop can never miss it.
    stop->guard = std::make_unique<CalibrationMarking::Guard>([requested = stop->requested] {
        requested->store(true);
        if (IMarkCardBase* card = MarkCardInstance::Instance()) {
            card->StopMark();
            card->SetMarkStaus(MarkStatus_Stop);
        }
    });
    return stop;
}

}

void ExternalResponse::RunTask(std::function<void()> job, std::function<void()> done)
{
    ++m_nBusy;
    ++m_nWorkers;
    QThreadPool::globalInstance()->start([this, job = std::move(job), done = std::move(done)] {
        job();
        QMetaObject::invokeMethod(
            this,
            [this, done] {
                done();
                --m_nBusy;
                --m_nWorkers;
            },
            Qt::QueuedConnection);
    });
}

void ExternalResponse::MarkBoxRect(double size, int layer)
{
    IMarkCardBase* card = MarkCardInstance::Instance();
    if (!card)
        return;
    for (QVector<DOT3>& stroke : StandardTestFigure(size))
        card->AddList(stroke.data(), stroke.size(), layer);
    card->StartMark();
}

bool ExternalResponse::TakeBoxCommand(const HSXCmd& cmd, int port, bool kindBusy, const char* busyText, int& sub)
{
    const QStringList& params = cmd.params;
    // A figure refuses beside any run; a stop only beside a marking card.
    const bool stopCommand = !params.isEmpty() && params[0].trimmed().toInt() != 0;
    if (m_bClosing || (stopCommand ? !CardIdleNow() : IsBusy())) {
        Reply(cmd, port, false, Text("文档正在运行中"));
        return false;
    }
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
    if (!TakeBoxCommand(cmd, port, status->m_bStandardOpen || status->m_bCalibBusy,
                        "Box正在运行,请先关闭对应窗口", sub))
        return;
    if (sub != 0) {
        TQMarkStop();
        SetWindowBusy(false);
        Reply(cmd, port, true, Text("激光终止成功"));
        return;
    }
    if (params.size() < 25) {
        Reply(cmd, port, false, Text("接收消息列表个数错误"));
        return;
    }
    IMarkCardBase* card = MarkCardInstance::Instance();
    StandardCalibParam record = *card->GetStabtadrCalibParam();
    HostNumbers numbers(params);
    record.MaxArea = numbers.Real(1);
    record.OffsetX = numbers.Real(2);
    record.OffsetY = numbers.Real(3);
    record.Angle = numbers.Real(4);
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

    status->m_bCalibBusy = true;
    SetWindowBusy(true);
    auto table = std::make_shared<LayerParamEx>(FigureLayers(layer, speed, jumpSpeed));
    const MarkType type = laser == 0 ? MarkType_RedLight : MarkType_Work;
    const double size = record.BoxSize;
    auto stop = RegisterTask();
    auto taken = std::make_shared<bool>(false);
    RunTask(
        [this, record, table, type, size, layer, stop, taken] {
            bool tableStale = false;
            const int code = BoxCalibStandard::StoreRecord(record, tableStale);
            *taken = code == 0 || code == 1;
            IMarkCardBase* card = MarkCardInstance::Instance();
            if (*taken && !stop->Requested()) {
                card->DownLayerPara(table.get(), LayerParamEx::LayerCount);
                card->SetMarkStaus(MarkStatus_Marking);
                card->SetMarkType(type);
                card->InitList(1);
                MarkBoxRect(size, layer);
            }
            card->SetMarkStaus(MarkStatus_Stop);
            stop->guard.reset();
        },
        [cmd, port, taken] {
            SetWindowBusy(false);
            BoxRunStatus::Instance()->m_bCalibBusy = false;
            if (*taken)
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
                        "手动补偿校正正在运行,请先关闭对应窗口", sub))
        return;
    if (sub != 0) {
        TQMarkStop();
        Reply(cmd, port, true, Text("激光终止成功"));
        return;
    }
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
    // The square below and every later run use the new values.
    BoxSpliceParam::m_EnableSplice = enable;
    BoxSpliceParam::m_OffsetX = offsetX;
    BoxSpliceParam::m_OffsetY = offsetY;
    BoxSpliceParam::m_OffsetA = angle;
    BoxSpliceParam::Save(enable, offsetX, offsetY, angle);
    if (laserMode < 1)
        return;
    if (!(size > 0)) {
        Reply(cmd, port, false, Text("测试矩形大小错误"));
        return;
    }

    status->m_bSpliceRunning = true;
    SetWindowBusy(true);
    MarkCardInstance::Instance()->SetMarkStaus(MarkStatus_Marking);
    auto table = std::make_shared<LayerParamEx>(FigureLayers(layer, speed, jumpSpeed));
    const MarkType type = laserMode == 1 ? MarkType_Work : MarkType_RedLight;
    auto stop = RegisterTask();
    RunTask(
        [table, type, layer, size, stop] {
            if (!stop->Requested())
                MarkSpliceSquare(*table, type, layer, size);
            stop->guard.reset();
        },
        [cmd, port] {
            MarkCardInstance::Instance()->SetMarkStaus(MarkStatus_Stop);
            SetWindowBusy(false);
            BoxRunStatus::Instance()->m_bSpliceRunning = false;
            Reply(cmd, port, true, Text("手动补偿校正成功"));
        });
}

void ExternalResponse::OnManualHighBoxCalib(HSXCmd cmd, int port)
{
    Reply(cmd, port, false, Text("未启用手动高精度"));
}
