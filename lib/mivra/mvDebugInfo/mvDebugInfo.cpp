// The debug viewer: prints every text that the runtime's debug link sends, one per line.
// It listens on the user's socket in the runtime folder and refuses a folder that others
// can enter.

#include "lib/mivra/mvDebugUtils.h"
#include "platform/win/ModulePath.h"

#include <QByteArray>
#include <QFile>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Prints the failing step with the errno text and gives exit code 1.
int fail(const char* what) {
    std::fprintf(stderr, "mvDebugInfo: %s: %s\n", what, std::strerror(errno));
    return 1;
}

sockaddr_un addressOf(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zero-initialised, so the byte after the copied path serves as its
    // terminator.
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    return address;
}

bool listening(const sockaddr_un& address) {
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // A successful connect means some process already accepts on this path; the probe socket is
    // closed either way.
    const bool up =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return up;
}

// Reads the texts of one sender, each ended by a zero byte, and answers each.
void serve(int client) {
    QByteArray text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        // End of stream or an error ends this sender, and a partial text without its zero byte is
        // discarded.
        if (n <= 0) return;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != '\0') {
                // A text may arrive split across several recv calls, so bytes build up until the
                // zero byte arrives.
                text.append(buffer[i]);
                continue;
            }
            // Each finished text is written and flushed as one line, then answered with one byte,
            // which the sender waits for.
            std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
            text.clear();
            ::send(client, "1", 1, MSG_NOSIGNAL);
        }
    }
}

}  // namespace

int main() {
    const QByteArray folder = QFile::encodeName(yb::RuntimeFolder());
    struct stat status {};
    if (::stat(folder.constData(), &status) != 0) return fail("runtime folder");
    // The folder is refused if another user owns it or if any group or other permission bit is
    // set.
    if (status.st_uid != ::getuid() || (status.st_mode & 077) != 0) {
        std::fprintf(stderr, "mvDebugInfo: %s must be a folder of this user with mode 0700\n",
                     folder.constData());
        return 1;
    }
    const QByteArray path = QFile::encodeName(yb::DebugViewerSocketPath());
    const sockaddr_un address = addressOf(path);
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        std::fprintf(stderr, "mvDebugInfo: socket path too long\n");
        return 1;
    }
    // When no one answers, a leftover socket file from an earlier run is removed next so that bind
    // can create it again.
    if (listening(address)) return 0;  // another viewer runs already
    ::unlink(path.constData());

    const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0) return fail("socket");
    if (::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return fail("bind");
    }
    ::chmod(path.constData(), 0600);
    // The socket file was limited to its owner just before listening; the backlog holds up to 16
    // waiting senders.
    if (::listen(server, 16) != 0) return fail("listen");
    for (;;) {
        const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR) continue;
            return fail("accept");
        }
        // Senders are served one at a time; the others wait in the backlog until this one
        // disconnects.
        serve(client);
        ::close(client);
    }
}
