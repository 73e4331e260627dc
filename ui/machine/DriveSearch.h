#pragma once

#include <QFileInfo>
#include <QString>
#include <functional>

// The search of a USB drive for files the operator brought (firmware images,
// update packages): within a folder its plain files come before its
// sub-folders, each sorted by name; hidden entries and symbolic links are
// skipped, and the search goes at most kMaxDepth folders deep, which is deep
// enough for any drive and an end to folders that contain themselves through
// a mount.
namespace DriveSearch {

const int kMaxDepth = 8;

// Hands every file found below folder to visit, in search order, until visit
// returns false; false then, true when the search ran to its end.
bool VisitFiles(const QString& folder, const std::function<bool(const QFileInfo& file)>& visit);

}
