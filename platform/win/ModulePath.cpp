#include "platform/win/ModulePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yb {

QString LibraryFileName() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&LibraryFileName), &info) == 0 || !info.dli_fname) {
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    }
    return QFileInfo(QFile::decodeName(info.dli_fname)).canonicalFilePath();
}

QString LibraryFolder() {
    return QFileInfo(LibraryFileName()).absolutePath();
}

QString HostExecutableFolder() {
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath())
        .absolutePath();
}

namespace {

// Creates the folder (and its parents) when missing; a new folder is private from the start.
void makePrivateFolder(const QString& dir) {
    if (QFileInfo::exists(dir)) return;
    QDir().mkpath(QFileInfo(dir).absolutePath());
    ::mkdir(QFile::encodeName(dir).constData(), 0700);
}

// True when the path is a real folder of this user (not a link) that only the user may enter;
// a folder of the user that others may enter is closed first.
bool isPrivateFolder(const QString& dir) {
    const QByteArray path = QFile::encodeName(dir);
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0) return false;
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) return false;
    if ((status.st_mode & 077) == 0) return true;
    return ::chmod(path.constData(), 0700) == 0;
}

}  // namespace

QString RuntimeFolder() {
    QString dir = qEnvironmentVariable("YB_RUNTIME_DIR");
    if (dir.isEmpty()) dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!dir.isEmpty()) {
        makePrivateFolder(dir);
        return dir;
    }
    // Another user can claim a name in the shared temporary folder first; such a folder is
    // not used, the user's cache folder is.
    dir = QDir::temp().filePath(QStringLiteral("yb-runtime-%1").arg(::getuid()));
    makePrivateFolder(dir);
    if (isPrivateFolder(dir)) return dir;
    dir = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
          QStringLiteral("/yb-runtime");
    makePrivateFolder(dir);
    isPrivateFolder(dir);
    return dir;
}

}  // namespace yb
