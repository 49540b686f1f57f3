#pragma once

// Thin RAII and helpers over SQLite: connections, statements, transactions, binding, reading rows,
// the name collation. Everything in server/ that touches a database uses it.

#include "server/sql/SqlResultSet.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace yb {

struct SqliteConnectionCloser {
    void operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }
};
struct SqliteStatementFinalizer {
    void operator()(sqlite3_stmt* statement) const noexcept { sqlite3_finalize(statement); }
};
using SqliteConnection = std::unique_ptr<sqlite3, SqliteConnectionCloser>;
using SqliteStatement = std::unique_ptr<sqlite3_stmt, SqliteStatementFinalizer>;

enum class SqliteOpenMode { Create, ReadWrite, ReadOnly };

// The collation of name columns: case-insensitive and blind to trailing blanks, the way the
// original database server compares names.
inline constexpr const char* SqliteNameCollation = "YB_NAME";

// Opens a database file with the collation and the dialect's helper functions registered.
SqliteConnection OpenSqlite(const QString& path, SqliteOpenMode mode);

// Write-ahead logging, synced at checkpoints only: a commit survives the process being killed
// (not a power cut), and needs no fsync of its own. The mode stays with the file; the sync
// level is set on every connection that writes.
void UseWriteAheadLog(sqlite3* db);
void SyncAtCheckpoints(sqlite3* db);
// UseWriteAheadLog on a file that gets its tables where it lies: unless the file carries the
// schema mark `version` (user_version), `build` runs in one transaction that also sets the
// mark, without syncs. A build cut short (killed, power cut) leaves the file without the
// mark, and the next opening builds it again; the built pages stay in the log until a
// checkpoint, which syncs them.
void UseWriteAheadLog(sqlite3* db, int version, const std::function<void(sqlite3*)>& build);

// When `path` does not exist: builds the database under another name with `build` (journal in
// memory, no syncs while building), syncs it once and renames it into place, so that a server
// stopped half-way leaves no file that would pass for the database; `fileMode` is the new
// file's mode, `writeAheadLog` leaves it in that journal mode. Answers `path`.
const QString& BuildSqliteFile(const QString& path, int fileMode, bool writeAheadLog,
                               const std::function<void(sqlite3*)>& build);

// Raises EServerSqlError with the context and SQLite's generic text for the error code
// (never the statement or its values).
[[noreturn]] void ThrowSqliteError(sqlite3* db, int code, const QString& context);

// Trusted statements of the server's own code.
void ExecSqlite(sqlite3* db, const char* sql);
SqliteStatement PrepareSqlite(sqlite3* db, const QString& sql);
void BindSqliteValue(sqlite3_stmt* statement, int index, const QVariant& value);
void BindSqliteValues(sqlite3_stmt* statement, const QVariantList& values);
// Binds row after row into one statement as BindSqliteValue does, but a text goes through a
// buffer that each parameter keeps: no allocation per cell on tens of thousands of rows. A
// bound text stays valid until the same parameter is bound again.
class SqliteRowBinder {
public:
    void Bind(sqlite3_stmt* statement, int index, const QVariant& value);
    // A text given as its UTF-16 units, little-endian and not necessarily aligned (a packet's
    // bytes): bound as Bind binds the same QString.
    void BindUtf16(sqlite3_stmt* statement, int index, QByteArrayView utf16le);

private:
    void bindText(sqlite3_stmt* statement, int index, QStringView text);
    // The parameter's buffer, large enough for `units` UTF-16 units as UTF-8.
    QByteArray& utf8Buffer(int index, qsizetype units);
    static void bindUtf8(sqlite3_stmt* statement, int index, const QByteArray& buffer,
                         qsizetype length);

    std::vector<QByteArray> buffers_;  // by parameter index
    QString units_;                    // BindUtf16's text, reused
};
// True while a row is ready, false when done.
bool StepSqlite(sqlite3_stmt* statement);
// Runs a trusted statement with bound values and answers its rows.
SqlResultSet QuerySqlite(sqlite3* db, const QString& sql, const QVariantList& values = {});
void ExecuteSqlite(sqlite3* db, const QString& sql, const QVariantList& values = {});

