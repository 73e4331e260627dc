#include "WholeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QVariant>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

// A private scratch file: written in place, but checked as closely.
bool WriteScratch(const QString& path, const QByteArray& bytes, QString* failure)
{
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    if (!written)
        *failure = ErrorText(file, "not all bytes could be written");
    return written;
}

std::unique_ptr<QSettings> OpenIni(const QString& path, const QByteArray& codec)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    settings->setIniCodec(codec.constData());
    return settings;
}

bool SameValue(const QVariant& meant, const QVariant& read)
{
    // A number or flag set in the draft comes back from its text as text.
    if (meant.userType() == read.userType())
        return meant == read;
    return meant.toString() == read.toString();
}

bool SameContent(QSettings& meant, QSettings& read)
{
    const QStringList keys = meant.allKeys();
    if (keys != read.allKeys())
        return false;
    for (const QString& key : keys) {
        if (!SameValue(meant.value(key), read.value(key)))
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
QString DraftPath(const QTemporaryDir& folder)
{
    return folder.filePath(QStringLiteral("draft.ini"));
}
}

SettingsDraft::SettingsDraft(const QString& path, const char* codec, Start start)
    : m_path(path),
      m_codec(codec),
      m_lock(std::make_unique<QLockFile>(path + QStringLiteral(".lock"))),
      m_folder(std::make_unique<QTemporaryDir>())
{
    // Without the lock the draft still shows the file; only its commit fails.
    if (!m_lock->lock())
        m_failure = QStringLiteral("%1 cannot be locked for writing").arg(path);
    QString failure;
    if (!m_folder->isValid()) {
        failure = QStringLiteral("no folder for the new content: %1").arg(m_folder->errorString());
    } else if (start == Start::FromFile) {
        QByteArray bytes;
        if (ReadIfPresent(path, bytes, &failure) && QFile::exists(path))
            WriteScratch(DraftPath(*m_folder), bytes, &failure);
    }
    if (m_failure.isEmpty())
        m_failure = failure;
    m_settings = OpenIni(DraftPath(*m_folder), m_codec);
}

SettingsDraft::~SettingsDraft() = default;

bool SettingsDraft::Commit(Durability durability, QString* errorString)
{
    QString failure = m_failure;
    QByteArray bytes;
    if (failure.isEmpty()) {
        // A file that could not be parsed whole is written with what was read
        // of it, as Qt always did; its owner keeps a copy (ProfIniFile).
        m_settings->sync();
        if (m_settings->status() == QSettings::AccessError)
            failure = QStringLiteral("the new content could not be put together");
    }
    if (failure.isEmpty())
        ReadIfPresent(DraftPath(*m_folder), bytes, &failure);
    if (failure.isEmpty()) {
        // Qt's settings do not see every short write of their own file: the
        // content is parsed afresh from a copy and compared with what was meant.
        const QString check = m_folder->filePath(QStringLiteral("check.ini"));
        if (WriteScratch(check, bytes, &failure) && !SameContent(*m_settings, *OpenIni(check, m_codec)))
            failure = QStringLiteral("the new content was cut short");
    }
    if (failure.isEmpty())
        Write(m_path, bytes, durability, &failure);
    if (!failure.isEmpty()) {
        m_failure = failure;
        if (errorString)
            *errorString = failure;
        return false;
    }
    // A settings object opened on the file re-reads it when it has changed,
    // and with it the copy every other one in the process shares.
    const QSettings reread(m_path, QSettings::IniFormat);
    return true;
}

} // namespace WholeFile
