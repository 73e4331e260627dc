#pragma once

#include "LayerData.h"
#include "LayerParamEx.h"
#include "ManualResetEvent.h"
#include "MarkCardTypes.h"
#include "StandardCalibParam.h"

#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class UpdataIOThread;

// The marking card as every marking, IO and preview path sees it. The public
// operations check state where noted and forward to the protected operations
// ending in "Sub", which a card class implements. The base keeps what every
// card shares: the open flag, run state and mark type, a thread that caches
// the card's input and output words every 30 ms, the output inversion, a
// cancellable wait, the standard box calibration and the substitution of the
// global default layer before layers reach the card.
//
// Output levels are logical for callers; the inversion is applied here, once.
// A card class must call CloseCard() (or at least StopIOThread()) in its own
// destructor: the cache thread calls into the card class.
class IMarkCardBase : public QObject
{
    Q_OBJECT
public:
    static const QString MarkCardTypeName[6];
    static const int MarkCardCount = 6;

    IMarkCardBase();
    ~IMarkCardBase() override;

    bool OpenCard();
    void CloseCard();
    bool IsCardOpend() const { return m_bCardOpen.load(); }
    bool HasMotion() const { return m_bHasMotion; }

    // Answer -1 (empty text, "-1") while the card is closed.
    int GetMarkInfo();
    int GetScanState();
    QString GetWaitInfo();
    int SystemIsAlarm(unsigned int& alarm);
    int ClearAlarm();
    QString GetCardVersion();
    // Do nothing while the card is closed.
    void MoveMirrorPos(double x, double y, double speed, int mode);
    void CheckRtn(unsigned int code);

    // Queueing operations: the card class checks the card itself.
    void AddList(DOT3* points, int n, int layer);
    void AddBufOutput(unsigned int mask, unsigned int value, unsigned int arg3, unsigned int arg4);
    void AddBufDelay(unsigned int delayUs);
    // Hand the record to the card; the card library's result (0 done, 1 no
    // card, another code: the card keeps what it had).
    int SetCalibrationParam();
    int SetCalibrationParam(StandardCalibParam* calib);
    // Callers edit the record in place, save it and call SetCalibrationParam().
    StandardCalibParam* GetStabtadrCalibParam() { return &m_StandardCalib; }

    void SetMarkType(MarkType type);
    MarkType GetMarkType() const;
    void SetMarkStaus(MarkStatus status);
    MarkStatus GetMarkStatus() const;
    bool IsMarking() const { return GetMarkStatus() == MarkStatus_Marking; }
    bool IsMarkPause() const { return GetMarkStatus() == MarkStatus_Pause; }
    bool IsMarkStop() const { return GetMarkStatus() == MarkStatus_Stop; }
    // Waits ms milliseconds of unpaused time, or until the status becomes
    // stopped; ms below 1 waits for the stop alone.
    void WaitTime(int ms);

    // IO reads come from the caches. A bit number of 0 and above is taken
    // modulo 32; a negative one reads as off.
    unsigned int GetInput();
    bool GetInputBit(int n);
    unsigned int GetOutput();
    bool GetOutputBit(int n);
    void SetOutput(unsigned int mask, unsigned int value);
    // The 16 low outputs.
    void SetOutput(unsigned int value);
    // Bits outside 0 to 31 drive nothing.
    void SetOutputBit(int n, int on);

    // Layers flagged UseDefault reach the card class as the global default;
    // the caller's layers are never changed.
    void DownLayerPara(LayerParamEx* layers, int n);
    void DownLayerPara(QVector<LayerData>& layers);
    void AddMarkPoint(const LayerParamEx& layers, int layer, DOT3 point, double ms);
    // Dots of one layer, the default layers taken once for all of them: a
    // camera result marks tens of thousands.
    void AddMarkPoints(const LayerParamEx& layers, int layer, const DOT3* points, int count, double ms);
    void AddJumpPoint(const LayerParamEx& layers, int layer, DOT3 point);

