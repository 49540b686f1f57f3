#include "server/sql/ServerStore.h"

#include "platform/win/Variants.h"
#include "server/sql/PasswordHash.h"

namespace yb {

namespace {

constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS Account (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Account VARCHAR(50) COLLATE YB_NAME NOT NULL UNIQUE,
  Name VARCHAR(100) COLLATE YB_NAME NOT NULL DEFAULT '',
  Mobile VARCHAR(20) COLLATE YB_NAME NOT NULL DEFAULT '',
  PasswordSalt BLOB NOT NULL,
  PasswordHash BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS Operator (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountId INTEGER NOT NULL REFERENCES Account(Id),
  Name VARCHAR(50) COLLATE YB_NAME NOT NULL DEFAULT '',
  Mobile VARCHAR(20) COLLATE YB_NAME NOT NULL DEFAULT '',
  IsAdmin BIT NOT NULL DEFAULT 0,
  PasswordSalt BLOB NOT NULL,
  PasswordHash BLOB NOT NULL,
  UNIQUE (AccountId, Mobile));
CREATE TABLE IF NOT EXISTS Setting (
  Name VARCHAR(100) COLLATE YB_NAME PRIMARY KEY,
  Value TEXT,
  SecretSalt BLOB,
  SecretHash BLOB);
)sql";

ServerAccount AccountFromRow(const QVariantList& row) {
    return {row[0].toLongLong(), row[1].toString(), row[2].toString(), row[3].toString()};
}

ServerOperator OperatorFromRow(const QVariantList& row) {
    return {row[0].toLongLong(), row[1].toLongLong(), row[2].toString(), row[3].toString(),
            VarToBool(row[4])};
}

}  // namespace

ServerStore::ServerStore(const QString& path) : db_(OpenSqlite(path, SqliteOpenMode::Create)) {
    ExecSqlite(db_.get(), "PRAGMA foreign_keys=ON");
    ExecSqlite(db_.get(), Schema);
}

qint64 ServerStore::AddAccount(const ServerAccount& account, const QString& password) {
    const PasswordHash hash = HashPassword(password);
    ExecuteSqlite(db_.get(),
                  QStringLiteral("INSERT INTO Account (Account, Name, Mobile, PasswordSalt, "
                                 "PasswordHash) VALUES (?, ?, ?, ?, ?)"),
                  {account.Account, account.Name, account.Mobile, hash.Salt, hash.Hash});
    return sqlite3_last_insert_rowid(db_.get());
}

std::optional<ServerAccount> ServerStore::FindAccount(const QString& account) const {
    const SqlResultSet rows = QuerySqlite(
        db_.get(),
        QStringLiteral("SELECT Id, Account, Name, Mobile FROM Account WHERE Account = ?"),
        {account});
    if (rows.Rows.isEmpty()) return std::nullopt;
    return AccountFromRow(rows.Rows[0]);
}

std::optional<ServerAccount> ServerStore::AccountById(qint64 id) const {
    const SqlResultSet rows = QuerySqlite(
        db_.get(), QStringLiteral("SELECT Id, Account, Name, Mobile FROM Account WHERE Id = ?"),
        {id});
    if (rows.Rows.isEmpty()) return std::nullopt;
    return AccountFromRow(rows.Rows[0]);
}

bool ServerStore::CheckHash(const QString& table, const QString& where, const QVariantList& key,
                            const QString& password) const {
    const SqlResultSet rows = QuerySqlite(
        db_.get(),
        QStringLiteral("SELECT PasswordSalt, PasswordHash FROM %1 WHERE %2").arg(table, where),
        key);
    return !rows.Rows.isEmpty() &&
           VerifyPassword(password, rows.Rows[0][0].toByteArray(), rows.Rows[0][1].toByteArray());
}

bool ServerStore::CheckAccountPassword(qint64 accountId, const QString& password) const {
    return CheckHash(QStringLiteral("Account"), QStringLiteral("Id = ?"), {accountId}, password);
}

void ServerStore::SetAccountPassword(qint64 accountId, const QString& password) {
    const PasswordHash hash = HashPassword(password);
    ExecuteSqlite(
        db_.get(),
        QStringLiteral("UPDATE Account SET PasswordSalt = ?, PasswordHash = ? WHERE Id = ?"),
        {hash.Salt, hash.Hash, accountId});
}

qint64 ServerStore::AddOperator(const ServerOperator& oper, const QString& password) {
    const PasswordHash hash = HashPassword(password);
    ExecuteSqlite(db_.get(),
                  QStringLiteral("INSERT INTO Operator (AccountId, Name, Mobile, IsAdmin, "
                                 "PasswordSalt, PasswordHash) VALUES (?, ?, ?, ?, ?, ?)"),
                  {oper.AccountId, oper.Name, oper.Mobile, oper.IsAdmin, hash.Salt, hash.Hash});
    return sqlite3_last_insert_rowid(db_.get());
}

std::optional<ServerOperator> ServerStore::OperatorById(qint64 id) const {
    const SqlResultSet rows = QuerySqlite(
        db_.get(),
        QStringLiteral("SELECT Id, AccountId, Name, Mobile, IsAdmin FROM Operator WHERE Id = ?"),
        {id});
    if (rows.Rows.isEmpty()) return std::nullopt;
    return OperatorFromRow(rows.Rows[0]);
}

std::optional<ServerOperator> ServerStore::FindOperatorByMobile(qint64 accountId,
                                                                const QString& mobile) const {
    const SqlResultSet rows =
        QuerySqlite(db_.get(),
                    QStringLiteral("SELECT Id, AccountId, Name, Mobile, IsAdmin FROM Operator "
                                   "WHERE AccountId = ? AND Mobile = ?"),
                    {accountId, mobile});
    if (rows.Rows.isEmpty()) return std::nullopt;
    return OperatorFromRow(rows.Rows[0]);
}

QList<ServerOperator> ServerStore::Operators(qint64 accountId) const {
    const SqlResultSet rows =
        QuerySqlite(db_.get(),
                    QStringLiteral("SELECT Id, AccountId, Name, Mobile, IsAdmin FROM Operator "
                                   "WHERE AccountId = ? ORDER BY Id"),
                    {accountId});
    QList<ServerOperator> result;
    for (const auto& row : rows.Rows)
        result.append(OperatorFromRow(row));
    return result;
}

bool ServerStore::CheckOperatorPassword(qint64 operatorId, const QString& password) const {
    return CheckHash(QStringLiteral("Operator"), QStringLiteral("Id = ?"), {operatorId}, password);
}

void ServerStore::SetOperatorPassword(qint64 operatorId, const QString& password) {
    const PasswordHash hash = HashPassword(password);
    ExecuteSqlite(
        db_.get(),
        QStringLiteral("UPDATE Operator SET PasswordSalt = ?, PasswordHash = ? WHERE Id = ?"),
        {hash.Salt, hash.Hash, operatorId});
}

std::optional<QString> ServerStore::Setting(const QString& name) const {
    const SqlResultSet rows = QuerySqlite(
        db_.get(), QStringLiteral("SELECT Value FROM Setting WHERE Name = ? AND Value IS NOT NULL"),
        {name});
    if (rows.Rows.isEmpty()) return std::nullopt;
    return rows.Rows[0][0].toString();
}

void ServerStore::SetSetting(const QString& name, const QString& value) {
    ExecuteSqlite(db_.get(),
                  QStringLiteral("INSERT INTO Setting (Name, Value) VALUES (?, ?) "
                                 "ON CONFLICT (Name) DO UPDATE SET Value = excluded.Value"),
                  {name, value});
}

bool ServerStore::HasSecret(const QString& name) const {
    return !QuerySqlite(
                db_.get(),
                QStringLiteral("SELECT 1 FROM Setting WHERE Name = ? AND SecretHash IS NOT NULL"),
                {name})
                .Rows.isEmpty();
}

bool ServerStore::CheckSecret(const QString& name, const QString& value) const {
    const SqlResultSet rows =
        QuerySqlite(db_.get(),
                    QStringLiteral("SELECT SecretSalt, SecretHash FROM Setting WHERE Name = ? AND "
                                   "SecretHash IS NOT NULL"),
                    {name});
    return !rows.Rows.isEmpty() &&
           VerifyPassword(value, rows.Rows[0][0].toByteArray(), rows.Rows[0][1].toByteArray());
}

void ServerStore::SetSecret(const QString& name, const QString& value) {
    const PasswordHash hash = HashPassword(value);
    ExecuteSqlite(
        db_.get(),
        QStringLiteral("INSERT INTO Setting (Name, SecretSalt, SecretHash) VALUES (?, ?, ?) "
                       "ON CONFLICT (Name) DO UPDATE SET SecretSalt = excluded.SecretSalt, "
                       "SecretHash = excluded.SecretHash"),
        {name, hash.Salt, hash.Hash});
}

}  // namespace yb
