/*
 * Exercises the TmvNetUtils network helper and the free function TranslateNetError, against both
 * fakes and the real loopback. For the life of each scope, ScopedHostResolver,
 * ScopedInterfaceLister and ScopedEchoSender swap in fakes for name lookup, interface listing and
 * echo sending, so most checks do not depend on the machine's DNS or network cards.
 * failingResolver turns every lookup into a thrown socket error. raised turns a thrown Exception
 * into its message text so it can be compared. TakeNetworkErrorFlag reads an error flag that
 * persists between calls, so the translation test clears it first and then reads it after each
 * translation.
 */
#include "lib/mivra/mvHTTPUtils.h"
#include "lib/mivra/mvNetUtils.h"
#include "lib/mivra/mvROProxy.h"
#include "platform/remoting/HttpChannel.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yb {
namespace {

// A resolver that knows no names, failing with the given socket error number.
HostResolver failingResolver(int code) {
    // The lambda ignores the host and always throws. The code is placed in the "Socket Error # N"
    // form that the resolving test later looks for in the message.
    return [code](const QString&) -> QString {
        throw EIdSocketError(TTransportFailure::HostNotFound,
                             QStringLiteral("Socket Error # %1\nresolver says no").arg(code));
    };
}

// Returns the message of any Exception that call throws. If nothing is thrown, it returns a fixed
// marker so that a comparison with the expected message fails readably. An exception not derived
// from Exception escapes and fails the test.
QString raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("<nothing raised>");
}

// Only four dot-separated decimal parts in 0..255 are accepted. The rejected texts cover a part
// out of range, too few and too many parts, a letter, empty text, surrounding whitespace, a
// four-digit part, an empty part and a fullwidth digit.
TEST(mvNetUtilsTest, IpTexts) {
    TmvNetUtils net;
    EXPECT_TRUE(net.IsIP(QStringLiteral("192.168.1.2")));
    EXPECT_TRUE(net.IsIP(QStringLiteral("0.0.0.255")));
    for (const char* text : {"256.1.1.1", "1.2.3", "1.2.3.4.5", "1.2.3.a", "", "1.2.3.4\n",
                             " 1.2.3.4", "1.2.3.0004", "1..3.4", "１.2.3.4"}) {
        // fromUtf8 keeps the fullwidth digit as one character, so the rejection comes from the
        // digit itself and not from mis-decoded bytes.
        EXPECT_FALSE(net.IsIP(QString::fromUtf8(text))) << text;
    }
}

TEST(mvNetUtilsTest, ResolvingAndItsFailures) {
    TmvNetUtils net;
    QString address;
    // No resolver override is active here, so "localhost" goes through the real lookup.
    net.ResolveHost(QStringLiteral("localhost"), address);
    EXPECT_EQ(address, u"127.0.0.1");
    net.ResolveHost(QStringLiteral("10.1.2.3"), address);
    EXPECT_EQ(address, u"10.1.2.3") << "numbers are not looked up";

    // The expected text for code 11001 embeds the requested host name between quotation marks.
    const QString unreachable = QStringLiteral(
        "错误2001，无法连接到服务器，请检查网络连接是否正常、远程服务器“nohost”是否开启");
    {
        const ScopedHostResolver resolver(failingResolver(11001));
        // Starting with "stale" shows that the out parameter is emptied when the lookup fails, as
        // the check below confirms.
        QString a = QStringLiteral("stale");
        EXPECT_EQ(
            raised([&] { net.ResolveHostChecked(QStringLiteral("nohost"), {}, false, 0, 0, a); }),
            unreachable);
        EXPECT_TRUE(a.isEmpty());
    }
    {
        const ScopedHostResolver resolver(failingResolver(11002));
        QString a;
        const QString text =
            raised([&] { net.ResolveHostChecked(QStringLiteral("nohost"), {}, false, 0, 0, a); });
        // With code 11002 the same short text is followed by two carriage returns and a
        // parenthesised detail part that includes the code. Code 11001 alone gets the bare text.
        EXPECT_TRUE(text.startsWith(unreachable + QStringLiteral("\r\r(详细错误信息：\r")));
        EXPECT_TRUE(text.contains(u"11002"));
        EXPECT_TRUE(text.endsWith(u')'));
    }
    QString a;
    // With the third argument true, the expected failure is error 2002 instead of a host-not-found
    // text.
    EXPECT_EQ(
        raised([&] { net.ResolveHostChecked(QStringLiteral("x.example"), {}, true, 0, 0, a); }),
        u"错误2002，动态域名解析服务不可用");
}

