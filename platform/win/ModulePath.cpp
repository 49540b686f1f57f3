#include "platform/win/ModulePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <dlfcn.h>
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

QString RuntimeFolder() {
    QString dir = qEnvironmentVariable("YB_RUNTIME_DIR");
    if (dir.isEmpty()) dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty()) {
        dir = QDir::temp().filePath(QStringLiteral("yb-runtime-%1").arg(::getuid()));
    }
    if (!QFileInfo::exists(dir)) {
        QDir().mkpath(dir);
        QFile::setPermissions(
            dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return dir;
}

}  // namespace yb
