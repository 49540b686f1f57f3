// The server against callers that don't play by the rules: without the token, with bombs,
// slow headers, forged log lines, heavy SQL, and a second server on the same data folder.

#include "DemoServerFixture.h"
#include "platform/remoting/BinMessage.h"
#include "platform/remoting/HttpChannel.h"
#include "protocol/ybRelayIntf.h"
#include "server/core/RelayServer.h"
#include "support/TestSupport.h"
#include "support/ZlibBombs.h"

#include <httplib.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace yb {
namespace {

using test::ErrorOf;
using test::ServerProcess;
using RunningServer = test::DemoServerTest;

// Peak resident memory of a process, in bytes.
qint64 PeakMemoryOf(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ')[0].toLongLong() * 1024;
    }
    return 0;
}

constexpr qint64 MemoryAllowance = 100LL * 1024 * 1024;

int LinesWith(const QByteArray& log, const char* text) {
    int count = 0;
    for (const QByteArray& line : log.split('\n'))
        count += line.contains(text) ? 1 : 0;
    return count;
}

unsigned ModeOf(const QString& path) {
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return 0;
    return status.st_mode & 0777;
}

// Connects, sends `request` and answers what comes back until the server closes.
QByteArray RawAnswer(int port, const QByteArray& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::send(fd, request.constData(), static_cast<size_t>(request.size()), MSG_NOSIGNAL) ==
            request.size()) {
        char buffer[4096];
        pollfd wait{fd, POLLIN, 0};
        while (::poll(&wait, 1, 10'000) > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, n);
        }
    }
    ::close(fd);
    return answer;
}

TEST(HostilePeer, OnlyCallersWithTheServersTokenAreAnswered) {
    ServerProcess server;
    const QString tokenFile = QDir(server.RuntimeFolder())
                                  .filePath(QStringLiteral("mvServer-%1.token").arg(server.Port()));
    EXPECT_EQ(server.Token().size(), 64);
    EXPECT_EQ(ModeOf(tokenFile), 0600u);

    // The relay client finds the token itself.
    TcrROClient client;
    client.GetService(server.Host(), server.Port());
    EXPECT_TRUE(client.GetRelayService()->ybIsNullConfig());

    QByteArray foreignToken;
    {
        ServerProcess other;
        foreignToken = other.Token();
    }
    httplib::Client raw("127.0.0.1", server.Port());
    const auto bare = raw.Post("/bin", "x", "application/octet-stream");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 403);
    EXPECT_TRUE(bare->body.empty());
    EXPECT_EQ(server.Status(QStringLiteral("POST"), QStringLiteral("/bin"), "x", foreignToken),
              403);
    EXPECT_EQ(server.Status(QStringLiteral("POST"), QStringLiteral("/test/calls"), "{}",
                            QByteArray("wrong")),
              403);
    // Refused on the headers alone: the announced body is never waited for.
    EXPECT_TRUE(RawAnswer(server.Port(),
                          "POST /bin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                          "Content-Length: 68157440\r\n\r\n")
                    .startsWith("HTTP/1.1 403 "));
    EXPECT_EQ(LinesWith(test::readFile(server.LogFile()), "refused"), 4);
    EXPECT_EQ(server.CallCount(QStringLiteral("ybIsNullConfig")), 1);

    EXPECT_EQ(server.Stop(), 0);
    EXPECT_FALSE(QFile::exists(tokenFile));
}

TEST(HostilePeer, ASecondServerOnTheSameDataFolderExitsWithCode3) {
    ServerProcess first;
    test::TempDir folders;
    const test::ServerRun second = ServerProcess::RunToExit(
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
         first.DataFolder()},
        ServerProcess::Environment(folders.filePath(QStringLiteral("runtime")),
                                   folders.filePath(QStringLiteral("registry"))));
    EXPECT_EQ(second.ExitCode, 3);
    EXPECT_TRUE(second.Errors.contains(first.DataFolder())) << second.Errors.toStdString();
    EXPECT_EQ(first.Status(QStringLiteral("POST"), QStringLiteral("/other")), 404);  // still up
}

// Sends the raw bytes as a relay request with the server's token; answers the decoded answer.
TBinMessage Post(const ServerProcess& server, const QByteArray& bytes) {
    THttpChannel channel;
    channel.SetTargetUrl(server.Url());
    TBinMessage answer;
    answer.Load(channel.Dispatch(bytes));
    return answer;
}

