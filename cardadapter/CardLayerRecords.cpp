/*
 * Turns the program's layer settings into the card's per-layer records. Machine::Current takes one
 * snapshot of the settings that shape the conversion: power scale, card type, pulse-width type,
 * Modbus auto-PWM and delay zoom. FromTable and FromLayers hand that snapshot to every layer. Each
 * record starts from Common, which copies the shared fields, scales the laser delays and fills
 * both wave curves. FrequencyKHz then normalises the frequency, and LayerTiming or ModbusTiming
 * choose the frequency and duty. Where a timing asks for a fixed half duty, the caller's layer has
 * its QpulseWidth set to 50, so the conversion also changes its input.
 */
#include "CardLayerRecords.h"

#include "GlassParam.h"
#include "IModbusLaser.h"
#include "MarkingMParam_TQ.h"
#include "SystemParam.h"

#include "ProfIniFile.h"
#include "ProgramDir.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {
// Used as the duty in percent for fiber cards and for every Modbus fallback, and written back into
// a layer's QpulseWidth when a timing asks for it.
const double kHalfDuty = 50.0;

// What each layer and dot becomes for the card: a line per layer at every run
// and, with a Modbus laser timing the dots, one per dot. Off unless asked for
// ("orbisk.card.layers.debug=true"), so the console keeps to what an operator
// needs.
Q_LOGGING_CATEGORY(lcCardLayers, "orbisk.card.layers", QtInfoMsg)

// Types whose layers hold the frequency in Hz; the record always carries kHz.
bool FrequencyInHz(MarkCardType type)
{
    // For these three types a MarkHz of 20000 becomes 20 kHz; every other type passes MarkHz
    // through unchanged.
    return type == MarkCard_YLR || type == MarkCard_YAG || type == MarkCard_YLM;
}

bool IsWaveRecord(int wave)
{
    // Only these indices may be used to read m_QCWWave in ModbusTiming.
    return wave >= 0 && wave < LayerParamEx::WaveCount;
}

