#pragma once

#include <QString>
#include <sys/resource.h>

// A folder on a full disk while this lives: writes into it fail for real,
// whoever the process runs as.
//
// Where the test program may mount (a mount namespace of its own, see
// EnterOwnMountNamespace), the folder is put on a small filesystem of its own
// that holds the folder's files and is then filled to the last page: only
// writes into the folder fail, the logs elsewhere keep their lines. Elsewhere
// the file-size limit stands in, and every write of the process fails.
//
// While it lives the folder holds a hidden filler file; when it ends the
// folder is left holding what the full disk held, filler gone, so a test may
// look at the files during or after.
class FullDisk
{
public:
    struct Options {
        // Left free: room for a lock file and a few KB, not for a whole new
        // file, so that a write fails part of the way (where the file-size
        // limit stands in, it is the limit).
        qint64 roomBytes = 0;
        // False for a folder of the system (the temp folder): its files are
        // neither copied onto the full disk nor back, only out of sight while
        // it lives. Where no filesystem can be mounted nothing happens
        // (OnlyFolder() is false).
        bool keepFiles = true;
    };

    explicit FullDisk(const QString& folder);
    FullDisk(const QString& folder, const Options& options);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // True when only the folder is full; false when every write fails.
    bool OnlyFolder() const { return m_mounted; }

    static QString FillerName();

private:
    QString m_folder;
    Options m_options;
    bool m_mounted = false;
    rlimit m_previous{};
    void (*m_previousSignal)(int) = nullptr;
};

// A folder on a memory disk of its own, with room, while this lives: a full
// disk mounted over a folder above it leaves it as it is. Only where the
// test program may mount (Mounted() is false elsewhere); the folder must
// exist, and what it held is out of sight while this lives.
class MemoryDisk
{
public:
    MemoryDisk(const QString& folder, qint64 bytes);
    ~MemoryDisk();
    MemoryDisk(const MemoryDisk&) = delete;
    MemoryDisk& operator=(const MemoryDisk&) = delete;

    bool Mounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Moves the test program into a mount namespace of its own, where the system
// allows it (as root, or as root of the user namespace of own_namespaces.sh),
// with no mount seen outside it. Called by the test main before any thread
// starts; true when FullDisk may mount.
bool EnterOwnMountNamespace();