TEST_F(RunningServer, RequestBombsAndForgedNamesAreRefusedWithBoundedMemory) {
    EXPECT_FALSE(relay().ybIsNullConfig());
    const qint64 idle = PeakMemoryOf(server.ProcessId());
    ASSERT_GT(idle, 0);

    // A few hundred bytes: a packet of 48 MiB of null marks, in a compressed request.
    TBinMessage bomb;
    bomb.SetUseCompression(true);
    bomb.InitializeRequest(RelayLibraryName, RelayInterfaceName, "ybDatasetInsertIdentity");
    bomb.Write("TableName", TROType::String, QStringLiteral("sms_Template_Type"));
    bomb.Write("Data", TROType::Variant, test::PacketBomb(8, 48 << 20, 48 << 20));
    bomb.Write("IdField", TROType::String, QStringLiteral("TypeId"));
    const QByteArray bombBytes = bomb.Finalize();
    EXPECT_LT(bombBytes.size(), 2000);
    TBinMessage answer = Post(server, bombBytes);
    EXPECT_EQ(answer.Kind(), TROMessageKind::Exception);
    EXPECT_TRUE(answer.ExceptionMessage().contains(u"out of proportion"))
        << answer.ExceptionMessage().toStdString();

    // A packet whose compressed body claims 1 GiB, in proportion to its 1.1 MB: above what a
    // request may hold, refused before inflating.
    QByteArray claims("YBDP\x01\x01\x00\x00", 8);
    test::AppendLE<quint32>(claims, 1u << 30);
    claims.append(QByteArray(1'100'000, 'x'));
    TBinMessage huge;
    huge.InitializeRequest(RelayLibraryName, RelayInterfaceName, "ybDatasetInsertIdentity");
    huge.Write("TableName", TROType::String, QStringLiteral("sms_Template_Type"));
    huge.Write("Data", TROType::Variant, claims);
    huge.Write("IdField", TROType::String, QStringLiteral("TypeId"));
    answer = Post(server, huge.Finalize());
    EXPECT_EQ(answer.Kind(), TROMessageKind::Exception);
    EXPECT_TRUE(answer.ExceptionMessage().contains(u"body length"))
        << answer.ExceptionMessage().toStdString();

    // About 200 KB that inflate to 200 MiB.
    QByteArray inflating("YBRM\x01\x01", 6);
    test::AppendLE<quint32>(inflating, 200u << 20);
    inflating.append(test::DeflateWithZeros("\x01\x07ybRelay", (200 << 20) - 9));
    EXPECT_LT(inflating.size(), 250'000);
    answer = Post(server, inflating);
    EXPECT_EQ(answer.Kind(), TROMessageKind::Exception);
    EXPECT_EQ(answer.ExceptionMessage(), QStringLiteral("无效的中继消息：长度超出上限"));

    // A method name that would start a line of its own in the log.
    TBinMessage forged;
    forged.InitializeRequest(RelayLibraryName, RelayInterfaceName,
                             "ybIsNullConfig\r\n2024-01-01 00:00:00 forged entry");
    EXPECT_EQ(Post(server, forged.Finalize()).Kind(), TROMessageKind::Exception);

    EXPECT_FALSE(relay().ybIsNullConfig());  // still answering
    EXPECT_LT(PeakMemoryOf(server.ProcessId()) - idle, MemoryAllowance);
    const QByteArray log = test::readFile(server.LogFile());
    EXPECT_TRUE(log.contains("ybIsNullConfig\\r\\n2024-01-01 00:00:00 forged entry"));
    for (const QByteArray& line : log.split('\n'))
        EXPECT_FALSE(line.startsWith("2024-01-01 00:00:00 forged")) << line.toStdString();
}

// The relay request of a send to a receiver list holding a NUL (a fuzz seed): answered with
// the refusal, and the server goes on answering others.
TEST_F(RunningServer, ANulInAReceiverListIsRefusedAndOthersAreStillAnswered) {
    const QByteArray request =
        test::readFile(QStringLiteral(YB_RELAY_SEEDS "/sendmulti-nul-receivers"));
    ASSERT_FALSE(request.isEmpty());
    const qint64 idle = PeakMemoryOf(server.ProcessId());
    THttpChannel channel;
    channel.SetTargetUrl(server.Url());
    channel.SetReadTimeout(5000);  // the deadline of the answer
    TBinMessage answer;
    answer.Load(channel.Dispatch(request));
    ASSERT_EQ(answer.Kind(), TROMessageKind::Answer) << answer.ExceptionMessage().toStdString();
    EXPECT_EQ(answer.Read("Result", TROType::Boolean), QVariant(false));
    EXPECT_EQ(answer.Read("AMsg", TROType::WideString).toString(),
              QStringLiteral("接收手机号码含有控制字符！"));
    EXPECT_FALSE(relay().ybIsNullConfig());
    EXPECT_LT(PeakMemoryOf(server.ProcessId()) - idle, MemoryAllowance);
}

TEST_F(RunningServer, HeavySqlIsRefusedWithBoundedMemory) {
    EXPECT_FALSE(relay().ybIsNullConfig());
    const qint64 idle = PeakMemoryOf(server.ProcessId());
    for (const char* sql :
         {"SELECT fts3_tokenizer('simple')", "SELECT printf('%.*c', 900000000, 'x')",
          "SELECT randomblob(300000000)", "SELECT load_extension('x')"}) {
        SCOPED_TRACE(sql);
        EXPECT_TRUE(ErrorOf([&] {
                        relay().ybOpenSql(QString::fromLatin1(sql));
                    }).startsWith(u"服务器返回错误："));
    }
    EXPECT_LT(PeakMemoryOf(server.ProcessId()) - idle, MemoryAllowance);
    EXPECT_FALSE(relay().ybIsNullConfig());

    // The server's own files are its user's only, the journal files included.
    for (const QString& name :
         QDir(server.DataFolder()).entryList({QStringLiteral("*.db*")}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(ModeOf(QDir(server.DataFolder()).filePath(name)) & 077, 0u);
    }
}

// A connection is opened to send a request: one that stays silent is closed, no sooner than
// the idle limit.
TEST(HostilePeer, ASilentNewConnectionIsClosedAfterTheIdleLimit) {
    ServerProcess server;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(RawAnswer(server.Port(), {}), QByteArray());
    const qint64 idleMs = std::chrono::milliseconds(IdleConnectionLimit).count();
    EXPECT_GE(clock.elapsed(), idleMs - 100);
    // RawAnswer gives up after 10 s of silence from the server.
    EXPECT_LT(clock.elapsed(), 10'000) << "the silent connection was not closed";
}

TEST(HostilePeer, SlowHeadersAreCutOffAndDoNotHoldUpOtherCallers) {
    constexpr int kDrips = 8;
    ServerProcess server;
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    int started = 0;
    std::vector<qint64> closedAfterMs(kDrips, -1);
    const auto closedCount = [&] {
        return kDrips -
               static_cast<int>(std::count(closedAfterMs.begin(), closedAfterMs.end(), -1));
    };
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> drips;
    for (int i = 0; i < kDrips; ++i) {
        drips.emplace_back([&, i] {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(static_cast<uint16_t>(server.Port()));
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool connected =
                ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
            if (connected) {
                const QByteArray start = "POST /bin HTTP/1.1\r\nX-Pad: ";
                ::send(fd, start.constData(), static_cast<size_t>(start.size()), MSG_NOSIGNAL);
            }
            {
                std::lock_guard lock(mutex);
                ++started;
            }
            changed.notify_all();
            // One byte every 300 ms, until the server closes the connection.
            while (connected) {
                {
                    std::lock_guard lock(mutex);
                    if (stop) break;
                }
                if (::send(fd, "a", 1, MSG_NOSIGNAL) != 1) break;
                pollfd wait{fd, POLLIN, 0};
                if (::poll(&wait, 1, 300) > 0) {
                    char byte = 0;
                    if (::recv(fd, &byte, 1, 0) <= 0) break;
                }
            }
            {
                std::lock_guard lock(mutex);
                if (!stop) closedAfterMs[static_cast<std::size_t>(i)] = clock.elapsed();
            }
            changed.notify_all();
            ::close(fd);
        });
    }
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] {
            return started == kDrips;
        })) << "the slow peers did not all connect within 30 s";
    }
    // A caller meanwhile is answered while every slow one still holds its connection.
    TcrROClient client;
    client.GetService(server.Host(), server.Port());
    EXPECT_TRUE(client.GetRelayService()->ybIsNullConfig());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(closedCount(), 0) << "a slow peer was cut off before the caller was answered";
    }
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20),
                                     [&] { return closedCount() == kDrips; }))
            << closedCount() << " of " << kDrips << " slow peers cut off within 20 s";
        stop = true;
    }
    for (std::thread& drip : drips)
        drip.join();
    for (const qint64 ms : closedAfterMs) {
        EXPECT_GE(ms, 4000);  // the header limit is 5 s
        EXPECT_LT(ms, 10'000);
    }
    EXPECT_TRUE(client.GetRelayService()->ybIsNullConfig());
}

}  // namespace
}  // namespace yb
