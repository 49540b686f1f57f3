// mvServer: the stand-in application server. Answers the relay service on 127.0.0.1 while it
// holds the lock "MivraAppServer2" and the lock of its data folder; stops on SIGINT or
// SIGTERM. Only callers that read its token file (RelayToken.h) are answered.

#include "platform/remoting/DeflateAhead.h"
#include "platform/remoting/RelayToken.h"
#include "platform/win/HeapSettings.h"
#include "platform/win/ModulePath.h"
#include "platform/win/NamedMutex.h"
#include "server/core/CalendarMethods.h"
#include "server/core/DemoData.h"
#include "server/core/Gateway.h"
#include "server/core/RelayFamilies.h"
#include "server/core/RelayServer.h"
#include "server/core/ReportSends.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerLog.h"
#include "server/core/ServerOptions.h"
#include "server/core/TestControls.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void Print(FILE* stream, const QString& text) {
    std::fputs(qPrintable(text + u'\n'), stream);
    std::fflush(stream);
}

QString ErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// An exclusive lock on a file of the data folder, held while the process runs: two servers
// on one folder would each take the other's databases for their own.
class TDataFolderLock {
public:
    explicit TDataFolderLock(const QString& folder) {
        QDir().mkpath(folder);
        fd_ = ::open(
            QFile::encodeName(QDir(folder).filePath(QStringLiteral("mvServer.lock"))).constData(),
            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) openError_ = errno;
        if (fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~TDataFolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    TDataFolderLock(const TDataFolderLock&) = delete;
    TDataFolderLock& operator=(const TDataFolderLock&) = delete;
    bool Acquired() const { return fd_ >= 0; }
    // The errno of creating the lock file when that failed; 0 when the lock was held.
    int OpenError() const { return openError_; }

private:
    int fd_ = -1;
    int openError_ = 0;
};

int Serve(const yb::TServerOptions& options, const sigset_t& stopSignals, yb::TServerLog& log);

int Run(const QStringList& arguments) {
    using namespace yb;
    // Databases (server.db with its journal files included), logs and locks: owner only.
    ::umask(077);
    const TServerOptions options = ParseServerOptions(arguments, HostExecutableFolder());

    const TNamedMutex instanceLock(QStringLiteral("MivraAppServer2"));
    if (instanceLock.OpenError() != 0) {
        Print(stderr, QStringLiteral("mvServer: cannot create the lock file %1: %2; exiting.")
                          .arg(TNamedMutex::LockFile(QStringLiteral("MivraAppServer2")),
                               ErrorText(instanceLock.OpenError())));
        return 1;
    }
    if (!instanceLock.Acquired()) {
        Print(stderr, QStringLiteral("mvServer: another mvServer is already running "
                                     "(lock MivraAppServer2 is held); exiting."));
        return 3;
    }
    const TDataFolderLock dataLock(options.DataFolder);
    if (dataLock.OpenError() != 0) {
        Print(stderr, QStringLiteral("mvServer: cannot open the data folder %1: %2; exiting.")
                          .arg(options.DataFolder, ErrorText(dataLock.OpenError())));
        return 1;
    }
    if (!dataLock.Acquired()) {
        Print(stderr, QStringLiteral("mvServer: the data folder %1 is in use by another mvServer; "
                                     "exiting.")
                          .arg(options.DataFolder));
        return 3;
    }

    // Stop signals go to the waiting thread below, never to the listener's threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    TServerLog log(QDir(options.LogFolder).filePath(QStringLiteral("mvServer.log")));
    log.Write(QStringLiteral("starting; data folder %1").arg(options.DataFolder));
    // Why the server ends goes into its log too: started by the plug-in, nobody sees its
    // standard error.
    try {
        return Serve(options, stopSignals, log);
    } catch (const yb::Exception& e) {
        log.Write(QStringLiteral("stopped: %1").arg(e.Message()));
        throw;
    } catch (const std::exception& e) {
        log.Write(QStringLiteral("stopped: %1").arg(QString::fromLocal8Bit(e.what())));
        throw;
    }
}

int Serve(const yb::TServerOptions& options, const sigset_t& stopSignals, yb::TServerLog& log) {
    using namespace yb;
    // The demo's query database is built beside the data folder's own databases.
    std::future<void> demoQueryDb;
    if (options.Demo) {
        demoQueryDb = std::async(std::launch::async, SqlEngine::CreateErpDatabaseIn,
                                 options.DataFolder, QString::fromUtf16(DemoQueryDbName));
    }
    TServerContext context(options.DataFolder, log);
    // Waited for where the query databases are first reached, and at the latest below.
    if (demoQueryDb.valid()) context.Engine().SetErpBuild(std::move(demoQueryDb));
    context.Engine().SetTimeLimit(options.SqlTimeLimitMs);
    if (options.Demo) {
        const TDemoInfo demo = SeedDemoData(context);
        Print(stdout, QStringLiteral("mvServer demo account: %1, password %2")
                          .arg(demo.Account, demo.AccountPassword));
        Print(stdout, QStringLiteral("mvServer demo administrator: mobile %1, password %2")
                          .arg(demo.AdminMobile, demo.AdminPassword));
        Print(stdout, QStringLiteral("mvServer demo operator: mobile %1, password %2")
                          .arg(demo.OperatorMobile, demo.OperatorPassword));
        Print(stdout, QStringLiteral("mvServer demo query database: %1 (SQL login %2, password "
                                     "%3; ERP user %4, password %5)")
                          .arg(demo.QueryDb, demo.SqlUser, demo.SqlPassword, demo.ErpLoginId,
                               demo.ErpPassword));
    } else {
        // The demo's seeding binds them itself.
        BindQueryCodeMobiles(context);
    }

    context.Engine().AwaitErpBuild();

    // Large answers are compressed on helper threads while their rows are still being read:
    // half the cores, at most four.
    TDeflateAhead::StartHelpers(
        static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u)));

