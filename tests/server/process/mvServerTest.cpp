/*
 * Starts real server processes and checks them from outside: the loopback-only listener and
 * single-instance lock, failed starts with their exit codes and messages, request limits,
 * keep-alive, SQL confinement, test controls, signals and kills, and state kept across restarts.
 * TEST_F cases share the demo fixture's running server and relay client. TEST cases build their
 * own ServerProcess, or run one to exit with RunToExit. Runtime and registry folders are passed
 * through the environment, so two processes only meet when a test gives them the same folders.
 * Connects and FreePort probe and pick loopback ports with raw sockets.
 */
#include "DemoServerFixture.h"
#include "platform/remoting/HttpChannel.h"
#include "platform/win/NamedMutex.h"
#include "platform/win/Registry.h"
#include "platform/win/Variants.h"
#include "server/core/RelayServer.h"
#include "server/sql/SqliteConnection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace yb {
namespace {

using test::ServerProcess;
using test::ServerProcessOptions;

// Whether a TCP connection to address:port is accepted.
bool Connects(const char* address, int port) {
    // inet_pton parses the dotted address into sin_addr. A refused connect gives false, and the
    // descriptor is closed either way, so each probe holds a socket only briefly.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, address, &to.sin_addr);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
    ::close(fd);
    return ok;
}

// A free loopback port (closed again at once).
int FreePort() {
    // sin_port is left 0 by the value-initialisation, so bind lets the kernel choose a port.
    // getsockname reads the choice back, and ntohs turns it from network order into the returned
    // number.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    socklen_t length = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    ::close(fd);
    return ntohs(at.sin_port);
}

using test::ErrorOf;
using test::Table;
using RunningServer = test::DemoServerTest;

TEST(mvServer, ListensOnLoopbackOnlyHoldsTheLockAndRefusesASecondInstance) {
    ServerProcess server;
    EXPECT_TRUE(Connects("127.0.0.1", server.Port()));
    EXPECT_FALSE(Connects("127.0.0.2", server.Port()));  // not bound to every address

    {
        // TNamedMutex is pointed at the server's runtime folder through YB_RUNTIME_DIR. The block
        // ends before the second run, so the variable is back to its earlier value by then.
        test::ScopedEnv runtime("YB_RUNTIME_DIR", QFile::encodeName(server.RuntimeFolder()));
        EXPECT_TRUE(TNamedMutex::Exists(QStringLiteral("MivraAppServer2")));
    }
    // The second instance gets port 0 and a fresh data folder, so only the shared runtime folder's
    // lock can stop it. That refusal is expected as exit code 3.
    const test::ServerRun second = ServerProcess::RunToExit(
        {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
         test::TempDir().path()},
        ServerProcess::Environment(server.RuntimeFolder(), server.RegistryFolder()));
    EXPECT_EQ(second.ExitCode, 3);
    EXPECT_TRUE(second.Errors.contains(u"already running")) << second.Errors.toStdString();

    // Another path, and a GET even on /bin, each answer 404.
    EXPECT_EQ(server.Status(QStringLiteral("POST"), QStringLiteral("/other")), 404);
    EXPECT_EQ(server.Status(QStringLiteral("GET"), QStringLiteral("/bin")), 404);
    EXPECT_EQ(server.Status(QStringLiteral("GET"), QStringLiteral("/")), 404);

    // A clean stop exits with 0, after which the lock must be gone.
    EXPECT_EQ(server.Stop(), 0);
    test::ScopedEnv runtime("YB_RUNTIME_DIR", QFile::encodeName(server.RuntimeFolder()));
    EXPECT_FALSE(TNamedMutex::Exists(QStringLiteral("MivraAppServer2")));
}

// A damaged SMS database (built beside the rest of the start) still ends the start with an
// error before the port is opened, with and without the demo data.
TEST(mvServer, ADamagedSmsDatabaseEndsTheStart) {
    // Both runs, with and without --demo, use a fresh folder whose sms.db is 8192 'x' bytes and so
    // not a database. Each run must exit 1 with an error and never print "listening on".
    for (const bool demo : {false, true}) {
        test::TempDir folder;
        QFile damaged(folder.filePath(QStringLiteral("sms.db")));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(8192, 'x'));
        damaged.close();
        QStringList arguments = {QStringLiteral("--port"), QStringLiteral("0"),
                                 QStringLiteral("--data"), folder.path()};
        if (demo) arguments << QStringLiteral("--demo");
        // Fresh runtime and registry folders keep the lock of any other running server out of the
        // way.
        const test::TempDir runtime;
        const test::ServerRun run = ServerProcess::RunToExit(
            arguments,
            ServerProcess::Environment(runtime.path(), runtime.filePath(QStringLiteral("reg"))));
        EXPECT_EQ(run.ExitCode, 1) << demo;
        EXPECT_FALSE(run.Output.contains(u"listening on")) << run.Output.toStdString();
        EXPECT_FALSE(run.Errors.isEmpty()) << demo;
    }
}

