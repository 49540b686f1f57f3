#pragma once

// The SMS database the client works on through relay SQL. SqlEngine opens it; the benchmarks build
// one directly.

#include "server/sql/ProcedureRegistry.h"
#include "server/sql/RelayDatabase.h"
#include "server/sql/SqliteConnection.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace yb {

// The SMS database (sms.db): the tables the client reaches through ybOpenSql, ybDoSql and
// ybDatasetInsertIdentity. A new file gets the schema and the seed (query codes, notice
// definitions).
class SmsDatabase {
public:
    // Opens the file, building it when it has no schema yet.
    explicit SmsDatabase(const QString& path);

    // The tables relay SQL may use.
    static const QStringList& TableNames();

    void DoSql(const QString& text);
    SqlResultSet OpenSql(const QString& text);
    std::optional<SqlResultSet> OpenSql(const QString& text, const SqlStatementReader& reader);
    // OpenSql on a reading connection of its own, from any thread and beside everything else:
    // raises ERelayNeedsWriter, having run nothing, for a text that would write (OpenSql
    // runs it then, one at a time with the other writers).
    std::optional<SqlResultSet> ReadSql(const QString& text, const SqlStatementReader& reader);
    QString DatasetInsertIdentity(const QString& table, const QString& idField,
                                  const QStringList& fields, qsizetype rowCount,
                                  const RelayDatabase::RowBinder& bindRow) {
        return relay_->InsertRows(table, idField, fields, rowCount, bindRow);
    }

    // The time a relay SQL text may run (milliseconds).
    void SetTimeLimit(int ms);

    // The server's own connection (no authorizer) for the server's methods.
    sqlite3* Handle() const { return db_.get(); }

private:
    std::unique_ptr<RelayDatabase> TakeReader();
    void ReturnReader(std::unique_ptr<RelayDatabase> reader);

    QString path_;
    SqliteConnection db_;
    ProcedureRegistry procedures_;  // the SMS database has none
    std::unique_ptr<RelayDatabase> relay_;
    std::atomic<int> timeLimitMs_ = DefaultSqlTimeLimitMs;
    // Reading connections not in use: as many as calls ever read at once.
    std::mutex readersMutex_;
    std::vector<std::unique_ptr<RelayDatabase>> readers_;
};

}  // namespace yb
