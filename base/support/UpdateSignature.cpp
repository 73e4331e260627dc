/*
 * Verifies SHA-256 signatures through OpenSSL's digest-verify calls. VerifyFed checks the
 * signature's size, loads the public key and starts the verifier, then a feed function supplies
 * the signed bytes: whole from memory in Verify, or in 64 KiB blocks from the file in VerifyFile.
 * Key and context are held by unique_ptrs with the matching free functions, so every early return
 * releases them.
 */
#include "UpdateSignature.h"

#include "ProgramDir.h"

#include <QFile>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace {
const qint64 kBlockBytes = 64 * 1024;

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, ContextFree>;

// The maker's key is an elliptic-curve key; any other kind in the key file
// is not ours and verifies nothing.
KeyPtr ReadPublicKey(const QString& keyFile)
{
    QFile file(keyFile.isEmpty() ? UpdateSignature::KeyFile() : keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return nullptr;
    // At most 64 KiB is read, so a longer key file is parsed from its start only.
    const QByteArray pem = file.read(64 * 1024);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), pem.size()), &BIO_free);
    if (!bio)
        return nullptr;
    KeyPtr key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    // A key of any other type gives null, so nothing verifies under it.
    if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_EC)
        return nullptr;
    return key;
}

// Feeds the signed bytes to the verifier through feed, which returns false
// when they could not all be read.
bool VerifyFed(const QByteArray& signature, const QString& keyFile,
               const std::function<bool(EVP_MD_CTX*)>& feed)
{
    // Empty and oversized signatures are refused before the key file is even read.
    if (signature.isEmpty() || signature.size() > UpdateSignature::kMaxSignatureBytes)
        return false;
    KeyPtr key = ReadPublicKey(keyFile);
    ContextPtr context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1)
        return false;
    if (!feed(context.get()))
        return false;
    // Only 1 means a match; OpenSSL returns 0 for a wrong signature and a negative value on error,
    // and both give false here.
    return EVP_DigestVerifyFinal(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                 size_t(signature.size()))
        == 1;
}
}

QString UpdateSignature::KeyFile()
{
    return ProgramDir::filePath(QStringLiteral("ini/UpdateKey.pem"));
}

bool UpdateSignature::Verify(const QByteArray& data, const QByteArray& signature, const QString& keyFile)
{
    return VerifyFed(signature, keyFile, [&data](EVP_MD_CTX* context) {
        return EVP_DigestVerifyUpdate(context, data.constData(), size_t(data.size())) == 1;
    });
}

bool UpdateSignature::VerifyFile(const QString& path, const QByteArray& signature, const QString& keyFile)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return VerifyFed(signature, keyFile, [&file](EVP_MD_CTX* context) {
        QByteArray block(int(kBlockBytes), Qt::Uninitialized);
        for (;;) {
            const qint64 read = file.read(block.data(), kBlockBytes);
            // A read error stops the check, and a zero-byte read counts as success only at the
            // true end of the file.
            if (read < 0)
                return false;
            if (read == 0)
                return file.atEnd();
            if (EVP_DigestVerifyUpdate(context, block.constData(), size_t(read)) != 1)
                return false;
        }
    });
}

QByteArray UpdateSignature::ReadSignatureFile(const QString& path)
{
    QFile file(path + QStringLiteral(".sig"));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSignatureBytes)
        return QByteArray();
    // One byte more than allowed is read, so a file that grew past the limit after the size check
    // is still caught: 4096 bytes pass, 4097 give an empty result.
    const QByteArray signature = file.read(kMaxSignatureBytes + 1);
    return signature.size() > kMaxSignatureBytes ? QByteArray() : signature;
}