// A lock that can't be created is told as such, not as another server holding it.
TEST(mvServer, ALockFileThatCannotBeCreatedIsToldAsSuch) {
    // A plain file used as a parent folder makes creating the folder under it fail with ENOTDIR,
    // whose text is "Not a directory". A data folder under the file must be reported as the data
    // folder. A runtime folder under it must be reported as the lock file. Both runs exit 1.
    const test::TempDir folder;
    const QString plainFile = folder.filePath(QStringLiteral("a file"));
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        const char* Name;
        QString Data;
        QString Runtime;
        QString Told;
    };
    const Case cases[] = {
        {"data folder under a file", plainFile + QStringLiteral("/data"),
         folder.filePath(QStringLiteral("runtime")), QStringLiteral("cannot open the data folder")},
        {"runtime folder under a file", folder.filePath(QStringLiteral("data")),
         plainFile + QStringLiteral("/runtime"), QStringLiteral("cannot create the lock file")},
    };
    for (const Case& c : cases) {
        const test::ServerRun run = ServerProcess::RunToExit(
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"), c.Data},
            ServerProcess::Environment(c.Runtime, folder.filePath(QStringLiteral("reg"))));
        EXPECT_EQ(run.ExitCode, 1) << c.Name;
        EXPECT_TRUE(run.Errors.contains(c.Told)) << c.Name << ": " << run.Errors.toStdString();
        EXPECT_TRUE(run.Errors.contains(u"Not a directory")) << c.Name;
    }
}

// The port is written through TRegistry into a temporary registry folder. The server is then
// started on that folder with Port set to -1, and it is expected to listen on the written port.
TEST(mvServer, ListensOnTheUsersAppServerPortWithoutAPortOption) {
    test::TempDir registry;
    const int port = FreePort();
    {
        // YB_REGISTRY_DIR only applies inside this block, so the writes land in the temporary
        // folder. The server later gets the same folder through options.RegistryFolder.
        test::ScopedEnv settings("YB_REGISTRY_DIR", QFile::encodeName(registry.path()));
        TRegistry user;
        ASSERT_TRUE(user.OpenKey(u"Software\\Trelm\\Mivra\\AppServer", true));
        user.WriteInteger(u"AppServerPort2", port);
    }
    ServerProcessOptions options;
    options.Port = -1;
    options.RegistryFolder = registry.path();
    ServerProcess server(options);
    EXPECT_EQ(server.Port(), port);
}

// The server must survive three things and keep answering: bytes that are no relay message, a body
// one byte over MaxRelayRequestSize, and a call to a method it doesn't implement.
TEST(mvServer, MalformedAndOversizedRequestsAreRefusedWithoutACrash) {
    ServerProcess server;
    TBinMessage answer;
    // Not a relay message: an exception answer.
    TcrROClient client;
    const auto channel = std::make_shared<THttpChannel>();
    channel->SetTargetUrl(server.Url());
    // The garbage body is dispatched over HTTP as it is. The answer must still be a relay message,
    // of kind Exception with class EROMessageError.
    answer.Load(channel->Dispatch(QByteArray("garbage")));
    EXPECT_EQ(answer.Kind(), TROMessageKind::Exception);
    EXPECT_EQ(answer.ExceptionClass(), "EROMessageError");

    // Above the size limit: refused, its body not kept.
    EXPECT_EQ(server.StreamedPostStatus(QStringLiteral("/bin"), MaxRelayRequestSize + 1), 413);

    // This fresh server has no configuration, so ybIsNullConfig answering true shows it still
    // serves calls after the two bad requests.
    client.GetService(server.Host(), server.Port());
    EXPECT_TRUE(client.GetRelayService()->ybIsNullConfig());  // still answering
    EXPECT_EQ(ErrorOf([&] { client.GetRelayService()->ybReceive(); }),
              QStringLiteral("服务器返回错误：服务器未实现方法 ybReceive"));
}

