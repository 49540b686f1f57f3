#pragma once

// An HTTP server on 127.0.0.1 (a free port) running on its own thread, for the relay tests
// and benchmarks. Only loopback is ever bound.

#include <httplib.h>

#include <QByteArray>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace yb::test {

class TLoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Every POST to any path goes to the handler.
    explicit TLoopbackServer(Handler handler) : handler_(std::move(handler)) {
        server_.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex_);
                lastPath_ = req.path;
                lastBody_ = QByteArray(req.body.data(), static_cast<qsizetype>(req.body.size()));
            }
            ++requests_;
            handler_(req, res);
        });
        server_.set_tcp_nodelay(true);
        server_.set_keep_alive_timeout(1);  // stopping waits for idle kept-alive connections
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("loopback server: bind failed");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::yield();
    }
    ~TLoopbackServer() {
        server_.stop();
        thread_.join();
    }
    TLoopbackServer(const TLoopbackServer&) = delete;
    TLoopbackServer& operator=(const TLoopbackServer&) = delete;

    int Port() const { return port_; }
    int Requests() const { return requests_; }
    std::string LastPath() const {
        std::lock_guard lock(mutex_);
        return lastPath_;
    }
    QByteArray LastBody() const {
        std::lock_guard lock(mutex_);
        return lastBody_;
    }

private:
    Handler handler_;
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> requests_{0};
    mutable std::mutex mutex_;
    std::string lastPath_;
    QByteArray lastBody_;
};

inline void SetBody(httplib::Response& res, const QByteArray& body) {
    res.set_content(body.toStdString(), "application/octet-stream");
}

}  // namespace yb::test
