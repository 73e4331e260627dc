#pragma once

#include "TQTextProxy.h"

#include <QDateTime>
#include <QString>
#include <QVector>

class MarkShapeContainer;
class QTextStream;

// The text a text tool marks: a fixed (static) text, or, with the var flag
// set, the current texts of its parts joined in order. A step advances every
// part once. A plain value: copying it clones every part, and the part list
// is the only owner of its parts.
class TQText
{
public:
    bool IsVarText() const { return m_bVarText; }
    void SetVarText(bool var) { m_bVarText = var; }
    QString GetStaticText() const { return m_strStaticText; }
    // The record keeps the text on one line: each line break becomes a blank.
    void SetStaticText(const QString& text);
    QDateTime GetLastUpdate() const { return m_LastUpdate; }

    int Size() const { return m_vParts.size(); }
    // The index is not checked: callers keep to 0 .. Size() - 1.
    TQTextProxy& operator[](int index) { return m_vParts[index]; }
    const TQTextProxy& operator[](int index) const { return m_vParts[index]; }
    // Append or insert a clone; an empty handle adds nothing. A negative
    // index inserts at the front, one beyond the end appends.
    void AddTextVar(const TQTextProxy& part);
    void InsertTextVar(int index, const TQTextProxy& part);
    void RemoveAt(int index);
    void ChangeIndex(int a, int b);

    // One step at the text clock's now; false when a part failed (every part
    // is still stepped, and the last update is set either way).
    bool Next(MarkShapeContainer* doc);
    // A copy whose parts keep their run-time state (see
    // TQTextVar::CloneRunState), for a step to work on and hand back.
    TQText CopyWithRunState() const;
    // For a copy an operator edited while live (the text it was copied from)
    // went on stepping: a copy of this text in which every part whose
    // settings are still those it had in opened takes live's part, with the
    // run state steps gave it meanwhile, and the last update is live's. Part
    // k came from part origins[k] of opened and live; -1 marks a part added.
    TQText CopyWithRunStateOf(const TQText& live, const TQText& opened,
                              const QVector<int>& origins) const;
    QString GetCurrent(MarkShapeContainer* doc) const;

    void Save(QTextStream& stream) const;
    // False when a part of a kind that does not exist ended the part list:
    // the parts before it are kept, it and the rest of the record are not read.
    bool Read(QTextStream& stream);

    // The fixed form of the last-update line, whatever the locale.
    static QString FormatLastUpdate(const QDateTime& time);
    static QDateTime ParseLastUpdate(const QString& line);

private:
    bool m_bVarText = false;
    QString m_strStaticText = QStringLiteral("Text");
    QVector<TQTextProxy> m_vParts;
    QDateTime m_LastUpdate;
};
