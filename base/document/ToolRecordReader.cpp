/*
 * Finds the records in a text by their marker lines and turns each record into a tool, while a
 * per-thread chain of TextBounds scopes caps the points that records regenerate. A TextBounds made
 * around reading a text becomes the innermost scope. ReadTool installs the record it reads as
 * current, and the tool's Read reports through TakeRegenerated, TakeFills and RefuseDamaged. After
 * Read, the outer record is put back, and a refused tool is deleted and its points given back.
 * Without a TextBounds, those calls accept everything.
 */
#include "ToolRecordReader.h"

#include "IMarkToolBase.h"
#include "MarkLog.h"
#include "MarkShapeContainer.h"
#include "MarkToolCombine.h"
#include "ToolFactory.h"

#include <QTextStream>

namespace {
const QString kToolBegin = QStringLiteral("TOOL_BEG");
const QString kToolEnd = QStringLiteral("TOOL_END");

enum Refusal { NotRefused, Damaged, TooManyPoints };

thread_local ToolRecordReader::TextBounds* t_pBounds = nullptr;

void NoteRefused(int why, const QString& className, const IMarkToolBase& tool)
{
    const QString name = className + ' ' + tool.GetMarkToolName();
    const QString text = why == TooManyPoints
        ? QString::fromUtf8("文档生成的点数超过%1,未读取对象:")
              .arg(MarkShapeContainer::MaxDocumentPoints)
        : QString::fromUtf8("对象记录已损坏,未读取:");
    MarkLog::Instance()->ShowNode(NoteType::Error, text + name);
}
}

ToolRecordReader::TextBounds::TextBounds()
    : m_pOuter(t_pBounds)
{
    // Scopes nest as a stack, so they must end in the reverse of the order they began.
    t_pBounds = this;
}

ToolRecordReader::TextBounds::~TextBounds()
{
    t_pBounds = m_pOuter;
}

bool ToolRecordReader::TakeRegenerated(qint64 points)
{
    TextBounds* bounds = t_pBounds;
    if (!bounds)
        return true;
    // Compared by subtraction so the sum cannot overflow. A request larger than what is left is
    // refused, and nothing is added to the count.
    if (points > MarkShapeContainer::MaxDocumentPoints - bounds->m_nRegenerated) {
        bounds->m_record.refusal = TooManyPoints;
        return false;
    }
    bounds->m_nRegenerated += points;
    return true;
}

bool ToolRecordReader::RefuseDamaged()
{
    if (!t_pBounds)
        return false;
    t_pBounds->m_record.refusal = Damaged;
    return true;
}

bool ToolRecordReader::WeighsFills(const IMarkToolBase* tool)
{
    return t_pBounds && tool && t_pBounds->m_record.tool == tool;
}

bool ToolRecordReader::TakeFills(qint64 points)
{
    TextBounds* bounds = t_pBounds;
    // Only growth beyond the most asked for so far is counted: asking for 500, then 800, then 600
    // takes 500, then 300, then nothing.
    if (!bounds || points <= bounds->m_record.fills)
        return true;
    if (!TakeRegenerated(points - bounds->m_record.fills))
        return false;
    bounds->m_record.fills = points;
    return true;
}

QVector<ToolRecordReader::Span> ToolRecordReader::TopLevelRecords(const QStringList& lines)
{
    QVector<Span> records;
    QVector<int> open;
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i] == kToolBegin) {
            open.append(i);
        } else if (lines[i] == kToolEnd) {
            // A closing line with one record open ends a top-level record, which starts at its
            // first opening line. With more records open it ends a nested one; with none open it
            // is ignored. Markers match only exactly, untrimmed.
            if (open.size() == 1) {
                records.append({open.first(), i});
                open.clear();
            } else if (open.size() > 1) {
                open.removeLast();
            }
        }
    }
    return records;
}

// Records open at a line are counted as TopLevelRecords pairs them. A record
// at level MaxNesting + 1 keeps its own lines, so that reading still sees
// (and notes) the group it skips.
QStringList ToolRecordReader::WithoutTooDeep(const QStringList& lines)
{
    const int deepestKept = MaxNesting + 1;
    QStringList kept;
    int open = 0;
    for (const QString& line : lines) {
        if (line == kToolBegin) {
            if (++open <= deepestKept)
                kept.append(line);
        } else if (line == kToolEnd) {
            // Worked out before the decrement, so a closing line at level 66 is dropped with the
            // lines it closes, while one at level 65 is kept.
            const bool inside = open > deepestKept;
            if (open > 0)
                --open;
            if (!inside)
                kept.append(line);
        } else if (open <= deepestKept) {
            kept.append(line);
        }
    }
    return kept;
}

QStringList ToolRecordReader::WithTrimmedMarkers(QStringList lines)
{
    for (QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed == kToolBegin || trimmed == kToolEnd)
            line = trimmed;
    }
    return lines;
}

QString ToolRecordReader::RecordText(const QStringList& lines, const Span& span)
{
    QString text;
    for (int i = span.begin + 1; i < span.end; ++i)
        text += lines[i] + '\n';
    // Trimming the whole text also drops the line feed after the last line and any blank lines at
    // either end.
    return text.trimmed();
}

IMarkToolBase* ToolRecordReader::ReadTool(QString text, MarkShapeContainer* doc, int level,
                                          bool& tooDeep)
{
    if (text.isEmpty())
        return nullptr;
    QTextStream stream(&text, QIODevice::ReadOnly);
    const QString className = stream.readLine().trimmed();
    const QString moduleName = stream.readLine().trimmed();
    // Only a group of the built-in combine class counts toward depth; other tools are created at
    // any level.
    const bool group = className == MarkToolCombine::ClassName && moduleName == MarkToolCombine::ModuleName;
    // Skipped before anything of it is read: what it holds is deeper still.
    if (group && level > MaxNesting) {
        tooDeep = true;
        return nullptr;
    }
    IMarkToolBase* tool = CreateToolInstanceClass(moduleName, className);
    if (!tool)
        return nullptr;
    tool->setMarkShapeContainer(doc);
    auto* asGroup = dynamic_cast<MarkToolCombine*>(tool);
    if (asGroup)
        asGroup->SetReadLevel(level);
    // A group's children are records of their own: one refused leaves the
    // group, and what a refused record regenerated is given back.
    TextBounds* bounds = t_pBounds;
    // The outer record is saved, and this tool is installed with no refusal and no fills.
    // WeighsFills then answers for this tool alone, and its fills start from zero.
    const TextBounds::Record outer = bounds ? bounds->m_record : TextBounds::Record();
    const qint64 before = bounds ? bounds->m_nRegenerated : 0;
    if (bounds)
        bounds->m_record = {tool, NotRefused, 0};
    tool->Read(stream);
    if (asGroup && asGroup->SkippedTooDeep())
        tooDeep = true;
    if (bounds) {
        const int refusal = bounds->m_record.refusal;
        bounds->m_record = outer;
        // Resetting to the count from before the read gives back what this record and all its
        // children regenerated; the outer record then reads on.
        if (refusal != NotRefused) {
            bounds->m_nRegenerated = before;
            NoteRefused(refusal, className, *tool);
            delete tool;
            return nullptr;
        }
    }
    return tool;
}

void ToolRecordReader::NoteTooDeep()
{
    MarkLog::Instance()->ShowNode(NoteType::Error, QString::fromUtf8("组合嵌套超过64层"));
}
