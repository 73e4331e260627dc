#pragma once

#include <QDateTime>
#include <QString>

class MarkShapeContainer;
class QTextStream;

// The kinds of part a variable text is built from; the code is what the
// dialogs switch on, the class-name line is what the record stores.
enum TextVarType : int {
    TextVarType_Const = 0,
    TextVarType_SerialNumber = 1,
    TextVarType_Date = 2,
    TextVarType_Time = 3,
    TextVarType_PrevText = 4,
    TextVarType_Socket = 5,
};

// One part of a variable text. Each step of the text asks every part for its
// next text once; between steps a part answers its current text.
class TQTextVar
{
public:
    virtual ~TQTextVar();
    // The part's new current text for the step at now; ok tells whether the
    // part could produce it.
    virtual QString GetNext(const QDateTime& lastUpdate, const QDateTime& now,
                            MarkShapeContainer* doc, bool& ok) = 0;
    virtual QString GetName() const = 0;
    virtual QString GetCurText(MarkShapeContainer* doc) const = 0;
    virtual TQTextVar* Clone() const = 0;
    virtual TextVarType VarType() = 0;
    virtual TextVarType VarType() const = 0;
    virtual void StopWait();
    virtual bool NeedReflushText();
    virtual bool NeedGetNext();
    virtual QString ReflushCurText(MarkShapeContainer* doc);
    virtual void SaveSubClass(QTextStream& stream) const = 0;
    virtual void ReadSubClass(QTextStream& stream) = 0;
    virtual QString GetTextVarClassName() const = 0;
    virtual bool SetVarText(const QString& first, const QString& second);
    // A clone that also keeps what the part fetched at run time, for the
    // copy a step works on and hands back. Clone gives a part as a new
    // object starts.
    virtual TQTextVar* CloneRunState() const { return Clone(); }

    // The class-name line, then the part's own lines.
    void Save(QTextStream& stream) const;
    // What Save writes, as one text.
    QString Saved() const;
    // A part read from its block, owned by the caller; null for a class-name
    // line that names no part (className then holds that line).
    static TQTextVar* Read(QTextStream& stream, QString* className = nullptr);
};

// A new part with its defaults for a class-name line, or null.
TQTextVar* CreateTextVarInstance(const QString& className);
