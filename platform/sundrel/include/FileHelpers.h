#pragma once

#include <QDir>
#include <QSet>
#include <QString>
#include <QStringList>

// Adds to names the name, less the extension, of every plain file of the
// folder whose name ends with ext (compared case-sensitively), e.g. the backup
// names of "TQBackup" for ".BakMarkFile". A missing folder adds nothing.
void GetFileExtInPath(QString const& folder, QString const& ext, QSet<QString>& names);

// Names (with extension, without folder) of the entries of a folder, sorted
// by name. With filesOnly true, as every caller passes, only plain files (and
// links to them); with false, sub-folders are listed as well.
QStringList ListFiles(QDir const& dir, bool filesOnly);

// Copies source to target, replacing an existing target. The target is written
// to a temporary file beside it and renamed over it only when the whole copy
// succeeded, so a failed copy leaves the old target. Copying a file onto
// itself leaves it unchanged and succeeds.
bool CopyFile(QString const& source, QString const& target);
