#pragma once

#include <QString>

// The zip archive of a whole document folder: written with its sub-folders,
// entry paths relative to the folder; read back with every entry checked.
namespace MarkFileArchive {

// Compresses the folder recursively into the archive; false on any failure.
bool Compress(const QString& folder, const QString& archive);

// Extracts the regular files of the archive into the folder (made when
// missing). An archive that is no zip, or that holds an absolute entry, an
// entry climbing out of the folder, or a link, is refused whole before
// anything is written; false then, and on any failed write.
bool Extract(const QString& archive, const QString& folder);

}
