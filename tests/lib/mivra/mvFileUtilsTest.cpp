/*
 * Tests the shared file-utility service from GetFileUtils() against real temporary folders. It
 * covers the path-name helpers, single-file operations with the exact text of the Exception each
 * failure throws, and folder walks that must treat symbolic links as links. Expected system texts
 * come from qt_error_string with the matching errno, so they follow the platform's wording.
 */
#include "lib/mivra/mvFileUtils.h"

#include "platform/win/ModulePath.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

namespace yb {
namespace {

// Returns the message of an Exception thrown by code, or an empty string when nothing is thrown;
// other exception types pass through and fail the test.
QString messageOf(const std::function<void()>& code) {
    try {
        code();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

TEST(mvFileUtils, SharedServiceIsOneObject) {
    EXPECT_EQ(GetFileUtils().get(), GetFileUtils().get());
}

TEST(mvFileUtils, ForceDirectoryCreatesLevelsOrRaisesWithSystemText) {
    const test::TempDir dir;
    const auto files = GetFileUtils();
    EXPECT_TRUE(files->ForceDirectory(dir.filePath(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("a/b/c"))).isDir());
    EXPECT_TRUE(files->ForceDirectory(dir.filePath(QStringLiteral("a/b/c/"))));

    const QString file = dir.write(QStringLiteral("plain"), "x");
    // A path below a regular file cannot be created, so ForceDirectory throws with the ENOTDIR
    // system text.
    const QString below = file + QStringLiteral("/sub");
    EXPECT_EQ(messageOf([&] { files->ForceDirectory(below); }),
              QStringLiteral("自动创建“%1”目录失败：%2").arg(below, qt_error_string(ENOTDIR)));
}

TEST(mvFileUtils, NameHelpers) {
    const auto files = GetFileUtils();
    struct Case {
        const char* name;
        const char* without;
    };
    // Only the last dot in the final name is cut, so "a.b.c" gives "a.b". A dot in a folder name
    // is kept, whether '/' or '\' separates it.
    const Case cases[] = {{"a.txt", "a"},           {"a.b.c", "a.b"},
                          {"noext", "noext"},       {"dir.d/file", "dir.d/file"},
                          {"dir.d/f.x", "dir.d/f"}, {"dir.d\\file", "dir.d\\file"}};
    for (const Case& c : cases) {
        EXPECT_EQ(files->RemoveExtension(QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.without));
    }
    // Surrounding spaces are trimmed, and '/' is added only when it is missing.
    EXPECT_EQ(files->IncludeTrailingSlash(QStringLiteral(" /tmp/x ")), u"/tmp/x/");
    EXPECT_EQ(files->IncludeTrailingSlash(QStringLiteral("/tmp/x/")), u"/tmp/x/");
    const QString exeDir = HostExecutableFolder() + u'/';
    // A relative path, with one leading backslash dropped, is placed under the host executable
    // folder and keeps its inner backslashes; absolute and empty paths come back unchanged.
    EXPECT_EQ(files->ExpandAppPath(QStringLiteral("\\data\\a.txt")),
              exeDir + QStringLiteral("data\\a.txt"));
    EXPECT_EQ(files->ExpandAppPath(QStringLiteral("data/a.txt")),
              exeDir + QStringLiteral("data/a.txt"));
    EXPECT_EQ(files->ExpandAppPath(QStringLiteral("/abs/a.txt")), u"/abs/a.txt");
    EXPECT_EQ(files->ExpandAppPath(QString()), QString());

    EXPECT_EQ(messageOf([&] { files->CheckFileName(QString()); }), u"文件名不能为空");
    EXPECT_EQ(messageOf([&] { files->CheckFileName(QStringLiteral("a?.txt")); }),
              u"文件名“a?.txt”无效，文件名不能含有以下字符：\r\\/:*?\"<>|");
    EXPECT_EQ(messageOf([&] { files->CheckFileName(QStringLiteral("通讯录.csv")); }), QString());
}

TEST(mvFileUtils, FileOperationsAndTheirMessages) {
    const test::TempDir dir;
    const auto files = GetFileUtils();
    const QString a = dir.write(QStringLiteral("a.txt"), "12345");
    const QString b = dir.filePath(QStringLiteral("b.txt"));
    const QString missing = dir.filePath(QStringLiteral("missing.txt"));

    EXPECT_EQ(files->GetFileSize(a), 5);
    // A wildcard name gives the size of a matching file, and a.txt is the only .txt file here; a
    // missing file gives 0.
    EXPECT_EQ(files->GetFileSize(dir.filePath(QStringLiteral("*.txt"))), 5);
    EXPECT_EQ(files->GetFileSize(missing), 0);

    files->SetFileDate(a, EncodeDateTime(2008, 5, 17, 9, 3, 7));
    EXPECT_EQ(files->GetFileDate(a), EncodeDateTime(2008, 5, 17, 9, 3, 7));
    EXPECT_EQ(files->GetFileDate(missing), TDateTime(0));

    EXPECT_EQ(messageOf([&] { files->CheckFileExists(missing, true); }),
              QStringLiteral("文件“%1”不存在").arg(missing));
    EXPECT_EQ(messageOf([&] { files->CheckFileExists(missing, false); }), QString());

    // With the third argument true, an existing target is an error; the fourth argument picks
    // between throwing and returning false.
    EXPECT_TRUE(files->CopyFileEx(a, b, true, true));
    EXPECT_EQ(test::readFile(b), "12345");
    EXPECT_FALSE(files->CopyFileEx(a, b, true, false));
    EXPECT_EQ(messageOf([&] { files->CopyFileEx(a, b, true, true); }),
              QStringLiteral("复制文件“%1”到“%2”失败：%3").arg(a, b, qt_error_string(EEXIST)));

    // With the third argument false, an existing target gives EEXIST; with it true, the move
    // replaces b.
    EXPECT_EQ(
        messageOf([&] { files->MoveFileEx(a, b, false, true); }),
        QStringLiteral("移动文件“%1”到“%2”出错，错误为：%3").arg(a, b, qt_error_string(EEXIST)));
    EXPECT_TRUE(files->MoveFileEx(a, b, true, true));
    EXPECT_FALSE(QFileInfo::exists(a));

    EXPECT_EQ(
        messageOf([&] { files->RenameFileEx(missing, a); }),
        QStringLiteral("文件“%1”改名为“%2”失败，%3").arg(missing, a, qt_error_string(ENOENT)));
    files->RenameFileEx(b, a);
    EXPECT_EQ(test::readFile(a), "12345");

    EXPECT_EQ(messageOf([&] { files->DeleteFileEx(missing); }),
              QStringLiteral("“%1”删除失败：%2").arg(missing, qt_error_string(ENOENT)));
    // DeleteIfExists reports whether a file was removed, so the second call returns false.
    EXPECT_TRUE(files->DeleteIfExists(a));
    EXPECT_FALSE(files->DeleteIfExists(a));
}

TEST(mvFileUtils, FolderWalksNeverFollowLinks) {
    const test::TempDir dir;
    const test::TempDir outside;
    const auto files = GetFileUtils();
    const QString keep = outside.write(QStringLiteral("keep.txt"), "keep");
    const QString src = dir.filePath(QStringLiteral("src"));
    dir.write(QStringLiteral("src/one.txt"), "1");
    dir.write(QStringLiteral("src/two.log"), "2");
    dir.write(QStringLiteral("src/sub/three.txt"), "3");
    ASSERT_TRUE(QFile::link(outside.path(), src + QStringLiteral("/link")));

    QStringList list;
    list.append(QStringLiteral("stale"));
    // The list is cleared first, so "stale" disappears, and only the top level of src is searched.
    files->ListFiles(src + u'/', list, QStringLiteral("*.txt"));
    EXPECT_EQ(list, QStringList{src + QStringLiteral("/one.txt")});
    files->ListFiles(src + u'/', list, QStringLiteral("*.*"));
    // The four entries are both files, the folder sub and the link, so "*.*" also matches names
    // without a dot.
    EXPECT_EQ(list.size(), 4);

    const QString flat = dir.filePath(QStringLiteral("flat"));
    // Without recursion, only the files of src are copied.
    files->CopyDirectory(src, flat, false);
    EXPECT_EQ(test::readFile(flat + QStringLiteral("/one.txt")), "1");
    EXPECT_FALSE(QFileInfo::exists(flat + QStringLiteral("/sub")));

    const QString deep = dir.filePath(QStringLiteral("deep"));
    files->CopyDirectory(src, deep, true);
    EXPECT_EQ(test::readFile(deep + QStringLiteral("/sub/three.txt")), "3");
    // The link is recreated as a link to the same target, not copied as a folder.
    EXPECT_TRUE(QFileInfo(deep + QStringLiteral("/link")).isSymLink());
    EXPECT_EQ(QFileInfo(deep + QStringLiteral("/link")).symLinkTarget(), outside.path());

    // Only matching files at the top level are deleted; sub/three.txt is kept.
    files->DeleteFiles(src, QStringLiteral("*.txt"));
    EXPECT_FALSE(QFileInfo::exists(src + QStringLiteral("/one.txt")));
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("/two.log")));
    EXPECT_TRUE(QFileInfo::exists(src + QStringLiteral("/sub/three.txt")));

    files->DeleteDirectory(src);
    files->DeleteDirectory(deep);
    EXPECT_FALSE(QFileInfo::exists(src));
    EXPECT_FALSE(QFileInfo::exists(deep));
    // Deleting the trees removes the link itself and leaves the outside file untouched.
    EXPECT_EQ(test::readFile(keep), "keep");
}

}  // namespace
}  // namespace yb
