#pragma once

#include <cstdint>

// Codes of the extended immediate commands (axes and the beam-split card):
// 0x100 | n when the card takes numbered commands, else (n << 8) | 0x55.
extern uint16_t CTRL_SET_AXIS_VEL;
extern uint16_t CTRL_SET_AXIS_ACC;
extern uint16_t CTRL_SET_AXIS_HOME_LIMIT_VEL;
extern uint16_t CTRL_SET_AXIS_HOME_ACC;
extern uint16_t CTRL_SET_AXIS_HOME_VEL;
extern uint16_t CTRL_SET_AXIS_MOVE;
extern uint16_t CTRL_GET_AXIS_STS;
extern uint16_t CTRL_SET_GEAR_RATIO;
extern uint16_t CTRL_GET_MOTOR_IO;
extern uint16_t CTRL_SET_MOTOR_OUT;
extern uint16_t CTRL_SET_AXIS_POS;
extern uint16_t CTRL_SET_HOME_MODE;
extern uint16_t CTRL_SET_EMO_ACC;
extern uint16_t CTRL_STOP_AXIS;
extern uint16_t CTRL_SET_ENCODE;
extern uint16_t CTRL_SET_SOFT_HOME;
extern uint16_t CTRL_SET_MANUAL_VEL;
extern uint16_t CTRL_SET_MANUAL_ACC;
extern uint16_t CTRL_SET_MANUAL_MODE;
extern uint16_t CTRL_SET_PAUSESTOPLEVEL;
extern uint16_t CTRL_SET_STK_PARAM;
extern uint16_t CTRL_SET_EXT_CURPOS;
extern uint16_t FAST_VKN_SET_PARA;
extern uint16_t FAST_VKN_GET_STATE;
extern uint16_t FAST_VKN_MOVE_SCAN;
extern uint16_t FAST_VKN_SET_LIGHT_POS;
extern uint16_t FAST_lAgent_bYLS;
extern uint16_t FAST_VKN_GET_VerNeed;

// Chooses the code forms for the current numbering setting.
void InitExtCmd();

// One motor axis as loaded from the axis file.
struct SAxisData {
    uint8_t bRotary = 0;
    double dbPulsePerUnit = 0.0;
    double dbDegPerMm = 0.0;
    uint32_t nEncFlagA = 0;
    uint32_t bHomeOrderOn = 0;
    int32_t nHomeMode = 0;
    int32_t nHomeOrder = 0;
    double dbHalfUnit = 0.0;
    double dbHomeLowVel = 0.0;
    double dbHomeLowAcc = 0.0;
    double dbHomeDis = 0.0;
    double dbSoftHome = 0.0;
    double dbHomeHighVel = 0.0;
    double dbHomeHighAcc = 0.0;
    uint16_t nGear[4] = {0, 0, 0, 0};
    double dbStopAcc = 0.0;
    uint32_t nEncFlagB = 0;
    uint32_t nSnsLevel1 = 0;
    uint32_t nSnsLevel2 = 0;
    double dbManualAcc = 0.0;
    double dbManualVel = 0.0;
    uint32_t nSnsLevel3 = 0;
    uint32_t nPauseLevel = 0;
    uint32_t nStopLevel = 0;
    uint32_t nEncSns = 0;
    double dbMaxVel = 0.0;
    double dbMaxAcc = 0.0;
    int nLimitEnable = 1;

    // Pulse period in 50 MHz ticks for a velocity (saturating, negative 0).
    uint32_t Period(double velocity) const;
    // Twenty periods, at most 0xFFFFFF.
    static uint32_t StartPeriod(uint32_t period);
    uint32_t AccelerationWord(double acceleration) const;
    // Position word: offset by 0x7FFFFF, limited to 1..0xFFFFFE.
    uint32_t PositionWord(double position) const;
    double PositionFromWord(uint32_t word) const;
};

constexpr int kMaxAxes = 4;
extern SAxisData g_AxisData[kMaxAxes];

// Loads the axis file into the axis table and sends it to the card; 1.
int UpdateMotorPara();
// v when 1 <= v <= 0xFFFFFF; otherwise error 28.
uint32_t CheckParaIsValid24Bit(uint64_t v);
bool VOR_isMoving(int axis);