TEST(mvNetUtilsTest, LocalAndSameHosts) {
    TmvNetUtils net;
    const QString computer = net.GetComputerName();
    const ScopedHostResolver resolver([&](const QString& host) -> QString {
        if (host.compare(computer, Qt::CaseInsensitive) == 0) return QStringLiteral("192.168.1.2");
        if (host == u"me") return QStringLiteral("192.168.1.2");
        if (host == u"loop") return QStringLiteral("127.0.0.1");
        if (host == u"peer") return QStringLiteral("192.168.9.9");
        if (host == u"peer2") return QStringLiteral("192.168.9.9");
        if (host == u"far") return QStringLiteral("10.0.0.1");
        throw EIdSocketError(TTransportFailure::HostNotFound,
                             QStringLiteral("Socket Error # 11001"));
    });
    EXPECT_TRUE(net.IsLocalHost(QStringLiteral("LOCALHOST"), false));
    EXPECT_TRUE(net.IsLocalHost(computer.toLower(), false));
    // This address counts as local without a lookup of the argument, because it is the address the
    // fake gives the computer name.
    EXPECT_TRUE(net.IsLocalHost(QStringLiteral("192.168.1.2"), false));
    // With lookup off, "me" is not local; with lookup on (next line) it resolves to the computer's
    // address.
    EXPECT_FALSE(net.IsLocalHost(QStringLiteral("me"), false));
    EXPECT_TRUE(net.IsLocalHost(QStringLiteral("me"), true));
    EXPECT_TRUE(net.IsLocalHost(QStringLiteral("loop"), true));
    EXPECT_FALSE(net.IsLocalHost(QStringLiteral("peer"), true));
    // The fake throws for "unknown", yet the expected answer is false rather than an exception.
    EXPECT_FALSE(net.IsLocalHost(QStringLiteral("unknown"), true));
    EXPECT_TRUE(net.IsSameHost(QStringLiteral("Peer"), QStringLiteral("peer"), false));
    EXPECT_TRUE(net.IsSameHost(QStringLiteral("localhost"), QStringLiteral("127.0.0.1"), false));
    EXPECT_FALSE(net.IsSameHost(QStringLiteral("peer"), QStringLiteral("peer2"), false));
    // Only with lookup on do two different names that resolve to the same address match.
    EXPECT_TRUE(net.IsSameHost(QStringLiteral("peer"), QStringLiteral("peer2"), true));
    EXPECT_FALSE(net.IsSameHost(QStringLiteral("peer"), QStringLiteral("far"), true));
}

// Three fake interfaces: a loopback card, a card that is up but has no address and a zero hardware
// address, and eth1 with an address and a real hardware address.
std::vector<TNetInterface> cards() {
    return {
        {QStringLiteral("lo"), IFF_UP | IFF_LOOPBACK, QStringLiteral("127.0.0.1"), ARPHRD_LOOPBACK,
         QByteArray(6, '\0')},
        {QStringLiteral("dummy0"), IFF_UP, {}, ARPHRD_ETHER, QByteArray(6, '\0')},
        {QStringLiteral("eth1"), IFF_UP, QStringLiteral("192.168.1.2"), ARPHRD_ETHER,
         QByteArray::fromHex("001a2b3c4d5e")},
    };
}

