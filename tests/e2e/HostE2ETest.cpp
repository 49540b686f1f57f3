// The stand-in host, the plug-in and a stand-in server program as separate processes, each
// run in a fresh folder that holds copies of the programs, with settings and mutexes of its
// own.

#include "platform/win/GbkCodec.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/Registry.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace yb {
namespace {

struct TRun {
    int ExitCode = -1;
    QString Output;
};

class THostFolder {
public:
    explicit THostFolder(bool withServer)
        : registryEnv_("YB_REGISTRY_DIR", QFile::encodeName(settings_.path())),
          runtimeEnv_("YB_RUNTIME_DIR", QFile::encodeName(runtime_.path())) {
        copy(QStringLiteral(YB_HOST_FILE), QStringLiteral("ybhost"));
        copy(QStringLiteral(YB_CLIENT_FILE), QStringLiteral("libybClient.so"));
        if (withServer) copy(QStringLiteral(YB_FAKE_SERVER_FILE), QStringLiteral("mvServer"));
    }

    ~THostFolder() {
        // A started server ends when asked; wait until it has let go of its mutex.
        folder_.write(QStringLiteral("stop"), {});
        const QDeadlineTimer deadline(10 * 1000);
        while (TNamedMutex::Exists(QStringLiteral("MivraAppServer2")) && !deadline.hasExpired())
            QThread::msleep(20);
    }

    QString Path(const QString& name) const { return folder_.filePath(name); }

    TRun Run(const QString& program, const QStringList& arguments) const {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, arguments);
        TRun run;
        if (!process.waitForFinished(60 * 1000)) {
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.Output = QString::fromUtf8(process.readAllStandardOutput());
        return run;
    }

    TRun RunHost(QStringList arguments) const {
        arguments << QStringLiteral("--quit") << QStringLiteral("--close-boxes");
        return Run(Path(QStringLiteral("ybhost")), arguments);
    }

    QString Starts() const {
        const QString file = Path(QStringLiteral("starts.log"));
        return QFile::exists(file) ? QString::fromUtf8(test::readFile(file)) : QString();
    }

    // Waits a bounded time for the server's first note.
    QString WaitForStart() const {
        const QDeadlineTimer deadline(20 * 1000);
        while (Starts().isEmpty() && !deadline.hasExpired())
            QThread::msleep(20);
        return Starts();
    }

private:
    void copy(const QString& from, const QString& name) const {
        const QString to = folder_.filePath(name);
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString();
        QFile::setPermissions(to, QFile::permissions(from));
    }

    test::TempDir folder_;
    test::TempDir settings_;
    test::TempDir runtime_;
    test::ScopedEnv registryEnv_;
    test::ScopedEnv runtimeEnv_;
};

TEST(ExportTable, ListsExactlyTheFiveExports) {
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"),
                                    QStringLiteral(YB_CLIENT_FILE)});
    ASSERT_TRUE(nm.waitForFinished(60 * 1000));
    ASSERT_EQ(nm.exitCode(), 0);
    QStringList symbols;
    for (const QString& line : QString::fromUtf8(nm.readAllStandardOutput()).split(u'\n')) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() == 3) symbols << fields[1] + u' ' + fields[2];
    }
    symbols.sort();
    EXPECT_EQ(symbols, QStringList({"T YBDockMenuAfter", "T YBDockMenuBelow", "T YBInit",
                                    "T YBSetTrelmInfo", "T YBShowMainForm"}));
}

// A host without an application object: the library brings its own and leaves the
// process's locale alone (the tests run with LC_ALL=C.UTF-8, which Qt would take).
TEST(CHost, DrivesTheExportsWithoutApplicationAndKeepsTheLocale) {
    // Mode 2 only: the other modes open the sign-in, which this host can't dismiss.
    for (const char* mode : {"2"}) {
        const THostFolder folder(false);
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(YB_C_HOST_FILE), folder.Path(QStringLiteral("yb_c_host"))));
        const TRun run = folder.Run(folder.Path(QStringLiteral("yb_c_host")),
                                    {folder.Path(QStringLiteral("libybClient.so")), mode});
        EXPECT_EQ(run.ExitCode, 0) << mode;
        // Every item of the docked menu, submenu entries included, once per docking call.
        EXPECT_EQ(run.Output, "locale C -> C\nshow 1\nadded 48\n") << mode;
    }
}

