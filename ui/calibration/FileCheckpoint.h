#pragma once

#include <QByteArray>
#include <QString>

// A file as it was before a save of several files: when a later file of the
// save cannot be written, the ones written before it are put back byte for
// byte, so the files keep describing one state.
class FileCheckpoint
{
public:
    explicit FileCheckpoint(const QString& path);

    // The old bytes back, or no file where there was none; false (noted in
    // the error log) when that too fails.
    bool PutBack() const;

private:
    QString m_path;
    bool m_existed = false;
    QByteArray m_bytes;
};
