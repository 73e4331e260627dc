#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

class IMarkToolBase;
class MarkShapeContainer;

// Splitting a text of tool records into records and making each a tool: the
// document's object section and a group's children are read alike.
class ToolRecordReader
{
public:
    // Lines of one record, from its "TOOL_BEG" to its "TOOL_END".
    struct Span {
        int begin;
        int end;
    };

    // Groups nest no deeper than this. A deeper group is skipped on reading
    // with all it holds: every level is read by its own call, and a document
    // or clipboard is outside input.
    static const int MaxNesting = 64;

    // The top-level records in the order of their closing lines; nested
    // records (a group's children) stay inside their parent's span, and a
    // record without its "TOOL_END" is dropped.
    static QVector<Span> TopLevelRecords(const QStringList& lines);
    // The lines without what lies inside records deeper than a group may
    // sit, found in one pass: no level then reads the text of levels that
    // will be skipped, and reading takes time in proportion to what is kept.
    static QStringList WithoutTooDeep(const QStringList& lines);
    // A group's lines with every marker line trimmed to its marker: a
    // group's children are found by trimmed lines (a record with mixed line
    // endings ends its markers in a carriage return), while the lines inside
    // a child keep what they hold.
    static QStringList WithTrimmedMarkers(QStringList lines);
    // The lines strictly inside a span, each ended by a line feed, trimmed
    // as a whole.
    static QString RecordText(const QStringList& lines, const Span& span);

    // The tool that a record text names, linked to the document and read
    // whole (edges and fills built); null for an empty text, a class the
    // factory cannot create, or a group that would sit at a level deeper
    // than MaxNesting. level is the nesting level a group read from this text
    // takes (1 for a record of the document itself); tooDeep is set when a
    // group was skipped for its depth, here or anywhere inside.
    static IMarkToolBase* ReadTool(QString text, MarkShapeContainer* doc, int level, bool& tooDeep);
    // The error-log note of groups nested too deep.
    static void NoteTooDeep();

    // The bounds of one document or clipboard text while it is read on this
    // thread. Points that records regenerate from a few numbers (point
    // arrays, point spirals, line spirals and their figure kinds, circles and
    // arcs, the dots of a bar code, the lines of fills) count against
    // MarkShapeContainer::MaxDocumentPoints for the whole text; points a
    // record stores one by one never do, so what the program saved reads
    // back. A record that is refused is left out with an error-log line
    // naming it, and the rest of the text is read.
    class TextBounds
    {
    public:
        TextBounds();
        ~TextBounds();
        TextBounds(const TextBounds&) = delete;
        TextBounds& operator=(const TextBounds&) = delete;

    private:
        friend class ToolRecordReader;
        // The record reading itself now; a group's child takes the group's
        // place while it reads.
        struct Record {
            const IMarkToolBase* tool = nullptr;
            int refusal = 0;
            qint64 fills = 0;
        };
        TextBounds* m_pOuter;
        qint64 m_nRegenerated = 0;
        Record m_record;
    };

    // For a record while it reads itself, before it regenerates anything:
    // counts the points its figure asks for against the text's bounds. False,
    // and the record refused, when they pass them: the record then makes
    // none. True when no text is being read.
    static bool TakeRegenerated(qint64 points);
    // Refuses the record being read as damaged. False when no text is being
    // read, so the caller reads on as before.
    static bool RefuseDamaged();

    // True while the tool reads its own record from a text: the fills it
    // builds then are weighed first. A fill rebuilt after (a group rebuilding
    // its children, a pasted copy shifted into place) was weighed when its
    // record was read.
    static bool WeighsFills(const IMarkToolBase* tool);
    // For a record whose fills are weighed, before it builds them: counts the
    // most points they can make like TakeRegenerated. A record that builds
    // its fills more than once while it reads (a text lays its glyphs out,
    // then the reader rebuilds) counts them once, at the most it asked for.
    static bool TakeFills(qint64 points);
};
