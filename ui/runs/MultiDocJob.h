#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// One entry of a multi-document job: the document to mark when the card's
// inputs newly show a pattern. Only the inputs of the mask take part; the
// level gives the values they must have (bit n = input n).
struct TrigerDoc {
    quint32 level = 0;
    quint32 mask = 0;
    // The document's name as the main window knows it (no folder, no ".mkf").
    QString file;

    void ResetDoc() {}
    // The masked inputs have just come to the level: they show it now and did not before.
    bool Fires(quint32 input, quint32 last) const
    {
        return (input & mask) == (level & mask) && (input & mask) != (last & mask);
    }
};

// The state of a job: it waits for triggers, marks a document, or does not run.
enum MultiMarkStatus : int { MultiMark_Waiting = 0, MultiMark_Marking = 1, MultiMark_Idle = 2 };

// The job files: "<name>.mdf" in "MarkFile/MultiDocMarkFile" of the program
// directory, the entry count on the first line and then three lines per
// entry (document, level, mask); "recent" beside them names the job last used.
namespace MultiDocJob {
QString Folder();
QString JobPath(const QString& name);
QString RecentPath();

QByteArray Text(const QVector<TrigerDoc>& entries);
// A first line that is no positive number gives no entries; a number line
// that is missing or no number reads as 0; reading ends with the file, so a
// count larger than the file makes no empty entries. An entry whose name is
// no plain file name is left out and its name added to `skipped`.
QVector<TrigerDoc> Parse(const QByteArray& text, QStringList* skipped = nullptr);
// The first line of the "recent" file, without a line end; empty when there is none.
QString FirstLine(const QByteArray& text);
}
