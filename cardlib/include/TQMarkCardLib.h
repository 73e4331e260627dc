#pragma once

// The exported interface of the card library (libTessivar). Every caller
// includes this header; nobody re-declares a card function.
//
// Every function returns an int: 0 success, 1 "Card is not connected" (also
// when the link dropped during the call), otherwise a code whose text
// TQ_GetErrInfo gives. Texts handed out (messages, error texts, wait
// information) are UTF-8.
//
// Argument order is the library's own; callers adapt to it. In particular:
//   TQ_MicMoveScan(x, y, mode)
//   TQ_MarkDot(dots, count, dotTimeUs, layer)
//   TQ_MarkMotorStart / TQ_MarkMotorRun(en1, pos1, vel1, acc1, ..., en4, pos4, vel4, acc4)
//   TQ_MarkBufScanPos(const DOT3* position, layer)
//   TQ_MarkFlyOnEnc(distance, resetEncoder, switchFly, unused)
//   TQ_VOR_GetAxisSts(axis, unsigned* status)
//   TQ_SetCardParaFile(path): the path is ignored, the library reads its own file
//   TQ_Mark_Stop(unused)

#include <cstdint>

#ifndef ORBISK_DOT3_DEFINED
#define ORBISK_DOT3_DEFINED
// One marking point in millimetres; the same layout crosses every card interface.
struct DOT3 {
    double x;
    double y;
    double z;
};
#endif

#pragma pack(push, 1)
// The 2048-byte field-correction record of the new-box card generation, as
// stored in "CaliPara.cl" and exchanged through TQ_GetCaliPara/TQ_SetCaliPara.
struct SBoxPara {
    int32_t nVersion;
    int32_t nSubVersion;
    uint32_t nBoxType;
    uint32_t bSwapXY;
    uint32_t bInvMirror1;
    uint32_t bInvMirror2;
    double dbLightOffsetX;
    double dbLightOffsetY;
    double dbLightScaleX;
    double dbLightScaleY;
    double dbAngle;
    double dbOffX;
    double dbOffY;
    double dbScaleX;
    double dbScaleY;
    double dbMaxArea;
    double dbScale1;
    double dbScale2;
    double dbBarrel1;
    double dbBarrel2;
    double dbParall1;
    double dbParall2;
    double dbTrape1;
    double dbTrape2;
    int32_t nTestBoxSize;
    double dbBox9X[2][3];
    double dbBox9Y[2][3];
    double dbBox25X[4][5];
    double dbBox25Y[4][5];
    uint32_t nCaliFlags;
    double dbLightAngle;
    uint8_t reserved[1448];
};
#pragma pack(pop)
static_assert(sizeof(SBoxPara) == 2048, "SBoxPara is exchanged as 2048 raw bytes");

// Off-line header record: 535 bytes, packed.
#define TQ_FLASH_HEAD_SIZE 535

// Host message display: text (UTF-8), kind (0 notice, 1 question whose answer
// the library uses), flag (always 1). Called from whatever thread raised it.
typedef int (*TQFuncMessageDisp)(const char* text, int kind, int flag);

