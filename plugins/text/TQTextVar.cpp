/*
 * Base behaviour for text parts: default answers for the optional hooks, and the record format of
 * a class-name line followed by the subclass's own lines. Read and CreateTextVarInstance map that
 * class-name line back to a new part of that kind. A name outside the list yields null.
 */
#include "TQTextVar.h"

#include "ConstTextVar.h"
#include "DateVar.h"
#include "PrevTextVar.h"
#include "SerialNumberVar.h"
#include "SocketTextVar.h"
#include "TimeVar.h"

#include <QTextStream>

TQTextVar::~TQTextVar() = default;

void TQTextVar::StopWait() {}
bool TQTextVar::NeedReflushText() { return false; }
bool TQTextVar::NeedGetNext() { return true; }

QString TQTextVar::ReflushCurText(MarkShapeContainer* doc)
{
    return GetCurText(doc);
}

bool TQTextVar::SetVarText(const QString&, const QString&)
{
    return false;
}

void TQTextVar::Save(QTextStream& stream) const
{
    stream << GetTextVarClassName() << '\n';
    SaveSubClass(stream);
}

QString TQTextVar::Saved() const
{
    QString lines;
    QTextStream stream(&lines);
    Save(stream);
    // The flush makes the buffered text reach lines before it is returned.
    stream.flush();
    return lines;
}

TQTextVar* TQTextVar::Read(QTextStream& stream, QString* className)
{
    // The name is trimmed, so trailing blanks or a carriage return still match.
    const QString name = stream.readLine().trimmed();
    TQTextVar* part = CreateTextVarInstance(name);
    // For an unknown name, no further lines are consumed.
    if (part)
        part->ReadSubClass(stream);
    else if (className)
        *className = name;
    return part;
}

TQTextVar* CreateTextVarInstance(const QString& className)
{
    if (className == QLatin1String("ConstTextVar"))
        return new ConstTextVar;
    if (className == QLatin1String("SerialNumberVar"))
        return new SerialNumberVar;
    if (className == QLatin1String("DateVar"))
        return new DateVar;
    if (className == QLatin1String("TimeVar"))
        return new TimeVar;
    if (className == QLatin1String("PrevTextVar"))
        return new PrevTextVar;
    if (className == QLatin1String("SocketTextVar"))
        return new SocketTextVar;
    return nullptr;
}
