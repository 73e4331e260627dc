#pragma once

#include "LayerParamEx.h"
#include "MarkCardTypes.h"
#include "SLayerMarkPara.h"

#include <QVector>
#include <vector>

// Turns layers as the operator edits them into the card library's layer
// records: units, the laser type's frequency scale, the duty cycle rules and
// the power-wave markers.
class CardLayerRecords
{
public:
    // What the conversion takes from the machine settings, read once per download.
    struct Machine
    {
        double powerScale = 1.0;  // largest analogue output / 10 V
        MarkCardType type = MarkCard_FIBER;
        int ipg100WType = 0;
        int pulseWidthType = 0;   // 0: a layer holds a duty cycle, else a pulse width in µs
        bool modbusAutoPwm = false;
        // The card library reads laser delays in 1/laserDelayZoom µs.
        int laserDelayZoom = 1;

        static Machine Current();
    };

    // Records for layers 0 to n-1 of the table, marking speed by mark type. A
    // layer whose duty cycle the laser type fixes at 50 % gets that value
    // written back into the table.
    static std::vector<SLayerMarkPara> FromTable(LayerParamEx& table, int n, MarkType markType,
                                                 const Machine& machine);
    // Records for a list of layers: always the mark speed, no Modbus timing,
    // and no waveform number for YLR and YLM lasers either.
    static std::vector<SLayerMarkPara> FromLayers(QVector<LayerData>& layers, const Machine& machine);

    // A dot's dwell time in µs for a requested time in ms (0 or less: the
    // layer's own dot time); a Modbus laser that times its pulses itself
    // dwells for its waveform's pulse plus the laser-on delay.
    static double DotTimeUs(const LayerParamEx& table, const LayerData& layer, double ms,
                            const Machine& machine);

    // A Modbus laser is in use and derives its pulse timing from the waveform table.
    static bool ModbusAutoPwm();

private:
    struct Timing
    {
        double frequency;
        double duty;
        bool fixedHalfDuty;  // the type forces 50 %, which goes back into the layer
    };

    static SLayerMarkPara Common(const LayerData& layer, const Machine& machine);
    static double FrequencyKHz(const LayerData& layer, const Machine& machine);
    static Timing LayerTiming(const LayerData& layer, double frequency, const Machine& machine);
    static Timing ModbusTiming(const LayerParamEx& table, const LayerData& layer, double frequency);
    static void FillWaves(SLayerMarkPara& record, const LayerData& layer, double powerScale);
    static SLayerWavePoint WavePoint(int mode, const QPointF& row, double powerScale);
    // [LASER] nLaserDelayZoom of the card settings file, read as the card library reads it.
    static int LaserDelayZoom();
};
