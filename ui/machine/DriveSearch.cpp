/*
 * VisitFiles starts VisitFolder at depth 0. Each folder hands its files to visit and then recurses
 * into its sub-folders, and the search stops at the first false.
 */
#include "DriveSearch.h"

#include <QDir>

namespace {
bool VisitFolder(const QString& folder, int depth, const std::function<bool(const QFileInfo&)>& visit)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name | QDir::DirsLast);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            // A folder at depth kMaxDepth still has its files visited, but its sub-folders are
            // skipped; a false at any depth ends every level above it.
            if (depth < DriveSearch::kMaxDepth && !VisitFolder(entry.absoluteFilePath(), depth + 1, visit))
                return false;
        } else if (!visit(entry)) {
            return false;
        }
    }
    return true;
}
}

namespace DriveSearch {

bool VisitFiles(const QString& folder, const std::function<bool(const QFileInfo& file)>& visit)
{
    return VisitFolder(folder, 0, visit);
}

}
