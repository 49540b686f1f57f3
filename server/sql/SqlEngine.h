#pragma once

// The databases of one data folder behind the relay's SQL methods. TServerContext owns one; the SQL
// tests drive it directly.

#include "server/sql/ErpDatabase.h"
#include "server/sql/ServerStore.h"
#include "server/sql/SignInThrottle.h"
#include "server/sql/SmsDatabase.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>

namespace yb {

// The databases of the stand-in server under one data folder:
//   sms.db            the SMS database (relay SQL reads and writes its tables),
//   server.db         the server-only store (never reached by relay SQL),
//   erp/<name>.db     one file per query (ERP) database, read-only for relay SQL.
// The relay methods' SQL goes through here; every failure is an EServerSqlError. One thread
// at a time uses an engine, but for ReadSql, which any thread may call at any time.
class SqlEngine {
public:
    explicit SqlEngine(const QString& dataFolder);

    // ybDoSql: every GO batch in one transaction; an empty text succeeds.
    void DoSql(const QString& text);
    // ybOpenSql: the result set of the text on the SMS database.
    SqlResultSet OpenSql(const QString& text);
    // trlOpenSql: the result set of the text on the named query database.
    SqlResultSet TrlOpenSql(const QString& erpDbName, const QString& text);
    // Both with the rows of plain statements read by `reader` (see RelayDatabase::Query).
    std::optional<SqlResultSet> OpenSql(const QString& text, const SqlStatementReader& reader);
    std::optional<SqlResultSet> TrlOpenSql(const QString& erpDbName, const QString& text,
                                           const SqlStatementReader& reader);
    // OpenSql from any thread, beside other calls (SmsDatabase::ReadSql).
    std::optional<SqlResultSet> ReadSql(const QString& text, const SqlStatementReader& reader) {
        return Sms().ReadSql(text, reader);
    }
    // ybDatasetInsertIdentity: the rows in one transaction, each row's values bound by `bindRow`
    // (RelayDatabase::InsertRows); the new `idField` values joined by "," in row order, "" for
    // an empty `idField`.
    QString DatasetInsertIdentity(const QString& table, const QString& idField,
                                  const QStringList& fields, qsizetype rowCount,
                                  const RelayDatabase::RowBinder& bindRow) {
        return Sms().DatasetInsertIdentity(table, idField, fields, rowCount, bindRow);
    }

    // The time a relay SQL text may run before it is interrupted ("SQL执行超时"); set before
    // the engine is shared between threads.
    void SetTimeLimit(int ms);

    // The SMS database is built on a thread of its own while the engine is made and the store
    // is used: the first use waits for it (and raises what made its build fail).
    SmsDatabase& Sms() {
        if (SmsDatabase* sms = sms_.load(std::memory_order_acquire)) return *sms;
        return AwaitSms();
    }
    // Failed sign-ins of the server's methods and of the ERP user checks.
    TSignInThrottle& Throttle() { return throttle_; }
    // The server's clock, for the sign-in throttle and the query databases' reports.
    void SetClock(const std::function<TDateTime()>& clock);
    ServerStore& Store() { return store_; }
    // An existing query database (opened on first use).
    ErpDatabase& Erp(const QString& name);
    // Creates the named query database with the demo data unless it exists.
    void CreateErpDatabase(const QString& name);
    // The same in a data folder before (or while) its engine is made; not beside
    // CreateErpDatabase of the same name unless handed over by SetErpBuild.
    static void CreateErpDatabaseIn(const QString& dataFolder, const QString& name);
    // A CreateErpDatabaseIn still running on another thread: the query databases are reached
    // (used, created, listed) only once it is done. AwaitErpBuild waits for it and raises
    // what made it fail; both are called before the engine serves calls from several threads.
    void SetErpBuild(std::future<void> build) { erpBuild_ = std::move(build); }
    void AwaitErpBuild() const;
    // The query databases of the data folder, sorted.
    QStringList ErpDatabaseNames() const;
    // The version text of an existing query database.
    void SetErpVersion(const QString& name, const QString& version);

private:
    using SmsBuild = std::shared_future<std::unique_ptr<SmsDatabase>>;
    SqlEngine(const QString& dataFolder, SmsBuild sms);
    SmsDatabase& AwaitSms();
    static QString ErpPath(const QString& dataFolder, const QString& name);

    QString dataFolder_;
    SmsBuild smsBuild_;  // owns the SMS database
    std::once_flag smsAwaited_;
    std::atomic<SmsDatabase*> sms_ = nullptr;
    ServerStore store_;
    QHash<QString, std::shared_ptr<ErpDatabase>> erp_;  // by lower-case name
    std::atomic<int> timeLimitMs_ = DefaultSqlTimeLimitMs;
    TSignInThrottle throttle_;
    std::function<TDateTime()> clock_;
    mutable std::future<void> erpBuild_;
};

}  // namespace yb
