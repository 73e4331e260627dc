/*
 * Provides the shared set-up and helpers for the step tests. SetUp turns on debug logging, resets
 * the card-library call recorder, writes four-axis motion settings, installs and opens the fake
 * motion card, and empties the correction buffer and the debug window. TearDown detaches the
 * motion card again. ConfigureAxes rewrites the settings file and reloads it, and BeginRun puts
 * the marking card in the state the marking loop leaves. Mark runs a step against the fixture's
 * card and layers, while Notes and DebugWindowLines read what the steps logged. The free functions
 * build record lines and format results for comparison.
 */
#include "StepsTestSupport.h"

#include "Class_CardPara.h"
#include "MoveCardManager.h"
#include "ShowDebugInfo.h"
#include "SystemParam.h"
#include "WorkerThreads.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QListWidget>

void StepFixture::SetUp()
{
    MarkingFixture::SetUp();
    // Debug notes are saved to the operation log, which Notes reads back.
    SystemParam::Instance()->SetSaveDebug(true);
    SystemParam::Instance()->InitSaveLogBit();
    PluginCardCalls::Reset();
    ConfigureAxes(4);
    // The motion card is enabled and opened before its log is cleared, so tests start with only
    // the steps' calls.
    MoveCardManager::Instance()->SetMoveCardInstance(&motion);
    motion.EnableMove(true);
    ASSERT_TRUE(MoveCardManager::Instance()->OpenCard());
    motion.ClearCalls();
    MarkShapeContainer::ClearCCDBuf();
    ClearDebugWindow();
}

void StepFixture::TearDown()
{
    // Points the manager away from the fixture's motion card, which is destroyed with the fixture.
    MoveCardManager::Instance()->SetMoveCardInstance(nullptr);
    MoveCardManager::Instance()->OpenCard();
    MarkShapeContainer::ClearCCDBuf();
    MarkingFixture::TearDown();
}

void StepFixture::ConfigureAxes(int axisCount, bool enableMove)
{
    // DefaultSpd=20 and DefaultACC=200 are the values new motion steps write into their records.
    QByteArray text = "[SYSTEM]\nEnableMove=" + QByteArray::number(enableMove ? 1 : 0)
        + "\nAxisCount=" + QByteArray::number(axisCount) + "\nDefaultSpd=20\nDefaultACC=200\nAXISDELAY=0\n";
    // Always four axis sections with AxisNo equal to the section number, whatever count is given.
    // Physical axes 1 to 4 are therefore set, the ones the calls name.
    for (int axis = 1; axis <= 4; ++axis)
        text += "[AXIS" + QByteArray::number(axis) + "]\nAxisNo=" + QByteArray::number(axis) + "\n";
    // The settings backend keeps a parsed file while its size stays the same.
    ASSERT_TRUE(WriteFile("ini/Card1AxisPara.ini", text + QByteArray(++m_rewrites, '\n')));
    // Reloads card 0's parameters at once, so the next step sees the new count.
    Class_CardPara::Instance()->ReadParaData(0);
}

void StepFixture::BeginRun()
{
    card.SetMarkStaus(MarkStatus_Marking);
    card.InitList(1);
    card.ClearCalls();
}

std::thread StepFixture::StopLater(int delayMs)
{
    // The thread captures this. The caller must join it before the fixture is destroyed.
    return std::thread([this, delayMs] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        card.SetMarkStaus(MarkStatus_Stop);
        card.StopMark();
    });
}

MarkToolResult StepFixture::Mark(IMarkToolBase& tool, const QVector<MarkTool*>& tools, int index)
{
    // A tool that already has a document keeps it; others get the fixture's.
    if (!tool.GetMarkShapeContainer())
        tool.setMarkShapeContainer(&doc);
    return tool.Mark(&card, &layers, tools, index);
}

MarkToolResult StepFixture::MarkInWorker(IMarkToolBase& tool)
{
    MarkToolResult result;
    // The lambda writes result by reference.
    RunInWorker([&] { result = Mark(tool); });
    return result;
}

qint64 StepFixture::TimeOf(const std::function<void()>& call)
{
    QElapsedTimer timer;
    timer.start();
    call();
    return timer.elapsed();
}

QStringList StepFixture::Notes(const QString& typeName) const
{
    // Today's log, named by date, e.g. 日志文件/ followed by yyyy-MM-dd.log.
    const QString name = QString::fromUtf8("日志文件/") + QDate::currentDate().toString("yyyy-MM-dd") + ".log";
    // The type in brackets followed by two spaces. Each note is the text after that marker.
    const QString marker = QLatin1Char('[') + typeName + QStringLiteral("]  ");
    QStringList notes;
    for (const QString& line : QString::fromUtf8(ReadFile(name)).split('\n', Qt::SkipEmptyParts)) {
        const int at = line.indexOf(marker);
        if (at >= 0)
            notes.append(line.mid(at + marker.size()));
    }
    return notes;
}

QStringList StepFixture::DebugWindowLines()
{
    QCoreApplication::processEvents();
    QStringList lines;
    // Relies on the window having a child list named listWidget.
    auto* list = ShowDebugInfo::Instance()->findChild<QListWidget*>("listWidget");
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

void StepFixture::ClearDebugWindow()
{
    // Lines a worker of an earlier test sent may still be on their way.
    QCoreApplication::processEvents();
    ShowDebugInfo* window = ShowDebugInfo::Instance();
    window->ClearText();
    // Handles whatever the clear itself posted before the test goes on.
    QCoreApplication::processEvents();
}

QStringList RecordAfterModule(const QString& name, int version, const QStringList& body)
{
    QStringList lines = NewToolBaseLines(name);
    // The first base line is replaced by the body version.
    lines[0] = QString::number(version);
    return lines + body;
}

QString Outcome(const MarkToolResult& result)
{
    // A result with all three fields 0 gives "0,0,0".
    return QStringLiteral("%1,%2,%3").arg(result.m_nStatus).arg(result.m_nAction).arg(result.m_nTarget);
}