TEST(mvNetUtilsTest, CardAddressAndSubnet) {
    TmvNetUtils net;
    {
        const ScopedInterfaceLister lister(cards);
        // The hardware address is formatted as uppercase hex pairs joined by dashes. The expected
        // value comes from eth1, not from the loopback or zero-address cards.
        EXPECT_EQ(net.GetMACAddress(), u"00-1A-2B-3C-4D-5E");
        EXPECT_EQ(net.GetMachineId(), u"00-1A-2B-3C-4D-5E");
        EXPECT_EQ(net.GetLocalIPAddress(), u"192.168.1.2");
        const std::vector<std::pair<const char*, bool>> subnet = {
            {"192.168.1.77", true}, {"192.168.5.7", true}, {"10.0.0.1", false}, {"127.0.0.1", true},
            {"x", false},           {"192.168", false},    {"", false}};
        for (const auto& [address, same] : subnet)
            EXPECT_EQ(net.IsSameSubnet(QString::fromLatin1(address)), same) << address;
        const ScopedHostResolver resolver([](const QString& host) -> QString {
            if (host == u"near") return QStringLiteral("192.168.7.7");
            return QStringLiteral("10.0.0.1");
        });
        EXPECT_TRUE(net.IsLocalNetHost(QStringLiteral("near")));
        EXPECT_FALSE(net.IsLocalNetHost(QStringLiteral("far")));
        EXPECT_TRUE(net.IsLocalNetHost(QStringLiteral("localhost")));
    }
    {
        // Dropping eth1 leaves no usable card. The hardware address becomes empty, the machine id
        // falls back to the computer name, and the local address falls back to the loopback.
        const ScopedInterfaceLister lister([] {
            std::vector<TNetInterface> list = cards();
            list.pop_back();
            return list;
        });
        EXPECT_EQ(net.GetMACAddress(), QString());
        EXPECT_EQ(net.GetMachineId(), net.GetComputerName());
        EXPECT_EQ(net.GetLocalIPAddress(), u"127.0.0.1");
    }
}

TEST(mvNetUtilsTest, PingAveragesTheReplies) {
    TmvNetUtils net;
    std::vector<std::optional<int>> answers;
    std::size_t next = 0;
    QStringList targets;
    // Records every target. Each entry in answers is one reply time, and std::nullopt stands for a
    // lost reply. Asking past the end of the list throws.
    const ScopedEchoSender sender([&](const QString& address, int) -> std::optional<int> {
        targets.append(address);
        if (next >= answers.size()) throw Exception(QStringLiteral("network down"));
        return answers[next++];
    });
    answers = {10, std::nullopt, 21};
    // Replies of 10 and 21 with one lost in between: (10 + 21) / 2 = 15 in integer division, so
    // lost replies are not counted.
    EXPECT_EQ(net.Ping(QStringLiteral("10.9.8.7"), 3, 100), 15) << "(10 + 21) div 2";
    EXPECT_EQ(targets, QStringList(3, QStringLiteral("10.9.8.7")));
    next = 0;
    answers = {4};
    // Five tries are asked for, but the second call throws. The expected result is the average of
    // the single reply so far, not a propagated exception.
    EXPECT_EQ(net.Ping(QStringLiteral("10.9.8.7"), 5, 100), 4) << "a failure ends it";
    next = 0;
    answers = {std::nullopt};
    // With no reply at all, the result is -1.
    EXPECT_EQ(net.Ping(QStringLiteral("10.9.8.7"), 1, 100), -1);
}

TEST(mvNetUtilsTest, RealPingOfTheLoopback) {
    // An unprivileged ICMP datagram socket is tried first, then a raw one. The test skips when the
    // system allows neither, since a real ping could not succeed.
    int probe = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (probe < 0) probe = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
    if (probe < 0) GTEST_SKIP() << "the system refuses an ICMP socket";
    ::close(probe);
    TmvNetUtils net;
    EXPECT_GE(net.Ping(QStringLiteral("127.0.0.1"), 2, 1000), 0);
}

TEST(mvNetUtilsTest, DnsServerSettings) {
    // SetDNSServer's values are read back from the System section of the settings, under the host
    // and port keys shown below.
    const test::ScopedSettingsRoot settings;
    TmvNetUtils net;
    net.SetDNSServer(QStringLiteral("127.0.0.1"), 2829);
    const auto system = GetRegistry(QStringLiteral("System"));
    EXPECT_EQ(system->ReadString(QStringLiteral("TrelmDNSServerHost"), {}), u"127.0.0.1");
    EXPECT_EQ(system->ReadInteger(QStringLiteral("TrelmDNSServerPort"), 0), 2829);
}

