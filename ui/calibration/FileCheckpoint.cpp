#include "FileCheckpoint.h"

#include "TextRecordFile.h"

#include <QFile>
#include <QTextStream>

FileCheckpoint::FileCheckpoint(const QString& path) : m_path(path)
{
    QFile file(path);
    m_existed = file.open(QIODevice::ReadOnly);
    if (m_existed)
        m_bytes = file.readAll();
}

bool FileCheckpoint::PutBack() const
{
    if (!m_existed)
        return !QFile::exists(m_path) || QFile::remove(m_path);
    return TextRecordFile::Write(m_path, [this](QTextStream& out) { out << QString::fromUtf8(m_bytes); });
}