    TRelayService service(CreateRelayHandlers(context));
    std::unique_ptr<TTestControls> controls;
    if (options.TestControls) {
        controls = std::make_unique<TTestControls>(context, options.ReadTimeoutMs + 2000);
        RegisterFamilyTestControls(*controls, context);
    }
    TRelayServer server(context, service, controls.get());
    // A known port gets its token before the port accepts connections, so that a client
    // that sees the port open also finds the token (the lock above keeps other servers of
    // this runtime folder off the file); a port picked at binding gets it right after.
    QByteArray token;
    if (options.Port != 0) token = CreateRelayToken(options.Port);
    int port = 0;
    try {
        port = server.Bind(options.Port);
    } catch (...) {
        if (!token.isEmpty()) QFile::remove(RelayTokenFile(options.Port));
        throw;
    }
    if (token.isEmpty()) token = CreateRelayToken(port);
    server.SetToken(token);
    log.Write(QStringLiteral("listening on 127.0.0.1:%1%2")
                  .arg(port)
                  .arg(options.TestControls ? QStringLiteral(" with test controls") : QString()));
    Print(stdout, QStringLiteral("mvServer listening on http://127.0.0.1:%1/bin").arg(port));

    std::atomic<bool> serving{true};
    std::thread waiter([&server, &serving, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        // A signal may come before the listener runs, when stopping has no effect yet: ask
        // again until it has stopped.
        while (serving.load()) {
            server.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Timed sends come due by the server's clock, checked once a minute; with test
    // controls the tests run them when they choose ("run-reminders", "run-plans").
    std::mutex tickMutex;
    std::condition_variable tickStop;
    std::thread ticker;
    if (!options.TestControls) {
        ticker = std::thread([&context, &serving, &tickMutex, &tickStop, &log] {
            std::unique_lock wait(tickMutex);
            while (!tickStop.wait_for(wait, std::chrono::minutes(1),
                                      [&serving] { return !serving.load(); })) {
                // One failing kind of timed send does not hold up the other.
                for (const auto& run :
                     {std::function<void()>([&context] { RunCalendarReminders(context); }),
                      std::function<void()>([&context] { RunSendPlans(context); })}) {
                    try {
                        std::lock_guard lock(context.Mutex());
                        run();
                    } catch (const std::exception& error) {
                        log.Write(QStringLiteral("timed sends failed: %1")
                                      .arg(QString::fromUtf8(error.what())));
                    }
                }
            }
        });
    }
    // However serving ends, by a stop, a failure to listen or an error, the other threads end
    // with it.
    const auto endThreads = [&] {
        {
            std::lock_guard lock(tickMutex);
            serving.store(false);
        }
        tickStop.notify_all();
        if (ticker.joinable()) ticker.join();
        // The waiter blocks in sigwait on SIGTERM; this wakes it, nothing is terminated.
        pthread_kill(waiter.native_handle(),  // NOLINT(bugprone-bad-signal-to-kill-thread)
                     SIGTERM);
        waiter.join();
    };
    try {
        server.Serve();
    } catch (...) {
        endThreads();
        throw;
    }
    endThreads();
    // A newer server on the port may have replaced the file: only our own token goes.
    if (ReadRelayToken(port) == token) QFile::remove(RelayTokenFile(port));
    log.Write(QStringLiteral("stopped"));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Answers of a few MB (packets, their compressed form) are allocated and freed on every
    // call; kept, with a 10,000-row ybOpenSql minor page faults per call fell from about
    // 1,000 to under 200 and the server's CPU time per call by about a tenth.
    yb::KeepFreedHeap();
    // No application object: nothing here runs an event loop, and making one took a tenth of
    // the time from the start to the port line that is not loading libraries.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    try {
        return Run(arguments);
    } catch (const yb::Exception& e) {
        Print(stderr, QStringLiteral("mvServer: %1").arg(e.Message()));
        return 1;
    } catch (const std::exception& e) {
        Print(stderr, QStringLiteral("mvServer: %1").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }
}
