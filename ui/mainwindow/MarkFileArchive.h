#pragma once

#include <QString>
#include <QtGlobal>

// The zip archive of a whole document folder: written with its sub-folders,
// entry paths relative to the folder; read back with every entry checked.
namespace MarkFileArchive {

// Compresses the folder recursively into the archive; false on any failure.
bool Compress(const QString& folder, const QString& archive);

// Compresses the folder into an archive of the run's own temporary folder
// and copies that whole to target (a file appears there only when the copy
// is complete), then flushes the file systems. The temporary archive is
// removed in any case; false on any failure.
bool CompressTo(const QString& folder, const QString& target);

// The largest entry an archive may hold: the largest update package.
const qint64 kMaxEntryBytes = qint64(512) * 1024 * 1024;

// Extracts the regular files of the archive into the folder (made when
// missing), each streamed to its file. An archive that is no zip, that holds
// an absolute entry, an entry climbing out of the folder, a link or an entry
// above kMaxEntryBytes, or whose files together do not fit into the free
// space of the folder (nor of copiedTo, when given: where they go next) is
// refused whole before anything is written; false then, and on any failed
// write.
bool Extract(const QString& archive, const QString& folder, const QString& copiedTo = QString());

}
