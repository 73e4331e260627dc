/*
 * Makes a P-256 key with OpenSSL for one test and produces what an update signer gives: the PEM
 * public key and DER ECDSA signatures over SHA-256. It can also write that key into a program
 * folder. The key lives in a Key struct whose destructor frees it with EVP_PKEY_free, so it is
 * released along with the owning object.
 */
#include "UpdateKeys.h"

#include <QDir>
#include <QFile>
#include <openssl/evp.h>
#include <openssl/pem.h>

struct UpdateKeys::Key {
    EVP_PKEY* pkey = nullptr;
    ~Key() { EVP_PKEY_free(pkey); }
};

namespace {
QByteArray PublicPem(EVP_PKEY* key)
{
    // The PEM text is written to a memory BIO and copied into a QByteArray before BIO_free,
    // because data points into the BIO's own buffer.
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    QByteArray pem(data, int(size));
    BIO_free(bio);
    return pem;
}
}

UpdateKeys::UpdateKeys() : m_key(std::make_unique<Key>())
{
    m_key->pkey = EVP_EC_gen("P-256");
}

UpdateKeys::~UpdateKeys() = default;

QByteArray UpdateKeys::PublicKeyPem() const
{
    return PublicPem(m_key->pkey);
}

QByteArray UpdateKeys::Sign(const QByteArray& data) const
{
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    size_t length = 0;
    QByteArray signature;
    // The first DigestSignFinal, given no buffer, asks for the largest length a signature can
    // take. The second writes the signature and sets its real length, which for a DER ECDSA
    // signature can be shorter, hence the second resize. A failure at any step gives an empty
    // signature.
    if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, m_key->pkey) == 1
        && EVP_DigestSignUpdate(context, data.constData(), size_t(data.size())) == 1
        && EVP_DigestSignFinal(context, nullptr, &length) == 1) {
        signature.resize(int(length));
        if (EVP_DigestSignFinal(context, reinterpret_cast<unsigned char*>(signature.data()), &length) == 1)
            signature.resize(int(length));
        else
            signature.clear();
    }
    EVP_MD_CTX_free(context);
    return signature;
}

bool UpdateKeys::InstallPublicKey(const QString& programDir) const
{
    // The ini folder is created first, and Truncate replaces any key written before.
    QDir().mkpath(programDir + QStringLiteral("/ini"));
    QFile file(programDir + QStringLiteral("/ini/UpdateKey.pem"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(PublicKeyPem()) > 0;
}

QByteArray UpdateKeys::RsaPublicKeyPem()
{
    // Each call makes a new 2048-bit RSA key; only its public half is kept.
    EVP_PKEY* rsa = EVP_RSA_gen(2048);
    const QByteArray pem = PublicPem(rsa);
    EVP_PKEY_free(rsa);
    return pem;
}
