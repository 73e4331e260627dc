/*
 * Both functions write the text to the links' logging category and add it to the operation log;
 * only the severity differs.
 */
#include "LinkLog.h"

#include "MarkLog.h"

Q_LOGGING_CATEGORY(lcLinks, "orbisk.links")

void LinkWarning(const QString& text)
{
    qCWarning(lcLinks, "%s", qUtf8Printable(text));
    MarkLog::Instance()->ShowNode(NoteType::Other, text);
}

void LinkNote(const QString& text)
{
    qCInfo(lcLinks, "%s", qUtf8Printable(text));
    MarkLog::Instance()->ShowNode(NoteType::Other, text);
}
