#include "server/core/RelayServer.h"

#include "platform/remoting/BinMessage.h"
#include "platform/remoting/DeflateAhead.h"
#include "platform/remoting/RelayToken.h"
#include "protocol/ybRelayIntf.h"
#include "server/core/HeaderWatch.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerError.h"
#include "server/core/TestControls.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yb {

namespace {

constexpr std::size_t ListenerThreads = 32;

// The listener's threads, started as connections need them up to `limit`: the listener takes
// its first connection without waiting for a whole pool of threads to start.
class TGrowingThreadPool final : public httplib::TaskQueue {
public:
    explicit TGrowingThreadPool(std::size_t limit) : limit_(limit) {}
    TGrowingThreadPool(const TGrowingThreadPool&) = delete;
    TGrowingThreadPool& operator=(const TGrowingThreadPool&) = delete;
    ~TGrowingThreadPool() override = default;

    void enqueue(std::function<void()> fn) override {
        {
            std::unique_lock lock(mutex_);
            jobs_.push_back(std::move(fn));
            if (!shutdown_ && idle_ < jobs_.size() && threads_.size() < limit_) {
                try {
                    threads_.emplace_back([this] { Work(); });
                } catch (const std::system_error&) {
                    // The threads there are take the job in their turn; with none, the
                    // listener's own thread serves the connection rather than leave it.
                    if (threads_.empty()) {
                        std::function<void()> job = std::move(jobs_.back());
                        jobs_.pop_back();
                        lock.unlock();
                        job();
                        return;
                    }
                }
            }
        }
        ready_.notify_one();
    }

    void shutdown() override {
        {
            const std::lock_guard lock(mutex_);
            shutdown_ = true;
        }
        ready_.notify_all();
        // No thread is added once shutdown_ is set.
        for (std::thread& thread : threads_)
            thread.join();
    }

private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            ready_.wait(lock, [this] { return !jobs_.empty() || shutdown_; });
            --idle_;
            if (jobs_.empty()) return;  // shut down, nothing left to do
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            lock.unlock();
            job();
            lock.lock();
        }
    }

    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool shutdown_ = false;
};

void SetBinaryBody(httplib::Response& res, const QByteArray& body) {
    res.set_content(body.constData(), static_cast<size_t>(body.size()), "application/octet-stream");
}

void SetJsonBody(httplib::Response& res, const QJsonObject& object) {
    const QByteArray body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    res.set_content(body.constData(), static_cast<size_t>(body.size()), "application/json");
}

QByteArray ExceptionAnswer(const QByteArray& className, const QString& message, bool compress) {
    TBinMessage answer;
    answer.SetUseCompression(compress);
    answer.InitializeException(className, message);
    return answer.Finalize();
}

// Closes the request's connection with a reset instead of an answer: the socket is found by
// its two ports, set to linger 0 and replaced by /dev/null, so that the listener's own close
// later closes that instead of a descriptor number that may have been reused.
bool ResetConnection(const httplib::Request& req) {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return false;
    bool done = false;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t length = sizeof local;
        if (getsockname(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
            local.sin_family != AF_INET || ntohs(local.sin_port) != req.local_port)
            continue;
        length = sizeof peer;
        if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0 ||
            ntohs(peer.sin_port) != req.remote_port)
            continue;
        const linger hard{1, 0};
        setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (devNull >= 0) {
            done = dup2(devNull, static_cast<int>(fd)) >= 0;
            close(devNull);
        }
        break;
    }
    closedir(dir);
    return done;
}

}  // namespace

struct TRelayServer::Impl {
    TServerContext& context;
    IybRService& service;
    TTestControls* controls;
    httplib::Server server;
    std::mutex stopMutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::mutex portsMutex;
    QSet<int> clientPorts;  // client ports of the connections that carried a relay call
    QByteArray token;       // empty: every request is refused
    THeaderWatch headerWatch{HeaderTimeLimit};

    // Whether the connection from `port` carried a call before (a kept-alive connection).
    bool MarkConnection(int port) {
        std::lock_guard lock(portsMutex);
        if (clientPorts.contains(port)) return true;
        clientPorts.insert(port);
        return false;
    }

