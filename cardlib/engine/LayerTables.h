#pragma once

#include <cstdint>
#include <vector>

// The layer (pen) tables: what the host's layer records become inside the
// library, indexed by layer 0-255, and the host records themselves.

constexpr int kLayerCount = 256;
constexpr int kRampListLength = 20;
constexpr int kLayerRecordSize = 1696;
constexpr int kLayerPlusRecordSize = 412;

#pragma pack(push, 1)
// One step of a power wave: x is a time in ms (unit 0) or a length in mm
// (unit non-zero); -1.0, -2.0 and -3.0 mark the lists of a line wave.
struct LinePowerRampingPoint {
    uint32_t unit;
    double x;
    double power; // percent
};
#pragma pack(pop)
static_assert(sizeof(LinePowerRampingPoint) == 20, "a ramp point is 20 bytes on the host side");
using DotPowerRampingPoint = LinePowerRampingPoint;
using RampList = std::vector<LinePowerRampingPoint>;

// Scanner and layer values of one layer.
struct TQ1000Lay {
    uint8_t valid = 1;
    double dbMarkSpeed = 1000.0; // mm/us
    double dbJumpSpeed = 1000.0; // mm/us
    uint32_t nLineEndDelay = 100;
    uint32_t nJumpDelay = 500;
    uint32_t nCornerDelay = 200;
    uint32_t nReserved = 0;
    double dbKept52 = 0.0;
    double dbKept60 = 0.0;
    int32_t nWaveNo = 0;
    double dbCornerAngle = 3.141592653589793;
    double dbZ = 0.0;
    uint32_t nAnalog = 0;
};

// Laser values of one layer for one laser.
struct TQ1000LayLaser {
    uint32_t nLaserOffDelay = 200; // 1/nLaserDelayZoom us
    uint32_t nLaserOnDelay = 20;
    uint32_t nPwmPeriod = 4800; // ticks of 48 MHz
    uint32_t nPwmHigh = 2400;
    uint32_t nPwmLow = 2400;
    double dbPower = 0.1; // percent
    uint32_t nLineWaveOn = 0;
    RampList rampIn;
    RampList rampOut;
    uint32_t nDotWaveOn = 0;
    RampList dotPoints;
};

struct TQ1000LayPlus {
    uint32_t nMinJumpDelay = 20;
    double dbJumpLength = 20.0; // mm from which the full jump delay applies
    double dbPreRun = 0.0;      // mm
};

extern TQ1000Lay m_Lay[kLayerCount];
extern TQ1000LayLaser g_LasP[2][kLayerCount];
extern TQ1000LayPlus m_LayPlus[kLayerCount];

// Loads n host layer records (first laser); 0, or 5 for more than 256.
int SetMarkPara(const void* records, int n);
// Loads n host plus records; 0 or 5.
int SetMarkParaPlus(const void* records, int n);
int SetMarkParaDotPowWave(int layer, TQ1000LayLaser& record, const void* points, int n);
int SetMarkParaLinePowWave(int layer, TQ1000LayLaser& record, const void* inPoints, int nIn,
                           const void* outPoints, int nOut);

// The ramp-in and ramp-out lists of a host line-wave list of 20 entries.
void ReadLineRampLists(const LinePowerRampingPoint* list, RampList& rampIn, RampList& rampOut);
// The dot-wave points of a host list of 20 entries.
void ReadDotRampList(const LinePowerRampingPoint* list, RampList& points);
// PWM period, high and low time in ticks of 48 MHz for kHz and duty percent.
void PulseTiming(double frequencyKHz, double dutyPercent, uint32_t& period, uint32_t& high, uint32_t& low);
// Error 5 (a marking error) for a layer outside 0-255.
int CheckedLayer(int64_t layer);
