/*
 * Provides helpers for tests of documents and tools: a fixture that prepares the program directory
 * and the settings object, and functions that move a tool or document to text through its Save and
 * back through Read. SaveRecord and RecordBody go from a tool to its record lines. ReadAfterModule
 * and ReadRecord go the other way, ReadRecord through a whole document so that the reader's own
 * framing and skipping apply. RecordBody skips as many lines as NewToolBaseLines builds, so the
 * two must stay in step.
 */
#include "DocumentTestSupport.h"

#include "SystemParam.h"

#include <QTextStream>

void DocumentFixture::SetUp()
{
    ProgramDirFixture::SetUp();
    // The settings are set up only after the base fixture has prepared the program directory.
    SystemParam::Init();
    SystemParam::Instance()->InitSaveLogBit();
}

void DocumentFixture::TearDown()
{
    ProgramDirFixture::TearDown();
}

QString SaveRecord(IMarkToolBase& tool)
{
    QString text;
    QTextStream stream(&text);
    tool.Save(stream);
    // Flushing moves buffered output into text; without it the returned string can be cut short.
    stream.flush();
    return text;
}

QString SaveSection(MarkShapeContainer& doc)
{
    QString text;
    QTextStream stream(&text);
    doc.Save(stream);
    stream.flush();
    return text;
}

QString Lines(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + '\n';
    return text;
}

QStringList NewToolBaseLines(const QString& name, const QString& angle, const QString& layer)
{
    // With the default angle and layer this gives 7 leading lines, 3 fill records of 7 lines each,
    // and 3 closing lines: 31 in all.
    QStringList lines = {"0", "3", angle, layer, "1", "0", "3"};
    for (int i = 0; i < 3; ++i)
        lines << "0" << "0.1" << "0" << "0" << "0" << "0" << "0";
    lines << name << "1" << "1";
    return lines;
}

QStringList RecordBody(IMarkToolBase& tool)
{
    QStringList lines = SaveRecord(tool).split('\n');
    // "TOOL_BEG", class, module, then the base lines of a tool with three fills.
    const int bodyStart = 3 + NewToolBaseLines(QString()).size();
    lines.removeLast();  // after the last line feed
    lines.removeLast();  // "TOOL_END"
    // The skip is 3 + 31 = 34 lines, which assumes a base with exactly three fill records. A saved
    // base of any other length would be cut in the wrong place.
    return lines.mid(bodyStart);
}

void ReadAfterModule(IMarkToolBase& tool, const QStringList& linesAfterModule)
{
    QString text = Lines(linesAfterModule);
    // The stream is opened read-only on the joined text, so reading starts at its first line.
    QTextStream stream(&text, QIODevice::ReadOnly);
    tool.Read(stream);
}

std::unique_ptr<IMarkToolBase> ReadRecord(const QString& body)
{
    MarkShapeContainer doc;
    // A line feed is added only when body lacks one, so "TOOL_END" always starts its own line.
    QString text = "TOOL_BEG\n" + body + (body.endsWith('\n') ? "" : "\n") + "TOOL_END\n";
    doc.Read(text, 0, 0);
    // Any count other than one, such as a skipped record, gives null.
    if (doc.Size() != 1)
        return nullptr;
    IMarkToolBase* tool = doc[0]->m_pMarkTool;
    // The record's pointer and the tool's link back are cleared because doc is destroyed on return
    // while the tool lives on in the returned pointer.
    doc[0]->m_pMarkTool = nullptr;
    doc.ReleaseData();
    tool->setMarkShapeContainer(nullptr);
    return std::unique_ptr<IMarkToolBase>(tool);
}

QVector<QVector<QPointF>> Square(double x, double y, double side)
{
    // Five points, the last repeating the first, close the outline in a single polyline.
    return {{QPointF(x, y), QPointF(x + side, y), QPointF(x + side, y + side),
             QPointF(x, y + side), QPointF(x, y)}};
}
