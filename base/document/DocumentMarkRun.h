#pragma once

#include "MarkCardTypes.h"
#include "MarkToolResult.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class IMarkCardBase;
class IMarkToolBase;
class LayerParamEx;
class MarkShapeContainer;
class MarkTool;
class SystemParam;

// One run of a document's picked objects, from the card list's opening to
// its execution and the run statistics: the state the marking loop keeps
// while it asks each object to mark itself, follows their jumps and repeats
// the passes of looping runs. Lives in the marking thread for one run.
class DocumentMarkRun
{
public:
    DocumentMarkRun(MarkShapeContainer& doc, IMarkCardBase& card, LayerParamEx& layers,
                    const QVector<MarkTool*>& picked, bool loop);

    // Marks, executes the list and records the statistics; true when the run
    // ended normally.
    bool Run();

    // The result of the last object marked.
    const MarkToolResult& LastResult() const { return m_result; }
    // "index.name：message" for every object that asked the loop to act.
    const QVector<QString>& Messages() const { return m_messages; }

private:
    bool IsWork() const { return m_type == MarkType_Work; }
    void SendWaveforms();
    void MoveToFirstPoint();
    void ReadLoopSettings();
    void GasOn();
    void MarkPass();
    bool NextPass();
    void WaitForPainter();
    void SetLaserOffInterval(IMarkToolBase& tool);
    void LogPosition(IMarkToolBase& tool);
    void Follow(const MarkToolResult& result, int& index);
    void RecordStatistics(const QDateTime& start, bool result);
    QVector<int> UsedLayers() const;
    bool Stopped() const;

    MarkShapeContainer& m_doc;
    IMarkCardBase& m_card;
    LayerParamEx& m_layers;
    const SystemParam& m_settings;
    QVector<MarkTool*> m_picked;
    MarkType m_type;
    bool m_bLoop;
    bool m_bRunOk = true;
    bool m_bMovedToFirst = false;
    int m_nPrevWave = -1;
    int m_nGasBit = -1;
    unsigned int m_nGasDelayUs = 0;
    bool m_bBufLoop = false;
    unsigned int m_nLoopDelayUs = 0;
    MarkToolResult m_result;
    QVector<QString> m_messages;
};