// The demo start prints the demo account, administrator and operator. It leaves the account
// configured, with 7 contactors in 2 groups.
TEST_F(RunningServer, DemoAccountIsPrintedAndConfigured) {
    const QString output = server.Output();
    EXPECT_TRUE(output.contains(u"demo account: 13800138000, password demo123"));
    EXPECT_TRUE(output.contains(u"demo administrator: mobile 13800138000, password demo123"));
    EXPECT_TRUE(output.contains(u"demo operator: mobile 13800138001, password oper123"));

    IybRService& r = relay();
    EXPECT_FALSE(r.ybIsNullConfig());
    QString account, password, runDb;
    int interval = 0;
    bool isRun = false;
    r.ybGetAccount(account, password, runDb, interval, isRun);
    EXPECT_EQ(account, QStringLiteral("13800138000"));
    EXPECT_EQ(password, QStringLiteral("demo123"));
    EXPECT_EQ(Table(r.ybOpenSql(QStringLiteral("SELECT Id FROM sms_Contactor"))).RowCount, 7);
    EXPECT_EQ(Table(r.ybOpenSql(QStringLiteral("SELECT Id FROM sms_ContactorGroup"))).RowCount, 2);
}

// Three rows are inserted through one packet, and the answer lists their new TypeId values joined
// by commas. Sorting the table by TypeId must give the same ids in the same order, with the third
// name last.
TEST_F(RunningServer, InsertIdentityAnswersTheNewIdsInRowOrder) {
    TDataPacketWriter writer({{QStringLiteral("TypeName"), ftString, 50}});
    for (const char* name : {"节日", "会议", "催款"})
        writer.AddRow({QString::fromUtf8(name)});
    const QByteArray packet = writer.Finish();
    const QStringList ids = relay()
                                .ybDatasetInsertIdentity(QStringLiteral("sms_Template_Type"),
                                                         packet, QStringLiteral("TypeId"))
                                .split(u',');
    ASSERT_EQ(ids.size(), 3);
    const TDataPacketTable rows = Table(relay().ybOpenSql(
        QStringLiteral("SELECT TypeId, TypeName FROM sms_Template_Type ORDER BY TypeId")));
    ASSERT_EQ(rows.RowCount, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows.Cell(i, 0).toString(), ids[i]);
    EXPECT_EQ(rows.Cell(2, 1).toString(), QStringLiteral("催款"));
    // With an empty key field name, the insert answers an empty string.
    EXPECT_EQ(relay().ybDatasetInsertIdentity(QStringLiteral("sms_Template_Type"), packet, {}),
              QString());
}

// ERP checks arrive as SQL Server-style text through trlOpenSql. The procedure-exists test answers
// 1, YB_GetSuperUser answers a row whose LoginId is 00001, YB_CheckSuperUser sets its output bit
// from the password, and GetDBVersion answers a text column. Disabling the procedure through the
// "procedure" control turns the exists test to 0 and makes EXEC fail.
TEST_F(RunningServer, ErpChecksAnswerThroughTrlOpenSql) {
    IybRService& r = relay();
    const QString exists = QStringLiteral(
        " if exists (select * from dbo.sysobjects where  id = "
        "object_id(N'[dbo].[YB_GetSuperUser]') "
        "and OBJECTPROPERTY(id, N'IsProcedure') = 1)  select 1 else select 0 ");
    TDataPacketTable found = Table(r.trlOpenSql(exists));
    ASSERT_EQ(found.RowCount, 1);
    EXPECT_EQ(found.Cell(0, 0).toInt(), 1);

    const TDataPacketTable user = Table(r.trlOpenSql(QStringLiteral(" EXEC YB_GetSuperUser ")));
    ASSERT_GE(user.RowCount, 1);
    int loginId = -1, loginName = -1;
    for (std::size_t i = 0; i < user.Fields.size(); ++i) {
        // Column names are matched case-insensitively, so any casing of LoginId or LoginName is
        // found. A missing one stays -1 and stops the test at the ASSERT_GE below.
        if (user.Fields[i].Name.compare(u"LoginId", Qt::CaseInsensitive) == 0) loginId = int(i);
        if (user.Fields[i].Name.compare(u"LoginName", Qt::CaseInsensitive) == 0) loginName = int(i);
    }
    ASSERT_GE(loginId, 0);
    ASSERT_GE(loginName, 0);
    EXPECT_EQ(user.Cell(0, loginId).toString(), QStringLiteral("00001"));

    // One password is expected to be valid and the other not. arg puts each into the quoted
    // literal of the script.
    for (const auto& [pass, expected] : {std::pair{"erp123", true}, std::pair{"nope", false}}) {
        const TDataPacketTable valid = Table(r.trlOpenSql(
            QStringLiteral(" DECLARE @IsValid BIT  EXEC YB_CheckSuperUser '00001', '%1', @IsValid "
                           "OUTPUT  SELECT @IsValid ")
                .arg(QString::fromUtf8(pass))));
        ASSERT_EQ(valid.RowCount, 1);
        EXPECT_EQ(valid.Cell(0, 0).toBool(), expected) << pass;
    }

    const TDataPacketTable version = Table(r.trlOpenSql(QStringLiteral(
        "DECLARE @DBVersion VARCHAR(200) EXEC GetDBVersion @DBVersion OUTPUT SELECT @DBVersion")));
    ASSERT_EQ(version.RowCount, 1);
    EXPECT_TRUE(IsTextFieldType(version.Fields[0].DataType));

    server.Control(QStringLiteral("procedure"),
                   {{QStringLiteral("name"), QStringLiteral("YB_GetSuperUser")},
                    {QStringLiteral("enabled"), false}});
    found = Table(r.trlOpenSql(exists));
    ASSERT_EQ(found.RowCount, 1);
    EXPECT_EQ(found.Cell(0, 0).toInt(), 0);
    EXPECT_FALSE(
        ErrorOf([&] { r.trlOpenSql(QStringLiteral(" EXEC YB_GetSuperUser ")); }).isEmpty());
}

