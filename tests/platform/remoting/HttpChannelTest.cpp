#include "platform/remoting/HttpChannel.h"

#include "LoopbackServer.h"
#include "RawSocket.h"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace yb {
namespace {

QString url(const char* host, int port) {
    return QStringLiteral("http://%1:%2/bin").arg(QLatin1String(host)).arg(port);
}

TEST(HttpChannel, PostsTheBodyAndReusesTheConnection) {
    std::vector<int> clientPorts;
    test::TLoopbackServer server([&](const httplib::Request& req, httplib::Response& res) {
        clientPorts.push_back(req.remote_port);
        test::SetBody(res, QByteArray("answer:") + QByteArray::fromStdString(req.body));
    });
    THttpChannel channel;
    // "LocalHost" must reach a server bound to 127.0.0.1 only.
    channel.SetTargetUrl(url("LocalHost", server.Port()));
    const QByteArray body("\x00\x01" "binary\xff", 9);
    EXPECT_EQ(channel.Dispatch(body), QByteArray("answer:") + body);
    EXPECT_EQ(server.LastPath(), "/bin");
    EXPECT_EQ(channel.Dispatch(QByteArray(100'000, 'x')).size(), 100'007);
    ASSERT_EQ(clientPorts.size(), 2u);
    EXPECT_EQ(clientPorts[0], clientPorts[1]);  // kept alive
}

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
    channel.SetTargetUrl(url("127.0.0.1", test::unusedLoopbackPort()));
    expectFailure(channel, TTransportFailure::ConnectionRefused, "EIdSocketError",
                  QStringLiteral("Socket Error # 10061"));
    channel.SetTargetUrl(url("nohost.invalid", 81));
    expectFailure(channel, TTransportFailure::HostNotFound, "EIdSocketError",
                  QStringLiteral("Socket Error # 11001"));
}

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
    test::TResettingServer server;
    THttpChannel channel;
    channel.SetTargetUrl(url("127.0.0.1", server.Port()));
    expectFailure(channel, TTransportFailure::ConnectionReset, "EIdSocketError",
                  QStringLiteral("Socket Error # 10054"));
}

TEST(HttpChannel, ReadTimeOutWhenTheServerDoesNotAnswer) {
    test::TLoopbackServer server([](const httplib::Request&, httplib::Response& res) {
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
    test::TSocket listener = test::listenLoopback(0, port);
    // Fill the accept queue; later handshakes are left unanswered by the kernel.
    std::vector<test::TSocket> fillers;
    for (int i = 0; i < 4; ++i) {
        test::TSocket s(::socket(AF_INET, SOCK_STREAM, 0));
        ::fcntl(s.fd(), F_SETFL, O_NONBLOCK);
        sockaddr_in addr = test::loopback(port);
        (void)::connect(s.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(std::move(s));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    THttpChannel channel;
    channel.SetConnectTimeout(300);
    channel.SetReadTimeout(2000);
    channel.SetTargetUrl(url("127.0.0.1", port));
    expectFailure(channel, TTransportFailure::ConnectTimeout, "EIdConnectTimeout", QString());
}

TEST(HttpChannel, TimeOutsDefaultAndReset) {
    THttpChannel channel;
    EXPECT_EQ(channel.ConnectTimeout(), 5000);
    EXPECT_EQ(channel.ReadTimeout(), 60000);
    channel.SetConnectTimeout(999);
    channel.SetReadTimeout(0);
    EXPECT_EQ(channel.ConnectTimeout(), 999);
    EXPECT_EQ(channel.ReadTimeout(), 60000);
}

}  // namespace
}  // namespace yb
