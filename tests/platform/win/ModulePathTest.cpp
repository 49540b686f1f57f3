#include "platform/win/ModulePath.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace yb {
namespace {

// True when the path is a real folder (not a link) of this user that nobody else may enter.
bool privateFolder(const QString& path) {
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0) return false;
    return S_ISDIR(status.st_mode) && status.st_uid == ::getuid() &&
           (status.st_mode & 0777) == 0700;
}

TEST(RuntimeFolder, GivenFolderIsCreatedPrivate) {
    const test::TempDir dir;
    const QString given = dir.filePath(QStringLiteral("a/run"));
    const test::ScopedEnv env("YB_RUNTIME_DIR", QFile::encodeName(given));
    EXPECT_EQ(RuntimeFolder(), given);
    EXPECT_TRUE(privateFolder(given));
}

// Without a runtime folder from the environment the folder is made in the shared temporary
// folder, where another user may have put something under its name first.
TEST(RuntimeFolder, SharedTemporaryFolderIsUsedOnlyWhenItIsPrivate) {
    const test::TempDir tmp;
    const test::TempDir cache;
    const test::TempDir elsewhere;
    const test::ScopedEnv noOwn("YB_RUNTIME_DIR", QByteArray());
    const test::ScopedEnv noXdg("XDG_RUNTIME_DIR", QByteArray());
    const test::ScopedEnv tmpEnv("TMPDIR", QFile::encodeName(tmp.path()));
    const test::ScopedEnv cacheEnv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    const QString shared = tmp.filePath(QStringLiteral("yb-runtime-%1").arg(::getuid()));

    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool used;  // the shared-temporary folder is taken
    };
    const Case cases[] = {
        {"missing", [] {}, true},
        {"ours, open to others",
         [&] {
             ASSERT_TRUE(QDir().mkdir(shared));
             ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
         },
         true},
        {"a link to another folder", [&] { ASSERT_TRUE(QFile::link(elsewhere.path(), shared)); },
         false},
        {"a file", [&] { tmp.write(QFileInfo(shared).fileName(), "x"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(shared);
        QDir(shared).removeRecursively();
        c.prepare();
        const QString folder = RuntimeFolder();
        EXPECT_EQ(folder == shared, c.used) << folder.toStdString();
        EXPECT_TRUE(privateFolder(folder)) << folder.toStdString();
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    }
}

}  // namespace
}  // namespace yb