// µs in the card library's 1/zoom µs, kept within the record's int.
int32_t ScaledDelay(int us, int zoom)
{
    // The product is formed in 64 bits, so 1,000,000 µs at zoom 10,000 gives 1e10 and is clamped
    // to 2147483647 instead of wrapping.
    const int64_t scaled = int64_t{us} * zoom;
    return static_cast<int32_t>(std::clamp<int64_t>(scaled, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}

CardLayerRecords::Machine CardLayerRecords::Machine::Current()
{
    Machine machine;
    if (const SystemParam* settings = SystemParam::Instance())
        machine.powerScale = settings->GetMaxDA() / 10.0;
    machine.type = MarkingMParam_TQ::Instance()->GetMarkCardType();
    machine.ipg100WType = MarkingMParam_TQ::Instance()->GetIPG100WType();
    machine.pulseWidthType = GlassParam::Instance()->QPulseWidthType();
    machine.modbusAutoPwm = ModbusAutoPwm();
    machine.laserDelayZoom = LaserDelayZoom();
    return machine;
}

int CardLayerRecords::LaserDelayZoom()
{
    ProfIniFile ini(ProgramDir::filePath(QStringLiteral("/ini/REDuroRiza.cfg")));
    const QString text = ini.Read(QStringLiteral("LASER"), QStringLiteral("nLaserDelayZoom"), QString()).trimmed();
    bool whole = false;
    // "3" gives 3; "2.7" fails as an integer and becomes 2 through the double path; "-5" becomes
    // 1; empty or "abc" becomes 0 and then 1; "1e12" is held to 1e9 before the cast.
    qlonglong zoom = text.toLongLong(&whole);
    if (!whole) {
        // A decimal counts with its whole part, anything else (no key too) as 0,
        // and a factor below 1 is 1.
        bool number = false;
        const double value = text.toDouble(&number);
        zoom = number && std::isfinite(value) ? static_cast<qlonglong>(std::clamp(value, -1e9, 1e9)) : 0;
    }
    return static_cast<int>(std::clamp<qlonglong>(zoom, 1, std::numeric_limits<int>::max()));
}

bool CardLayerRecords::ModbusAutoPwm()
{
    const SystemParam* settings = SystemParam::Instance();
    // Auto-PWM applies only when the lay laser is enabled and a Modbus laser instance exists and
    // reports that it calculates PWM itself.
    if (!settings || !settings->GetEnableLayLaser())
        return false;
    IModbusLaser* laser = IModbusLaser::Instance();
    return laser && laser->IsAutoCalcPWM();
}

std::vector<SLayerMarkPara> CardLayerRecords::FromTable(LayerParamEx& table, int n, MarkType markType,
                                                        const Machine& machine)
{
    // A count of zero or less gives an empty result, because the loop below does not run either.
    std::vector<SLayerMarkPara> records(static_cast<size_t>(n > 0 ? n : 0));
    for (int i = 0; i < n; ++i) {
        LayerData* layer = nullptr;
        table.GetLayerData(i, layer);
        SLayerMarkPara& record = records[size_t(i)];
        record = Common(*layer, machine);
        const double frequency = FrequencyKHz(*layer, machine);
        // With auto-PWM the frequency and duty come from the table's waveform record; otherwise
        // they come from the layer and the card type.
        const Timing timing = machine.modbusAutoPwm ? ModbusTiming(table, *layer, frequency)
                                                    : LayerTiming(*layer, frequency, machine);
        record.dbFrequency = timing.frequency;
        record.dbDuty = timing.duty;
        // The write goes through the table's own layer, so the caller's table is changed as well.
        if (timing.fixedHalfDuty)
            layer->QpulseWidth = kHalfDuty;
        if (machine.type == MarkCard_FIBER && machine.ipg100WType == 0)
            record.nWaveNo = -1;
        // Only work runs use the marking speed; every other mark type uses RedSpeed.
        record.dbMarkSpeed = markType == MarkType_Work ? layer->Vel : layer->RedSpeed;
        qCDebug(lcCardLayers) << "Fre:" << record.dbFrequency << "PWM" << record.dbDuty;
    }
    return records;
}

std::vector<SLayerMarkPara> CardLayerRecords::FromLayers(QVector<LayerData>& layers, const Machine& machine)
{
    // Unlike FromTable, this path has no Modbus timing and no mark type, always uses Vel, and also
    // sends wave -1 for YLR and YLM cards.
    std::vector<SLayerMarkPara> records(static_cast<size_t>(layers.size()));
    for (int i = 0; i < layers.size(); ++i) {
        LayerData& layer = layers[i];
        SLayerMarkPara& record = records[size_t(i)];
        record = Common(layer, machine);
        const Timing timing = LayerTiming(layer, FrequencyKHz(layer, machine), machine);
        record.dbFrequency = timing.frequency;
        record.dbDuty = timing.duty;
        if (timing.fixedHalfDuty)
            layer.QpulseWidth = kHalfDuty;
        const bool noWave = (machine.type == MarkCard_FIBER && machine.ipg100WType == 0)
                            || machine.type == MarkCard_YLR || machine.type == MarkCard_YLM;
        if (noWave)
            record.nWaveNo = -1;
        record.dbMarkSpeed = layer.Vel;
    }
    return records;
}

double CardLayerRecords::DotTimeUs(const LayerParamEx& table, const LayerData& layer, double ms,
                                   const Machine& machine)
{
    if (machine.modbusAutoPwm) {
        // Waveforms outside 1 to 15 fall back to record 0. For example, a PulseWidth of 0.5 with
        // an OpenDelay of 100 gives 600.
        const int wave = layer.Waveform >= 1 && layer.Waveform <= 15 ? layer.Waveform : 0;
        const double dwell = table.m_QCWWave[wave].PulseWidth * 1000.0 + layer.OpenDelay;
        qCDebug(lcCardLayers) << "dbMarkTime:" << dwell;
        return dwell;
    }
    // Without auto-PWM, 0.2 ms gives 200; a ms of zero or less uses the layer's SetPointTime
    // unchanged.
    return ms > 0 ? ms * 1000.0 : double(layer.SetPointTime);
}

SLayerMarkPara CardLayerRecords::Common(const LayerData& layer, const Machine& machine)
{
    // The fixed and reserved fields get the same constants for every layer; only the fields read
    // from the layer and the machine vary.
    SLayerMarkPara record;
    record.nMarkCount = layer.Workcount;
    record.dbZ = 0.0;
    record.nReserved24 = 0;
    record.dbPower = machine.powerScale * GlassParam::Instance()->GetPPPPower(layer.Powers);
    record.nWaveNo = layer.Waveform;
    // std::trunc cuts toward zero, so 2.9 gives 2 and -2.9 gives -2.
    record.nAuxLevel = static_cast<int32_t>(std::trunc(layer.ValveElec));
    record.dbFixed52 = 20.0;
    record.dbFixed60 = 1.0;
    record.nReserved68 = 200;
    record.nReserved72 = 20;
    record.nReserved76 = 20;
    record.dbReserved88 = 4095.0;
    record.nReserved96 = 100;
    record.nReserved100 = 5;
    record.dbJumpSpeed = layer.JumpVel;
    record.nJumpDelay = layer.JumpDelay;
    record.nMarkDelay = layer.MarkDelay;
    record.nCornerDelay = layer.TurningDelay;
    // An OpenDelay of 50 at zoom 10 is sent as 500; zoom is never below 1, so the delay is never
    // reduced.
    record.nLaserOnDelay = ScaledDelay(layer.OpenDelay, machine.laserDelayZoom);
    record.nLaserOffDelay = ScaledDelay(layer.CloseDelay, machine.laserDelayZoom);
    record.nReserved472 = 0;
    record.nReserved476 = 0;
    record.nCornerAngle = 180;
    record.nLineWaveOn = layer.IsEditPower_ListLine;
    record.nPointWaveOn = layer.IsEditPower_ListPoint;
    FillWaves(record, layer, machine.powerScale);
    return record;
}

double CardLayerRecords::FrequencyKHz(const LayerData& layer, const Machine& machine)
{
    return layer.MarkHz / (FrequencyInHz(machine.type) ? 1000.0 : 1.0);
}

CardLayerRecords::Timing CardLayerRecords::LayerTiming(const LayerData& layer, double frequency,
                                                       const Machine& machine)
{
    // Fiber cards keep the frequency and always get 50%, with the write-back to QpulseWidth
    // requested.
    if (machine.type == MarkCard_FIBER)
        return {frequency, kHalfDuty, true};
    if (machine.pulseWidthType != 0) {
        // µs × kHz / 10 is the share of the period in percent.
        const double duty = (layer.QpulseWidth / 1e6) * (frequency * 1000.0) * 100.0;
        return {frequency, duty, false};
    }
    // With pulse-width type 0, QpulseWidth is taken as the duty percentage directly.
    return {frequency, layer.QpulseWidth, false};
}

CardLayerRecords::Timing CardLayerRecords::ModbusTiming(const LayerParamEx& table, const LayerData& layer,
                                                        double frequency)
{
    // A waveform outside the table keeps the layer frequency at 50% duty without touching the
    // layer.
    if (!IsWaveRecord(layer.Waveform))
        return {frequency, kHalfDuty, false};
    const LYQCWWave& wave = table.m_QCWWave[layer.Waveform];
    // A waveform without pulse width or peak power describes no pulse train;
    // it is sent like a layer without a waveform record, never as an infinity.
    if (wave.PulseWidth == 0 || wave.Peck == 0)
        return {frequency, kHalfDuty, false};
    // MeanPower 50, PulseWidth 5 and Peck 100 give 50 / (5 × 100 / 1000) / 1000 = 0.1, sent with a
    // duty of 100%.
    const double derived = (wave.MeanPower / (wave.PulseWidth * wave.Peck / 1000.0)) / 1000.0;
    // This catches NaN or infinite results that the zero checks above do not exclude.
    if (!std::isfinite(derived))
        return {frequency, kHalfDuty, false};
    return {derived, 100.0, false};
}

void CardLayerRecords::FillWaves(SLayerMarkPara& record, const LayerData& layer, double powerScale)
{
    // The layer's edit type is copied into every point of both curves.
    const int mode = layer.LaserEditType;
    for (int j = 0; j < SLayerMarkPara::WavePointCount; ++j) {
        record.lineWave[j] = WavePoint(mode, layer.EditPower_ListLine[j], powerScale);
        record.pointWave[j] = WavePoint(mode, layer.EditPower_ListPoint[j], powerScale);
    }
    // Rows 0 and 10 of the line curve are not sent: their places carry the
    // ramp-in and ramp-out markers.
    record.lineWave[0] = {mode, SLayerMarkPara::WaveRampIn, 0.0};
    // These are set after the loop, so the markers replace whatever rows 0 and 10 of the line list
    // held.
    record.lineWave[10] = {mode, SLayerMarkPara::WaveRampOut, 0.0};
}

// x = 0.00005 gives 0.5, which truncates to 0 and ends the list; x = 0.0002 gives 2 and is kept
// with its power scaled. A negative x truncates the same way.
SLayerWavePoint CardLayerRecords::WavePoint(int mode, const QPointF& row, double powerScale)
{
    // A step shorter than 0.0001 ends the list.
    if (std::trunc(row.x() * 10000.0) == 0.0)
        return {mode, SLayerMarkPara::WaveEnd, 0.0};
    return {mode, row.x(), powerScale * row.y()};
}