TEST_F(RunningServer, NullConfigUntilAQueryDatabaseIsSaved) {
    // This server starts without the demo, so no query database is configured yet. The fixture's
    // server is stopped, and every call below goes to this one.
    ServerProcess fresh;
    server.Stop();  // one server at a time is enough here
    client.GetService(fresh.Host(), fresh.Port());
    std::shared_ptr<IybRService> r = client.GetRelayService();
    EXPECT_TRUE(r->ybIsNullConfig());
    // The erp-database and sql-login controls make the acct1 database and this login known to the
    // server before ybAccountSave names them.
    fresh.Control(QStringLiteral("erp-database"),
                  {{QStringLiteral("name"), QStringLiteral("acct1")}});
    fresh.Control(QStringLiteral("sql-login"),
                  {{QStringLiteral("user"), QStringLiteral("sa")},
                   {QStringLiteral("password"), QStringLiteral("pw-Geheim9")}});
    QString error;
    ASSERT_TRUE(r->ybAccountSave(QStringLiteral("127.0.0.1"), QStringLiteral("sa"),
                                 QStringLiteral("pw-Geheim9"), false, QString(),
                                 QStringLiteral("acct1"), error));
    // After the save, the configuration is no longer null, and loading it answers the saved login
    // and database.
    EXPECT_FALSE(r->ybIsNullConfig());
    QString host, user, password, smsDb, queryDb;
    bool windows = true;
    ASSERT_TRUE(r->ybAccountLoad(host, user, password, windows, smsDb, queryDb, error));
    EXPECT_EQ(user, QStringLiteral("sa"));
    EXPECT_EQ(password, QStringLiteral("pw-Geheim9"));
    EXPECT_EQ(queryDb, QStringLiteral("acct1"));
    // The saved password text must not reach the server's log file.
    EXPECT_FALSE(test::readFile(fresh.LogFile()).contains("pw-Geheim9"));
}

