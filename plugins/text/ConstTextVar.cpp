/*
 * A fixed text part: each step and each read give the same stored text, which setters pass through
 * OneRecordLine.
 */
#include "ConstTextVar.h"

#include "ReservedText.h"

#include <QTextStream>

ConstTextVar::ConstTextVar(const QString& text)
    : m_strText(OneRecordLine(text))
{
}

// Never fails; both times and the document are ignored.
QString ConstTextVar::GetNext(const QDateTime&, const QDateTime&, MarkShapeContainer*, bool& ok)
{
    ok = true;
    return m_strText;
}

QString ConstTextVar::GetName() const
{
    return QStringLiteral("Text:") + m_strText;
}

QString ConstTextVar::GetCurText(MarkShapeContainer*) const
{
    return m_strText;
}

TQTextVar* ConstTextVar::Clone() const
{
    return new ConstTextVar(m_strText);
}

void ConstTextVar::SaveSubClass(QTextStream& stream) const
{
    stream << m_strText << '\n';
}

void ConstTextVar::ReadSubClass(QTextStream& stream)
{
    // Reads back the one line SaveSubClass wrote, trimmed.
    m_strText = stream.readLine().trimmed();
}

bool ConstTextVar::SetVarText(const QString&, const QString& second)
{
    // Only the second argument is used.
    m_strText = OneRecordLine(second);
    return true;
}
