// The stand-in host loads the plug-in, which starts the real stand-in server beside it; the
// test then reaches that server on the port that both read from the same mvServer.ini.

#include "client/service/uSmsCom.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/NamedMutex.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace yb {
namespace {

// A loopback port that nothing listens on right now.
int FreeLoopbackPort() {
    // Binding to port 0 on loopback lets the kernel pick a free port; getsockname reads back the
    // choice, and closing the socket releases it so the server can bind it later.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Processes whose program is `path`.
QList<pid_t> ProcessesOf(const QString& path) {
    QList<pid_t> pids;
    // Both sides are canonicalized, so a process started through a symlinked or relative path
    // still matches the copied binary.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        // Entries of /proc that are not numbers are not processes and are skipped.
        if (!numeric) continue;
        const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
        if (exe == canonical) pids.append(pid);
    }
    return pids;
}

class RealServerE2E : public ::testing::Test {
protected:
    // Members initialize in declaration order, so settings_ and runtime_ already exist when their
    // paths are exported to the environment.
    RealServerE2E()
        : registryEnv_("YB_REGISTRY_DIR", QFile::encodeName(settings_.path())),
          runtimeEnv_("YB_RUNTIME_DIR", QFile::encodeName(runtime_.path())) {}

    // The host, the plug-in and the server are placed in one directory, since the ini file they
    // share is written beside them.
    void SetUp() override {
        for (const auto& [from, name] :
             {std::pair{YB_HOST_FILE, "ybhost"}, std::pair{YB_CLIENT_FILE, "libybClient.so"},
              std::pair{YB_MVSERVER_FILE, "mvServer"}}) {
            const QString to = bin_.filePath(QString::fromLatin1(name));
            ASSERT_TRUE(QFile::copy(QString::fromUtf8(from), to)) << from;
            // The copy does not keep the source's mode, so the executable bits are copied over
            // explicitly.
            QFile::setPermissions(to, QFile::permissions(QString::fromUtf8(from)));
        }
        port_ = FreeLoopbackPort();
        // The ini is GBK-encoded with CRLF line ends; it pins the server to the port just picked
        // and keeps its data in the test's own directory.
        bin_.write(QStringLiteral("mvServer.ini"),
                   toGbk(QStringLiteral("[System]\r\nAppServerPort=%1\r\nDataDir=%2\r\n")
                             .arg(port_)
                             .arg(data_.path())));
    }

    // Stops every server this test started, then waits up to 10 s for its named mutex to vanish so
    // the next test starts without one.
    void TearDown() override {
        for (const pid_t pid : ProcessesOf(serverPath()))
            ::kill(pid, SIGTERM);
        const QDeadlineTimer deadline(10 * 1000);
        while (TNamedMutex::Exists(QStringLiteral("MivraAppServer2")) && !deadline.hasExpired())
            QThread::msleep(20);
    }

    QString serverPath() const { return bin_.filePath(QStringLiteral("mvServer")); }

    int runHost() const {
        QProcess host;
        host.setProcessChannelMode(QProcess::ForwardedChannels);
        host.start(bin_.filePath(QStringLiteral("ybhost")),
                   {QStringLiteral("--mode"), QStringLiteral("0"), QStringLiteral("--quit"),
                    QStringLiteral("--close-boxes")});
        // After 60 s the host is killed and -1 returned, which fails the caller's ASSERT_EQ
        // against 0.
        if (!host.waitForFinished(60 * 1000)) {
            host.kill();
            host.waitForFinished();
            return -1;
        }
        return host.exitCode();
    }

    // Calls the relay until the server answers or the time is up.
    bool relayAnswers() const {
        TcrROClient client;
        const QDeadlineTimer deadline(20 * 1000);
        while (!deadline.hasExpired()) {
            // Any std::exception means the server is not answering yet; the call is retried every
            // 50 ms until the 20 s deadline.
            try {
                client.GetService(QStringLiteral("127.0.0.1"), port_);
                (void)client.GetRelayService()->ybIsNullConfig();
                return true;
            } catch (const std::exception&) {
                QThread::msleep(50);
            }
        }
        return false;
    }

    test::TempDir bin_;
    test::TempDir data_;
    test::TempDir settings_;
    test::TempDir runtime_;
    test::ScopedEnv registryEnv_;
    test::ScopedEnv runtimeEnv_;
    int port_ = 0;
};

TEST_F(RealServerE2E, FirstInitStartsOneServerThatAnswersOnTheAgreedPort) {
    ASSERT_EQ(runHost(), 0);
    ASSERT_TRUE(relayAnswers()) << "no answer on port " << port_;
    EXPECT_EQ(ProcessesOf(serverPath()).size(), 1);
    EXPECT_TRUE(TNamedMutex::Exists(QStringLiteral("MivraAppServer2")));

    // A second run of the host must find the running server rather than start another, so the
    // process count stays at 1.
    ASSERT_EQ(runHost(), 0);
    QThread::msleep(500);  // a second server started by mistake would be running by now
    EXPECT_EQ(ProcessesOf(serverPath()).size(), 1);
    EXPECT_TRUE(relayAnswers());
}

}  // namespace
}  // namespace yb