// One kept-alive connection carries call after call: the server doesn't close it after a
// few requests, which would cost the client a new connection every few calls.
TEST_F(RunningServer, KeptAliveConnectionCarriesManyCalls) {
    // One compressed ybBindingMobil request is built once and sent 30 times over a single socket.
    TBinMessage request;
    request.SetUseCompression(true);
    request.InitializeRequest(RelayLibraryName, RelayInterfaceName, "ybBindingMobil");
    const QByteArray body = request.Finalize();
    // arg fills the lowest-numbered placeholder first, so body.size() becomes the Content-Length
    // in %1 and the token goes into the X-Yb-Token header in %2.
    const QByteArray head = QStringLiteral(
                                "POST /bin HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/octet-stream\r\n"
                                "X-Yb-Token: %2\r\n"
                                "Content-Length: %1\r\n\r\n")
                                .arg(body.size())
                                .arg(QString::fromLatin1(server.Token()))
                                .toLatin1();
    // The destructor closes the socket even when an ASSERT returns early from the test.
    struct TConnection {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ~TConnection() { ::close(fd); }
    } connection;
    const int fd = connection.fd;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(server.Port()));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    QByteArray pending;
    for (int call = 0; call < 30; ++call) {
        SCOPED_TRACE(call);
        const QByteArray bytes = head + body;
        ASSERT_EQ(::send(fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL),
                  bytes.size());
        // One whole answer: the head, then as many bytes as it announces.
        qsizetype end = -1;
        qsizetype length = -1;
        // Reading goes on until the head's end is found and pending holds the head, its 4-byte
        // blank line and the announced body. For example, with end 100 and length 50, it reads
        // until pending holds 154 bytes. While end is still -1, the loop keeps reading.
        while (end < 0 || pending.size() < end + 4 + length) {
            char chunk[4096];
            const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            ASSERT_GT(got, 0) << "the server closed the connection";
            pending.append(chunk, got);
            end = pending.indexOf("\r\n\r\n");
            // The head is parsed once per answer, guarded by length < 0. Lowercasing lets header
            // names match whatever case the server sends, and each answer must be a 200 without
            // "connection: close".
            if (end >= 0 && length < 0) {
                const QByteArray answerHead = pending.left(end).toLower();
                ASSERT_TRUE(answerHead.startsWith("http/1.1 200"));
                EXPECT_FALSE(answerHead.contains("connection: close"));
                const qsizetype at = answerHead.indexOf("content-length:");
                ASSERT_GE(at, 0);
                // at + 15 skips the 15 characters of "content-length:". The value runs up to the
                // next carriage return. When Content-Length is the last header line, indexOf gives
                // -1, the count goes negative, and mid takes the rest of the head. trimmed drops
                // the spaces.
                length = answerHead.mid(at + 15, answerHead.indexOf('\r', at) - at - 15)
                             .trimmed()
                             .toLongLong();
            }
        }
        TBinMessage answer;
        answer.LoadAnswer(pending.mid(end + 4, length));
        // Only this answer's bytes are removed, so any bytes already read past it stay in pending
        // for the next round.
        pending.remove(0, end + 4 + length);
    }
}

// Each text reaches outside the sms tables or changes the schema, and each must be refused by both
// ybOpenSql and ybDoSql. The error must not echo the text's secret marker. Afterwards sms_Template
// must still exist, and the log must hold only method names with "ok" or the error class, never
// the SQL text or the demo password.
TEST_F(RunningServer, RelaySqlStaysInsideTheSmsTables) {
    IybRService& r = relay();
    const QString texts[] = {
        QStringLiteral("SELECT * FROM Account"),
        QStringLiteral("SELECT Value FROM Setting WHERE Name='Sms.Password'"),
        QStringLiteral("ATTACH DATABASE 'server.db' AS s"),
        QStringLiteral("PRAGMA table_info(sms_log)"),
        QStringLiteral("CREATE TABLE t_secret_77 (x)"),
        QStringLiteral("DROP TABLE sms_Template"),
        QStringLiteral("EXEC xp_cmdshell 'literal_secret_77'"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString error = ErrorOf([&] { r.ybOpenSql(text); });
        ASSERT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(u"secret", Qt::CaseInsensitive));
        EXPECT_FALSE(ErrorOf([&] { r.ybDoSql(text); }).isEmpty());
    }
    // The template table is still there, and nothing of the SQL reached the log.
    EXPECT_NO_THROW(r.ybOpenSql(QStringLiteral("SELECT count(*) FROM sms_Template")));
    const QByteArray log = test::readFile(server.LogFile());
    EXPECT_TRUE(log.contains("ybOpenSql: ok\n"));
    EXPECT_TRUE(log.contains("ybOpenSql: EServerSqlError: "));
    EXPECT_TRUE(log.contains("ybDoSql: EServerSqlError: "));
    EXPECT_FALSE(log.contains("secret_77"));
    EXPECT_FALSE(log.contains("demo123"));
}

