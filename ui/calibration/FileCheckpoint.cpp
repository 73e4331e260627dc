#include "FileCheckpoint.h"

#include "MarkLog.h"
#include "WholeFile.h"

#include <QFile>

FileCheckpoint::FileCheckpoint(const QString& path) : m_path(path)
{
    QFile file(path);
    m_existed = file.open(QIODevice::ReadOnly);
    if (m_existed)
        m_bytes = file.readAll();
}

bool FileCheckpoint::PutBack() const
{
    QString failure;
    bool putBack = true;
    if (!m_existed) {
        putBack = !QFile::exists(m_path) || QFile::remove(m_path);
        failure = QStringLiteral("it cannot be removed");
    } else {
        putBack = WholeFile::Write(m_path, m_bytes, WholeFile::Durability::OnStorage, &failure);
    }
    if (!putBack)
        MarkLog::Instance()->ShowError(QStringLiteral("%1 cannot be put back: %2").arg(m_path, failure));
    return putBack;
}
