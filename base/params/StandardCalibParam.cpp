/*
 * Loads and stores the 20-line standard box calibration record. VisitLines walks the fields in
 * file order, and TextLineReader or TextLineWriter acts as the visitor, so reading and writing
 * follow one list. FilePath joins the program directory's ini folder with FileName, so changing
 * FileName moves both the file that is read and the file that is written.
 */
#include "StandardCalibParam.h"

#include "ProgramDir.h"
#include "TextLineReader.h"
#include "TextLineWriter.h"
#include "TextRecordFile.h"

#include <QTextStream>

// The file order; reader and writer both follow it.
template <class Self, class Visitor>
void StandardCalibParam::VisitLines(Self& r, Visitor& v)
{
    v.Double(r.MaxArea);
    v.Double(r.BoxSize);
    v.Double(r.OffsetX);
    v.Double(r.OffsetY);
    v.Double(r.Angle);
    v.Flag(r.bMirror1X);
    v.Flag(r.bInvMirror1);
    v.Flag(r.bInvMirror2);
    v.Double(r.Scale1);
    v.Double(r.Barrel1);
    v.Double(r.Parall1);
    v.Double(r.Trape1);
    v.Double(r.Scale2);
    v.Double(r.Barrel2);
    v.Double(r.Parall2);
    v.Double(r.Trape2);
    v.Double(r.LightScaleX);
    v.Double(r.LightOffsetX);
    v.Double(r.LightScaleY);
    v.Double(r.LightOffsetY);
}

QString StandardCalibParam::FilePath() const
{
    return ProgramDir::filePath(QStringLiteral("/ini/") + FileName);
}

void StandardCalibParam::Read()
{
    QString text;
    // A file that cannot be read leaves every field at the value it already had.
    if (!TextRecordFile::Read(FilePath(), text))
        return;
    TextLineReader in(text);
    VisitLines(*this, in);
    // A positive count of lines the reader lacked is passed to NoteShort together with the
    // expected LineCount.
    if (in.MissingLines() > 0)
        TextRecordFile::NoteShort(FilePath(), in.MissingLines(), LineCount);
}

bool StandardCalibParam::Save() const
{
    // The lambda fills the stream while Write runs, and Save returns Write's result.
    return TextRecordFile::Write(FilePath(), [this](QTextStream& out) {
        TextLineWriter writer(out);
        VisitLines(*this, writer);
    });
}
