#pragma once

#include "FakeMoveCard.h"
#include "MarkingTestSupport.h"
#include "PluginCardCalls.h"
#include "QStringPrinter.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <thread>

// A program directory with settings, the recording marking card, and an open
// recording motion card whose logical axes 0 to 3 drive physical axes 1 to 4;
// the card-library calls of the steps are recorded; the correction buffer
// is empty; the debug window exists (the marking thread adds to it).
class StepFixture : public MarkingFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Rewrites the motion settings with this axis count and motion switch.
    void ConfigureAxes(int axisCount, bool enableMove = true);
    // As the marking loop leaves the card when it reaches a step: a run in
    // progress, its list open; the calls so far forgotten.
    void BeginRun();
    // Stops the run from a new thread after delayMs, while the caller waits.
    std::thread StopLater(int delayMs);

    // Marks the tool as the marking loop would, with the fixture's card and
    // layers, and the tool's own document.
    MarkToolResult Mark(IMarkToolBase& tool, const QVector<MarkTool*>& tools = {}, int index = 0);
    // The same on a worker thread while this thread processes events.
    MarkToolResult MarkInWorker(IMarkToolBase& tool);
    // Milliseconds a call took.
    static qint64 TimeOf(const std::function<void()>& call);

    // Lines of today's operation log of one note type ("调试信息" for
    // debug notes), without their time and type.
    QStringList Notes(const QString& typeName = QString::fromUtf8("调试信息")) const;
    // Lines of the debug window.
    static QStringList DebugWindowLines();
    static void ClearDebugWindow();

    FakeMoveCard motion;
    MarkShapeContainer doc;

private:
    int m_rewrites = 0;
};

// A record of a step after its class and module lines: the body version,
// the base lines of a new tool and the body.
QStringList RecordAfterModule(const QString& name, int version, const QStringList& body);

// The result record as text, "status,action,target", for comparisons.
QString Outcome(const MarkToolResult& result);
