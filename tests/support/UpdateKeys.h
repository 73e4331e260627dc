#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// An EC P-256 key pair made for one test, as the maker signs update files:
// detached signatures as "openssl dgst -sha256 -sign" writes them (DER).
class UpdateKeys
{
public:
    UpdateKeys();
    ~UpdateKeys();
    UpdateKeys(const UpdateKeys&) = delete;
    UpdateKeys& operator=(const UpdateKeys&) = delete;

    QByteArray PublicKeyPem() const;
    QByteArray Sign(const QByteArray& data) const;
    // Writes the public key where the program looks for it ("ini/UpdateKey.pem").
    bool InstallPublicKey(const QString& programDir) const;
    // An RSA public key, of a kind no update key may be.
    static QByteArray RsaPublicKeyPem();

private:
    struct Key;
    std::unique_ptr<Key> m_key;
};
