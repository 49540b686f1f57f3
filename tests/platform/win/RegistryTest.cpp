/*
 * Checks TRegistry, which keeps keys and values in one settings file per root, under the folder
 * held by the fixture's ScopedSettingsRoot. Key paths and value names match without case, with or
 * without a leading backslash, and integer and string values keep their types. A save the disk
 * can't hold leaves the earlier file in place, and a damaged file is set aside rather than
 * overwritten. Values written by two processes to one root must both survive. Most tests write
 * through one TRegistry and read back through a second one or from the file itself.
 */
#include "platform/win/Registry.h"

#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <sys/wait.h>
#include <unistd.h>

namespace yb {
namespace {

// Each test gets its own instance of this member for as long as the test runs.
class RegistryTest : public ::testing::Test {
protected:
    test::ScopedSettingsRoot settings;
};

TEST_F(RegistryTest, KeysAndValueNamesIgnoreCaseAndLeadingBackslash) {
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey(u"\\SOFTWARE\\Trelm\\YB2", true));
    writer.WriteString(u"LoginMobiles", QStringLiteral("13800000000,13900000000"));

    TRegistry reader;
    // A different case and no leading backslash still find the key written above.
    ASSERT_TRUE(reader.OpenKey(u"Software\\trelm\\yb2", false));
    EXPECT_EQ(reader.ReadString(u"loginmobiles"), u"13800000000,13900000000");
    // Value names come back with the spelling used when they were written.
    EXPECT_EQ(reader.GetValueNames(), QStringList{QStringLiteral("LoginMobiles")});
    // A path without a leading backslash opens below the current key, as CurrentPath shows.
    EXPECT_TRUE(reader.OpenKey(u"OperParams\\7", true)) << "relative to the open key";
    EXPECT_EQ(reader.CurrentPath(), u"Software\\trelm\\yb2\\OperParams\\7");
}

TEST_F(RegistryTest, OpeningAMissingKeyWithoutCreateChangesNothing) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"SOFTWARE\\Trelm\\YB2", true));
    registry.WriteInteger(u"Count", 1);
    const QString file = TRegistry::RootFile(TRegistryRoot::CurrentUser);
    // The file's bytes before and after must be equal, so a failed open writes nothing, not even
    // an empty key.
    const QByteArray before = test::readFile(file);

    TRegistry other;
    EXPECT_FALSE(other.OpenKey(u"SOFTWARE\\Trelm\\Missing", false));
    EXPECT_FALSE(other.HasCurrentKey());
    EXPECT_FALSE(other.KeyExists(u"SOFTWARE\\Trelm\\Missing"));
    EXPECT_EQ(test::readFile(file), before);
}

TEST_F(RegistryTest, KeysAreCreatedUnderSettingsFoldersThatDoNotExistYet) {
    // A fresh account has no configuration folder at all, nor the program's folder in it.
    const QString missing = settings.path() + QStringLiteral("/config/trelm");
    // The root folder is set two levels deep where nothing exists yet, so opening with create must
    // make every folder on the way.
    const test::ScopedEnv root("YB_REGISTRY_DIR", QFile::encodeName(missing));
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey(u"SOFTWARE\\Trelm\\YB2", true));
    writer.WriteString(u"LoginMobiles", QStringLiteral("13800000000"));
    TRegistry reader;
    ASSERT_TRUE(reader.OpenKey(u"SOFTWARE\\Trelm\\YB2", false));
    EXPECT_EQ(reader.ReadString(u"LoginMobiles"), u"13800000000");
}

TEST_F(RegistryTest, IntegersAndTextsStayDistinct) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"Software\\Trelm\\Mivra\\AppServer", true));
    registry.WriteInteger(u"AppServerPort2", 82);
    registry.WriteString(u"Name", QStringLiteral("82"));
    EXPECT_EQ(registry.ReadInteger(u"AppServerPort2"), 82);
    // A value of the other type throws instead of being converted, whichever way round.
    EXPECT_THROW(registry.ReadString(u"AppServerPort2"), ERegistryException);
    EXPECT_THROW(registry.ReadInteger(u"Name"), ERegistryException);
    // A missing value throws for ReadInteger but reads as an empty string for ReadString.
    EXPECT_THROW(registry.ReadInteger(u"Missing"), ERegistryException);
    EXPECT_EQ(registry.ReadString(u"Missing"), QString());
    // DeleteValue also matches the name without regard to case.
    EXPECT_TRUE(registry.DeleteValue(u"name"));
    EXPECT_FALSE(registry.ValueExists(u"Name"));
}

