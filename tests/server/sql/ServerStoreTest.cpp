#include "server/sql/ServerSqlError.h"
#include "server/sql/ServerStore.h"
#include "server/sql/SmsDatabase.h"
#include "server/sql/SqlEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace yb {
namespace {

TEST(ServerStoreTest, KeepsPasswordsOnlyAsSaltedHashes) {
    test::TempDir folder;
    const QString path = folder.filePath(QStringLiteral("server.db"));
    qint64 admin = 0;
    qint64 other = 0;
    {
        ServerStore store(path);
        const qint64 account = store.AddAccount(
            {0, QStringLiteral("demo"), QStringLiteral("演示"), QStringLiteral("13900000000")},
            QStringLiteral("acc-pass"));
        admin = store.AddOperator(
            {0, account, QStringLiteral("管理员"), QStringLiteral("13900000001"), true},
            QStringLiteral("same-pass"));
        other = store.AddOperator(
            {0, account, QStringLiteral("操作员"), QStringLiteral("13900000002"), false},
            QStringLiteral("same-pass"));
        store.SetSecret(QStringLiteral("DBPassword"), QStringLiteral("sql-pass"));
        store.SetSetting(QStringLiteral("QueryDBName"), QStringLiteral("demo"));
    }
    const QByteArray bytes = test::readFile(path);
    for (const char* secret : {"acc-pass", "same-pass", "sql-pass"}) {
        EXPECT_FALSE(bytes.contains(secret)) << secret;
    }

    ServerStore store(path);
    const auto account = store.FindAccount(QStringLiteral("DEMO "));
    ASSERT_TRUE(account.has_value());
    EXPECT_TRUE(store.CheckAccountPassword(account->Id, QStringLiteral("acc-pass")));
    EXPECT_FALSE(store.CheckAccountPassword(account->Id, QStringLiteral("Acc-pass")));
    EXPECT_TRUE(store.CheckOperatorPassword(admin, QStringLiteral("same-pass")));
    EXPECT_TRUE(store.CheckOperatorPassword(other, QStringLiteral("same-pass")));
    store.SetOperatorPassword(other, QStringLiteral("new-pass"));
    EXPECT_FALSE(store.CheckOperatorPassword(other, QStringLiteral("same-pass")));
    EXPECT_TRUE(store.CheckOperatorPassword(other, QStringLiteral("new-pass")));
    EXPECT_TRUE(store.OperatorById(admin)->IsAdmin);
    EXPECT_EQ(store.FindOperatorByMobile(account->Id, QStringLiteral("13900000002"))->Id, other);
    EXPECT_EQ(store.Operators(account->Id).size(), 2);

    EXPECT_TRUE(store.HasSecret(QStringLiteral("DBPassword")));
    EXPECT_TRUE(store.CheckSecret(QStringLiteral("DBPassword"), QStringLiteral("sql-pass")));
    EXPECT_FALSE(store.CheckSecret(QStringLiteral("DBPassword"), QStringLiteral("other")));
    EXPECT_EQ(store.Setting(QStringLiteral("QueryDBName")), QStringLiteral("demo"));
    EXPECT_EQ(store.Setting(QStringLiteral("DBPassword")), std::nullopt);
    EXPECT_EQ(store.Setting(QStringLiteral("Missing")), std::nullopt);
}

int FileMode(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 0777);
}

// server.db and sms.db log ahead and sync at checkpoints only; the store's -wal and -shm
// files are owner-only like the store, also when an older server left the store readable.
TEST(ServerStoreTest, DatabasesLogAheadAndTheStoreStaysOwnerOnly) {
    test::TempDir folder;
    const QString store = folder.filePath(QStringLiteral("server.db"));
    const QString sms = folder.filePath(QStringLiteral("sms.db"));
    { SqlEngine first(folder.path()); }
    ASSERT_EQ(::chmod(QFile::encodeName(store).constData(), 0644), 0);

    SqlEngine engine(folder.path());
    engine.Store().SetSetting(QStringLiteral("Probe"), QStringLiteral("1"));
    engine.DoSql(QStringLiteral("INSERT INTO sms_Template_Type (TypeName) VALUES ('x')"));
    for (sqlite3* db : {engine.Store().Handle(), engine.Sms().Handle()}) {
        EXPECT_EQ(QuerySqlite(db, QStringLiteral("PRAGMA journal_mode")).Rows[0][0].toString(),
                  QStringLiteral("wal"));
        EXPECT_EQ(QuerySqlite(db, QStringLiteral("PRAGMA synchronous")).Rows[0][0].toInt(), 1);
    }
    for (const char* suffix : {"", "-wal", "-shm"}) {
        EXPECT_EQ(FileMode(store + QLatin1String(suffix)), 0600) << suffix;
        EXPECT_EQ(FileMode(sms + QLatin1String(suffix)), FileMode(sms)) << suffix;
    }
}

// A new database file is built whole under another name and renamed into place: a build that
// fails, or one a stopped server left behind, leaves no file that would pass for the
// database, and the next start builds it afresh.
TEST(ServerStoreTest, NewDatabaseFilesAppearOnlyWhole) {
    test::TempDir folder;
    const QString path = folder.filePath(QStringLiteral("sms.db"));
    EXPECT_THROW(BuildSqliteFile(path, 0644, true,
                                 [](sqlite3* db) {
                                     ExecSqlite(db, "CREATE TABLE half (x)");
                                     throw EServerSqlError(QStringLiteral("stopped"));
                                 }),
                 EServerSqlError);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));

    QFile left(path + QStringLiteral(".new"));
    ASSERT_TRUE(left.open(QIODevice::WriteOnly));
    left.write("a build a killed server left");
    left.close();
    SqlEngine engine(folder.path());
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".new")));
    EXPECT_EQ(engine.OpenSql(QStringLiteral("SELECT count(*) FROM sms_IMDefine")).Rows[0][0], 7);
    EXPECT_EQ(FileMode(folder.filePath(QStringLiteral("server.db"))), 0600);
}