    Impl(TServerContext& c, IybRService& s, TTestControls* t)
        : context(c), service(s), controls(t) {}

    // False when the server stops during the wait.
    bool Wait(int ms) {
        std::unique_lock lock(stopMutex);
        return !stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
    }

    // Before anything of the request is read or decoded: only a caller that could read the
    // token file (the user who started the server) gets further, and only on a connection
    // that the header watch has not cut (the answer could not be written).
    httplib::Server::HandlerResponse Admit(const httplib::Request& req, httplib::Response& res) {
        const auto refuse = [&](int status, const QString& reason) {
            context.Log().Write(QStringLiteral("refused %1 %2 from port %3: %4")
                                    .arg(QString::fromStdString(req.method),
                                         QString::fromStdString(req.path),
                                         QString::number(req.remote_port), reason));
            res.status = status;
            // The body was not read: the connection can't carry another request.
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        };
        if (!headerWatch.Arrived(req.remote_port))
            return refuse(503, QStringLiteral("its connection was closed before it was read"));
        const std::string given = req.get_header_value(RelayTokenHeader);
        if (!RelayTokenMatches(token, QByteArray::fromStdString(given)))
            return refuse(403, QStringLiteral("no valid token"));
        return httplib::Server::HandlerResponse::Unhandled;
    }

    void HandleRelay(const httplib::Request& req, httplib::Response& res) {
        const QByteArrayView body(req.body.data(), static_cast<qsizetype>(req.body.size()));
        TBinMessage request;
        try {
            request.Load(body, static_cast<std::uint32_t>(MaxRelayRequestSize));
            if (request.Kind() != TROMessageKind::Request)
                throw EROMessageError(QStringLiteral("无效的中继消息：不是请求消息"));
        } catch (const Exception& e) {
            context.Log().Write(QStringLiteral("unreadable request: %1").arg(e.Message()));
            SetBinaryBody(res, ExceptionAnswer("EROMessageError", e.Message(), false));
            return;
        }
        const bool reused = MarkConnection(req.remote_port);
        const QByteArray method = request.Method();
        const QString name = QString::fromLatin1(method);
        std::optional<TArmedCall> armed;
        if (controls) {
            controls->CountCall(method);
            armed = controls->TakeArmed(method);
        }
        if (armed) {
            switch (armed->Action) {
                case TCallAction::Delay:
                    context.Log().Write(QStringLiteral("%1: delayed %2 ms (test control)")
                                            .arg(name, QString::number(armed->DelayMs)));
                    if (!Wait(armed->DelayMs)) return;
                    break;
                case TCallAction::Reset:
                    context.Log().Write(
                        QStringLiteral("%1: connection reset (test control)").arg(name));
                    // A client repeats a request once on a fresh connection when a kept-alive
                    // one fails: that repetition is reset too.
                    if (reused) controls->Arm(method, *armed);
                    ResetConnection(req);
                    return;
                case TCallAction::Raise:
                    context.Log().Write(QStringLiteral("%1: exception (test control)").arg(name));
                    SetBinaryBody(res, ExceptionAnswer(armed->ClassName, armed->Text,
                                                       request.LoadedCompressed()));
                    return;
                case TCallAction::Fail:
                    context.Log().Write(QStringLiteral("%1: failure (test control)").arg(name));
                    SetBinaryBody(res, BuildFailureAnswer(request, armed->Text));
                    return;
            }
        }
        QByteArray answer;
        TRelayOutcome outcome;
        try {
            std::unique_lock lock(context.Mutex(), std::defer_lock);
            if (!context.RunsBesideOtherCalls(method)) lock.lock();
            const TDeflateAheadScope compressAhead(request.LoadedCompressed());
            answer = HandleRelayRequest(service, request, outcome);
        } catch (const Exception& e) {
            outcome = {true, e.ClassName(), e.Message()};
            answer =
                ExceptionAnswer(outcome.ClassName, outcome.Message, request.LoadedCompressed());
        }
        LogOutcome(name, outcome);
        SetBinaryBody(res, answer);
    }

