#pragma once

#include "IMarkCardBase.h"

#include <QPointer>
#include <QStringList>
#include <mutex>
#include <QThread>
#include <QPointF>
#include <QVector>
#include <atomic>
#include <functional>

// A marking card in memory for tests of everything that marks, switches
// outputs or reads inputs through IMarkCardBase. Every "Sub" operation and
// list operation is recorded as a line of text ("SetOutputSubBit(3,0)");
// inputs, outputs, the open result, the version text and the query answers
// are scripted. The card keeps the list protocol: InitList opens a list once,
// queued items set the has-data event, StartMark ends the list.
class FakeMarkCard : public IMarkCardBase
{
    Q_OBJECT
public:
    FakeMarkCard();
    ~FakeMarkCard() override;

    // --- script ---
    std::atomic<bool> openResult{true};
    QString versionText = QStringLiteral("FAKE 1.0");
    int markInfo = 0x101;
    int scanState = 7;
    QString waitInfo = QStringLiteral("waiting for input 3");
    unsigned int alarmWord = 0;
    int alarmResult = 0;
    int clearAlarmResult = 0;
    int alarmTime = 0;
    // What SetCalibrationParam answers (the card library's code).
    std::atomic<int> calibrationResult{0};
    // What StartMark stores as the marking time of the list, in ms.
    double markTimeMs = 0;
    // Sees every polyline queued (points, layer) in the queueing thread; set
    // before a run starts.
    std::function<void(const QVector<QPointF>&, int)> onPolyline;
    // Runs in the moving thread after each immediate galvo move is recorded.
    std::function<void()> onMirrorMove;
    // A long looping run may leave its polylines out of the call record.
    std::atomic<bool> recordPolylines{true};

    // The card's input word as the IO thread will read it.
    void SetInputWord(unsigned int word) { m_inputWord.store(word); }
    // The card's raw output word (what the output pins carry).
    unsigned int OutputWord() const { return m_outputWord.load(); }
    void SetOutputWord(unsigned int word) { m_outputWord.store(word); }
    // Reads of the input word so far (one per IO refresh).
    int InputReads() const { return m_inputReads.load(); }
    // Distinct threads that have read the input word.
    int ReaderThreads() const;
    // Whether the IO thread had ended when CloseCardSub ran.
    bool ReaderGoneAtClose() const { return m_readerGoneAtClose.load(); }

    QStringList Calls() const;
    void ClearCalls();
    // Layer tables and lists as the card class received them.
    QVector<LayerParamEx> DownloadedTables() const;
    QVector<QVector<LayerData>> DownloadedLists() const;
    QVector<LayerParamEx> MarkPointTables() const;

    int EndPointType() const { return m_EndPointType; }
    bool ListOpen() { return m_EventListOpen.WaitOne(0); }
    bool ListHasData() { return m_EventHasData.WaitOne(0); }

    void InitList(int endPointType) override;
    void StartMark() override;
    void StopMark() override;
    void PauseMark() override;
    void ReStartMark() override;
    void ResetCardFlash() override;
    int GetAlarmTime() override { return alarmTime; }
    bool SetAlarmTime(int limit) override;

protected:
    int SystemIsAlarmSub(unsigned int& alarm) override;
    int GetMarkInfoSub() override;
    int GetScanStateSub() override;
    QString GetWaitInfoSub() override;
    int ClearAlarmSub() override;
    void AddBufOutputSub(unsigned int mask, unsigned int value, unsigned int arg3, unsigned int arg4) override;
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
    void Record(const QString& call);
    // Something was queued into the open list.
    void Queued(const QString& call);

    mutable std::mutex m_mutex;
    QStringList m_calls;
    QVector<LayerParamEx> m_tables;
    QVector<QVector<LayerData>> m_lists;
    QVector<LayerParamEx> m_markPointTables;
    QVector<QThread*> m_readers;
    QPointer<QThread> m_lastReader;
    std::atomic<unsigned int> m_inputWord{0};
    std::atomic<unsigned int> m_outputWord{0};
    std::atomic<int> m_inputReads{0};
    std::atomic<bool> m_readerGoneAtClose{false};
};
