#pragma once

#include <cstddef>
#include <cstdint>

// The card library reads these records as raw bytes, little-endian and without
// padding, so the layout below is the contract: several doubles sit at offsets
// that are not multiples of 8 and must stay there.
#pragma pack(push, 1)

// One step of a power wave. x is the increment from the previous step in
// milliseconds (millimetres for a line wave whose mode is 1); the x values
// -1.0, -2.0 and -3.0 are markers: end of a list, start of the ramp-in list,
// start of the ramp-out list.
struct SLayerWavePoint
{
    int32_t nMode;
    double dbX;
    double dbPower;
};

// One layer as the card library takes it (TQ_SetMarkPara). Power is in the
// scale of the card's analogue output, frequency always in kHz, speeds in mm/s,
// delays in microseconds. The values after "=" are those of a fresh record;
// the reserved fields carry values the card library does not read.
struct SLayerMarkPara
{
    static constexpr int WavePointCount = 20;
    static constexpr double WaveEnd = -1.0;
    static constexpr double WaveRampIn = -2.0;
    static constexpr double WaveRampOut = -3.0;

    int32_t nFlag = 1;
    int32_t nMarkCount = 1;
    double dbZ = 0;
    double dbPower = 0;
    int32_t nReserved24 = 0;
    double dbFrequency = 5.0;
    double dbDuty = 1.0;
    int32_t nWaveNo = 1;
    int32_t nAuxLevel = 0;
    double dbFixed52 = 0;
    double dbFixed60 = 0;
    int32_t nReserved68 = 100;
    int32_t nReserved72 = 10;
    int32_t nReserved76 = 0;
    int32_t nReserved80 = 0;
    int32_t nReserved84 = 0;
    double dbReserved88 = 0;
    int32_t nReserved96 = 0;
    int32_t nReserved100 = 0;
    uint8_t reserved104[328] = {};
    double dbMarkSpeed = 300.0;
    double dbJumpSpeed = 1000.0;
    int32_t nJumpDelay = 300;
    int32_t nMarkDelay = 100;
    int32_t nCornerDelay = 50;
    int32_t nLaserOnDelay = 40;
    int32_t nLaserOffDelay = 100;
    int32_t nReserved468 = 0;
    int32_t nReserved472 = 3;
    int32_t nReserved476 = 4;
    int32_t nCornerAngle = 180;
    int32_t nLineWaveOn = 0;
    SLayerWavePoint lineWave[WavePointCount] = {{0, WaveEnd, 0}};
    int32_t nPointWaveOn = 0;
    SLayerWavePoint pointWave[WavePointCount] = {{0, WaveEnd, 0}};
    int32_t nReservedWaveOn = 0;
    SLayerWavePoint reservedWave[WavePointCount] = {{0, WaveEnd, 0}};
};

#pragma pack(pop)

static_assert(sizeof(SLayerWavePoint) == 20, "a wave point is 20 bytes");
static_assert(sizeof(SLayerMarkPara) == 1696, "a card layer record is 1696 bytes");
static_assert(offsetof(SLayerMarkPara, dbFrequency) == 28, "layout");
static_assert(offsetof(SLayerMarkPara, nWaveNo) == 44, "layout");
static_assert(offsetof(SLayerMarkPara, dbFixed60) == 60, "layout");
static_assert(offsetof(SLayerMarkPara, dbReserved88) == 88, "layout");
static_assert(offsetof(SLayerMarkPara, dbMarkSpeed) == 432, "layout");
static_assert(offsetof(SLayerMarkPara, nCornerAngle) == 480, "layout");
static_assert(offsetof(SLayerMarkPara, lineWave) == 488, "layout");
static_assert(offsetof(SLayerMarkPara, nPointWaveOn) == 888, "layout");
static_assert(offsetof(SLayerMarkPara, pointWave) == 892, "layout");
static_assert(offsetof(SLayerMarkPara, nReservedWaveOn) == 1292, "layout");
static_assert(offsetof(SLayerMarkPara, reservedWave) == 1296, "layout");
