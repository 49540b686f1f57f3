/*
 * Implements a named lock as an exclusive, non-blocking flock on a per-name file. The constructor
 * opens or creates the file and keeps the descriptor only when the lock was taken. Exists probes
 * the same file with a shared lock, which fails while an exclusive lock is held.
 */
#include "platform/win/NamedMutex.h"

#include "platform/win/ModulePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace yb {

namespace {
int openLockFile(const QString& name) {
    const QString path = TNamedMutex::LockFile(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // O_CLOEXEC keeps started programs from inheriting the descriptor, which would keep the lock
    // alive after this process ends.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}
}  // namespace

QString TNamedMutex::LockFile(const QString& name) {
    // Names may carry characters that are not allowed in file names.
    QString safe = name;
    safe.replace(u'/', u'_').replace(u'\\', u'_');
    return QDir(RuntimeFolder())
        .filePath(QStringLiteral("mutex-") + safe + QStringLiteral(".lock"));
}

TNamedMutex::TNamedMutex(const QString& name) {
    const int fd = openLockFile(name);
    if (fd < 0) {
        openError_ = errno;
        return;
    }
    // A lock held elsewhere leaves fd_ at -1 and openError_ at 0, telling "held" apart from "could
    // not open".
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

TNamedMutex::~TNamedMutex() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

bool TNamedMutex::Exists(const QString& name) {
    const QString path = LockFile(name);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

}  // namespace yb