    // Opens the card list for a run unless it is open; an override calls the
    // base first, which takes the end-point type from the settings.
    virtual void InitList(int endPointType);
    // Executes the open list and blocks until the card reports the end.
    virtual void StartMark() = 0;
    // Stops the running list and sets m_bTrigerStop.
    virtual void StopMark() = 0;
    virtual void PauseMark() = 0;
    virtual void ReStartMark() = 0;
    virtual void ResetCardFlash() = 0;
    virtual bool IsTrigerStop() { return m_bTrigerStop.load(); }
    // Marking time of the last list, in milliseconds.
    virtual double MarkBufferTime() { return m_dbMarkTime; }
    virtual int GetAlarmTime() = 0;
    // False when the card settings file could not be written.
    virtual bool SetAlarmTime(int limit) = 0;
    virtual void SendCtrlCmd(unsigned short command, unsigned int arg1, unsigned int arg2,
                             unsigned int* reply1, unsigned int* reply2);

protected:
    virtual int SystemIsAlarmSub(unsigned int& alarm) = 0;
    virtual int GetMarkInfoSub() = 0;
    virtual int GetScanStateSub() = 0;
    virtual QString GetWaitInfoSub() = 0;
    virtual int ClearAlarmSub() = 0;
    virtual void AddBufOutputSub(unsigned int mask, unsigned int value, unsigned int arg3,
                                 unsigned int arg4) = 0;
    virtual void SetOutputSubBit(int n, int level) = 0;
    virtual void SetOutputSub(unsigned int mask, unsigned int value) = 0;
    virtual unsigned int GetInputSub() = 0;
    virtual unsigned int GetOutputSub() = 0;
    virtual void AddJumpPointSub(const LayerParamEx& layers, int layer, DOT3 point) = 0;
    // ms of 0 or less: the layer's own dot time.
    virtual void AddMarkPointSub(const LayerParamEx& layers, int layer, DOT3 point, double ms) = 0;
    // Fewer than two points queue nothing.
    virtual void AddListSub(DOT3* points, int n, int layer) = 0;
    virtual void CheckRtnSub(unsigned int code) = 0;
    virtual bool OpenCardSub() = 0;
    virtual void CloseCardSub() = 0;
    virtual void MoveMirrorPosSub(double x, double y, double speed, int mode) = 0;
    virtual void DownLayerParaSub(QVector<LayerData>& layers) = 0;
    virtual void DownLayerParaSub(LayerParamEx* layers, int n) = 0;
    virtual int SetCalibrationParamSub() = 0;
    virtual int SetCalibrationParamSub(StandardCalibParam* calib) = 0;
    virtual void AddBufDelaySub(unsigned int delayUs) = 0;
    virtual QString GetCardVersionSub() = 0;

    // Stops and joins the cache thread; safe to call more than once.
    void StopIOThread();

    std::atomic<bool> m_bCardOpen{false};
    std::atomic<bool> m_bTrigerStop{false};
    bool m_bHasMotion = false;
    int m_EndPointType = 1;
    double m_dbMarkTime = 0;
    ManualResetEvent m_EventHasData{false};
    ManualResetEvent m_EventListOpen{false};
    StandardCalibParam m_StandardCalib;

private slots:
    void UpdateInput();

private:
    friend class UpdataIOThread;

    static LayerParamEx WithDefaultLayers(const LayerParamEx& layers);

    MarkStatus m_MarkStatus = MarkStatus_Stop;
    mutable std::mutex m_StatusLock;
    std::unique_ptr<UpdataIOThread> m_pIOThread;
    std::mutex m_OutputLock;
    std::mutex m_InputLock;
    uint32_t m_OutputCache = 0;
    uint32_t m_InputCache = 0;
    std::atomic<MarkType> m_MarkType{MarkType_Work};
};