TEST_F(RegistryTest, RootsAreSeparateFiles) {
    TRegistry user;
    ASSERT_TRUE(user.OpenKey(u"Software\\Trelm\\Mivra\\AppServer", true));
    user.WriteInteger(u"AppServerPort", 1);
    TRegistry machine(TRegistryRoot::LocalMachine);
    // The value written under the user root is not seen from LocalMachine, which has its own file.
    EXPECT_FALSE(machine.OpenKey(u"Software\\Trelm\\Mivra\\AppServer", false));
}

TEST_F(RegistryTest, DeleteKeyRemovesTheSubtree) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"A\\B\\C", true));
    // Closing the key first makes the relative paths below start from the root, not from A\B\C.
    registry.CloseKey();
    // Deleting a\b takes C with it, while the parent A stays.
    EXPECT_TRUE(registry.DeleteKey(u"a\\b"));
    EXPECT_FALSE(registry.KeyExists(u"A\\B\\C"));
    EXPECT_TRUE(registry.KeyExists(u"A"));
}

// A save that the disk can't hold fails with the system's reason and keeps the settings
// written before: a file small enough to be buffered whole, and one written past the buffer
// (a short write, which tells no reason by itself).
TEST_F(RegistryTest, ASaveTheDiskCantHoldFailsAndKeepsTheFile) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"SOFTWARE\\Trelm\\YB2", true));
    registry.WriteString(u"LoginMobiles", QStringLiteral("13800000000"));
    const QString file = TRegistry::RootFile(TRegistryRoot::CurrentUser);
    const QByteArray before = test::readFile(file);
    // Both sizes are well over the 1024-byte limit set below.
    for (const qsizetype size : {2000, 100000}) {
        SCOPED_TRACE(size);
        QString message;
        {
            // The limit lasts only for this block, so the reads after it run without the limit.
            const test::ScopedFileSizeLimit fullDisk(1024);
            try {
                registry.WriteString(u"Signature", QString(size, u'x'));
            } catch (const ERegistryException& e) {
                message = e.Message();
            }
        }
        // EFBIG is the errno a write past the process file size limit gets, and the message must
        // end with its system text.
        EXPECT_TRUE(message.endsWith(qt_error_string(EFBIG))) << message.toStdString();
        // Neither the file nor the value written before the failed save has changed.
        EXPECT_EQ(test::readFile(file), before);
        EXPECT_EQ(registry.ReadString(u"LoginMobiles"), u"13800000000");
    }
}

// A settings file damaged outside the program reads as empty; the next save keeps it aside
// instead of writing over it.
TEST_F(RegistryTest, ADamagedFileIsKeptAsideWhenTheNextSaveReplacesIt) {
    const QString file = TRegistry::RootFile(TRegistryRoot::CurrentUser);
    // JSON text cut off midway, so it can't be parsed.
    const QByteArray damaged = R"({"name": "", "keys": [{"name": "SOFTWARE")";
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(damaged) == damaged.size());
    out.close();
    TRegistry registry;
    // The damaged file reads as having no keys at all.
    EXPECT_FALSE(registry.KeyExists(u"SOFTWARE"));
    ASSERT_TRUE(registry.OpenKey(u"SOFTWARE\\Trelm\\YB2", true));
    registry.WriteString(u"LoginMobiles", QStringLiteral("13800000000"));
    // Before the new save, the old bytes are kept whole in a .damaged file next to the root file.
    EXPECT_EQ(test::readFile(file + QStringLiteral(".damaged")), damaged);
    EXPECT_EQ(registry.ReadString(u"LoginMobiles"), u"13800000000");
}

// A parent and a forked child each write 40 values under one key of the same root, and afterwards
// all 80 must read back. Neither process's saves may drop the values the other wrote in between.
TEST_F(RegistryTest, TwoProcessesWritingOneRootKeepBothValues) {
    {
        TRegistry setup;
        // The key is created before forking, so both processes can open it without create.
        ASSERT_TRUE(setup.OpenKey(u"Shared", true));
    }
    constexpr int kWrites = 40;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child reports through its exit status, because a gtest failure in the forked process
    // would not reach the parent. _exit skips the handlers and static destructors inherited from
    // the parent.
    if (child == 0) {
        int status = 0;
        try {
            TRegistry registry;
            registry.OpenKey(u"Shared", false);
            for (int i = 0; i < kWrites; ++i)
                registry.WriteInteger(QStringLiteral("child%1").arg(i), i);
        } catch (...) {
            status = 1;
        }
        ::_exit(status);
    }
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"Shared", false));
    for (int i = 0; i < kWrites; ++i)
        registry.WriteInteger(QStringLiteral("parent%1").arg(i), i);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A normal exit with 0 means none of the child's writes threw.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < kWrites; ++i) {
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("child%1").arg(i)), i);
        EXPECT_EQ(registry.ReadInteger(QStringLiteral("parent%1").arg(i)), i);
    }
}

}  // namespace
}  // namespace yb
