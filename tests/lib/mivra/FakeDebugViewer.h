/*
 * Imitates the debug viewer for tests: the constructor binds a Unix stream socket at
 * DebugViewerSocketPath() and starts a thread that accepts one client at a time, splits what it
 * sends into NUL-terminated texts, stores each one and answers it with the byte '1'. Tests read
 * the stored texts through Texts(), which copies the list under the same mutex the thread appends
 * under. Destruction sets the stop flag, joins the thread, then closes the socket.
 */
#pragma once

#include "lib/mivra/mvDebugUtils.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

namespace yb::test {

// Listens where the debug viewer listens and keeps every text it receives, answering each
// as the viewer does.
class FakeDebugViewer {
public:
    FakeDebugViewer() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const QByteArray path = QFile::encodeName(DebugViewerSocketPath());
        ::unlink(path.constData());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeDebugViewer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    FakeDebugViewer(const FakeDebugViewer&) = delete;
    FakeDebugViewer& operator=(const FakeDebugViewer&) = delete;

    QStringList Texts() const {
        const std::lock_guard guard(lock_);
        return texts_;
    }

private:
    void serve() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            // The 20 ms timeout lets the loop notice stop_ while no client is waiting.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0) continue;
            QByteArray text;
            char c = 0;
            while (::recv(client, &c, 1, 0) == 1) {
                if (c != '\0') {
                    text.append(c);
                    continue;
                }
                {
                    const std::lock_guard guard(lock_);
                    texts_.append(QString::fromUtf8(text));
                }
                text.clear();
                ::send(client, "1", 1, MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    int fd_;
    std::atomic_bool stop_{false};
    mutable std::mutex lock_;
    QStringList texts_;
    std::thread thread_;
};

}  // namespace yb::test
