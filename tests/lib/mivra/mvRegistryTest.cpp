/*
 * Checks the registry wrapper and the simple cipher that takes its key from the registry. Before
 * each test the fixture writes a six-digit CipherKey value under the System key, and each
 * TmvSimpleCipher reads that value when it is constructed. The cipher tests cover round trips with
 * a two-digit salt, how hex pairs are parsed, and the exact errors raised for bad keys and bad
 * ciphertexts. The registry tests go through the GetRegistry sections: typed and enciphered
 * values, names matched without case, erasing sections, and which roots SetRootPath accepts.
 */
#include "lib/mivra/mvRegistry.h"
#include "lib/mivra/mvSimpleCipher.h"

#include "support/TestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

namespace yb {
namespace {

class mvRegistryTest : public ::testing::Test {
protected:
    // Runs before every test body, so each cipher made in a test starts from key 581946;
    // MissingKeySettingIsReported later opens this same key with false, after this has already
    // run.
    void SetUp() override {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"SOFTWARE\\Trelm\\Mivra\\System", true));
        registry.WriteString(u"CipherKey", QStringLiteral("581946"));
    }
    // A member, so it is constructed together with the fixture, before SetUp runs, and destroyed
    // after the test body ends.
    test::ScopedSettingsRoot settings;
};

TEST_F(mvRegistryTest, CipherRoundTripsWithASalt) {
    TmvSimpleCipher cipher;
    // The six digits split into three two-digit numbers, in order: 58, then 19, then 46.
    EXPECT_EQ(cipher.GetKey(), u"581946");
    EXPECT_EQ(cipher.KeyStart(), 58);
    EXPECT_EQ(cipher.KeyFactor(), 19);
    EXPECT_EQ(cipher.KeyAddend(), 46);
    QSet<QString> seen;
    // Encrypts the same text twenty times; every result must decrypt back, and the set collects
    // the distinct ciphertexts to show the salt changes.
    for (int i = 0; i < 20; ++i) {
        const QString sealed = cipher.Encrypt(QStringLiteral("口令abc"));
        // 口令abc is 7 GBK bytes (two double-byte characters plus three ASCII ones), so 2 salt
        // digits + 7 × 2 hex digits = 16 characters.
        EXPECT_EQ(sealed.size(), 2 + 2 * 7) << "two salt digits, two per GBK byte";
        EXPECT_EQ(cipher.Decrypt(sealed), u"口令abc");
        seen.insert(sealed);
    }
    // Asks only for more than one distinct ciphertext, not twenty, because two salts may repeat
    // across calls.
    EXPECT_GT(seen.size(), 1) << "the salt varies";
    // Empty plaintext gives an empty result, without even the salt digits.
    EXPECT_EQ(cipher.Encrypt(QString()), QString());
}

TEST_F(mvRegistryTest, CipherRefusesBadKeysAndTexts) {
    TmvSimpleCipher cipher;
    try {
        // Five digits is refused with the exact message shown, not with a conversion error.
        cipher.SetKey(QStringLiteral("12345"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"Key 必须是6个数字");
    }
    // Six characters that are not all digits fail in a different way, as EConvertError.
    EXPECT_THROW(cipher.SetKey(QStringLiteral("12a456")), EConvertError);
    // Neither refused key replaced the one read from the registry.
    EXPECT_EQ(cipher.GetKey(), u"581946") << "a refused key leaves the old one";
    try {
        // Z is no hex digit, and here it sits in the salt pair, so this is reported as bad
        // ciphertext.
        cipher.Decrypt(QStringLiteral("ZZ00"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"密文错误");
    }
}

// Known answers of the keystream with key 581946 (salt 07, then 61 72 DF).
TEST_F(mvRegistryTest, CipherKnownAnswers) {
    TmvSimpleCipher cipher;
    // Salt 07 followed by three enciphered bytes decrypts to abc.
    EXPECT_EQ(cipher.Decrypt(QStringLiteral("076172DF")), u"abc");
    // Lower-case hex digits decode the same as upper-case ones.
    EXPECT_EQ(cipher.Decrypt(QStringLiteral("076172df")), u"abc");
    EXPECT_EQ(cipher.Decrypt(QStringLiteral("076172DF0")), u"abc") << "odd tail ignored";
    // A salt with no bytes after it decrypts to an empty string.
    EXPECT_EQ(cipher.Decrypt(QStringLiteral("07")), QString());
    // Another salt gives another keystream for the same text.
    EXPECT_NE(cipher.Decrypt(QStringLiteral("086172DF")), u"abc");
}

TEST_F(mvRegistryTest, CipherPairsAreExactlyTwoHexDigits) {
    TmvSimpleCipher cipher;
    // A signed or blank pair is no hexadecimal number, neither as salt nor as a byte.
    for (const char* text : {"00-1", "00+1", "00 1", "001 ", "07G1"}) {
        // The salt is valid in each of these texts, but the byte pair after it is signed, blank or
        // not hex, and that raises EConvertError.
        EXPECT_THROW(cipher.Decrypt(QString::fromLatin1(text)), EConvertError) << text;
    }
    // Here the salt pair itself is bad, or the text is too short to hold one; that must give the
    // plain ciphertext error, so EConvertError is caught first and flagged even if it derives from
    // Exception.
    for (const char* text : {"-1AB", "+1AB", " 1AB", "1", "Z0"}) {
        try {
            cipher.Decrypt(QString::fromLatin1(text));
            ADD_FAILURE() << text;
        } catch (const EConvertError&) {
            ADD_FAILURE() << text << ": salt must be reported as bad ciphertext";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), u"密文错误") << text;
        }
    }
}

