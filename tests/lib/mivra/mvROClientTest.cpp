/*
 * Tests TmvROClient and TmvROProxy over a fake transport. TFakeChannel counts calls, keeps a URL
 * and two time-outs, and passes each request to a replaceable Answer function, which either
 * returns a built answer message or throws a transport exception. TPingProxy makes a single remote
 * call, Ping, that writes an Integer "Value" and reads the "Result". TPingClient returns
 * TPingProxy from ProxyClass, so that is what GetService builds. The tests cover how transport
 * failures become numbered messages, one proxy being reused and retargeted, how requests are named
 * and compressed, errors with and without a handler, and time-outs read from mvServer.ini.
 */
#include "lib/mivra/mvROClient.h"

#include "platform/remoting/HttpChannel.h"
#include "platform/win/ModulePath.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace yb {
namespace {

class TFakeChannel final : public ITransportChannel {
public:
    // Must be set before a call, because an empty std::function throws std::bad_function_call.
    std::function<QByteArray(const QByteArray&)> Answer;
    int Calls = 0;

    QByteArray Dispatch(const QByteArray& request) override {
        ++Calls;
        return Answer(request);
    }
    QString TargetUrl() const override { return url_; }
    void SetTargetUrl(const QString& url) override { url_ = url; }
    int ConnectTimeout() const override { return connect_; }
    void SetConnectTimeout(int msecs) override { connect_ = msecs; }
    int ReadTimeout() const override { return read_; }
    void SetReadTimeout(int msecs) override { read_ = msecs; }

private:
    QString url_;
    int connect_ = 5000;
    int read_ = 60000;
};

class TPingProxy final : public TmvROProxy {
public:
    using TmvROProxy::TmvROProxy;
    QByteArray GetInterfaceName() const override { return "ITest"; }
    // The call writes Value, dispatches through the channel, and reads Result from the answer.
    int Ping(int value) {
        TROCall call(*this, "TestLib", "Ping");
        call.Write("Value", TROType::Integer, value);
        call.Dispatch();
        return call.Read("Result", TROType::Integer).toInt();
    }
};

class TPingClient final : public TmvROClient {
public:
    using TmvROClient::TmvROClient;

protected:
    TProxyClass ProxyClass() const override {
        // Builds a TPingProxy on the client's message and channel and returns it as the base proxy
        // type.
        return [](std::shared_ptr<TBinMessage> m, std::shared_ptr<ITransportChannel> c) {
            return std::shared_ptr<TmvROProxy>(std::make_shared<TPingProxy>(m, c));
        };
    }
};

// Builds a finalised answer message holding only an Integer Result, as Ping expects.
QByteArray answerWith(int result) {
    TBinMessage m;
    m.InitializeAnswer();
    m.Write("Result", TROType::Integer, result);
    return m.Finalize();
}

TEST(mvROClient, TranslatesTransportFailuresByTheRules) {
    auto channel = std::make_shared<TFakeChannel>();
    TPingClient client(channel);
    client.SetHost(QStringLiteral("127.0.0.1"));
    client.SetPort(8099);
    // The network hint follows a host not found or a time-out. The port hint follows a refusal or
    // a reset.
    const QString netHint = QStringLiteral("，请检查网络连接是否正常、远程服务器127.0.0.1是否开启");
    const QString portHint = QStringLiteral("，请检查远程服务器127.0.0.1端口8099是否正常运行");
    // Seconds in a message are the connect time-out in whole seconds: 999 ms gives 0 and 2500 ms
    // gives 2. Socket code 10060 counts as a connect time-out even with kind Other. The read
    // time-out's 60 seconds come from the channel's 60000 ms default.
    const struct {
        const char* name;
        std::function<void()> raise;
        int connectTimeout;
        QString text;
    } cases[] = {
        {"host not found",
         [] {
             throw EIdSocketError(TTransportFailure::HostNotFound,
                                  "Socket Error # 11001\nHost not found.");
         },
         5000, QStringLiteral("错误1101，主机“127.0.0.1”没找到") + netHint},
        {"refused",
         [] {
             throw EIdSocketError(TTransportFailure::ConnectionRefused,
                                  "Socket Error # 10061\nConnection refused.");
         },
         5000, QStringLiteral("错误1061，连接被拒绝") + portHint},
        {"connect time-out 5000 ms",
         [] { throw EIdConnectTimeout(TTransportFailure::ConnectTimeout, "Connect timed out."); },
         5000, QStringLiteral("错误1060，连接超时(5秒)") + netHint},
        {"connect time-out 999 ms",
         [] { throw EIdConnectTimeout(TTransportFailure::ConnectTimeout, "Connect timed out."); },
         999, QStringLiteral("错误1060，连接超时(0秒)") + netHint},
        {"socket time-out code",
         [] { throw EIdSocketError(TTransportFailure::Other, "Socket Error # 10060"); }, 2500,
         QStringLiteral("错误1060，连接超时(2秒)") + netHint},
        {"reset",
         [] {
             throw EIdSocketError(TTransportFailure::ConnectionReset,
                                  "Socket Error # 10054\nConnection reset by peer.");
         },
         5000, QStringLiteral("错误1054，对方断开连接") + portHint},
        {"read time-out",
         [] { throw EIdReadTimeout(TTransportFailure::ReadTimeout, "Read timed out."); }, 5000,
         QStringLiteral("错误2901，接收数据超时(60秒)") + netHint},
        {"404", [] { throw EIdHTTPProtocolException(404, "HTTP/1.1 404 Not Found"); }, 5000,
         QStringLiteral("错误2902，文件不存在")},
        {"other status",
         [] { throw EIdHTTPProtocolException(500, "HTTP/1.1 500 Internal Server Error"); }, 5000,
         QStringLiteral("HTTP/1.1 500 Internal Server Error")},
        {"server text with codes",
         [] {
             throw EROServerException(
                 QStringLiteral("服务器返回错误：号码10061404无效 HTTP/1.1 404 "), "E");
         },
         5000, QStringLiteral("服务器返回错误：号码10061404无效 HTTP/1.1 404 ")},
        {"malformed answer",
         [] { throw EROMessageError(QStringLiteral("无效的中继消息：标识错误")); }, 5000,
         QStringLiteral("无效的中继消息：标识错误")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set for each case, because the connect time-out messages take their seconds from the
        // channel.
        channel->SetConnectTimeout(c.connectTimeout);
        // Captures c by reference, which is valid because the answer is used only within this
        // iteration.
        channel->Answer = [&](const QByteArray&) -> QByteArray {
            c.raise();
            return {};
        };
        // GetService is expected to return a TPingProxy, since ProxyClass builds one.
        auto proxy = std::static_pointer_cast<TPingProxy>(client.GetService());
        try {
            proxy->Ping(1);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.text);
            EXPECT_STREQ(e.ClassName(), "Exception");  // a plain exception in every case
        }
        EXPECT_TRUE(client.Message()->Params().empty());  // the call's message is released
    }
}

TEST(mvROClient, OneProxyRetargetedOnEveryCall) {
    auto channel = std::make_shared<TFakeChannel>();
    channel->Answer = [](const QByteArray&) { return answerWith(7); };
    TPingClient client(channel);
    const auto first = client.GetService(QStringLiteral("127.0.0.1"), 81);
    EXPECT_EQ(channel->TargetUrl(), QStringLiteral("http://127.0.0.1:81/bin"));
    EXPECT_EQ(std::static_pointer_cast<TPingProxy>(first)->Ping(1), 7);

    client.SetHost(QStringLiteral("LocalHost"));
    client.SetPort(8100);
    channel->SetTargetUrl(QStringLiteral("elsewhere"));
    // The same proxy comes back, and the URL is rebuilt from the client's host and port,
    // overwriting the manual change and keeping "LocalHost" as written.
    EXPECT_EQ(client.GetService(), first);
    EXPECT_EQ(channel->TargetUrl(), QStringLiteral("http://LocalHost:8100/bin"));
    EXPECT_EQ(client.GetService(QStringLiteral("127.0.0.1"), 82), first);
    // A host and port passed to GetService also become the client's own.
    EXPECT_EQ(client.Host(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(client.Port(), 82);
}

TEST(mvROClient, RequestsAreCompressedAndNamed) {
    auto channel = std::make_shared<TFakeChannel>();
    TBinMessage seen;
    channel->Answer = [&](const QByteArray& request) {
        seen.Load(request);
        return answerWith(0);
    };
    TPingClient client(channel);
    std::static_pointer_cast<TPingProxy>(client.GetService(QStringLiteral("h"), 1))->Ping(-5);
    // The request is expected to arrive compressed, carrying the library, interface and method
    // names and the written value.
    EXPECT_TRUE(seen.LoadedCompressed());
    EXPECT_EQ(seen.Library(), "TestLib");
    EXPECT_EQ(seen.InterfaceName(), "ITest");
    EXPECT_EQ(seen.Method(), "Ping");
    EXPECT_EQ(seen.Read("Value", TROType::Integer).toInt(), -5);
}

TEST(mvROProxy, WithoutHandlerRaisesEROException) {
    auto channel = std::make_shared<TFakeChannel>();
    channel->Answer = [](const QByteArray&) -> QByteArray {
        throw EIdSocketError(TTransportFailure::ConnectionRefused, "Socket Error # 10061");
    };
    // A proxy built directly, without a client, has no error handler set.
    TPingProxy proxy(std::make_shared<TBinMessage>(), channel);
    try {
        proxy.Ping(1);
        FAIL() << "no exception";
    } catch (const EROException& e) {
        // Without a handler, the socket error comes out as an EROException that keeps the original
        // text.
        EXPECT_EQ(e.Message(), QStringLiteral("Socket Error # 10061"));
    }
    // A handler that doesn't raise still leaves the call failed.
    proxy.SetOnError([](const Exception&) {});
    // A handler that returns normally still lets the original EIdSocketError, with its own type,
    // reach the caller.
    EXPECT_THROW(proxy.Ping(1), EIdSocketError);
}

TEST(mvROClient, TimeOutsFromTheServerIni) {
    const QString iniPath = QDir(LibraryFolder()).filePath(QStringLiteral("mvServer.ini"));
    // The test stops if the file already exists, so an existing file is never overwritten.
    ASSERT_FALSE(QFile::exists(iniPath));
    {
        TPingClient defaults;
        EXPECT_EQ(defaults.GetConnectTimeout(), 5000);
        EXPECT_EQ(defaults.GetReadTimeout(), 60000);
    }
    QFile file(iniPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[System]\r\nAppServerPort=81\r\nRelayConnectTimeout=1500\r\nRelayReadTimeout=0\r\n");
    file.close();
    TPingClient configured;
    // Removing the file right after construction still leaves 1500 in effect, so the settings are
    // read when the client is built.
    QFile::remove(iniPath);
    EXPECT_EQ(configured.GetConnectTimeout(), 1500);
    EXPECT_EQ(configured.GetReadTimeout(), 60000);  // 0 keeps the default
}

}  // namespace
}  // namespace yb
