#pragma once

#include <QString>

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

// Extracts the regular files of the archive into the folder (made when
// missing). An archive that is no zip, or that holds an absolute entry, an
// entry climbing out of the folder, or a link, is refused whole before
// anything is written; false then, and on any failed write.
bool Extract(const QString& archive, const QString& folder);

}