// Steps a prepared statement to its end and collects its rows with typed columns.
SqlResultSet ReadSqliteResult(sqlite3_stmt* statement);

// The default time a relay SQL text may run (milliseconds).
inline constexpr int DefaultSqlTimeLimitMs = 10'000;
// Every connection caps texts and blobs (values and SQL statements) at this many bytes.
inline constexpr int SqliteMaxLength = 16 * 1024 * 1024;
// How ReadSqliteResult types a column: from its declared type ("VARCHAR(50)", "INTEGER",
// ...; none when nothing or nothing known is declared), changed by the values it holds.
struct SqlDeclaredType {
    std::optional<SqlFieldType> Type;
    int Size = 0;  // the declared size, 0 when none
};
SqlDeclaredType ParseSqlDeclaredType(const char* declared);
// The size of a text column without a declared size, when its values are not longer.
inline constexpr int SqlDefaultTextSize = 255;
// A column value as SQLite holds it, and as ReadSqliteResult gives it for a column `type`.
QVariant SqliteRawValue(sqlite3_stmt* statement, int column);
QVariant ConvertSqliteValue(const QVariant& raw, SqlFieldType type);

// What relay SQL may do on a connection; installed as the connection's authorizer.
// While Active, only reading (and, when Writable, changing rows of) the listed tables is
// allowed, calling only the functions of SqliteRelayFunctions(); schema changes, PRAGMA,
// ATTACH, transactions and anything else are refused.
struct SqliteRelayPolicy {
    QSet<QString> Tables;  // lower-case names
    bool Writable = false;
    bool Active = false;

    bool operator==(const SqliteRelayPolicy&) const = default;
};
void InstallRelayPolicy(sqlite3* db, SqliteRelayPolicy* policy);
// The SQL functions relay SQL may call (lower-case): those of the client's SQL texts and of
// the dialect's translation.
const QSet<QString>& SqliteRelayFunctions();

// Relay statements kept prepared for the next call of the same text. The authorizer judges a
// statement while it is prepared (and again when SQLite prepares it anew after a schema
// change), not when it runs: a kept statement serves only under the policy it was prepared
// under, and a changed policy drops them all. Whoever runs a kept statement resets it and
// clears its bindings on every way out.
class SqliteStatementCache {
public:
    // The statement kept for `sql`, prepared under a policy equal to `policy`; null if none.
    sqlite3_stmt* Find(const SqliteRelayPolicy& policy, const QString& sql);
    // Keeps `statement`, prepared from `sql` under `policy`, and answers it.
    sqlite3_stmt* Keep(const SqliteRelayPolicy& policy, const QString& sql,
                       SqliteStatement statement);
    void Clear() { statements_.clear(); }

private:
    static constexpr std::size_t Capacity = 32;
    SqliteRelayPolicy policy_;
    std::unordered_map<QString, SqliteStatement> statements_;
};

// Interrupts the connection's statements once `ms` milliseconds have passed, for the lifetime
// of the object; TimedOut() tells whether it did.
class SqliteDeadline {
public:
    SqliteDeadline(sqlite3* db, int ms);
    ~SqliteDeadline();
    SqliteDeadline(const SqliteDeadline&) = delete;
    SqliteDeadline& operator=(const SqliteDeadline&) = delete;
    bool TimedOut() const { return timedOut_; }

private:
    static int Check(void* self);
    sqlite3* db_;
    std::chrono::steady_clock::time_point deadline_;
    bool timedOut_ = false;
};

// Switches the policy on for the lifetime of the object.
class RelayPolicyScope {
public:
    explicit RelayPolicyScope(SqliteRelayPolicy& policy) : policy_(policy) {
        policy_.Active = true;
    }
    ~RelayPolicyScope() { policy_.Active = false; }
    RelayPolicyScope(const RelayPolicyScope&) = delete;
    RelayPolicyScope& operator=(const RelayPolicyScope&) = delete;

private:
    SqliteRelayPolicy& policy_;
};

// BEGIN IMMEDIATE on creation; rolls back unless committed.
class SqliteTransaction {
public:
    explicit SqliteTransaction(sqlite3* db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void Commit();

private:
    sqlite3* db_;
    bool done_ = false;
};

}  // namespace yb
