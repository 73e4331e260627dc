#include "WholeFile.h"

#include "IniEdit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <QSettings>
#include <QThread>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WholeFile {

namespace {

// The rename lives in the folder: it survives a power cut once the folder is
// on storage too.
void SyncFolder(const QString& path)
{
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (folder < 0)
        return;
    ::fsync(folder);
    ::close(folder);
}

qint64 Milliseconds(const timespec& time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// Modification time in milliseconds, -1 for a missing file.
qint64 ModifiedMs(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return Milliseconds(status.st_mtim);
}

// Readers that cache a file by its size and modification time to the
// millisecond (Qt's settings among them) would take a new file of the old
// size, written within the same millisecond, for the old one.
void StampAfter(QSaveFile& file, qint64 previousMs)
{
    struct stat status {};
    if (previousMs < 0 || ::fstat(file.handle(), &status) != 0 || Milliseconds(status.st_mtim) > previousMs)
        return;
    const qint64 stamp = previousMs + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(stamp / 1000), long(stamp % 1000) * 1000000}};
    ::futimens(file.handle(), times);
}

QString ErrorText(const QFileDevice& file, const char* fallback)
{
    return file.error() != QFileDevice::NoError ? file.errorString() : QString::fromLatin1(fallback);
}

// The file's bytes; a missing file reads as empty.
bool ReadIfPresent(const QString& path, QByteArray& bytes, QString* failure)
{
    QFile file(path);
    if (!file.exists()) {
        bytes.clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        *failure = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *failure = QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

bool Replace(const QString& path, const Filler& fill, Durability durability, QString* errorString)
{
    const qint64 previousMs = ModifiedMs(path);
    QSaveFile file(path);
    QString failure;
    if (!file.open(QIODevice::WriteOnly)) {
        failure = file.errorString();
    } else if (!fill(file) || file.error() != QFileDevice::NoError) {
        failure = ErrorText(file, "not all bytes could be written");
    } else if (!file.flush()) {
        // commit() would close the file over this failure and put the short
        // file in place, reporting success.
        failure = ErrorText(file, "the written bytes did not reach the file");
    } else if (durability == Durability::OnStorage && ::fsync(file.handle()) != 0) {
        failure = QString::fromLocal8Bit(::strerror(errno));
    } else {
        StampAfter(file, previousMs);
        if (!file.commit())
            failure = file.errorString();
    }
    // Without commit() the temporary file goes with the QSaveFile.
    if (!failure.isEmpty()) {
        if (errorString)
            *errorString = failure;
        return false;
    }
    if (durability == Durability::OnStorage)
        SyncFolder(path);
    return true;
}

bool Write(const QString& path, const QByteArray& bytes, Durability durability, QString* errorString)
{
    return Replace(path, [&bytes](QIODevice& device) { return device.write(bytes) == bytes.size(); },
                   durability, errorString);
}

namespace {

// A bound for every wait on another writer: long enough for any store of a
// settings file, short enough for the GUI thread that waits.
const int kLockWaitMs = 2000;
// A writer locks its lock file within microseconds of making it: one seen
// unlocked this long apart is left by a crash or a power cut.
const int kLeftoverMs = 250;
const int kPollMs = 5;

// The settings files this thread drafts: a second draft would wait for itself.
thread_local QSet<QString> t_drafted;

struct Unheld {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 sinceMs = -1;
};

// Qt's lock file is locked (flock) by its holder for as long as it holds it,
// whatever the process: one that stays unlocked is no writer's. Removed the
// way Qt removes a stale one, under the lock, and only while it is still the
// file seen unlocked before. True when it is gone.
bool RemoveLeftover(const QByteArray& lockPath, Unheld& seen, qint64 nowMs)
{
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        seen = {};
        return false;
    }
    if (seen.sinceMs < 0 || seen.device != opened.st_dev || seen.inode != opened.st_ino) {
        seen = {opened.st_dev, opened.st_ino, nowMs};
        ::close(fd);
        return false;
    }
    bool removed = false;
    struct stat named {};
    if (nowMs - seen.sinceMs >= kLeftoverMs && ::stat(lockPath.constData(), &named) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        removed = ::unlink(lockPath.constData()) == 0;
    ::close(fd);
    if (removed)
        seen = {};
    return removed;
}

QString DraftKey(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The folders from the first missing one down to folder, made; those made
// are listed deepest first.
bool MakeFolders(const QString& folder, QStringList& made)
{
    QStringList missing;
    for (QString step = QDir::cleanPath(folder); !QFileInfo::exists(step); step = QFileInfo(step).path()) {
        missing.prepend(step);
        if (QFileInfo(step).path() == step)
            break;
    }
    for (const QString& step : qAsConst(missing)) {
        if (!QDir().mkdir(step))
            return false;
        made.prepend(step);
    }
    return true;
}

} // namespace

class SettingsDraft::Lock
{
public:
    explicit Lock(const QString& path)
        : m_key(DraftKey(path)), m_lockPath(QFile::encodeName(path + QStringLiteral(".lock"))),
          m_file(path + QStringLiteral(".lock"))
    {
        // Age alone never makes a lock stale: a live writer may be slow.
        m_file.setStaleLockTime(0);
    }
    ~Lock()
    {
        if (!m_held)
            return;
        m_file.unlock();
        t_drafted.remove(m_key);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    bool Take(QString* failure)
    {
        if (t_drafted.contains(m_key)) {
            *failure = QStringLiteral("it is already being written on this thread");
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        Unheld seen;
        forever {
            if (m_file.tryLock(0)) {
                m_held = true;
                t_drafted.insert(m_key);
                return true;
            }
            if (m_file.error() != QLockFile::LockFailedError) {
                *failure = m_file.error() == QLockFile::PermissionError
                    ? QStringLiteral("its lock file cannot be made: permission denied")
                    : QStringLiteral("its lock file cannot be made (a full disk or a missing folder)");
                return false;
            }
            if (RemoveLeftover(m_lockPath, seen, clock.elapsed()))
                continue;
            if (clock.elapsed() >= kLockWaitMs) {
                *failure = QStringLiteral("another writer held its lock file for %1 ms").arg(kLockWaitMs);
                return false;
            }
            QThread::msleep(kPollMs);
        }
    }

private:
    QString m_key;
    QByteArray m_lockPath;
    QLockFile m_file;
    bool m_held = false;
};

SettingsDraft::SettingsDraft(const QString& path, const char* codec, Start start)
    : m_path(path), m_codec(codec), m_start(start)
{
    // The folder is made where Qt's settings made it, at the first store.
    if (!MakeFolders(QFileInfo(path).absolutePath(), m_madeFolders))
        m_failure = QStringLiteral("its folder cannot be made");
    QString failure;
    if (m_failure.isEmpty()) {
        m_lock = std::make_unique<Lock>(path);
        if (!m_lock->Take(&failure))
            m_failure = failure;
    }
    // Without the lock the draft still shows the file; only its commit fails.
    m_existed = QFile::exists(path);
    if (start == Start::FromFile && !ReadIfPresent(path, m_bytes, &failure) && m_failure.isEmpty())
        m_failure = failure;
    m_edit = std::make_unique<IniEdit>(m_bytes, m_codec);
}

SettingsDraft::~SettingsDraft()
{
    m_reader.reset();
    m_lock.reset();
    if (m_committed)
        return;
    // A store that did not happen leaves no folder it made.
    for (const QString& folder : qAsConst(m_madeFolders))
        QDir().rmdir(folder);
}

QSettings* SettingsDraft::Reader() const
{
    if (m_start == Start::Empty)
        return nullptr;
    if (!m_reader) {
        // Read only: a settings object that is never given a value leaves
        // nothing in Qt's cache of the file.
        m_reader = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        m_reader->setIniCodec(m_codec.constData());
    }
    return m_reader.get();
}

QVariant SettingsDraft::Value(const QString& key, const QVariant& defaultValue) const
{
    const QString normal = IniEdit::NormalKey(key);
    const auto set = m_edit->SetValues().constFind(normal);
    if (set != m_edit->SetValues().constEnd())
        return set.value();
    if (m_edit->RemovedKeys().contains(normal) || !Reader())
        return defaultValue;
    return Reader()->value(normal, defaultValue);
}

bool SettingsDraft::Contains(const QString& key) const
{
    const QString normal = IniEdit::NormalKey(key);
    if (m_edit->SetValues().contains(normal))
        return true;
    return !m_edit->RemovedKeys().contains(normal) && Reader() && Reader()->contains(normal);
}

QStringList SettingsDraft::AllKeys() const
{
    QSet<QString> keys;
    if (Reader()) {
        const QStringList read = Reader()->allKeys();
        keys = QSet<QString>(read.begin(), read.end());
    }
    keys.subtract(m_edit->RemovedKeys());
    for (auto it = m_edit->SetValues().constBegin(); it != m_edit->SetValues().constEnd(); ++it)
        keys.insert(it.key());
    QStringList sorted(keys.begin(), keys.end());
    sorted.sort();
    return sorted;
}

void SettingsDraft::SetValue(const QString& key, const QVariant& value)
{
    m_edit->Set(key, value);
}

void SettingsDraft::Remove(const QString& key)
{
    m_edit->Remove(key);
}

bool SettingsDraft::Commit(Durability durability, QString* errorString)
{
    QString failure = m_failure;
    QByteArray bytes;
    if (failure.isEmpty())
        m_edit->Result(bytes, &failure);
    // The bytes are made in memory and every write of them is checked: a
    // full disk anywhere but the file's own cannot cut them.
    const bool writes = m_existed || !bytes.isEmpty();
    if (failure.isEmpty() && writes)
        Write(m_path, bytes, durability, &failure);
    if (!failure.isEmpty()) {
        if (errorString)
            *errorString = failure;
        return false;
    }
    m_committed = writes;
    // A settings object opened on the file re-reads it when it has changed,
    // and with it the copy every other one in the process shares.
    m_reader.reset();
    const QSettings reread(m_path, QSettings::IniFormat);
    return true;
}

} // namespace WholeFile
