#pragma once

// Plain loopback sockets for the failures an HTTP server library won't produce.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace yb::test {

class TSocket {
public:
    explicit TSocket(int fd = -1) : fd_(fd) {}
    ~TSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    TSocket(TSocket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    TSocket& operator=(TSocket&&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

inline sockaddr_in loopback(int port) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return addr;
}

// A listening socket on 127.0.0.1 with the given backlog.
inline TSocket listenLoopback(int backlog, int& port) {
    TSocket s(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in addr = loopback(0);
    if (::bind(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(s.fd(), backlog) != 0)
        throw std::runtime_error("listen failed");
    socklen_t len = sizeof addr;
    ::getsockname(s.fd(), reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return s;
}

// A loopback port where nothing listens (bound once, then released).
inline int unusedLoopbackPort() {
    int port = 0;
    { TSocket s = listenLoopback(1, port); }
    return port;
}

// Accepts one connection, reads what comes, then resets it (RST instead of FIN).
class TResettingServer {
public:
    TResettingServer() : listener_(listenLoopback(4, port_)) {
        thread_ = std::thread([this] {
            TSocket client(::accept(listener_.fd(), nullptr, nullptr));
            char buffer[4096];
            (void)::recv(client.fd(), buffer, sizeof buffer, 0);
            linger hard{1, 0};
            ::setsockopt(client.fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        });
    }
    ~TResettingServer() { thread_.join(); }
    int Port() const { return port_; }

private:
    int port_ = 0;
    TSocket listener_;
    std::thread thread_;
};

}  // namespace yb::test
