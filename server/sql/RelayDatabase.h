#pragma once

// Runs relay SQL (the client's dialect, split and rewritten by SqlDialect) on one SQLite file,
// admitting only that database's tables, on a writing or a reading connection. The SMS and query
// databases wrap it; the one-pass statement reader takes its statements.

#include "platform/win/SysUtils.h"
#include "server/sql/ProcedureRegistry.h"
#include "server/sql/SqlDialect.h"
#include "server/sql/SqlResultSet.h"
#include "server/sql/SqliteConnection.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace yb {

// Reads the rows of a statement that has columns, stepping it to its end, and keeps them the
// way its caller wants them; of several such statements the last one's rows are the answer.
using SqlStatementReader = std::function<void(sqlite3_stmt*)>;

// A reading connection met a text that would change the database (or call a procedure): it
// ran nothing of it, and the caller runs the text on the writing connection instead.
YB_DECLARE_EXCEPTION(ERelayNeedsWriter, Exception);

// How a connection runs relay SQL: Writer runs every batch of a text in one write
// transaction; Reader, beside the writer on a write-ahead-logged file, reads one snapshot
// and refuses (ERelayNeedsWriter) before running a statement that would write. Both admit
// the same tables and functions, so a text fails the same way on either.
enum class RelayConnectionRole { Writer, Reader };

// Runs relay SQL on one database file: the dialect's batches on a connection of its own
// whose authorizer admits only the listed tables, with the procedures of a registry.
class RelayDatabase {
public:
    // `tables`: the tables relay SQL may reach; `writable`: whether it may change rows.
    RelayDatabase(const QString& path, const QStringList& tables, bool writable,
                  const ProcedureRegistry& procedures,
                  RelayConnectionRole role = RelayConnectionRole::Writer);

    // Runs every batch in one transaction; nothing stays changed when one fails. An empty
    // text succeeds.
    void Execute(const QString& text);
    // Runs the batches like Execute and answers the result set of the last statement that
    // has columns (an empty result set without columns when none has).
    SqlResultSet Query(const QString& text);
    // Query, with the rows of plain statements read by `reader`: answers the result set when
    // the answer came from elsewhere (a procedure, or no statement with columns), none when
    // `reader` read it.
    std::optional<SqlResultSet> Query(const QString& text, const SqlStatementReader& reader);
    // Inserts `rowCount` rows in one transaction, row `row`'s fields.size() values bound into
    // `insert` (parameters 1 ..) by `bindRow`; fields name the table's columns ignoring case. A
    // negative `rowCount` is refused as rows that do not match the fields. Answers the
    // `idField` value of each new row, joined by "," in row order, or "" when `idField` is
    // empty.
    using RowBinder = std::function<void(sqlite3_stmt* insert, qsizetype row)>;
    QString InsertRows(const QString& table, const QString& idField, const QStringList& fields,
                       qsizetype rowCount, const RowBinder& bindRow);

    // Past this time (milliseconds) a text is interrupted and rolled back: EServerSqlError
    // "SQL执行超时".
    void SetTimeLimit(int ms) { timeLimitMs_ = ms > 0 ? ms : DefaultSqlTimeLimitMs; }

private:
    std::optional<SqlResultSet> RunBatches(const QString& text, const SqlStatementReader* reader);
    void RunPlain(const QString& sqliteText, int batchNumber, std::optional<SqlResultSet>& result,
                  const SqlStatementReader* reader);
    void RunStatement(sqlite3_stmt* statement, int batchNumber, std::optional<SqlResultSet>& result,
                      const SqlStatementReader* reader);
    // Starts the read transaction of a reading text, unless started.
    void BeginRead();
    SqlResultSet RunProcedureScript(const SqlProcedureScript& script);
    // A writable table's columns as its schema declares them.
    struct TableShape {
        QString Name;                     // as declared
        QHash<QString, QString> Columns;  // lower-case -> as declared
        QString Identity;                 // the single INTEGER PRIMARY KEY column, if any
    };
    QString TableName(const QString& table);
    // Read once per version of the schema: inserts in batches would otherwise query the
    // schema twice per batch.
    TableShape Shape(const QString& table);
    qint64 SchemaVersion();
    // The prepared insert of that text, kept while the schema and the policy stay as they are.
    sqlite3_stmt* InsertStatement(const QString& text);

    SqliteConnection db_;
    SqliteStatement schemaVersion_;
    qint64 shapesVersion_ = -1;
    qint64 readsVersion_ = -1;
    QHash<QString, TableShape> shapes_;  // by lower-case table name
    SqliteStatementCache inserts_;       // by statement text
    SqliteStatementCache reads_;         // a reading text of one statement
    bool readOpen_ = false;              // BeginRead's transaction is open
    SqliteRelayPolicy policy_;
    bool reader_ = false;
    int timeLimitMs_ = DefaultSqlTimeLimitMs;
    const ProcedureRegistry& procedures_;
};

}  // namespace yb