// Exercises each test control in turn. fail makes the next matching call return false with the
// given lastError. raise makes it throw the given message. reset drops the connection. A delay
// outlasts the client's read time-out. skip lets that many matching calls pass first. The counts
// at the end tally every call that reached the server.
TEST_F(RunningServer, TestControlsFailRaiseDelayResetAndCount) {
    IybRService& r = relay();
    QString runDb;
    // The next ybSetAccount fails, the one after succeeds (the settings dialog's retry).
    server.Control(QStringLiteral("fail"),
                   {{QStringLiteral("method"), QStringLiteral("ybSetAccount")},
                    {QStringLiteral("lastError"), QStringLiteral("忙")}});
    EXPECT_FALSE(r.ybSetAccount(QStringLiteral("13800138000"), QStringLiteral("demo123"),
                                QStringLiteral("T"), 3, runDb));
    EXPECT_TRUE(r.ybSetAccount(QStringLiteral("13800138000"), QStringLiteral("demo123"),
                               QStringLiteral("R"), 3, runDb));

    // A failing YBGetAccountNames must hand back the control's lastError as its error text.
    server.Control(QStringLiteral("fail"),
                   {{QStringLiteral("method"), QStringLiteral("YBGetAccountNames")},
                    {QStringLiteral("lastError"), QStringLiteral("数据库忙")}});
    QString names, error;
    EXPECT_FALSE(r.YBGetAccountNames(QStringLiteral("127.0.0.1"), QStringLiteral("sa"),
                                     QStringLiteral("sa123"), names, error));
    EXPECT_EQ(error, QStringLiteral("数据库忙"));

    server.Control(QStringLiteral("raise"),
                   {{QStringLiteral("method"), QStringLiteral("ybIsNullConfig")},
                    {QStringLiteral("message"), QStringLiteral("模拟故障")}});
    EXPECT_EQ(ErrorOf([&] { r.ybIsNullConfig(); }), QStringLiteral("服务器返回错误：模拟故障"));

    // The dropped connection shows as the client's error 1054, with the server's port filled in.
    server.Control(QStringLiteral("reset"),
                   {{QStringLiteral("method"), QStringLiteral("ybIsNullConfig")}});
    EXPECT_EQ(ErrorOf([&] { r.ybIsNullConfig(); }),
              QStringLiteral("错误1054，对方断开连接，请检查远程服务器127.0.0.1端口%1是否正常运行")
                  .arg(server.Port()));

    // Past the read time-out of a client that waits 300 ms.
    EXPECT_TRUE(ErrorPastReadTimeout(QStringLiteral("ybIsNullConfig"), [](IybRService& impatient) {
                    // The helper's impatient client makes only this call, which must end in a
                    // receive time-out error.
                    impatient.ybIsNullConfig();
                }).startsWith(u"错误2901，接收数据超时(0秒)"));

    // skip lets matching calls through first: only the second ybDoSql raises, and the
    // second ybSetAccount fails.
    server.Control(QStringLiteral("raise"),
                   {{QStringLiteral("method"), QStringLiteral("ybDoSql")},
                    {QStringLiteral("message"), QStringLiteral("链接失败")},
                    {QStringLiteral("skip"), 1}});
    server.Control(QStringLiteral("fail"),
                   {{QStringLiteral("method"), QStringLiteral("ybSetAccount")},
                    {QStringLiteral("lastError"), QStringLiteral("忙")},
                    {QStringLiteral("skip"), 1}});
    const QString harmless = QStringLiteral("UPDATE sms_Template SET Content=Content WHERE 1=0");
    EXPECT_TRUE(ErrorOf([&] { r.ybDoSql(harmless); }).isEmpty());
    EXPECT_EQ(ErrorOf([&] { r.ybDoSql(harmless); }), QStringLiteral("服务器返回错误：链接失败"));
    EXPECT_TRUE(ErrorOf([&] { r.ybDoSql(harmless); }).isEmpty());
    EXPECT_TRUE(r.ybSetAccount(QStringLiteral("13800138000"), QStringLiteral("demo123"),
                               QStringLiteral("R"), 3, runDb));
    EXPECT_FALSE(r.ybSetAccount(QStringLiteral("13800138000"), QStringLiteral("demo123"),
                                QStringLiteral("R"), 3, runDb));
    EXPECT_TRUE(r.ybSetAccount(QStringLiteral("13800138000"), QStringLiteral("demo123"),
                               QStringLiteral("R"), 3, runDb));
    // skip must be a non-negative number. Both -1 and the string "1" make the control throw.
    for (const QJsonValue& bad : {QJsonValue(-1), QJsonValue(QStringLiteral("1"))}) {
        EXPECT_THROW(server.Control(QStringLiteral("raise"),
                                    {{QStringLiteral("method"), QStringLiteral("ybDoSql")},
                                     {QStringLiteral("message"), QStringLiteral("x")},
                                     {QStringLiteral("skip"), bad}}),
                     std::runtime_error);
    }

    EXPECT_FALSE(r.ybIsNullConfig());  // disarmed after one call each
    // ybSetAccount ran 5 times: failed, passed, passed, failed under skip, passed. ybIsNullConfig
    // ran 5 times, counting the client's repeat after the reset. ybDoSql ran 3 times, with only
    // the second one raising.
    EXPECT_EQ(server.CallCount(QStringLiteral("ybSetAccount")), 5);
    // Raised, reset (with the client's repetition on a fresh connection), delayed, answered.
    EXPECT_EQ(server.CallCount(QStringLiteral("ybIsNullConfig")), 5);
    EXPECT_EQ(server.CallCount(QStringLiteral("ybDoSql")), 3);

    EXPECT_THROW(server.Control(QStringLiteral("fail"),
                                {{QStringLiteral("method"), QStringLiteral("ybDoSql")}}),
                 std::runtime_error);  // no failure result: use raise
    EXPECT_THROW(server.Control(QStringLiteral("no-such-control")), std::runtime_error);
}

