/*
 * Puts a folder onto a small tmpfs that is filled to its last page or, where the process cannot
 * mount, lowers the file-size limit instead. The tmpfs path needs g_ownMounts from
 * EnterOwnMountNamespace. The constructor snapshots the folder with Take, mounts over it, writes
 * the snapshot back with Put and fills the rest with Fill. The destructor snapshots the full disk,
 * detaches the mount and Puts that snapshot onto the folder beneath. MemoryDisk mounts a roomy
 * tmpfs the same way and only detaches it.
 */
#include "FullDisk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QStringList>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// Set only by EnterOwnMountNamespace and read by the FullDisk and MemoryDisk constructors.
bool g_ownMounts = false;

// What a folder holds, by relative path.
struct Snapshot {
    QStringList folders;
    QMap<QString, QByteArray> files;
    QMap<QString, QString> links; // to their targets, kept as links
};

Snapshot Take(const QString& folder)
{
    Snapshot taken;
    const QDir base(folder);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        // Checked before isDir, so a link to a folder is recorded as a link, not as a folder.
        if (it.fileInfo().isSymLink()) {
            taken.links.insert(relative, it.fileInfo().symLinkTarget());
        } else if (it.fileInfo().isDir()) {
            taken.folders << relative;
        } else if (relative != FullDisk::FillerName()) {
            QFile file(path);
            // A file that cannot be opened is recorded as empty.
            taken.files.insert(relative, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        }
    }
    // Sorting puts each parent before its children ("a" before "a/b"); Put walks the list
    // backwards when removing folders.
    taken.folders.sort();
    return taken;
}

// Makes folder hold exactly the snapshot, touching only what differs
// (written in place: the disk is fine).
void Put(const QString& folder, const Snapshot& wanted)
{
    const QDir base(folder);
    const Snapshot present = Take(folder);
    for (const QString& sub : wanted.folders)
        base.mkpath(sub);
    for (auto it = wanted.links.constBegin(); it != wanted.links.constEnd(); ++it) {
        if (present.links.value(it.key()) != it.value())
            QFile::link(it.value(), base.filePath(it.key()));
    }
    for (auto it = wanted.files.constBegin(); it != wanted.files.constEnd(); ++it) {
        // Unchanged files are not rewritten, which matters on a disk with no room to spare.
        if (present.files.contains(it.key()) && present.files.value(it.key()) == it.value())
            continue;
        QFile file(base.filePath(it.key()));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(it.value());
    }
    for (auto it = present.files.constBegin(); it != present.files.constEnd(); ++it) {
        if (!wanted.files.contains(it.key()))
            QFile::remove(base.filePath(it.key()));
    }
    for (auto it = present.links.constBegin(); it != present.links.constEnd(); ++it) {
        if (!wanted.links.contains(it.key()))
            QFile::remove(base.filePath(it.key()));
    }
    // Deepest first, so a folder is empty when its turn comes.
    for (auto it = present.folders.crbegin(); it != present.folders.crend(); ++it) {
        if (!wanted.folders.contains(*it))
            base.rmdir(*it);
    }
}

// Estimates tmpfs pages: each file takes its 4096-byte pages rounded up plus one, and each folder
// and link takes one. A 5000-byte file counts 2 + 1 = 3.
qint64 Pages(const Snapshot& taken)
{
    qint64 pages = 0;
    for (const QByteArray& bytes : taken.files)
        pages += (bytes.size() + 4095) / 4096 + 1;
    pages += taken.folders.size() + taken.links.size();
    return pages;
}

// Fills the filesystem to its last byte, then gives room bytes back.
void Fill(const QString& folder, qint64 room)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(FullDisk::FillerName()));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    static const char zeros[65536] = {};
    // Writes 64 KiB chunks until a write fails, then halves the chunk down to 1 byte, so the last
    // partial page is filled too.
    for (size_t chunk = sizeof zeros; chunk > 0; chunk /= 2) {
        while (::write(fd, zeros, chunk) > 0) {
        }
    }
    if (room > 0)
        ::ftruncate(fd, qMax<off_t>(0, ::lseek(fd, 0, SEEK_END) - room));
    ::close(fd);
}

} // namespace

bool EnterOwnMountNamespace()
{
    if (g_ownMounts)
        return true;
    // Gives the process its own copy of the mount table.
    if (::unshare(CLONE_NEWNS) != 0)
        return false;
    // Mounts made here must never reach the machine's namespace.
    g_ownMounts = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return g_ownMounts;
}

QString FullDisk::FillerName()
{
    return QStringLiteral(".full-disk-filler");
}

FullDisk::FullDisk(const QString& folder) : FullDisk(folder, Options{}) {}

FullDisk::FullDisk(const QString& folder, const Options& options)
    : m_folder(QDir(folder).absolutePath()), m_options(options)
{
    if (g_ownMounts) {
        const Snapshot files = options.keepFiles ? Take(m_folder) : Snapshot{};
        // Room for the files and a little more, all of it filled below.
        const QByteArray mountOptions = "size=" + QByteArray::number((Pages(files) + 16) * 4096)
            + (options.keepFiles ? ",mode=0755" : ",mode=01777");
        // For an empty snapshot the size is 16 pages, 65536 bytes.
        m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                            mountOptions.constData())
                    == 0;
        if (m_mounted) {
            Put(m_folder, files);
            Fill(m_folder, options.roomBytes);
            return;
        }
    }
    if (!options.keepFiles)
        return;
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process. The old handler and limit are saved for the destructor.
    m_previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_previous);
    rlimit limit = m_previous;
    limit.rlim_cur = rlim_t(options.roomBytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

MemoryDisk::MemoryDisk(const QString& folder, qint64 bytes) : m_folder(QDir(folder).absolutePath())
{
    if (!g_ownMounts)
        return;
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.constData())
                == 0;
}

MemoryDisk::~MemoryDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

FullDisk::~FullDisk()
{
    if (!m_mounted) {
        if (!m_options.keepFiles)
            return;
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_previousSignal);
        return;
    }
    // Taken before the unmount, so what was written onto the full disk is carried onto the folder
    // beneath.
    const Snapshot files = m_options.keepFiles ? Take(m_folder) : Snapshot{};
    ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    if (m_options.keepFiles)
        Put(m_folder, files);
}