// A host may unload the library and load it again; what the first load left in Qt must not
// break the second.
TEST(ReloadHost, ShowsTheSignInAgainAfterUnloadingTheLibrary) {
    const THostFolder folder(false);
    ASSERT_TRUE(QFile::copy(QStringLiteral(YB_RELOAD_HOST_FILE),
                            folder.Path(QStringLiteral("yb_reload_host"))));
    const TRun run = folder.Run(folder.Path(QStringLiteral("yb_reload_host")),
                                {folder.Path(QStringLiteral("libybClient.so"))});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Output, "show 1\nshow 1\n");
}

TEST(HostE2E, FirstInitStartsOneServerAndTheNextNone) {
    const THostFolder folder(true);
    const TRun first = folder.RunHost({QStringLiteral("--mode"), QStringLiteral("0")});
    EXPECT_EQ(first.ExitCode, 0);
    EXPECT_TRUE(first.Output.contains("YBShowMainForm=1")) << first.Output.toStdString();
    EXPECT_EQ(folder.WaitForStart(), "started\n");
    EXPECT_TRUE(TNamedMutex::Exists(QStringLiteral("MivraAppServer2")));

    const TRun second = folder.RunHost({QStringLiteral("--mode"), QStringLiteral("0")});
    EXPECT_EQ(second.ExitCode, 0);
    QThread::msleep(500);  // a server started by mistake would have noted "busy" by now
    EXPECT_EQ(folder.Starts(), "started\n");
}

TEST(HostE2E, CorruptUserPortIsLoggedAndTheHostRuns) {
    const THostFolder folder(true);
    for (const auto& [root, name, value] :
         {std::tuple{TRegistryRoot::LocalMachine, "AppServerPort", QVariant(81)},
          std::tuple{TRegistryRoot::CurrentUser, "AppServerPort2", QVariant("abc")}}) {
        TRegistry registry(root);
        ASSERT_TRUE(registry.OpenKey(u"Software\\Trelm\\Mivra\\AppServer", true));
        if (value.typeId() == QMetaType::Int) {
            registry.WriteInteger(QString::fromLatin1(name), value.toInt());
        } else {
            registry.WriteString(QString::fromLatin1(name), value.toString());
        }
    }

    const TRun run = folder.RunHost({QStringLiteral("--mode"), QStringLiteral("0")});

    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Output.contains(u"操作失败！")) << run.Output.toStdString();
    EXPECT_TRUE(run.Output.contains("YBShowMainForm=0")) << run.Output.toStdString();
    const QString log = fromGbk(test::readFile(folder.Path(QStringLiteral("logs/mivra.elf"))));
    EXPECT_TRUE(log.contains("Invalid data type for 'AppServerPort2'")) << log.toStdString();
    EXPECT_EQ(folder.Starts(), "");
}

TEST(HostE2E, EachModeTakesItsPath) {
    const THostFolder folder(false);
    const struct {
        const char* mode;
        const char* line;
    } cases[] = {// the sign-in, dismissed
                 {"0", "dialog: 登录BrellowQuillet"},
                 {"0", "YBShowMainForm=1"},
                 // no server: the query-database gate can't ask it
                 {"1", "YBShowMainForm=0"},
                 {"2", "docked 14 items"}};
    for (const auto& c : cases) {
        const TRun run = folder.RunHost({QStringLiteral("--mode"), QString::fromLatin1(c.mode),
                                         QStringLiteral("--erp-user"), QStringLiteral("管理员")});
        EXPECT_EQ(run.ExitCode, 0) << c.mode;
        EXPECT_TRUE(run.Output.contains(QString::fromUtf8(c.line))) << run.Output.toStdString();
        EXPECT_EQ(run.Output.contains("YBShowMainForm"), c.mode != std::string("2")) << c.mode;
    }
}

TEST(HostE2E, DockedMenuThroughTheHost) {
    const THostFolder folder(false);
    const TRun run = folder.RunHost(
        {QStringLiteral("--mode"), QStringLiteral("2"), QStringLiteral("--dump-menu")});
    EXPECT_EQ(run.ExitCode, 0);
    const QString menu = QStringLiteral(
        "申请短信帐号\n设置短信账号\n查询帐套设置\n经营报告\n变动通知\n-\n登录Quillet\n-"
        "\n发送短信\n"
        "帐号管理\n  修改密码\n  短信模板\n  短信签名\n  -\n  帐号充值\n  操作员管理\n"
        "  帐户消费详情\n短信应用\n  日程管理\n通讯录管理\n  通讯录\n  分组管理\n-\n短信帮助\n");
    EXPECT_TRUE(run.Output.contains(menu)) << run.Output.toStdString();
}

}  // namespace
}  // namespace yb