    void LogOutcome(const QString& method, const TRelayOutcome& outcome) {
        if (outcome.Raised) {
            context.Log().Write(
                QStringLiteral("%1: %2: %3")
                    .arg(method, QString::fromLatin1(outcome.ClassName), outcome.Message));
        } else {
            context.Log().Write(QStringLiteral("%1: ok").arg(method));
        }
    }

    void HandleControl(const httplib::Request& req, httplib::Response& res) {
        if (!controls) {
            res.status = 403;
            SetJsonBody(res, {{QStringLiteral("error"), QStringLiteral("test controls are off")}});
            return;
        }
        const QString command = QString::fromStdString(req.matches[1].str());
        QJsonObject args;
        if (!req.body.empty()) {
            QJsonParseError error{};
            const QJsonDocument document = QJsonDocument::fromJson(
                QByteArray(req.body.data(), static_cast<qsizetype>(req.body.size())), &error);
            if (error.error != QJsonParseError::NoError || !document.isObject()) {
                res.status = 400;
                SetJsonBody(res,
                            {{QStringLiteral("error"), QStringLiteral("body is no JSON object")}});
                return;
            }
            args = document.object();
        }
        try {
            const QJsonObject answer = controls->Run(command, args);
            context.Log().Write(QStringLiteral("test control %1").arg(command));
            SetJsonBody(res, answer);
        } catch (const Exception& e) {
            res.status = 400;
            SetJsonBody(res, {{QStringLiteral("error"), e.Message()}});
        }
    }
};

TRelayServer::TRelayServer(TServerContext& context, IybRService& service, TTestControls* controls)
    : d_(std::make_unique<Impl>(context, service, controls)) {
    httplib::Server& server = d_->server;
    server.set_payload_max_length(static_cast<size_t>(MaxRelayRequestSize));
    server.set_tcp_nodelay(true);
    server.set_keep_alive_timeout(IdleConnectionLimit.count());
    // Enough threads that a few stalled peers (cut off after HeaderTimeLimit) leave room for
    // the callers.
    server.new_task_queue = [] { return new TGrowingThreadPool(ListenerThreads); };
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        return d_->Admit(req, res);
    });
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        if (res.get_header_value("Connection") == "close") {
            d_->headerWatch.Drop(req.remote_port);
        } else {
            d_->headerWatch.Answered(req.remote_port, IdleConnectionLimit);
        }
    });
    // A client keeps its connection for call after call; the library's default closes it
    // after five requests, and the next call pays for a new connection.
    server.set_keep_alive_max_count(1000);
    // SO_REUSEADDR only: a restarted server binds over the connections it closed. The
    // library's default is SO_REUSEPORT, which lets a second server of the same user listen
    // on the port too and take part of the calls.
    server.set_socket_options([](socket_t sock) {
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.Post("/bin", [this](const httplib::Request& req, httplib::Response& res) {
        d_->HandleRelay(req, res);
    });
    server.Post(R"(/test/([A-Za-z0-9_-]+))",
                [this](const httplib::Request& req, httplib::Response& res) {
                    d_->HandleControl(req, res);
                });
}

TRelayServer::~TRelayServer() {
    Stop();
}

int TRelayServer::Bind(int port) {
    if (port < 0 || port > 65535) throw EServerError(QStringLiteral("Invalid port %1").arg(port));
    const int bound = port == 0 ? d_->server.bind_to_any_port("127.0.0.1")
                                : (d_->server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) throw EServerError(QStringLiteral("Cannot listen on 127.0.0.1:%1").arg(port));
    d_->headerWatch.Listen(bound);
    return bound;
}

void TRelayServer::SetToken(const QByteArray& token) {
    d_->token = token;
}

void TRelayServer::Serve() {
    d_->server.listen_after_bind();
}

void TRelayServer::Stop() {
    {
        std::lock_guard lock(d_->stopMutex);
        d_->stopping = true;
    }
    d_->stopped.notify_all();
    d_->server.stop();
    d_->headerWatch.CloseIdle();
}

}  // namespace yb
