/*
 * Uses Linux inotify to count each whole write of the files in one folder since construction,
 * meaning a close after writing or a rename into place. The descriptor is non-blocking, so Of can
 * drain pending events without waiting. Counts accumulate by file name in m_counts.
 */
#include "FileWrites.h"

#include <QFile>
#include <sys/inotify.h>
#include <unistd.h>

FileWrites::FileWrites(const QString& folder) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // If inotify could not be set up, m_fd stays negative and every count reads as zero.
    if (m_fd >= 0)
        ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_CLOSE_WRITE | IN_MOVED_TO);
}

FileWrites::~FileWrites()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FileWrites::Of(const QString& fileName)
{
    Collect();
    return m_counts.value(fileName);
}

void FileWrites::Collect()
{
    alignas(inotify_event) char buffer[64 * 1024];
    ssize_t got = 0;
    while (m_fd >= 0 && (got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events without a name concern the folder itself and are skipped. Each record is the
            // header followed by len name bytes.
            if (event->len > 0)
                ++m_counts[QFile::decodeName(event->name)];
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
}
