#include "platform/remoting/HttpChannel.h"

#include "LoopbackServer.h"
#include "RawSocket.h"
#include "platform/remoting/RelayToken.h"
#include "support/TestSupport.h"

#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace yb {
namespace {

// Every test posts to the path /bin; the first test confirms it through LastPath.
QString url(const char* host, int port) {
    return QStringLiteral("http://%1:%2/bin").arg(QLatin1String(host)).arg(port);
}

TEST(HttpChannel, PostsTheBodyAndReusesTheConnection) {
    std::vector<int> clientPorts;
    // The handler records each request's client port, so the test can tell whether both dispatches
    // used one TCP connection. It echoes the body after a 7-byte "answer:" prefix.
    test::TLoopbackServer server([&](const httplib::Request& req, httplib::Response& res) {
        clientPorts.push_back(req.remote_port);
        test::SetBody(res, QByteArray("answer:") + QByteArray::fromStdString(req.body));
    });
    THttpChannel channel;
    // "LocalHost" must reach a server bound to 127.0.0.1 only.
    channel.SetTargetUrl(url("LocalHost", server.Port()));
    // The explicit length of 9 (2 + 7 bytes) keeps the leading NUL and everything after it; the
    // char-pointer constructor alone would stop at the first zero byte.
    const QByteArray body(
        "\x00\x01"
        "binary\xff",
        9);
    EXPECT_EQ(channel.Dispatch(body), QByteArray("answer:") + body);
    EXPECT_EQ(server.LastPath(), "/bin");
    // 100 000 body bytes plus the 7-byte prefix make 100 007, so a large body must travel whole in
    // both directions.
    EXPECT_EQ(channel.Dispatch(QByteArray(100'000, 'x')).size(), 100'007);
    ASSERT_EQ(clientPorts.size(), 2u);
    // The same client port on both requests means the second request reused the first connection.
    EXPECT_EQ(clientPorts[0], clientPorts[1]);  // kept alive
}

// Sends a one-byte body and requires an ETransportError. An exception of another type escapes and
// fails the test. An empty text matches any message, because the check uses contains.
void expectFailure(THttpChannel& channel, TTransportFailure kind, const char* className,
                   const QString& text) {
    try {
        channel.Dispatch("x");
        ADD_FAILURE() << "no exception";
    } catch (const ETransportError& e) {
        EXPECT_EQ(e.Kind(), kind);
        EXPECT_STREQ(e.ClassName(), className);
        EXPECT_TRUE(e.Message().contains(text)) << e.Message().toStdString();
    }
}

TEST(HttpChannel, RefusedAndUnknownHostCarryTheirSocketCodes) {
    THttpChannel channel;
    // unusedLoopbackPort binds a port and releases it again, so nothing accepts on it and the
    // connect is refused.
    channel.SetTargetUrl(url("127.0.0.1", test::unusedLoopbackPort()));
    expectFailure(channel, TTransportFailure::ConnectionRefused, "EIdSocketError",
                  QStringLiteral("Socket Error # 10061"));
    // The .invalid top-level domain never resolves, so this exercises the host lookup failure.
    channel.SetTargetUrl(url("nohost.invalid", 81));
    expectFailure(channel, TTransportFailure::HostNotFound, "EIdSocketError",
                  QStringLiteral("Socket Error # 11001"));
}

// An HTTP error status surfaces as EIdHTTPProtocolException, not ETransportError. It carries the
// numeric code, and its message starts with the status line.
TEST(HttpChannel, HttpErrorStatusCarriesTheStatusLine) {
    test::TLoopbackServer server(
        [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    THttpChannel channel;
    channel.SetTargetUrl(url("127.0.0.1", server.Port()));
    try {
        channel.Dispatch("x");
        FAIL() << "no exception";
    } catch (const EIdHTTPProtocolException& e) {
        EXPECT_EQ(e.ErrorCode(), 404);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("HTTP/1.1 404 ")))
            << e.Message().toStdString();
    }
}

TEST(HttpChannel, ResetByTheServer) {
    // TResettingServer reads the request, then closes with zero linger, so the client gets an RST
    // instead of a normal end of stream.
    test::TResettingServer server;
    THttpChannel channel;
    channel.SetTargetUrl(url("127.0.0.1", server.Port()));
    expectFailure(channel, TTransportFailure::ConnectionReset, "EIdSocketError",
                  QStringLiteral("Socket Error # 10054"));
}

TEST(HttpChannel, ReadTimeOutWhenTheServerDoesNotAnswer) {
    test::TLoopbackServer server([](const httplib::Request&, httplib::Response& res) {
        // The 1500 ms sleep far exceeds the 200 ms read time-out, so the channel gives up first.
        // The server's destructor still waits for this handler to finish.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        test::SetBody(res, "late");
    });
    THttpChannel channel;
    channel.SetReadTimeout(200);
    channel.SetTargetUrl(url("127.0.0.1", server.Port()));
    expectFailure(channel, TTransportFailure::ReadTimeout, "EIdReadTimeout", QString());
}

TEST(HttpChannel, ConnectTimeOutOnAFullBacklog) {
    int port = 0;
    // Backlog 0, and nothing ever calls accept, so the queue fills almost at once.
    test::TSocket listener = test::listenLoopback(0, port);
    // Fill the accept queue; later handshakes are left unanswered by the kernel.
    std::vector<test::TSocket> fillers;
    // Four non-blocking connects take up the accept queue. Once it is full, the kernel ignores
    // further SYNs, so the channel's connect hangs until its 300 ms limit.
    for (int i = 0; i < 4; ++i) {
        test::TSocket s(::socket(AF_INET, SOCK_STREAM, 0));
        ::fcntl(s.fd(), F_SETFL, O_NONBLOCK);
        sockaddr_in addr = test::loopback(port);
        (void)::connect(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(std::move(s));
    }
    // Gives the filler handshakes time to finish before the channel tries to connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    THttpChannel channel;
    channel.SetConnectTimeout(300);
    // The read time-out is set well above the connect time-out, so the failure can only come from
    // the connect phase.
    channel.SetReadTimeout(2000);
    channel.SetTargetUrl(url("127.0.0.1", port));
    expectFailure(channel, TTransportFailure::ConnectTimeout, "EIdConnectTimeout", QString());
}

TEST(HttpChannel, TimeOutsDefaultAndReset) {
    THttpChannel channel;
    EXPECT_EQ(channel.ConnectTimeout(), 5000);
    EXPECT_EQ(channel.ReadTimeout(), 60000);
    // As the checks below show, setting a read time-out of 0 leaves 60000 in place, while a
    // non-zero connect time-out is kept as given.
    channel.SetConnectTimeout(999);
    channel.SetReadTimeout(0);
    EXPECT_EQ(channel.ConnectTimeout(), 999);
    EXPECT_EQ(channel.ReadTimeout(), 60000);
}

}  // namespace
}  // namespace yb

namespace yb {
namespace {

// Peak resident memory of this process, in bytes.
qint64 PeakMemory() {
    // VmHWM is given in kB: "VmHWM:   2048 kB" yields 2048 * 1024 = 2097152. The function returns
    // 0 when the file cannot be opened or has no such line.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ')[0].toLongLong() * 1024;
    }
    return 0;
}

// Accepts one connection, reads the request's first bytes and hands the socket to `answer`
// until the client goes away.
class TScriptedServer {
public:
    // The request is drained by one recv of at most 4096 bytes and is never parsed. `answer` then
    // writes raw bytes, and it must return, for example when a send fails after the client closes,
    // or the destructor's join blocks.
    explicit TScriptedServer(std::function<void(int fd)> answer)
        : listener_(test::listenLoopback(4, port_)) {
        thread_ = std::thread([this, answer = std::move(answer)] {
            test::TSocket client(::accept(listener_.fd(), nullptr, nullptr));
            char buffer[4096];
            (void)::recv(client.fd(), buffer, sizeof buffer, 0);
            answer(client.fd());
        });
    }
    ~TScriptedServer() { thread_.join(); }
    int Port() const { return port_; }

private:
    int port_ = 0;
    test::TSocket listener_;
    std::thread thread_;
};

// MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE that would
// end the test process. The result is true only when one send call took every byte.
bool SendAll(int fd, const QByteArray& bytes) {
    return ::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) ==
           bytes.size();
}

TEST(HttpChannel, SendsTheTokenOfTheServerOnItsPort) {
    test::TempDir runtime;
    const test::ScopedEnv env("YB_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    std::vector<std::string> given;
    test::TLoopbackServer server([&](const httplib::Request& req, httplib::Response& res) {
        // "-" records a request that carried no token header.
        given.push_back(req.has_header("X-Yb-Token") ? req.get_header_value("X-Yb-Token") : "-");
        test::SetBody(res, "ok");
    });
    THttpChannel channel;
    channel.SetTargetUrl(url("127.0.0.1", server.Port()));
    channel.Dispatch("a");  // no token file: no header
    const QByteArray token = CreateRelayToken(server.Port());
    // Writes a token for the neighbouring port, which the channel must not send to this server.
    CreateRelayToken(server.Port() + 1);  // another server's
    channel.Dispatch("b");
    // A fresh token on the same port stands for a restarted server. The channel must read the file
    // again rather than reuse the token it sent before.
    const QByteArray renewed = CreateRelayToken(server.Port());  // a restarted server
    channel.Dispatch("c");
    ASSERT_EQ(given.size(), 3u);
    EXPECT_EQ(given[0], "-");
    EXPECT_EQ(given[1], token.toStdString());
    EXPECT_EQ(given[2], renewed.toStdString());
    EXPECT_NE(token, renewed);
}

// Reads one int from `fd` within `ms`; nullopt when none came.
std::optional<int> ReadInt(int fd, int ms) {
    // Returns nullopt when the poll times out or fails, or when fewer than sizeof(int) bytes
    // arrive, for example 0 bytes once the child has exited and the pipe is closed.
    pollfd waiting{fd, POLLIN, 0};
    int value = 0;
    if (::poll(&waiting, 1, ms) != 1 || ::read(fd, &value, sizeof value) != sizeof value)
        return std::nullopt;
    return value;
}

// A listener that another user opened on the relay's port (it took the port before the
// server started) gets nothing: no token, no request. It runs in a child process that has
// become that user, since a connection is listed as the user's that accepted it.
TEST(HttpChannel, SendsNothingToAServerOfAnotherUser) {
    // Only root can call setuid to another user, so the test skips otherwise.
    if (::geteuid() != 0) GTEST_SKIP() << "becoming another user needs root";
    int channelToParent[2];
    ASSERT_EQ(::pipe(channelToParent), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: the child of a threaded process.
        constexpr uid_t kNobody = 65534;
        const int out = channelToParent[1];
        int port = 0;
        int received = -1;
        // The group is changed first, because after setuid the process can no longer change its
        // group.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = test::loopback(0);
        socklen_t length = sizeof addr;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(listener, 4) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
            ::_exit(1);
        port = ntohs(addr.sin_port);
        // Tells the parent which port it listens on, before waiting for a connection.
        if (::write(out, &port, sizeof port) != sizeof port) ::_exit(1);
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 10'000) == 1) {
            const int peer = ::accept(listener, nullptr, nullptr);
            // 0 marks that a connection was accepted; -1 stays only if none came within 10 s.
            received = 0;
            char buffer[4096];
            pollfd reading{peer, POLLIN, 0};
            // Until the client closes the connection, at most 5 s.
            while (::poll(&reading, 1, 5000) == 1) {
                const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                received += static_cast<int>(n);
            }
        }
        (void)!::write(out, &received, sizeof received);
        ::_exit(0);
    }
    ::close(channelToParent[1]);
    const test::TSocket fromChild(channelToParent[0]);
    const std::optional<int> port = ReadInt(fromChild.fd(), 10'000);
    if (port) {
        test::TempDir runtime;
        const test::ScopedEnv env("YB_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // A valid token exists for the child's port, yet the channel is expected to report
        // ConnectionRefused rather than send it.
        CreateRelayToken(*port);
        THttpChannel channel;
        channel.SetTargetUrl(url("127.0.0.1", *port));
        expectFailure(channel, TTransportFailure::ConnectionRefused, "EIdSocketError",
                      QStringLiteral("Socket Error # 10061"));
    }
    // 15 s covers the child's 10 s accept window plus its 5 s read loop.
    const std::optional<int> received = port ? ReadInt(fromChild.fd(), 15'000) : std::nullopt;
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(port.has_value()) << "the other user's listener did not start";
    EXPECT_EQ(received, 0) << "bytes the other user's listener received (-1: no connection)";
}

TEST(HttpChannel, ADrippingServerCannotHoldACallPastBothTimeOuts) {
    std::atomic<bool> done{false};
    // The header promises 100000 bytes, but only one byte arrives every 400 ms. Each gap stays
    // under the 1000 ms read time-out, so only a deadline on the whole call can end it.
    TScriptedServer server([&](int fd) {
        if (!SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n")) return;
        // One byte every 400 ms: each one well within the read time-out.
        for (int i = 0; i < 50 && !done; ++i) {
            if (!SendAll(fd, "x")) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
    });
    THttpChannel channel;
    channel.SetConnectTimeout(500);
    channel.SetReadTimeout(1000);
    channel.SetTargetUrl(url("127.0.0.1", server.Port()));
    const auto start = std::chrono::steady_clock::now();
    expectFailure(channel, TTransportFailure::ReadTimeout, "EIdReadTimeout", QString());
    // Stops the drip loop, so the server thread returns and the destructor's join finishes
    // quickly.
    done = true;
    // The deadline is 1.5 s; the drip alone would last 20 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(HttpChannel, AnswersAboveTheCapAreRefusedWhileTheyArrive) {
    // Announced: refused at the header.
    TScriptedServer announced(
        [](int fd) { SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 300000000\r\n\r\n"); });
    THttpChannel channel;
    channel.SetTargetUrl(url("127.0.0.1", announced.Port()));
    expectFailure(channel, TTransportFailure::Other, "ETransportError",
                  QStringLiteral("服务器返回的数据过大"));

    // Endless chunks: refused at the cap, the memory stays near it.
    const qint64 before = PeakMemory();
    TScriptedServer endless([](int fd) {
        if (!SendAll(fd, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
        // The size line "100000" is hexadecimal and matches the 0x100000-byte (1 MiB) chunk that
        // follows it.
        const QByteArray chunk = "100000\r\n" + QByteArray(0x100000, 'z') + "\r\n";
        // Sends chunks until a send fails, which happens once the channel has given up and closed
        // the connection.
        while (SendAll(fd, chunk)) {
        }
    });
    THttpChannel second;
    second.SetTargetUrl(url("127.0.0.1", endless.Port()));
    expectFailure(second, TTransportFailure::Other, "ETransportError",
                  QStringLiteral("服务器返回的数据过大"));
    // Growth below 1.5 times the cap shows the body is cut off as it arrives, not collected first.
    EXPECT_LT(PeakMemory() - before, qint64(THttpChannel::MaxAnswerSize) * 3 / 2);
}

}  // namespace
}  // namespace yb