TEST(mvNetUtilsTest, TranslatesNetworkErrors) {
    TmvNetUtils net;
    // Clears any flag left over from earlier tests, so the checks below see only this test's
    // translations.
    net.TakeNetworkErrorFlag();
    // A real refusal: the channel to a loopback port that nobody listens on.
    int closedPort = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        // Binding to port 0 on the loopback lets the kernel pick a free port, and getsockname
        // reads back which one it picked.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), size), 0);
        ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
        closedPort = ntohs(address.sin_port);
        ::close(fd);  // bound, never listening: the port refuses
    }
    THttpChannel channel;
    channel.SetTargetUrl(QStringLiteral("http://127.0.0.1:%1/bin").arg(closedPort));
    try {
        channel.Dispatch("x");
        FAIL() << "the port is closed";
    } catch (const ETransportError& e) {
        // The host and port in the message come from the arguments (81), not from the port
        // actually dialled. The last two arguments are milliseconds: 20000 shows as 20 seconds for
        // the read time-out and 5000 as 5 seconds for the connect time-out.
        EXPECT_EQ(TranslateNetError(e, QStringLiteral("127.0.0.1"), 81, 20000, 5000),
                  u"错误1061，连接被拒绝，请检查远程服务器127.0.0.1端口81是否正常运行");
    }
    // The refusal set the flag. Taking it returns true once and then clears it.
    EXPECT_TRUE(net.TakeNetworkErrorFlag());
    EXPECT_FALSE(net.TakeNetworkErrorFlag());

    const EIdReadTimeout readTimeout(TTransportFailure::ReadTimeout,
                                     QStringLiteral("Read timed out."));
    EXPECT_EQ(TranslateNetError(readTimeout, QStringLiteral("srv"), 80, 20000, 5000),
              u"错误2901，接收数据超时(20秒)，请检查网络连接是否正常、远程服务器srv是否开启");
    // A read time-out leaves the flag unset.
    EXPECT_FALSE(net.TakeNetworkErrorFlag());

    const EROServerException server(QStringLiteral("号码10061无效"), "E");
    // A server's own text is passed through unchanged, even though it contains a socket error
    // number.
    EXPECT_EQ(TranslateNetError(server, QStringLiteral("srv"), 80, 20000, 5000), u"号码10061无效");
    EXPECT_FALSE(net.TakeNetworkErrorFlag());

    // flag is the expected result of TakeNetworkErrorFlag right after the translation.
    struct Case {
        const char* name;
        std::function<void()> raise;
        QString host;
        QString text;
        bool flag;
    };
    const std::vector<Case> cases = {
        {"no address",
         [] { throw EIdSocketError(TTransportFailure::HostNotFound, "Socket Error # 11004"); },
         QStringLiteral("srv.example"),
         QStringLiteral("错误1101，主机“srv.example”没找到，请检查互联网连接是否正常"), true},
        {"connect time-out",
         [] { throw EIdConnectTimeout(TTransportFailure::ConnectTimeout, "timed out"); },
         QStringLiteral("srv"),
         QStringLiteral("错误1060，连接超时(5秒)，请检查网络连接是否正常、远程服务器srv是否开启"),
         true},
        {"reset",
         [] { throw EIdSocketError(TTransportFailure::ConnectionReset, "Socket Error # 10054"); },
         QStringLiteral("srv"),
         QStringLiteral("错误1054，对方断开连接，请检查远程服务器srv端口80是否正常运行"), true},
        {"404", [] { throw EIdHTTPProtocolException(404, "HTTP/1.1 404 Not Found"); },
         QStringLiteral("srv"), QStringLiteral("错误2902，文件不存在"), false},
    };
    for (const Case& c : cases) {
        try {
            // Throwing and catching gives TranslateNetError an object of the real derived type,
            // caught by reference as the base Exception.
            c.raise();
        } catch (const Exception& e) {
            EXPECT_EQ(TranslateNetError(e, c.host, 80, 20000, 5000), c.text) << c.name;
            EXPECT_EQ(net.TakeNetworkErrorFlag(), c.flag) << c.name;
        }
    }
}

}  // namespace
}  // namespace yb
