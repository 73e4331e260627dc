#pragma once

#include <QByteArray>
#include <QString>

// The check that downloaded or copied update files come from the maker: a
// detached signature over the file's bytes (ECDSA P-256 over SHA-256, DER, as
// "openssl dgst -sha256 -sign" writes it), verified with the public key in
// "ini/UpdateKey.pem" of the program directory. Without the key nothing
// verifies. Any thread may check.
class UpdateSignature
{
public:
    // Larger signature files are not signatures of this kind.
    static const int kMaxSignatureBytes = 4096;

    // The public key file of the program directory.
    static QString KeyFile();

    // True when signature is a valid signature of exactly these bytes under
    // the key in keyFile (KeyFile() when empty).
    static bool Verify(const QByteArray& data, const QByteArray& signature,
                       const QString& keyFile = QString());
    // The same over a file's content, read in blocks, so a large package is
    // never held in memory whole; false when the file cannot be read.
    static bool VerifyFile(const QString& path, const QByteArray& signature,
                           const QString& keyFile = QString());
    // A signature file beside the signed file (path + ".sig"), read whole;
    // empty when it is missing, unreadable or larger than a signature.
    static QByteArray ReadSignatureFile(const QString& path);
};
