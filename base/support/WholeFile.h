#pragma once

#include <QByteArray>
#include <QString>

class QSaveFile;

// Writes a file whole or not at all: the bytes go to a temporary file beside
// it, which replaces the old one only when everything was written, so a crash
// or a full disk leaves the previous content.
namespace WholeFile {

enum class Durability {
    Renamed,   // the rename is atomic; the data reaches storage in its time
    OnStorage, // the data is on storage before the rename, the rename after it (configuration a power cut must not lose)
};

// False when the file was not replaced; errorString, when given, says why.
bool Write(const QString& path, const QByteArray& bytes, Durability durability = Durability::Renamed,
           QString* errorString = nullptr);

} // namespace WholeFile
