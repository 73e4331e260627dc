#pragma once

#include "IMarkCardBase.h"

#include <mutex>
#include <QString>
#include <vector>

struct SLayerMarkPara;

// The marking card on the card library's exports. Every operation is one or a
// few card-library calls; the card library serialises them and shows the
// operator its own errors through the registered message function. The only
// list state is the base's list-open event.
class TQMarkCard : public IMarkCardBase
{
    Q_OBJECT
public:
    TQMarkCard();
    ~TQMarkCard() override;

    void InitList(int endPointType) override;
    void StartMark() override;
    void StopMark() override;
    void PauseMark() override;
    void ReStartMark() override;
    void ResetCardFlash() override;
    double MarkBufferTime() override;
    int GetAlarmTime() override;
    bool SetAlarmTime(int limit) override;
    void SendCtrlCmd(unsigned short command, unsigned int arg1, unsigned int arg2,
                     unsigned int* reply1, unsigned int* reply2) override;

    // Takes the laser type from the card's hardware word when automatic
    // detection is on, and returns the type part of the version text.
    QString AutoSetCardType(int hardwareVersion);

protected:
    int SystemIsAlarmSub(unsigned int& alarm) override;
    int GetMarkInfoSub() override;
    int GetScanStateSub() override;
    QString GetWaitInfoSub() override;
    int ClearAlarmSub() override;
    void AddBufOutputSub(unsigned int mask, unsigned int value, unsigned int arg3,
                         unsigned int arg4) override;
    void SetOutputSubBit(int n, int level) override;
    void SetOutputSub(unsigned int mask, unsigned int value) override;
    unsigned int GetInputSub() override;
    unsigned int GetOutputSub() override;
    void AddJumpPointSub(const LayerParamEx& layers, int layer, DOT3 point) override;
    void AddMarkPointSub(const LayerParamEx& layers, int layer, DOT3 point, double ms) override;
    void AddListSub(DOT3* points, int n, int layer) override;
    void CheckRtnSub(unsigned int code) override;
    bool OpenCardSub() override;
    void CloseCardSub() override;
    void MoveMirrorPosSub(double x, double y, double speed, int mode) override;
    void DownLayerParaSub(QVector<LayerData>& layers) override;
    void DownLayerParaSub(LayerParamEx* layers, int n) override;
    int SetCalibrationParamSub() override;
    int SetCalibrationParamSub(StandardCalibParam* calib) override;
    void AddBufDelaySub(unsigned int delayUs) override;
    QString GetCardVersionSub() override;

private:
    static QString SettingsPath();
    static QString TypeName(int type);
    static QString ErrorText(int code);
    static void ShowCritical(const QString& titleKey, const QString& text);
    static bool DetailNotes();

    void EnsureStepLimit();
    int PushSettings();
    // Sets the detected type; true when it differed and was saved.
    bool DetectCardType(int hardwareVersion, QString& name);
    QString VersionSuffix(unsigned int hardwareVersion);
    void DownloadRecords(std::vector<SLayerMarkPara>& records);
    void TakeEndPointType();

    QString m_strVersion;
    // Makes InitList's test of the list-open event and its setting one step,
    // so two marking threads never both open a list.
    std::mutex m_ListLock;
};
