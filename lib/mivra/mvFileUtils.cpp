/*
 * File-system helpers built on POSIX calls and Qt file classes. Name lookups go through matches,
 * which splits a path into a folder and an optional wildcard name; the deletes, listings and size
 * and date queries build on it, and deleteWalk recurses to remove folders. Most failures become an
 * Exception carrying the system error text, while CopyFileEx and MoveFileEx can return false
 * instead, through failOrFalse.
 */
#include "lib/mivra/mvFileUtils.h"

#include "platform/win/ModulePath.h"
#include "platform/win/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

namespace yb {

namespace {

QString systemErrorText(int error) {
    return qt_error_string(error);
}

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

// The entries that a path with an optional wildcard name matches, in name order.
QFileInfoList matches(const QString& pathWithMask) {
    const qsizetype slash = pathWithMask.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QStringLiteral(".") : pathWithMask.left(slash + 1);
    QString mask = pathWithMask.mid(slash + 1);
    if (!mask.contains(u'*') && !mask.contains(u'?')) {
        const QFileInfo info(pathWithMask);
        // Without wildcards the path itself is the only match; a dangling link still counts, and a
        // path ending in "/" yields nothing.
        if (mask.isEmpty() || (!info.exists() && !info.isSymLink())) return {};
        return {info};
    }
    // "*.*" is widened to "*" so that names without a dot match too.
    if (mask == u"*.*") mask = QStringLiteral("*");
    return QDir(folder).entryInfoList(
        {mask}, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Deletes the matches of folder/mask: files (and links) always, folders when recursive;
// with recursive the folder itself goes last. Failures are ignored.
void deleteWalk(const QString& folder, const QString& mask, bool recursive) {
    YB_ASSERT(!folder.isEmpty());
    for (const QFileInfo& entry : matches(folder + u'/' + mask)) {
        const QByteArray path = native(entry.filePath());
        // A link to a folder is unlinked rather than followed; without recursive, subfolders are
        // left in place.
        if (entry.isDir() && !entry.isSymLink()) {
            if (recursive) deleteWalk(entry.filePath(), QStringLiteral("*"), true);
        } else {
            ::unlink(path.constData());
        }
    }
    // The folder goes only after its contents; any failure, such as a folder that is not empty, is
    // ignored.
    if (recursive) ::rmdir(native(folder).constData());
}

bool failOrFalse(bool raise, const QString& message) {
    if (raise) throw Exception(message);
    return false;
}

}  // namespace

qint64 TmvFileUtils::GetFileSize(const QString& path) {
    const QFileInfoList found = matches(path);
    // Missing paths and folders give 0; with a wildcard, the first match in name order is
    // measured.
    if (found.isEmpty() || found.front().isDir()) return 0;
    return found.front().size();
}

QString TmvFileUtils::ExpandAppPath(const QString& path) {
    // Paths with a colon or a leading slash are returned unchanged; for example, "data/x.db"
    // becomes the executable folder plus "/data/x.db".
    if (path.isEmpty() || path.contains(u':') || path.startsWith(u'/')) return path;
    // One leading backslash is dropped, and backslashes further in are kept as they are.
    const QString relative = path.startsWith(u'\\') ? path.mid(1) : path;
    return IncludeTrailingSlash(HostExecutableFolder()) + relative;
}

void TmvFileUtils::CheckFileName(const QString& name) {
    static const QString invalid = QStringLiteral("\\/:*?\"<>|");
    if (name.isEmpty()) throw Exception(QStringLiteral("文件名不能为空"));
    for (const QChar c : name) {
        // Any of the nine listed characters rejects the name, and the message lists them all.
        if (invalid.contains(c)) {
            throw Exception(
                Format(u"文件名“%s”无效，文件名不能含有以下字符：\r%s", {name, invalid}));
        }
    }
}

// Only the last path component loses its extension, so a dot in a folder name stays.
QString TmvFileUtils::RemoveExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const qsizetype separator = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    // Example: in "a.b/c" the dot comes before the separator, so it stays; "dir/f.tar.gz" gives
    // "dir/f.tar"; ".profile" gives an empty string.
    if (dot < 0 || dot < separator) return name;
    return name.left(dot);
}

TDateTime TmvFileUtils::GetFileDate(const QString& path) {
    const QFileInfoList found = matches(path);
    // No match gives the zero date.
    if (found.isEmpty()) return TDateTime(0);
    return FromQDateTime(found.front().lastModified());
}

void TmvFileUtils::SetFileDate(const QString& file, TDateTime date) {
    QFile f(file);
    // A file that is missing or cannot be opened for writing is left untouched, with no error.
    if (!f.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) return;
    f.setFileTime(QDateTime(ToQDate(date), ToQTime(date)), QFileDevice::FileModificationTime);
}

void TmvFileUtils::CheckFileExists(const QString& file, bool mustExist) {
    // A folder counts as missing here, since only a regular file passes.
    if (mustExist && !QFileInfo(file).isFile()) {
        throw Exception(Format(u"文件“%s”不存在", {file}));
    }
}

void TmvFileUtils::DeleteFileEx(const QString& file) {
    // unlink removes a link itself rather than its target, and it fails on folders.
    if (::unlink(native(file).constData()) != 0) {
        throw Exception(Format(u"“%s”删除失败：%s", {file, systemErrorText(errno)}));
    }
}

bool TmvFileUtils::DeleteIfExists(const QString& file) {
    const QFileInfo info(file);
    // A dangling link counts as present and is deleted.
    if (!info.exists() && !info.isSymLink()) return false;
    DeleteFileEx(file);
    return true;
}

void TmvFileUtils::RenameFileEx(const QString& oldName, const QString& newName) {
    // RENAME_NOREPLACE makes an existing target fail with EEXIST instead of being overwritten.
    if (::renameat2(AT_FDCWD, native(oldName).constData(), AT_FDCWD, native(newName).constData(),
                    RENAME_NOREPLACE) != 0) {
        throw Exception(
            Format(u"文件“%s”改名为“%s”失败，%s", {oldName, newName, systemErrorText(errno)}));
    }
}

// The copy replaces the target atomically, so a failed copy leaves an old target intact.
bool TmvFileUtils::CopyFileEx(const QString& source, const QString& target, bool failIfExists,
                              bool raiseOnError) {
    const auto fail = [&](const QString& reason) {
        return failOrFalse(raiseOnError,
                           Format(u"复制文件“%s”到“%s”失败：%s", {source, target, reason}));
    };
    // A dangling link at the target also counts as existing.
    if (failIfExists && (QFileInfo::exists(target) || QFileInfo(target).isSymLink())) {
        return fail(systemErrorText(EEXIST));
    }
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return fail(in.errorString());
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return fail(out.errorString());
    while (!in.atEnd()) {
        // Copies in 1 MiB chunks; only an empty chunk together with a read error stops the copy.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) return fail(in.errorString());
        if (!WriteAll(out, chunk)) return fail(out.errorString());
    }
    if (!CommitWhole(out)) return fail(out.errorString());
    // Permissions are copied onto the target only after the commit.
    QFile::setPermissions(target, in.permissions());
    return true;
}

bool TmvFileUtils::MoveFileEx(const QString& source, const QString& target, bool replace,
                              bool raiseOnError) {
    const QByteArray from = native(source);
    const QByteArray to = native(target);
    // With replace, an existing target is overwritten; otherwise the rename fails with EEXIST.
    const int result = replace ? ::rename(from.constData(), to.constData())
                               : ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(),
                                             RENAME_NOREPLACE);
    if (result == 0) return true;
    int error = errno;
    // Across file systems (EXDEV), only regular files are moved, by copying and then unlinking the
    // source; folders fail with EXDEV.
    if (error == EXDEV && QFileInfo(source).isFile()) {
        if (CopyFileEx(source, target, !replace, false)) {
            if (::unlink(from.constData()) == 0) return true;
            error = errno;
        } else {
            // The copy's own error is not kept, so this reports EEXIST when a kept target blocked
            // the copy and EIO otherwise.
            error = QFileInfo::exists(target) && !replace ? EEXIST : EIO;
        }
    }
    return failOrFalse(raiseOnError, Format(u"移动文件“%s”到“%s”出错，错误为：%s",
                                            {source, target, systemErrorText(error)}));
}

QString TmvFileUtils::IncludeTrailingSlash(const QString& path) {
    const QString trimmed = path.trimmed();
    // Surrounding whitespace is trimmed first, and an empty path gives "/".
    return trimmed.endsWith(u'/') ? trimmed : trimmed + u'/';
}

bool TmvFileUtils::ForceDirectory(const QString& folder) {
    // The lambda always throws, so ForceDirectory never returns false.
    const auto fail = [&](int error) -> bool {
        throw Exception(Format(u"自动创建“%s”目录失败：%s", {folder, systemErrorText(error)}));
    };
    if (folder.isEmpty()) return fail(ENOENT);
    if (QFileInfo(folder).isDir()) return true;
    // Creates each missing level, so that the error of the level that fails is reported.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    QString level;
    // Example: from /home/u, "a/b" is cleaned to "/home/u/a/b", and the levels /home, /home/u,
    // /home/u/a and /home/u/a/b are checked in turn.
    for (const QString& part : absolute.split(u'/', Qt::SkipEmptyParts)) {
        level += u'/' + part;
        if (QFileInfo(level).isDir()) continue;
        // EEXIST is accepted for a level created at the same moment, but the isDir check after it
        // turns a file in the way into ENOTDIR; the umask reduces mode 0777.
        if (::mkdir(native(level).constData(), 0777) != 0 && errno != EEXIST) return fail(errno);
        if (!QFileInfo(level).isDir()) return fail(ENOTDIR);
    }
    return true;
}

void TmvFileUtils::ListFiles(const QString& folder, QStringList& list, const QString& mask) {
    list.clear();
    // The mask is appended directly, so the folder needs its trailing slash; the list is cleared
    // first and filled with full paths.
    for (const QFileInfo& entry : matches(folder + mask))
        list.append(entry.filePath());
}

void TmvFileUtils::CopyDirectory(const QString& source, const QString& target, bool recursive) {
    ForceDirectory(target);
    for (const QFileInfo& entry : matches(source + QStringLiteral("/*"))) {
        const QString to = target + u'/' + entry.fileName();
        if (entry.isSymLink()) {
            const QByteArray link = native(entry.filePath());
            // The buffer holds up to 4096 bytes of link target text, and links that cannot be read
            // are skipped.
            QByteArray destination(4096, '\0');
            const ssize_t n = ::readlink(link.constData(), destination.data(), destination.size());
            if (n < 0) continue;
            // The link is recreated with the same target text, replacing whatever was at the
            // destination.
            destination.truncate(n);
            ::unlink(native(to).constData());
            ::symlink(destination.constData(), native(to).constData());
        } else if (entry.isDir()) {
            if (recursive) CopyDirectory(entry.filePath(), to, true);
        } else {
            // Copies here raise on error, so the first file that fails stops the whole walk with
            // an exception.
            CopyFileEx(entry.filePath(), to, false, true);
        }
    }
}

void TmvFileUtils::DeleteDirectory(const QString& folder) {
    // Removes the folder itself as well as everything inside it.
    deleteWalk(folder, QStringLiteral("*"), true);
}

void TmvFileUtils::DeleteFiles(const QString& folder, const QString& mask) {
    // Only files that match the mask directly in the folder are deleted; subfolders are kept.
    deleteWalk(folder, mask, false);
}

}  // namespace yb
