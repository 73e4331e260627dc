#pragma once

#include <QSharedMemory>
#include <QString>

// Refuses a second instance of the program: a one-byte shared-memory segment
// under a fixed key, held for the life of the process.
class SingleInstanceGuard
{
public:
    static const char* const kKey;

    explicit SingleInstanceGuard(const QString& key = QString::fromLatin1(kKey));

    // Creates the segment; false when another running instance holds it. A
    // segment left behind by an instance that was killed is removed first
    // (the last detach destroys it, while a held one survives the detach).
    bool Acquire();
    // Frees the key for the next start.
    void Release();

private:
    QSharedMemory m_memory;
};
