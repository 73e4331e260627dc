#pragma once

#include "IMarkToolBase.h"
#include "MarkToolResult.h"

#include <QQueue>
#include <QVector>
#include <functional>

// A marking object whose marking a test scripts: each Mark records the index
// it was given, queues a marker delay of 1000 + id µs (so the card's call
// record shows which object marked when), runs an optional hook with the
// call number, and returns the next scripted result (status 0 when none is
// left). With useBaseMark it marks its edges through the default marking
// instead of the marker, and its edges may carry their own layers.
class ScriptedTool : public IMarkToolBase
{
public:
    explicit ScriptedTool(int id, int cursor = -1);

    // Marker delay of an object, as the card records it.
    static QString Marker(int id);
    static MarkToolResult Result(int action, int target, const QString& message = QString());

    void SetEdges(const PolylineSet& edges, const QVector<int>& layers = {});

    QQueue<MarkToolResult> results;
    std::function<void(int call)> onMark;
    bool hasData = false;
    bool useBaseMark = false;
    bool canWobble = false;
    QVector<int> indexes;

    bool CanWobb() override { return canWobble; }
    bool HasMarkData() override { return hasData; }
    int GetCursorIndex() override { return m_nCursor; }
    IMarkToolBase* CloneSub() override { return new ScriptedTool(m_nId, m_nCursor); }
    void SetToolAngleSub(double) override {}
    void SaveSub(QTextStream&) override {}
    QString GetToolClassName() const override { return QStringLiteral("ScriptedTool"); }
    QString GetToolModuleName() const override { return QStringLiteral("Tests"); }
    void ReadSub(QTextStream&) override {}
    MarkToolResult Mark(IMarkCardBase* card, LayerParamEx* layers, const QVector<MarkTool*>& tools,
                        int index) override;
    void TransformSub(const QMatrix&) override {}
    void ResetEdges() override {}

private:
    int m_nId;
    int m_nCursor;
};