TEST_F(mvRegistryTest, EncryptedMissingValueGivesThePlainDefault) {
    // Opens the section System below the registry root.
    const auto values = GetRegistry(QStringLiteral("System"));
    // A missing encrypted value gives back the default exactly as passed, without deciphering it.
    EXPECT_EQ(values->ReadEncrypted(QStringLiteral("Missing"), QStringLiteral("abc")), u"abc");
    EXPECT_EQ(values->ReadEncrypted(QStringLiteral("Missing"), QString()), QString());
    values->WriteEncrypted(QStringLiteral("Stored"), QStringLiteral("口令"));
    EXPECT_EQ(values->ReadEncrypted(QStringLiteral("Stored"), QStringLiteral("abc")), u"口令");
    // Reading the stored value as a plain string does not give the plaintext, so WriteEncrypted
    // stores enciphered text.
    EXPECT_NE(values->ReadString(QStringLiteral("Stored"), {}), u"口令") << "kept enciphered";
}

TEST_F(mvRegistryTest, EraseWithoutSectionKeepsEverySection) {
    const auto system = GetRegistry(QStringLiteral("System"));
    system->WriteString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    GetRegistry(QStringLiteral("Other"))->WriteInteger(QStringLiteral("Port"), 1);
    // An empty section name leaves EraseSection with nothing to erase, so both sections written
    // above survive.
    GetRegistry(QString())->EraseSection();
    EXPECT_TRUE(system->SectionExists(QStringLiteral("System")));
    EXPECT_EQ(system->ReadString(QStringLiteral("Host"), {}), u"127.0.0.1");
    EXPECT_EQ(GetRegistry(QStringLiteral("Other"))->ReadInteger(QStringLiteral("Port"), 0), 1);
}

TEST_F(mvRegistryTest, MissingKeySettingIsReported) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"SOFTWARE\\Trelm\\Mivra\\System", false));
    registry.DeleteValue(u"CipherKey");
    // With the key value deleted, constructing a cipher throws.
    EXPECT_THROW(TmvSimpleCipher(), Exception);
}

TEST_F(mvRegistryTest, TypedValuesInASection) {
    const auto writer = GetRegistry(QStringLiteral("System"));
    // Every GetRegistry call returns a separate object, so the reader below finds the writer's
    // values through the registry and not through a shared object.
    EXPECT_NE(writer.get(), GetRegistry(QStringLiteral("System")).get()) << "one per call";
    writer->WriteString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    writer->WriteInteger(QStringLiteral("Port"), 2828);
    writer->WriteDateTime(QStringLiteral("When"), EncodeDateTime(2008, 5, 17, 9, 3, 7));
    writer->WriteFloat(QStringLiteral("Ratio"), 0.5);
    writer->WriteEncryptedInteger(QStringLiteral("Secret"), 42);

    // Section and value names are matched without regard to case.
    const auto reader = GetRegistry(QStringLiteral("system"));
    EXPECT_EQ(reader->ReadString(QStringLiteral("host"), {}), u"127.0.0.1");
    EXPECT_EQ(reader->ReadInteger(QStringLiteral("Port"), 0), 2828);
    // A value written as an integer can also be read back as text.
    EXPECT_EQ(reader->ReadString(QStringLiteral("Port"), {}), u"2828");
    EXPECT_EQ(reader->ReadDateTime(QStringLiteral("When"), {}),
              EncodeDateTime(2008, 5, 17, 9, 3, 7));
    EXPECT_EQ(reader->ReadFloat(QStringLiteral("Ratio"), 0), 0.5);
    // An encrypted integer reads back as written; a missing one returns its default.
    EXPECT_EQ(reader->ReadEncryptedInteger(QStringLiteral("Secret"), 0), 42);
    EXPECT_EQ(reader->ReadEncryptedInteger(QStringLiteral("Missing"), -1), -1);
    EXPECT_EQ(reader->ReadInteger(QStringLiteral("Missing"), 7), 7);
    EXPECT_TRUE(reader->SectionExists(QStringLiteral("SYSTEM")));
    // Erases the reader's own section; the check after it then fails to find it, even when asked
    // with different case.
    reader->EraseSection();
    EXPECT_FALSE(reader->SectionExists(QStringLiteral("System")));
}

TEST_F(mvRegistryTest, RootPathMustNameAKnownRoot) {
    TmvRegistry registry;
    // The default root joins HKEY_LOCAL_MACHINE with the application's key path.
    EXPECT_EQ(registry.RootPath(), u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Trelm\\Mivra");
    try {
        // Only the two roots named in the message are accepted; any other root throws, and the
        // message quotes the whole path.
        registry.SetRootPath(QStringLiteral("HKEY_CLASSES_ROOT\\x"));
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  u"“HKEY_CLASSES_ROOT\\x”的根不是 HKEY_LOCAL_MACHINE 或 HKEY_CURRENT_USER");
    }
    // The root name is accepted in any case; values then go to root path plus section.
    registry.SetRootPath(QStringLiteral("hkey_current_user\\Software\\Test"));
    registry.SetSection(QStringLiteral("A"));
    registry.WriteBool(QStringLiteral("Flag"), true);
    TRegistry raw;
    // The boolean written through the wrapper reads back as integer 1, so it is stored as an
    // integer.
    ASSERT_TRUE(raw.OpenKey(u"Software\\Test\\A", false));
    EXPECT_EQ(raw.ReadInteger(u"Flag"), 1);
}

}  // namespace
}  // namespace yb
