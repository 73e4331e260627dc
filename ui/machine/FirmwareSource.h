#pragma once

#include "BoundedDownload.h"

#include <QString>
#include <QUrl>

// Where card firmware images come from, by board type: their file extension
// and their folder on the download server, the server's list file, and the
// limits of every download from there.
class FirmwareSource
{
public:
    // One flash page; the card library writes at most one per call.
    static constexpr int kPageBytes = 2048;
    // The firmware area: 256 pages.
    static const int kMaxImageBytes = 256 * kPageBytes;

    static const BoundedDownload::Limits kListLimits;
    static const BoundedDownload::Limits kSignatureLimits;
    static const BoundedDownload::Limits kImageLimits;

    // ".rktqbin" on board type 0, ".tqbin" on board type 1.
    static QString Extension();
    // The folder below the server's base address, with slashes at both ends.
    static QString ServerFolder();
    // A file of that folder on the configured server; empty when no server
    // is configured.
    static QUrl ServerFile(const QString& name);
};
