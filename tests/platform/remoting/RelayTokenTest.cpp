/*
 * Tests the per-port relay token files inside a temporary YB_RUNTIME_DIR, and the TRelayTokenCache
 * built on them. Creating a token writes 64 hex characters to a file named after the port, with
 * mode 0600, and replaces any earlier file without leaving a temporary behind. Reading returns
 * empty for a missing or malformed file. The cache keeps following the file on disk and reads
 * nothing through a symbolic link. RelayTokenMatches accepts only two equal, non-empty tokens.
 */
#include "platform/remoting/RelayToken.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace yb {
namespace {

TEST(RelayToken, FreshPrivateFilePerPortReplacedWhole) {
    test::TempDir runtime;
    const test::ScopedEnv env("YB_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    EXPECT_EQ(ReadRelayToken(8099), QByteArray());

    const QByteArray first = CreateRelayToken(8099);
    EXPECT_EQ(first.size(), 64);  // 256 bits in hex
    EXPECT_EQ(ReadRelayToken(8099), first);
    EXPECT_EQ(QFileInfo(RelayTokenFile(8099)).fileName(), QStringLiteral("mvServer-8099.token"));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(RelayTokenFile(8099)).constData(), &status), 0);
    // Only the owner may read or write the token file.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    const QByteArray second = CreateRelayToken(8099);
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadRelayToken(8099), second);
    EXPECT_EQ(ReadRelayToken(8100), QByteArray());
    // A single file after two creations shows the replacement left no temporary file next to it.
    EXPECT_EQ(QDir(runtime.path()).entryList(QDir::Files).size(), 1);  // no temporary left

    // A file too short to be a token reads back as empty.
    runtime.write(QStringLiteral("mvServer-8101.token"), "short");
    EXPECT_EQ(ReadRelayToken(8101), QByteArray());
}

// A cached token follows its file: a server restarted on the port, a removed file, a file
// that is not a token, a link put in its place, another port.
TEST(RelayToken, CacheFollowsTheFile) {
    test::TempDir runtime;
    const test::ScopedEnv env("YB_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    TRelayTokenCache cache;
    EXPECT_EQ(cache.Token(8099), QByteArray());
    const QByteArray first = CreateRelayToken(8099);
    EXPECT_EQ(cache.Token(8099), first);
    // A second read with the file unchanged returns the same token.
    EXPECT_EQ(cache.Token(8099), first);
    const QByteArray second = CreateRelayToken(8099);
    EXPECT_EQ(cache.Token(8099), second);

    const QByteArray path = QFile::encodeName(RelayTokenFile(8099));
    ASSERT_EQ(::unlink(path.constData()), 0);
    EXPECT_EQ(cache.Token(8099), QByteArray());
    runtime.write(QStringLiteral("mvServer-8099.token"), "short");
    EXPECT_EQ(cache.Token(8099), QByteArray());
    const QByteArray third = CreateRelayToken(8099);
    EXPECT_EQ(cache.Token(8099), third);

    // Never read through a link put in place of the file.
    const QByteArray other = CreateRelayToken(8100);
    ASSERT_EQ(::unlink(path.constData()), 0);
    // The link points to a valid token file, yet reading port 8099 through it yields nothing,
    // while port 8100's own file still reads normally.
    ASSERT_EQ(::symlink(QFile::encodeName(RelayTokenFile(8100)).constData(), path.constData()), 0);
    EXPECT_EQ(cache.Token(8099), QByteArray());
    EXPECT_EQ(cache.Token(8100), other);
}

TEST(RelayToken, MatchesOnlyTheWholeToken) {
    const QByteArray token(64, 'a');
    EXPECT_TRUE(RelayTokenMatches(token, token));
    EXPECT_FALSE(RelayTokenMatches(token, token.left(63)));
    EXPECT_FALSE(RelayTokenMatches(token, token + 'a'));
    EXPECT_FALSE(RelayTokenMatches(token, QByteArray(63, 'a') + 'b'));
    // Two empty tokens never match, so a missing token can never pass the check.
    EXPECT_FALSE(RelayTokenMatches(QByteArray(), QByteArray()));
}

}  // namespace
}  // namespace yb
