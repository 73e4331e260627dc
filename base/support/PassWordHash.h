#pragma once

#include <QString>

// Passwords are kept as one line "pbkdf2-sha256$<rounds>$<salt>$<digest>":
// PBKDF2 with HMAC-SHA-256 over the UTF-8 password, a fresh 16-byte salt per
// stored password, a 32-byte digest, salt and digest in standard Base64. Any
// other line (as files of older versions hold them) is a clear-text password.
class PassWordHash
{
public:
    static const int kRounds = 20000;
    static const int kMinRounds = 1000;
    static const int kMaxRounds = 1000000;
    static const int kSaltBytes = 16;
    static const int kDigestBytes = 32;

    // The stored form of a password with a new salt; empty when the system's
    // random source or the derivation failed.
    static QString Make(const QString& password);
    // True only for a line of exactly the stored form.
    static bool IsHash(const QString& stored);
    // Whether password belongs to the stored form (a hash line, or clear text
    // compared exactly); both comparisons take the same time wherever they differ.
    static bool Matches(const QString& stored, const QString& password);
};