// SIGTERM is sent after 0, 5, 20, 60 and 150 ms, so it lands at different points of the start.
// Each server must end within 10 s. One still running is killed, so it doesn't outlive its
// iteration.
TEST(mvServer, StopSignalsWhileStartingEndTheServer) {
    // Signals at every moment of the start, the one before the listener runs included.
    for (const int delayMs : {0, 5, 20, 60, 150}) {
        test::TempDir folders;
        QProcess server;
        server.setProcessEnvironment(
            test::ServerProcess::Environment(folders.filePath(QStringLiteral("runtime")),
                                             folders.filePath(QStringLiteral("settings"))));
        server.start(test::ServerProcess::Program(),
                     {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--data"),
                      folders.filePath(QStringLiteral("data"))});
        ASSERT_TRUE(server.waitForStarted(10'000));
        QThread::msleep(delayMs);
        ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
        EXPECT_TRUE(server.waitForFinished(10'000)) << "still running after a stop at " << delayMs;
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished();
        }
    }
}

// Killed (SIGKILL) while calls write: each ybDoSql call's two batches are in sms.db both or
// neither, and the file is sound.
TEST(mvServer, KilledWhileWritingKeepsEveryCallWhole) {
    // A writer thread calls ybDoSql until a call throws, which happens once the server is killed.
    // The main thread waits for 50 finished calls and then sends SIGKILL. Reopening sms.db
    // afterwards must show an intact file with equal row counts in both tables.
    test::TempDir folder;
    ServerProcessOptions options;
    options.DataFolder = folder.filePath(QStringLiteral("data"));
    {
        ServerProcess server(options);
        std::atomic<int> calls{0};
        std::thread writer([&] {
            TcrROClient client;
            client.GetService(server.Host(), server.Port());
            const std::shared_ptr<IybRService> relay = client.GetRelayService();
            try {
                for (;;) {
                    // The GO line splits the text into two batches, one insert each. Equal counts
                    // in the two tables therefore mean no call was left with only one batch
                    // applied.
                    relay->ybDoSql(QStringLiteral(
                        "INSERT INTO sms_Template_Type (TypeName) VALUES ('a')\r\nGO\r\n"
                        "INSERT INTO sms_Template (TypeId, Content) VALUES (1, 'b')"));
                    ++calls;
                }
            } catch (const Exception&) {
            }
        });
        while (calls < 50)
            QThread::msleep(1);
        ::kill(static_cast<pid_t>(server.ProcessId()), SIGKILL);
        // The writer must be joined before the block ends. A joinable std::thread's destructor
        // terminates the process, and the ServerProcess is destroyed only after the join.
        writer.join();
    }
    const SqliteConnection db = OpenSqlite(
        QDir(options.DataFolder).filePath(QStringLiteral("sms.db")), SqliteOpenMode::ReadWrite);
    EXPECT_EQ(QuerySqlite(db.get(), QStringLiteral("PRAGMA integrity_check")).Rows[0][0].toString(),
              QStringLiteral("ok"));
    const auto count = [&](const char* table) {
        return QuerySqlite(db.get(), QStringLiteral("SELECT count(*) FROM %1").arg(table))
            .Rows[0][0]
            .toLongLong();
    };
    // At least 50 calls returned before the kill, and calls still in flight may add rows. Only the
    // equal counts show that each call is whole.
    EXPECT_GE(count("sms_Template"), 50);
    EXPECT_EQ(count("sms_Template"), count("sms_Template_Type"));
}

// A second server of this user, from another runtime folder, cannot share a port in use:
// its start ends. Once the first has stopped, the port is free again at once, although the
// server closed a kept-alive connection on it.
TEST(mvServer, APortInUseEndsTheStartAndIsFreeAgainOnceStopped) {
    // The second server uses other runtime and settings folders, so the single-instance lock can't
    // stop it. Only the taken port can. It must exit non-zero and say "Cannot listen" both on its
    // error output and in its own log.
    auto first = std::make_unique<ServerProcess>();
    const int port = first->Port();
    TcrROClient client;
    client.GetService(first->Host(), port);
    // This call leaves a kept-alive connection open, so stopping the first server has to close a
    // connection on the port.
    client.GetRelayService()->ybBindingMobil();

    const test::TempDir other;
    const test::ServerRun second = ServerProcess::RunToExit(
        {QStringLiteral("--port"), QString::number(port), QStringLiteral("--data"),
         other.filePath(QStringLiteral("data"))},
        ServerProcess::Environment(other.filePath(QStringLiteral("runtime")),
                                   other.filePath(QStringLiteral("settings"))),
        10'000);
    EXPECT_NE(second.ExitCode, 0);
    EXPECT_TRUE(second.Errors.contains(u"Cannot listen")) << second.Errors.toStdString();
    // Its log says why too: a server started by the plug-in has nobody reading its errors.
    const QString log =
        QString::fromUtf8(test::readFile(other.filePath(QStringLiteral("data/logs/mvServer.log"))));
    EXPECT_TRUE(log.contains(u"stopped: Cannot listen")) << log.toStdString();

    EXPECT_EQ(first->Stop(), 0);
    // reset destroys the process object before the restart. The restart on the same port must
    // succeed at once.
    first.reset();
    ServerProcessOptions options;
    options.Port = port;
    const ServerProcess restarted(options);
    EXPECT_EQ(restarted.Port(), port);
}

// The signed-in account and operator outlive a restart of the server: the clients that
// signed in go on as that operator, not as the server account's administrator.
TEST(mvServer, TheSignInOutlivesARestart) {
    // Both starts share one data folder, so whatever the first start stores is what the second
    // start loads. Each ServerProcess is destroyed when feeBillAfterStart returns, so the two
    // never run at the same time.
    test::TempDir folder;
    ServerProcessOptions options;
    options.Demo = true;
    options.DataFolder = folder.filePath(QStringLiteral("data"));
    const auto feeBillAfterStart = [&](const std::function<void(IybRService&)>& first) {
        const ServerProcess server(options);
        TcrROClient client;
        client.GetService(server.Host(), server.Port());
        const std::shared_ptr<IybRService> relay = client.GetRelayService();
        first(*relay);
        QString account;
        return relay->ybGetFeeBill(account);
    };
    // Signed in as the operator, who doesn't read the account's bills.
    EXPECT_TRUE(VarIsNull(feeBillAfterStart([](IybRService& relay) {
        // Inside a lambda returning void, a failing ASSERT_TRUE only returns from the lambda. The
        // fee bill is still read afterwards.
        ASSERT_TRUE(relay.ybSetOperator(QStringLiteral("13800138000"), {}, QStringLiteral("操作员"),
                                        QStringLiteral("oper123")));
    })));
    // The second start signs in to nothing, yet the bill is still expected to be null. The
    // operator's sign-in from the first start has to be loaded again.
    EXPECT_TRUE(VarIsNull(feeBillAfterStart([](IybRService&) {})));
}

// Without test controls, a POST to /test/calls answers 403, and Control throws.
TEST(mvServer, TestControlsAreRefusedWithoutTheOption) {
    ServerProcessOptions options;
    options.TestControls = false;
    ServerProcess server(options);
    EXPECT_EQ(server.Status(QStringLiteral("POST"), QStringLiteral("/test/calls"), "{}"), 403);
    EXPECT_THROW(server.Control(QStringLiteral("calls")), std::runtime_error);
}

}  // namespace
}  // namespace yb
