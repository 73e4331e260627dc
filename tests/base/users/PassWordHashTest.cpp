/*
 * Checks the form and checking of PassWordHash lines. A line is scheme "pbkdf2-sha256", then
 * rounds, a Base64 salt and a Base64 digest, joined by "$". Digests are derived again with
 * QPasswordDigestor, apart from the product's code. Lines not in the exact form are treated as
 * clear-text passwords, and the account tests show such a line is rehashed at the first successful
 * log-in.
 */
#include "Authority.h"
#include "AuthorityManager.h"
#include "PassWordHash.h"
#include "UsersFixture.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRegularExpression>

namespace {
// Builds a line of the stored form from the given parts. A test can then change any one part to
// fall outside the form.
QString HashLine(const QString& rounds, const QByteArray& salt, const QByteArray& digest)
{
    return QString("pbkdf2-sha256$%1$%2$%3")
        .arg(rounds, QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
}

class PassWordHashTest : public UsersFixture
{
};
}

TEST_F(PassWordHashTest, StoredLineIsPbkdf2OfThePasswordWithItsOwnSalt)
{
    LoadUsers();
    auto* lee = new Authority;
    ASSERT_TRUE(lee->SetPassWord("12"));
    auto* wang = new Authority;
    ASSERT_TRUE(wang->SetPassWord("12"));
    ASSERT_TRUE(AuthorityManager::addUser("Lee", lee));
    ASSERT_TRUE(AuthorityManager::addUser("Wang", wang));

    const QStringList lines = PermissionLines();
    ASSERT_EQ(lines.size(), 20);
    // Sets the 20000 rounds that saved lines use. Base64 of 16 bytes is 24 characters ending "==",
    // and of 32 bytes is 44 characters ending in one "=", hence the 22 and 43.
    const QRegularExpression form("^pbkdf2-sha256\\$20000\\$([A-Za-z0-9+/]{22}==)\\$([A-Za-z0-9+/]{43}=)$");
    for (int line : {10, 19}) {
        SCOPED_TRACE(line);
        const QRegularExpressionMatch match = form.match(lines[line]);
        ASSERT_TRUE(match.hasMatch()) << lines[line].toStdString();
        // Derived independently of the product's hashing code.
        const QByteArray salt = QByteArray::fromBase64(match.captured(1).toLatin1());
        const QByteArray expected
            = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "12", salt, 20000, 32);
        EXPECT_EQ(QByteArray::fromBase64(match.captured(2).toLatin1()), expected);
    }
    // The same password gives different lines because each account draws its own salt.
    EXPECT_NE(lines[10], lines[19]);
    EXPECT_NE(lines[10].section('$', 2, 2), lines[19].section('$', 2, 2));
}

TEST_F(PassWordHashTest, OnlyTheExactFormCountsAsAHash)
{
    const QByteArray salt(16, 's');
    const QByteArray salt15(15, 's');
    const QByteArray salt17(17, 's');
    const QByteArray digest
        = QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "pw", salt, 1000, 32);
    // IsHash checks only the form, so a made-up 32-byte digest spares a million rounds of
    // derivation.
    const QByteArray digest1M = QByteArray(32, 'd');
    struct Case
    {
        const char* name;
        QString line;
        bool isHash;
    };
    // Rounds from 1000 to 1000000 are accepted, with no sign. The salt must be exactly 16 bytes,
    // the digest 32, and there may be no further field.
    const Case cases[] = {
        {"1000 rounds", HashLine("1000", salt, digest), true},
        {"1000000 rounds", HashLine("1000000", salt, digest1M), true},
        {"999 rounds", HashLine("999", salt, digest), false},
        {"1000001 rounds", HashLine("1000001", salt, digest), false},
        {"signed rounds", HashLine("+1000", salt, digest), false},
        {"no rounds", HashLine("", salt, digest), false},
        {"salt of 15 bytes", HashLine("1000", salt15, digest), false},
        {"salt of 17 bytes", HashLine("1000", salt17, digest), false},
        {"digest of 31 bytes", HashLine("1000", salt, digest.left(31)), false},
        {"salt not Base64", QString("pbkdf2-sha256$1000$c3!zc3Nzc3Nzc3Nzc3Nzcw==$") + digest.toBase64(), false},
        {"other scheme", HashLine("1000", salt, digest).replace("sha256", "sha512"), false},
        {"extra field", HashLine("1000", salt, digest) + "$", false},
        {"clear text", "4862", false},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PassWordHash::IsHash(c.line), c.isHash);
        // What is no hash is a clear-text password, compared exactly.
        if (!c.isHash) {
            EXPECT_TRUE(PassWordHash::Matches(c.line, c.line));
        }
    }
    EXPECT_TRUE(PassWordHash::Matches(HashLine("1000", salt, digest), "pw"));
    EXPECT_FALSE(PassWordHash::Matches(HashLine("1000", salt, digest), "pW"));
    // Clear text is compared exactly, with no trimming and no prefix match.
    EXPECT_FALSE(PassWordHash::Matches("4862", "4862 "));
    EXPECT_FALSE(PassWordHash::Matches("4862", "486"));
}

TEST_F(PassWordHashTest, AccountWithALineOfTheWrongFormLogsInWithThatLineAsPassword)
{
    const QString line = HashLine("999", QByteArray(16, 's'), QByteArray(32, 'd'));
    LoadUsers(PermissionText("", {{"Lee", "1111111", line}}));
    EXPECT_TRUE(AuthorityManager::ChangeCurrentUser("Lee", line));
    EXPECT_TRUE(PassWordHash::IsHash(PermissionLines()[10]));
}
