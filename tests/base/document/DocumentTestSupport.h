#pragma once

#include "IMarkToolBase.h"
#include "MarkShapeContainer.h"
#include "ProgramDirFixture.h"

#include <QString>
#include <QStringList>
#include <memory>

// A program directory with the settings object, for tests of documents and tools.
class DocumentFixture : public ProgramDirFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// The record a tool writes, as text.
QString SaveRecord(IMarkToolBase& tool);
// The object section a document writes, as text.
QString SaveSection(MarkShapeContainer& doc);
// Lines joined, each ended by a line feed.
QString Lines(const QStringList& lines);
// The common lines of a record as a new tool writes them, between the module
// line and the class's own lines: body version, record version 3, angle,
// layer, mark-edge 1, fill-first 0, three disabled fill records, the name,
// is-mark 1, show-simple 1.
QStringList NewToolBaseLines(const QString& name, const QString& angle = "0",
                             const QString& layer = "0");
// The class's own lines of the record a tool writes (after the base lines of
// a tool with three fills, before "TOOL_END").
QStringList RecordBody(IMarkToolBase& tool);
// Reads the lines that follow the class and module lines of a record into
// the tool, as the document reader does.
void ReadAfterModule(IMarkToolBase& tool, const QStringList& linesAfterModule);
// Reads one record body (the text between "TOOL_BEG" and "TOOL_END") through
// a document; null when the document skipped it.
std::unique_ptr<IMarkToolBase> ReadRecord(const QString& body);
// A closed square outline of the given side with its corner at (x, y).
QVector<QVector<QPointF>> Square(double x, double y, double side);