#pragma GCC visibility push(default)
extern "C" {

// ---- frame, messages, versions, stubs ----
int TQ_GetErrInfo(int code, char** text, int size);
int TQ_GetSwVer(unsigned int* version);
int TQ_SetFuncMessageDisp(TQFuncMessageDisp function);
int Add(int a, int b);
int TQ_Test(void);
int TQ_GetOnOffLineSts(void);
int TQ_Enter_MarkEnv(void);
int TQ_Lever_MarkEnv(void);
int TQ_MarkBufSetMotorPos(void);
int TQ_CancelStop(void);
int TQ_GetMarkRange(void);
int TQ_GetCurPos(void);
int TQ_ResetCard(void);
int TQ_EnableCoord(void);
int TQ_ConfigIO(void);
int TQ_GetTimerValue(void);
int TQ_SetOnOffLine(void);
// Counters of the command channel: counts[0] sent, counts[1] completed, counts[2..3] 0.
int TQ_GetCounts(unsigned int* counts);

// ---- busy state and wait information ----
// Fills a buffer of at least 1024 bytes; at most 1023 bytes plus NUL.
int TQ_GetWaitInfo(char* text);
int TQ_GetMarkStatus(unsigned int* busy);

// ---- opening and closing ----
int TQ_InitCard(void);
int TQ_CloseCard(void);
int TQ_GetCardsNo(unsigned short* a, unsigned short* b);
int debug_OpenCard2GetMsg(int flag);

// ---- immediate queries and commands ----
int TQ_GetHdVer(unsigned int* version);
int TQ_GetUniqueID(unsigned char* id7);
int TQ_GetScanPosX(unsigned short* x);
int TQ_GetScanPos(double* x, double* y);
int TQ_GetScanPosFB(double* x, double* y);
int TQ_GetScsiInfo(unsigned int* a, unsigned int* b);
int get_debug(unsigned short* kind, unsigned int* value, unsigned int* extra);
int TQ_SendCtrlCmd(unsigned short code, unsigned int p1, unsigned int p2, unsigned int* r1,
                   unsigned int* r2);
int TQ_ClearAlarm(void);
int debug_switch(int on);
int TQ_Mark_Pause(void);
int TQ_Mark_ReMark(void);
int TQ_MicMoveScan(double x, double y, int mode);
int TQ_MicMoveScan3(const double* xyz, int mode);
int TQ_ScanMove2Bit(unsigned short x, unsigned short y);
int TQ_ScanMM2Bit(int mode, unsigned short* outX, unsigned short* outY, double x, double y);

// ---- settings, flash, off-line documents ----
int TQ_SetCardParaFile(const char* path);
int TQ_SetFlag(int value);
int TQ_GetOffFileHead(unsigned char** header);
int TQ_SetOffFileHead(unsigned char* header);
int TQ_FlashWrite(const unsigned char* data, int length);
int TQ_FlashWriteAddr(unsigned int address, const unsigned char* data, int length);
int TQ_FlashRead(unsigned char* data, int length);
int TQ_FlashReadAddr(unsigned int address, unsigned char* data, int length);
int TQ_DownLoadOffFile(const char* path, int slot);
int TQ_ResetCardFlash(void);
int TQ_SetCaliParaFile(void);
int TQ_SetCaliPara(SBoxPara* para);
int TQ_MarkOffDoc(int document);
int TQ_TestSpeed(void);
int TQ_SetRotateMarkPara(int enable, int axis, double speed, double scale);

// ---- calibration ----
int TQ_GetCaliPara(SBoxPara* out);
int TQ_SaveCaliPara(SBoxPara* in);
int TQ_GetBoxRange(double* range);
int TQ_GetBoxType(unsigned int* type);
int TQ_SetParaAxisZ(void);
int TQ_MarkTestRect(void);
int TQ_MarkGuideXY(int mode);

// ---- marking task ----
int TQ_MarkStart(unsigned int type, int reserved, int keepPosition);
int TQ_MarkEnd(int keepPosition);
int TQ_WobStart(int wait, unsigned int type);
int TQ_LaserModuleStart(unsigned int type);
int TQ_VknLaserModuleStart(unsigned short* paths, unsigned int type, int flag);

// ---- layer tables ----
int TQ_SetMarkPara(void* records, int count);
int TQ_SetMarkParaPlus(void* records, int count);
int TQ_SetMarkParaDotPowWave(int layer, void* points, int count);
int TQ_SetMarkParaDotPowWaveL(int laser, int layer, void* points, int count);
int TQ_SetMarkParaLinePowWave(int layer, void* inPoints, int inCount, void* outPoints,
                              int outCount);
int TQ_SetMarkParaLinePowWaveL(int laser, int layer, void* inPoints, int inCount,
                               void* outPoints, int outCount);

// ---- buffered marking commands ----
int TQ_MarkVector(DOT3* points, int count, unsigned int layer);
int TQ_MarkDot(DOT3* dots, int count, double dotTimeUs, unsigned int layer);
int TQ_MarkBufScanPos(const DOT3* position, int layer);
int TQ_MarkBufIO(unsigned int levels, unsigned int mask, unsigned int unused1,
                 unsigned int unused2);
int TQ_MarkBufWait(unsigned int code);
int TQ_MarkInputWait(unsigned int mask, unsigned int levels, unsigned int edgeMask,
                     unsigned int edgeRising, unsigned int limit);
int TQ_MarkBufDelay(unsigned int delayUs);
int TQ_MarkBufferCnt(unsigned int number);
int TQ_MarkFlush(void);
int TQ_MarkModifyNoCali(bool noCorrection);
int TQ_MarkSetCountAndWait(unsigned int lead);
int TQ_LaserSwitch(void);
int TQ_MarkLaserByIO(unsigned int layer);
int TQ_MarkLaserByIO2(unsigned int layer, int mode, int exposureUs);
int TQ_MarkLaserByEnc(unsigned int layer, int mode, int exposureUs, int position, int levels);
int TQ_MarkCCD(int enable, int number, double x, double y, double unusedD, int unusedI,
               int field, int mode, int selector, int value, int unusedJ);
int TQ_MarkJumpTaskNo(unsigned int label);
int TQ_MarkLoopStart(unsigned int label, unsigned int count);
int TQ_MarkLoopEnd(unsigned int label);
int TQ_MarkFlagFinish(void);
int TQ_MarkInitScanLaser(void);
int TQ_MarkBufSmallTask(int number);
int TQ_MarkSynMoveStart(void);
int TQ_MarkSynMoveEnd(void);
int TQ_MarkMotorStart(int en1, double pos1, double vel1, double acc1, int en2, double pos2,
                      double vel2, double acc2, int en3, double pos3, double vel3, double acc3,
                      int en4, double pos4, double vel4, double acc4);
int TQ_MarkMotorRun(int en1, double pos1, double vel1, double acc1, int en2, double pos2,
                    double vel2, double acc2, int en3, double pos3, double vel3, double acc3,
                    int en4, double pos4, double vel4, double acc4);
int TQ_MarkMotorEnd(void);
int TQ_MarkLayer(int layer, int flag);
int TQ_SetLaserOffOnMinInteval(int interval);
int TQ_MarkLineDot(void);

// ---- immediate IO ----
int TQ_Input(unsigned int* levels);
int TQ_GetOutput(unsigned int* levels);
int TQ_Output(unsigned int mask, unsigned int levels);
int TQ_GetScanState(unsigned int* state);
int TQ_OutputWaveNo(int waveNo);
int TQ_GetAD(double* percent);
int TQ_GetDA(double* first, double* second);
int TQ_SetDA(double percent);
int TQ_OutputError(int value);

// ---- stop, status, speed tests ----
int TQ_Mark_Stop(int unused);
int TQ_GetMarkInfo(unsigned int* info);
int TQ_GetMarkTime(unsigned int* us);
int TQ_Control(int a, int b, unsigned int* state);
int TQ_TestVknSwitchSpeed(void);

// ---- fly marking and encoder ----
int TQ_SetFlyPara(void);
int TQ_SetFlyEncInitPos(int position);
int TQ_GetEncPos(int* position);
int TQ_GetBufferCnt(int* flag, unsigned short* count);
int TQ_SetOffsetCompensation(double a, double b);
int TQ_GetEncPosBuf2(unsigned int* status, int* position);
int TQ_GetEncPosBuf(unsigned int* status, int* position);
int TQ_GetEncBufPosAbs(unsigned int* status, double* millimetres);
int TQ_SetEncPosBufSwitch(int on);
int TQ_GetRotateCent(double* centreX, double* centreY, double x0, double y0, double x1,
                     double y1, double angleDegrees);
int TQ_MarkFlyEmptyPosAbs(double mm);
int TQ_MarkFlyMarkPosAbs(double mm);
int TQ_MarkEncMeasDis(double mm);
int TQ_MarkEncWait(int target);
int TQ_MarkEncReset(void);
int TQ_MarkEncBufSwitch(int on);
int TQ_MarkFlySwitch(int on);
int TQ_MarkFlyOnEnc(int distance, int resetEncoder, int switchFly, int unused);

// ---- axes ----
int TQ_VOR_GetAxisSts(short axis, unsigned int* status);
int TQ_VOR_GetMotorDi(unsigned int* inputs);
int TQ_VOR_GetAxisPos(short axis, double* position);
int TQ_VOR_GetHomeSts(unsigned int* states);
int TQ_VOR_SetHomeMode(short mode1, short mode2, short mode3, short mode4, short order1,
                       short order2, short order3, short order4);
int TQ_VOR_SearchHome(int axis);
int TQ_VOR_SearchHomeAll(void);
int TQ_VOR_StopAxis(int s1, int s2, int s3, int s4);
int TQ_VOR_AxisMove(short axis, double acc, double dec, double vel, double pos);
int TQ_VOR_AxisMoveJOG(short axis, int dir, double acc, double dec, double vel);
int TQ_VOR_SetCurPos(int axis, double pos);
int TQ_VOR_SetAxisSoftHome(short axis, double home);
int TQ_VOR_GetAxisSoftHome(short axis, double* home);
int TQ_VOR_SetAxisStopAcc(short axis, double acc);
int TQ_VOR_SetAxisGearRatio(short axis, unsigned short g1, unsigned short g2,
                            unsigned short g3, unsigned short g4);
int TQ_VOR_SetSTKManualMode(bool mode, int enable, int axis, int ratio);
int TQ_VOR_SetMotorPara(void);
int TQ_VOR_SetMotorDo(void);
int TQ_VOR_GetMotorDo(void);

// ---- laser serial link, alarms, light routes ----
int TQ_UartCmdSendBytes(const unsigned char* data, int count);
int TQ_UartCmdRecvByte(unsigned char* byte, unsigned int* valid);
int TQ_SystemIsAlarm(unsigned int* alarm);
int TQ_GetSpiBackCurrent(int* current);
int TQ_GetRouteStates(unsigned long long* states);
int TQ_EndResetRoute(void);

// ---- wobble and laser-module programs ----
int TQ_WobUnitClear(void);
int TQ_WobUnit(DOT3* points, int count, unsigned int layer);
int TQ_WobUnitPow(DOT3* points, int count, unsigned int layer, int powWave,
                  double* timePercent, double* power, int profileCount);
int TQ_WobEnd(void);
int TQ_LaserWaveEnd(void);

// The flash address of the card's firmware area; 0x800000 until a card has
// been initialised, then the NOR byte address 0x800000 or the NAND page 121856.
extern unsigned int PAEG_MCS2;

} // extern "C"
#pragma GCC visibility pop
