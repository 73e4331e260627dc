#pragma once

#include <QLoggingCategory>
#include <QString>

// The links' debug output (received lines, receive results) goes to this
// category of the toolkit's debug output, so it can be switched off by rule
// ("orbisk.links.debug=false") where a flood of lines would drown the rest.
Q_DECLARE_LOGGING_CATEGORY(lcLinks)

// A fault of a peer or of the network set-up that someone may have to look
// into later (a host closed for flooding, a port that could not be bound):
// a warning in the debug output and a line in the operation log.
void LinkWarning(const QString& text);
// Something worth keeping in the operation log that is no fault (a camera
// connected): an info line in the debug output and a line in the operation log.
void LinkNote(const QString& text);