// A new database is built where it lies, in one transaction with its schema mark: a server
// killed half-way through the build leaves a file without the mark, which the next opening
// builds whole (seeded once), and a failed build leaves nothing of itself.
TEST(ServerStoreTest, ABuildCutShortIsBuiltWholeByTheNextOpening) {
    test::TempDir folder;
    const QString path = folder.filePath(QStringLiteral("sms.db"));
    // A table of the schema's name but not its columns, then the kill.
    const auto halfBuild = [](sqlite3* db) {
        ExecSqlite(db, "CREATE TABLE sms_Contactor (Stray INTEGER)");
        ExecSqlite(db, "INSERT INTO sms_Contactor VALUES (1)");
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const SqliteConnection db = OpenSqlite(path, SqliteOpenMode::Create);
        UseWriteAheadLog(db.get(), 1, [&halfBuild](sqlite3* building) {
            halfBuild(building);
            ::kill(::getpid(), SIGKILL);
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_TRUE(QFile::exists(path));

    {
        const SqliteConnection db = OpenSqlite(path, SqliteOpenMode::Create);
        EXPECT_THROW(UseWriteAheadLog(db.get(), 1,
                                      [&halfBuild](sqlite3* building) {
                                          halfBuild(building);
                                          throw EServerSqlError(QStringLiteral("stopped"));
                                      }),
                     EServerSqlError);
        EXPECT_EQ(QuerySqlite(db.get(), QStringLiteral("SELECT count(*) FROM sqlite_schema"))
                      .Rows[0][0]
                      .toInt(),
                  0);
    }
    for (int opening = 0; opening < 2; ++opening) {
        SmsDatabase sms(path);
        EXPECT_EQ(QuerySqlite(sms.Handle(), QStringLiteral("PRAGMA user_version")).Rows[0][0], 1);
        EXPECT_EQ(sms.OpenSql(QStringLiteral("SELECT count(*) FROM sms_IMDefine")).Rows[0][0], 7);
        EXPECT_EQ(
            sms.OpenSql(QStringLiteral("SELECT count(FullName) FROM sms_Contactor")).Rows[0][0], 0);
    }
}

// The SMS database is built beside the store: an engine over a damaged sms.db is made, and
// every use of the SMS database raises the damage.
TEST(ServerStoreTest, ADamagedSmsDatabaseIsRaisedByEachUse) {
    test::TempDir folder;
    QFile damaged(folder.filePath(QStringLiteral("sms.db")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();
    SqlEngine engine(folder.path());
    engine.Store().SetSetting(QStringLiteral("Probe"), QStringLiteral("1"));
    for (int use = 0; use < 2; ++use) {
        EXPECT_THROW(engine.OpenSql(QStringLiteral("SELECT 1")), EServerSqlError) << use;
    }
}

// A time limit set while the SMS database is still being built holds for it once it is there.
TEST(ServerStoreTest, ATimeLimitSetDuringTheBuildHoldsForTheSmsDatabase) {
    test::TempDir folder;
    SqlEngine engine(folder.path());
    engine.SetTimeLimit(200);
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(engine.OpenSql(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                               "SELECT x+1 FROM c) SELECT count(*) FROM c")),
                 EServerSqlError);
    // Far below the default limit of ten seconds.
    EXPECT_LT(timer.elapsed(), 5000);
}

// A file of an older server (no schema mark) gets the tables it lacks when the store opens
// it; a marked file is left as it is.
TEST(ServerStoreTest, OpensAnOlderFileWithTheTablesItLacks) {
    test::TempDir folder;
    const QString path = folder.filePath(QStringLiteral("server.db"));
    const auto tableCount = [&path] {
        const ServerStore store(path);
        return QuerySqlite(store.Handle(),
                           QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type='table' "
                                          "AND name='PublicTemplate'"))
            .Rows[0][0]
            .toInt();
    };
    ASSERT_EQ(tableCount(), 1);
    {
        const ServerStore store(path);
        ExecSqlite(store.Handle(), "DROP TABLE PublicTemplate");
    }
    EXPECT_EQ(tableCount(), 0);  // marked: not looked at again
    {
        const ServerStore store(path);
        ExecSqlite(store.Handle(), "PRAGMA user_version=0");
    }
    EXPECT_EQ(tableCount(), 1);

    // A file of the first version lacks the indexes of the address-book copies.
    const auto copyIndexes = [&path] {
        const ServerStore store(path);
        return QuerySqlite(store.Handle(),
                           QStringLiteral("SELECT count(*) FROM sqlite_schema WHERE type='index' "
                                          "AND tbl_name LIKE 'ContactCopy%' AND sql LIKE "
                                          "'%(OperatorId, Seq)%'"))
            .Rows[0][0]
            .toInt();
    };
    {
        const ServerStore store(path);
        ExecSqlite(store.Handle(),
                   "DROP INDEX ContactCopyContactorBySeq; DROP INDEX ContactCopyGroupBySeq; DROP "
                   "INDEX ContactCopyLinkBySeq; PRAGMA user_version=1");
    }
    EXPECT_EQ(copyIndexes(), 3);
}

}  // namespace
}  // namespace yb
