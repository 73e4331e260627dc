/*
 * Makes and checks stored password lines with OpenSSL's PBKDF2. Make draws a random salt, derives
 * the digest and joins scheme, rounds, salt and digest with '$'. Parse splits a line back and
 * accepts it only when every part is well formed. Matches derives again with the stored salt and
 * rounds, and treats any line Parse rejects as clear text.
 */
#include "PassWordHash.h"

#include <QByteArray>
#include <QStringList>
#include <algorithm>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
const QString kScheme = QStringLiteral("pbkdf2-sha256");

struct HashLine
{
    int rounds = 0;
    QByteArray salt;
    QByteArray digest;
};

bool DecodeBase64(const QString& text, int expectedBytes, QByteArray& bytes)
{
    const QByteArray::FromBase64Result result = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.size() != expectedBytes)
        return false;
    bytes = result.decoded;
    return true;
}

bool ParseRounds(const QString& text, int& rounds)
{
    // At most seven digits, so toInt cannot overflow; "20000" passes, while "999" and "+5000"
    // fail.
    if (text.isEmpty() || text.size() > 7)
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    rounds = text.toInt();
    return rounds >= PassWordHash::kMinRounds && rounds <= PassWordHash::kMaxRounds;
}

bool Parse(const QString& stored, HashLine& line)
{
    // Exactly four parts are required; Base64 never contains '$', so any extra '$' makes the line
    // malformed.
    const QStringList parts = stored.split(QLatin1Char('$'));
    return parts.size() == 4 && parts[0] == kScheme && ParseRounds(parts[1], line.rounds)
        && DecodeBase64(parts[2], PassWordHash::kSaltBytes, line.salt)
        && DecodeBase64(parts[3], PassWordHash::kDigestBytes, line.digest);
}

bool Derive(const QString& password, const QByteArray& salt, int rounds, QByteArray& digest)
{
    const QByteArray utf8 = password.toUtf8();
    // PKCS5_PBKDF2_HMAC returns 1 on success and fills exactly the 32 bytes sized here.
    digest.resize(PassWordHash::kDigestBytes);
    return PKCS5_PBKDF2_HMAC(utf8.constData(), utf8.size(),
                             reinterpret_cast<const unsigned char*>(salt.constData()), salt.size(),
                             rounds, EVP_sha256(), digest.size(),
                             reinterpret_cast<unsigned char*>(digest.data())) == 1;
}

// Compares in time that depends only on the longer length, not on where the
// bytes first differ.
bool EqualInConstantTime(const QByteArray& a, const QByteArray& b)
{
    const int length = std::max(a.size(), b.size());
    QByteArray left = a;
    QByteArray right = b;
    left.append(QByteArray(length - a.size(), '\0'));
    right.append(QByteArray(length - b.size(), '\0'));
    const int differ = CRYPTO_memcmp(left.constData(), right.constData(), size_t(length));
    // The size term is needed because zero padding makes "ab" and "ab" followed by a zero byte
    // equal byte for byte.
    return (differ | int(a.size() != b.size())) == 0;
}
}

QString PassWordHash::Make(const QString& password)
{
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), salt.size()) != 1)
        return QString();
    QByteArray digest;
    if (!Derive(password, salt, kRounds, digest))
        return QString();
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kRounds)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
}

bool PassWordHash::IsHash(const QString& stored)
{
    HashLine line;
    return Parse(stored, line);
}

bool PassWordHash::Matches(const QString& stored, const QString& password)
{
    HashLine line;
    if (!Parse(stored, line))
        return EqualInConstantTime(stored.toUtf8(), password.toUtf8());
    QByteArray digest;
    if (!Derive(password, line.salt, line.rounds, digest))
        return false;
    // Both digests are exactly 32 bytes here, Parse having checked the stored one's length.
    return CRYPTO_memcmp(digest.constData(), line.digest.constData(), size_t(kDigestBytes)) == 0;
}
