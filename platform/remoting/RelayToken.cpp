#include "platform/remoting/RelayToken.h"

#include "platform/win/ModulePath.h"
#include "platform/win/SysUtils.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yb {

namespace {

constexpr qsizetype kTokenBytes = 32;

[[noreturn]] void fail(const QString& what, const QString& path) {
    throw Exception(
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno))));
}

}  // namespace

QString RelayTokenFile(int port) {
    return QDir(RuntimeFolder()).filePath(QStringLiteral("mvServer-%1.token").arg(port));
}

QByteArray CreateRelayToken(int port) {
    QByteArray raw(kTokenBytes, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < raw.size()) {
        const ssize_t n = ::getrandom(raw.data() + got, static_cast<size_t>(raw.size() - got), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Exception(QStringLiteral("No random bytes for the server token"));
        got += n;
    }
    QByteArray token = raw.toHex();

    // Written beside the final name and renamed over it: a reader sees the old file or the
    // whole new one, and the file is private from its creation on. Not synced: the token
    // lives as long as its server, and a server started after a power cut writes a new one.
    const QString path = RelayTokenFile(port);
    const QString temporary = path + QStringLiteral(".%1.tmp").arg(::getpid());
    const QByteArray temporaryName = QFile::encodeName(temporary);
    ::unlink(temporaryName.constData());
    const int fd = ::open(temporaryName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) fail(QStringLiteral("Cannot create"), temporary);
    const bool written = ::write(fd, token.constData(), static_cast<size_t>(token.size())) ==
                         static_cast<ssize_t>(token.size());
    ::close(fd);
    if (!written || ::rename(temporaryName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporaryName.constData());
        errno = error;
        fail(QStringLiteral("Cannot write"), path);
    }
    return token;
}

namespace {

// The token in the file at `path`, and the status of the file it was read from.
QByteArray readToken(const QByteArray& path, struct stat* status) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    char buffer[2 * kTokenBytes + 1];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    const bool known = status == nullptr || ::fstat(fd, status) == 0;
    ::close(fd);
    if (n != 2 * kTokenBytes || !known) return {};
    return {buffer, static_cast<qsizetype>(n)};
}

}  // namespace

QByteArray ReadRelayToken(int port) {
    return readToken(QFile::encodeName(RelayTokenFile(port)), nullptr);
}

QByteArray TRelayTokenCache::Token(int port) {
    const auto identityOf = [](const struct stat& status) {
        return TIdentity{status.st_dev, status.st_ino, status.st_size, status.st_ctim.tv_sec,
                         status.st_ctim.tv_nsec};
    };
    struct stat status {};
    if (port == port_ && !token_.isEmpty() && ::lstat(path_.constData(), &status) == 0 &&
        identityOf(status) == identity_)
        return token_;
    port_ = port;
    path_ = QFile::encodeName(RelayTokenFile(port));
    token_ = readToken(path_, &status);
    identity_ = token_.isEmpty() ? TIdentity{} : identityOf(status);
    return token_;
}

bool RelayTokenMatches(const QByteArray& token, const QByteArray& given) {
    if (token.isEmpty() || token.size() != given.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < token.size(); ++i)
        diff |= static_cast<unsigned char>(token[i] ^ given[i]);
    return diff == 0;
}

}  // namespace yb
