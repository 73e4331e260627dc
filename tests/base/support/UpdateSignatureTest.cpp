// The check of update files against the maker's signature: only exactly the
// signed bytes under the installed EC key verify.

#include "ProgramDirFixture.h"
#include "UpdateKeys.h"
#include "UpdateSignature.h"

#include <QFile>

namespace {
// Each test gets a program directory with the test key pair's public key installed, 200000 bytes
// of data and their signature under that key.
class UpdateSignatureTest : public ProgramDirFixture
{
protected:
    void SetUp() override
    {
        ProgramDirFixture::SetUp();
        ASSERT_TRUE(keys.InstallPublicKey(dir.path()));
        data = QByteArray(200000, 'x');
        // Each byte is n * 7 cut down to a char, so the bytes vary and a change at any offset
        // alters the content.
        for (int n = 0; n < data.size(); ++n)
            data[n] = char(n * 7);
        signature = keys.Sign(data);
        ASSERT_FALSE(signature.isEmpty());
    }

    UpdateKeys keys;
    QByteArray data;
    QByteArray signature;
};

TEST_F(UpdateSignatureTest, TheSignedBytesVerifyInMemoryAndFromAFile)
{
    EXPECT_TRUE(UpdateSignature::Verify(data, signature));
    // The file is read in blocks; its size is no multiple of a block.
    ASSERT_TRUE(WriteFile("package.bin", data));
    EXPECT_TRUE(UpdateSignature::VerifyFile(dir.filePath("package.bin"), signature));
}

TEST_F(UpdateSignatureTest, AnythingElseDoesNot)
{
    QByteArray changed = data;
    // Flips the lowest bit of one byte deep in the data.
    changed[123456] = char(changed[123456] ^ 1);
    UpdateKeys other;
    QByteArray damaged = signature;
    // Flips one bit in the middle of the signature, keeping its length.
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x40);

    EXPECT_FALSE(UpdateSignature::Verify(changed, signature)) << "a changed byte";
    EXPECT_FALSE(UpdateSignature::Verify(data + "y", signature)) << "a byte more";
    EXPECT_FALSE(UpdateSignature::Verify(data.left(data.size() - 1), signature)) << "a byte less";
    EXPECT_FALSE(UpdateSignature::Verify(data, other.Sign(data))) << "another key's signature";
    EXPECT_FALSE(UpdateSignature::Verify(data, damaged)) << "a damaged signature";
    EXPECT_FALSE(UpdateSignature::Verify(data, QByteArray())) << "no signature";
    // The valid signature followed by 5000 zero bytes must be rejected, not accepted on its valid
    // prefix.
    EXPECT_FALSE(UpdateSignature::Verify(data, signature + QByteArray(5000, '\0'))) << "oversized signature";
    EXPECT_FALSE(UpdateSignature::VerifyFile(dir.filePath("missing.bin"), signature)) << "no file";
}

TEST_F(UpdateSignatureTest, WithoutTheRightKindOfKeyNothingVerifies)
{
    // With the installed key file removed, broken or of RSA kind, the same valid pair is rejected;
    // naming a matching key file explicitly makes it verify again.
    ASSERT_TRUE(QFile::remove(dir.filePath("ini/UpdateKey.pem")));
    EXPECT_FALSE(UpdateSignature::Verify(data, signature)) << "no key file";
    ASSERT_TRUE(WriteFile("ini/UpdateKey.pem", "-----BEGIN PUBLIC KEY-----\nbroken\n-----END PUBLIC KEY-----\n"));
    EXPECT_FALSE(UpdateSignature::Verify(data, signature)) << "a broken key file";
    ASSERT_TRUE(WriteFile("ini/UpdateKey.pem", UpdateKeys::RsaPublicKeyPem()));
    EXPECT_FALSE(UpdateSignature::Verify(data, signature)) << "an RSA key";
    ASSERT_TRUE(WriteFile("other.pem", keys.PublicKeyPem()));
    EXPECT_TRUE(UpdateSignature::Verify(data, signature, dir.filePath("other.pem"))) << "a key file given";
}

TEST_F(UpdateSignatureTest, SignatureFilesBesideTheirFile)
{
    ASSERT_TRUE(WriteFile("fw.rktqbin.sig", signature));
    // The signature is read from the file's path with .sig appended; a missing signature file, or
    // one over kMaxSignatureBytes, gives an empty result.
    EXPECT_EQ(UpdateSignature::ReadSignatureFile(dir.filePath("fw.rktqbin")), signature);
    EXPECT_TRUE(UpdateSignature::ReadSignatureFile(dir.filePath("none.rktqbin")).isEmpty());
    ASSERT_TRUE(WriteFile("big.rktqbin.sig", QByteArray(UpdateSignature::kMaxSignatureBytes + 1, 's')));
    EXPECT_TRUE(UpdateSignature::ReadSignatureFile(dir.filePath("big.rktqbin")).isEmpty());
}
}
