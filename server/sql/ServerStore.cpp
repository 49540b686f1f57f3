/*
 * Keeps the server's accounts, operators, pending passwords and settings in one SQLite file,
 * opened in write-ahead-log mode with foreign keys on. The constructor first makes the file
 * owner-only, then opens it and has UseWriteAheadLog run CreateSchema for a file whose mark is
 * below SchemaVersion; the seal key comes from server.key in the same directory. Passwords,
 * pending passwords and secrets are stored only as a salt and hash from HashPassword and checked
 * with VerifyPassword. A setting may instead hold a plain value or one sealed by TSealedTextKey,
 * which SealedSetting opens again.
 */
#include "server/sql/ServerStore.h"

#include "platform/win/Variants.h"
#include "server/sql/PasswordHash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace yb {

namespace {

// Every table is created with IF NOT EXISTS, so running this on an older file adds only the tables
// it lacks; the closing INSERT OR IGNORE statements then give each existing account and operator
// its state row without touching rows already there.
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
CREATE TABLE IF NOT EXISTS AccountState (
  AccountId INTEGER PRIMARY KEY REFERENCES Account(Id),
  TotalBuy INTEGER NOT NULL DEFAULT 0,
  TotalSend INTEGER NOT NULL DEFAULT 0,
  Remain INTEGER NOT NULL DEFAULT 0,
  ChargeTotal REAL NOT NULL DEFAULT 0,
  LastPayDate VARCHAR(19) NOT NULL DEFAULT '',
  RemainingAlarm INTEGER NOT NULL DEFAULT 0,
  AccountType INTEGER NOT NULL DEFAULT 1,
  Attr INTEGER NOT NULL DEFAULT 0,
  Contact VARCHAR(50) NOT NULL DEFAULT '',
  Email VARCHAR(100) NOT NULL DEFAULT '',
  Phone VARCHAR(50) NOT NULL DEFAULT '',
  IMNo VARCHAR(50) NOT NULL DEFAULT '',
  SmsQuery BIT NOT NULL DEFAULT 1,
  AgentId INTEGER REFERENCES Account(Id),
  FiledBy VARCHAR(50) NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS OperatorState (
  OperatorId INTEGER PRIMARY KEY REFERENCES Operator(Id) ON DELETE CASCADE,
  Remaining INTEGER NOT NULL DEFAULT -1,
  SendId VARCHAR(20) NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS VerifyCode (
  Mobile VARCHAR(20) COLLATE YB_NAME PRIMARY KEY,
  CodeSalt BLOB NOT NULL,
  CodeHash BLOB NOT NULL,
  Created REAL NOT NULL);
CREATE TABLE IF NOT EXISTS PrepaidCard (
  CardNo VARCHAR(50) COLLATE YB_NAME PRIMARY KEY,
  PasswordSalt BLOB NOT NULL,
  PasswordHash BLOB NOT NULL,
  Messages INTEGER NOT NULL,
  Money REAL NOT NULL,
  UsedBy INTEGER REFERENCES Account(Id),
  UsedTime REAL);
CREATE TABLE IF NOT EXISTS Payment (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountId INTEGER NOT NULL REFERENCES Account(Id),
  CardNo VARCHAR(50) NOT NULL DEFAULT '',
  Money REAL NOT NULL,
  Messages INTEGER NOT NULL,
  Online BIT NOT NULL DEFAULT 0,
  ChargeTime REAL NOT NULL);
CREATE TABLE IF NOT EXISTS Present (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountId INTEGER NOT NULL REFERENCES Account(Id),
  Count INTEGER NOT NULL,
  GiveTime REAL NOT NULL,
  ExpireCutCount INTEGER NOT NULL DEFAULT 0,
  ExpireTime REAL NOT NULL);
CREATE TABLE IF NOT EXISTS Outbox (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountId INTEGER NOT NULL DEFAULT 0,
  OperatorId INTEGER NOT NULL DEFAULT 0,
  Kind VARCHAR(20) NOT NULL,
  SPCode VARCHAR(30) NOT NULL DEFAULT '',
  Mobiles TEXT NOT NULL,
  Content TEXT NOT NULL,
  Parts INTEGER NOT NULL DEFAULT 0,
  Charged INTEGER NOT NULL DEFAULT 0,
  SendTime REAL NOT NULL);
CREATE TABLE IF NOT EXISTS SmsGroup (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountId INTEGER NOT NULL REFERENCES Account(Id),
  GroupName VARCHAR(50) NOT NULL,
  SPCode VARCHAR(30) NOT NULL DEFAULT '',
  Enabled BIT NOT NULL DEFAULT 1,
  GroupNameSend BIT NOT NULL DEFAULT 0,
  CreateTime REAL NOT NULL);
CREATE TABLE IF NOT EXISTS SmsGroupMember (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  GroupId INTEGER NOT NULL REFERENCES SmsGroup(Id) ON DELETE CASCADE,
  Name VARCHAR(50) NOT NULL DEFAULT '',
  Mobile VARCHAR(20) COLLATE YB_NAME NOT NULL,
  AllowSend BIT NOT NULL DEFAULT 1,
  Enabled BIT NOT NULL DEFAULT 1,
  UNIQUE (GroupId, Mobile));
CREATE TABLE IF NOT EXISTS SmsGroupMessage (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  GroupId INTEGER NOT NULL REFERENCES SmsGroup(Id) ON DELETE CASCADE,
  MsgTime REAL NOT NULL,
  SendName VARCHAR(50) NOT NULL DEFAULT '',
  Content TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS SmsSign (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountId INTEGER NOT NULL REFERENCES Account(Id),
  Sign VARCHAR(100) NOT NULL);
CREATE TABLE IF NOT EXISTS PublicTemplateType (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  Name VARCHAR(50) NOT NULL);
CREATE TABLE IF NOT EXISTS PublicTemplate (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  TypeId INTEGER NOT NULL REFERENCES PublicTemplateType(Id),
  Content TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS ContactCopy (
  OperatorId INTEGER PRIMARY KEY,
  UploadTime REAL NOT NULL);
CREATE TABLE IF NOT EXISTS ContactCopyContactor (
  OperatorId INTEGER NOT NULL REFERENCES ContactCopy(OperatorId) ON DELETE CASCADE,
  Seq INTEGER NOT NULL,
  Id INTEGER, FullName TEXT, NickName TEXT, Sex TEXT, Mobile TEXT, Phone TEXT, Company TEXT,
  Department TEXT, Duty TEXT, Birthday TEXT, Comment TEXT);
CREATE TABLE IF NOT EXISTS ContactCopyGroup (
  OperatorId INTEGER NOT NULL REFERENCES ContactCopy(OperatorId) ON DELETE CASCADE,
  Seq INTEGER NOT NULL,
  Id INTEGER, FullName TEXT, Comment TEXT);
CREATE TABLE IF NOT EXISTS ContactCopyLink (
  OperatorId INTEGER NOT NULL REFERENCES ContactCopy(OperatorId) ON DELETE CASCADE,
  Seq INTEGER NOT NULL,
  GroupId INTEGER, ContactorId INTEGER);
-- A copy is read in its order and replaced whole: without these each download sorts it.
CREATE INDEX IF NOT EXISTS ContactCopyContactorBySeq ON ContactCopyContactor (OperatorId, Seq);
CREATE INDEX IF NOT EXISTS ContactCopyGroupBySeq ON ContactCopyGroup (OperatorId, Seq);
CREATE INDEX IF NOT EXISTS ContactCopyLinkBySeq ON ContactCopyLink (OperatorId, Seq);
CREATE TABLE IF NOT EXISTS Broadcast (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountId INTEGER NOT NULL REFERENCES Account(Id),
  OperatorId INTEGER NOT NULL DEFAULT 0,
  Content TEXT NOT NULL,
  BroadcastType INTEGER NOT NULL,
  CreateTime REAL NOT NULL,
  FinishTime REAL NOT NULL);
CREATE TABLE IF NOT EXISTS PendingPassword (
  OperatorId INTEGER PRIMARY KEY REFERENCES Operator(Id),
  PasswordSalt BLOB NOT NULL,
  PasswordHash BLOB NOT NULL,
  Expires REAL NOT NULL);
INSERT OR IGNORE INTO AccountState (AccountId) SELECT Id FROM Account;
INSERT OR IGNORE INTO OperatorState (OperatorId) SELECT Id FROM Operator;
)sql";

// A type with fewer than three templates fills the remaining slots with nullptr, which the seeding
// loop skips.
struct TemplateSeed {
    const char* Type;
    const char* Contents[3];
};

// The public templates every account can read.
constexpr TemplateSeed PublicTemplates[] = {
    {"节日祝福",
     {"新春佳节，祝您和家人身体健康，万事如意！", "中秋月圆，祝您阖家团圆，幸福美满！",
      "国庆快乐！感谢您一直以来的支持与厚爱。"}},
    {"会议通知",
     {"定于明天上午9点在公司会议室召开全体会议，请准时参加。",
      "本周五下午2点召开销售例会，请各部门负责人准时出席。", nullptr}},
    {"催款提醒", {"您好，贵公司本月货款尚未结清，请尽快安排付款，谢谢！", nullptr, nullptr}},
};

// Seeds only while PublicTemplateType is empty, so rerunning CreateSchema on a file that already
// has types adds no duplicates. Each type's id is read with sqlite3_last_insert_rowid right after
// its insert, before the template inserts change it, and every template of that seed is stored
// under that id.
void SeedPublicTemplates(sqlite3* db) {
    if (!QuerySqlite(db, QStringLiteral("SELECT 1 FROM PublicTemplateType LIMIT 1")).Rows.isEmpty())
        return;
    for (const TemplateSeed& seed : PublicTemplates) {
        ExecuteSqlite(db, QStringLiteral("INSERT INTO PublicTemplateType (Name) VALUES (?)"),
                      {QString::fromUtf8(seed.Type)});
        const qint64 typeId = sqlite3_last_insert_rowid(db);
        for (const char* content : seed.Contents) {
            if (content == nullptr) continue;
            ExecuteSqlite(
                db, QStringLiteral("INSERT INTO PublicTemplate (TypeId, Content) VALUES (?, ?)"),
                {typeId, QString::fromUtf8(content)});
        }
    }
}

// The mark (user_version) of a file that has every table of Schema: a change of Schema takes
// the next number, so that the files of older servers get the tables they lack.
constexpr int SchemaVersion = 2;

// The tables and the public templates, in the transaction that marks the file.
void CreateSchema(sqlite3* db) {
    // The tables must exist before seeding, since SeedPublicTemplates queries and inserts into
    // them.
    ExecSqlite(db, Schema);
    SeedPublicTemplates(db);
}

// The store holds hashes and the SMS account's password. Its file is made owner-only before
// SQLite opens it: the -wal and -shm files that SQLite makes take the database file's mode.
const QString& OwnerOnlyFile(const QString& path) {
    // A file that does not exist yet is created with mode 0600, so it is never readable by others
    // even for a moment; fchmod narrows an existing file. A failed open is ignored and left to
    // OpenSqlite.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_CREAT | O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // The chmod of a -wal or -shm file that does not exist just fails and is ignored.
    for (const char* suffix : {"-wal", "-shm"})
        ::chmod((native + suffix).constData(), 0600);
    // Answering the path lets the constructor call this inside its initializer, before OpenSqlite
    // runs.
    return path;
}

// Indexes follow the column order of the SELECTs below: Id, Account, Name, Mobile.
ServerAccount AccountFromRow(const QVariantList& row) {
    return {row[0].toLongLong(), row[1].toString(), row[2].toString(), row[3].toString()};
}

// Indexes follow Id, AccountId, Name, Mobile, IsAdmin; IsAdmin goes through VarToBool because the
// BIT column comes back as a number.
ServerOperator OperatorFromRow(const QVariantList& row) {
    return {row[0].toLongLong(), row[1].toLongLong(), row[2].toString(), row[3].toString(),
            VarToBool(row[4])};
}

}  // namespace

ServerStore::ServerStore(const QString& path)
    : db_(OpenSqlite(OwnerOnlyFile(path), SqliteOpenMode::Create)),
      sealKey_(QFileInfo(path).dir().filePath(QStringLiteral("server.key"))) {
    ExecSqlite(db_.get(), "PRAGMA foreign_keys=ON");
    // A new file, one a build cut short left, or one of an older server that lacks tables.
    UseWriteAheadLog(db_.get(), SchemaVersion, CreateSchema);
}

// A second account with the same name fails the UNIQUE constraint in the first insert. The new id
// is read right after that insert, so it is the Account row's id and not the state row's.
qint64 ServerStore::AddAccount(const ServerAccount& account, const QString& password) {
    const PasswordHash hash = HashPassword(password);
    ExecuteSqlite(db_.get(),
                  QStringLiteral("INSERT INTO Account (Account, Name, Mobile, PasswordSalt, "
                                 "PasswordHash) VALUES (?, ?, ?, ?, ?)"),
                  {account.Account, account.Name, account.Mobile, hash.Salt, hash.Hash});
    const qint64 id = sqlite3_last_insert_rowid(db_.get());
    ExecuteSqlite(db_.get(), QStringLiteral("INSERT INTO AccountState (AccountId) VALUES (?)"),
                  {id});
    return id;
}

// The match uses the Account column's YB_NAME collation; the name must be bound as given.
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

// Serves the account and operator checks: table and where are formatted into the text and key is
// bound to its parameters. Only the first row is used, and a missing row answers false without
// calling VerifyPassword.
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

// HashPassword supplies the salt, so the new hash does not reuse the old one's.
void ServerStore::SetAccountPassword(qint64 accountId, const QString& password) {
    const PasswordHash hash = HashPassword(password);
    ExecuteSqlite(
        db_.get(),
        QStringLiteral("UPDATE Account SET PasswordSalt = ?, PasswordHash = ? WHERE Id = ?"),
        {hash.Salt, hash.Hash, accountId});
}

// A mobile already used by another operator of the same account fails the UNIQUE (AccountId,
// Mobile) constraint; the id is read before the OperatorState insert, as in AddAccount.
qint64 ServerStore::AddOperator(const ServerOperator& oper, const QString& password) {
    const PasswordHash hash = HashPassword(password);
    ExecuteSqlite(db_.get(),
                  QStringLiteral("INSERT INTO Operator (AccountId, Name, Mobile, IsAdmin, "
                                 "PasswordSalt, PasswordHash) VALUES (?, ?, ?, ?, ?, ?)"),
                  {oper.AccountId, oper.Name, oper.Mobile, oper.IsAdmin, hash.Salt, hash.Hash});
    const qint64 id = sqlite3_last_insert_rowid(db_.get());
    ExecuteSqlite(db_.get(), QStringLiteral("INSERT INTO OperatorState (OperatorId) VALUES (?)"),
                  {id});
    return id;
}

std::optional<ServerOperator> ServerStore::OperatorById(qint64 id) const {
    const SqlResultSet rows = QuerySqlite(
        db_.get(),
        QStringLiteral("SELECT Id, AccountId, Name, Mobile, IsAdmin FROM Operator WHERE Id = ?"),
        {id});
    if (rows.Rows.isEmpty()) return std::nullopt;
    return OperatorFromRow(rows.Rows[0]);
}

// Looks only inside one account, since only the pair of account and mobile is unique.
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

// Ordered by Id, so operators come back in the order they were added.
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
    // A password sent earlier must not outlive the one set now (nor later replace it).
    ClearPendingPassword(operatorId);
}

// INSERT OR REPLACE keeps at most one pending password per operator: a newer one replaces the
// older along with its expiry.
void ServerStore::SetPendingPassword(qint64 operatorId, const QString& password, double expires) {
    const PasswordHash hash = HashPassword(password);
    ExecuteSqlite(
        db_.get(),
        QStringLiteral("INSERT OR REPLACE INTO PendingPassword (OperatorId, PasswordSalt, "
                       "PasswordHash, Expires) VALUES (?, ?, ?, ?)"),
        {operatorId, hash.Salt, hash.Hash, expires});
}

// Expiry is strict: with Expires 100, a check at now 100 finds no row and answers false. A match
// leaves the row in place; ClearPendingPassword removes it.
bool ServerStore::CheckPendingPassword(qint64 operatorId, const QString& password,
                                       double now) const {
    const SqlResultSet rows =
        QuerySqlite(db_.get(),
                    QStringLiteral("SELECT PasswordSalt, PasswordHash FROM PendingPassword WHERE "
                                   "OperatorId = ? AND Expires > ?"),
                    {operatorId, now});
    return !rows.Rows.isEmpty() &&
           VerifyPassword(password, rows.Rows[0][0].toByteArray(), rows.Rows[0][1].toByteArray());
}

void ServerStore::ClearPendingPassword(qint64 operatorId) {
    ExecuteSqlite(db_.get(), QStringLiteral("DELETE FROM PendingPassword WHERE OperatorId = ?"),
                  {operatorId});
}

// A row that holds only a secret has a NULL Value and counts as no setting. The stored text is
// answered as it is, sealed or not.
std::optional<QString> ServerStore::Setting(const QString& name) const {
    const SqlResultSet rows = QuerySqlite(
        db_.get(), QStringLiteral("SELECT Value FROM Setting WHERE Name = ? AND Value IS NOT NULL"),
        {name});
    if (rows.Rows.isEmpty()) return std::nullopt;
    return rows.Rows[0][0].toString();
}

// The upsert sets only Value, so a secret stored under the same name stays.
void ServerStore::SetSetting(const QString& name, const QString& value) {
    ExecuteSqlite(db_.get(),
                  QStringLiteral("INSERT INTO Setting (Name, Value) VALUES (?, ?) "
                                 "ON CONFLICT (Name) DO UPDATE SET Value = excluded.Value"),
                  {name, value});
}

// A plain value is answered unchanged; a sealed one that does not open under this key (altered, or
// sealed under another key file) answers an empty string, not none.
std::optional<QString> ServerStore::SealedSetting(const QString& name) const {
    std::optional<QString> value = Setting(name);
    if (!value || !TSealedTextKey::IsSealed(*value)) return value;
    return sealKey_.Open(*value).value_or(QString());
}

void ServerStore::SetSealedSetting(const QString& name, const QString& value) {
    // Each Seal draws a new nonce, so sealing the same value twice stores two different texts.
    SetSetting(name, sealKey_.Seal(value));
}

// Turns a stored plain value into a sealed one in place; a missing or already sealed value is left
// alone, so calling it again changes nothing.
void ServerStore::SealSetting(const QString& name) {
    const std::optional<QString> value = Setting(name);
    if (value && !TSealedTextKey::IsSealed(*value)) SetSealedSetting(name, *value);
}

// Looks at the secret columns only, whatever Value holds.
bool ServerStore::HasSecret(const QString& name) const {
    return !QuerySqlite(
                db_.get(),
                QStringLiteral("SELECT 1 FROM Setting WHERE Name = ? AND SecretHash IS NOT NULL"),
                {name})
                .Rows.isEmpty();
}

// False both for a name with no secret and for a wrong value.
bool ServerStore::CheckSecret(const QString& name, const QString& value) const {
    const SqlResultSet rows =
        QuerySqlite(db_.get(),
                    QStringLiteral("SELECT SecretSalt, SecretHash FROM Setting WHERE Name = ? AND "
                                   "SecretHash IS NOT NULL"),
                    {name});
    return !rows.Rows.isEmpty() &&
           VerifyPassword(value, rows.Rows[0][0].toByteArray(), rows.Rows[0][1].toByteArray());
}

// The upsert sets only the two secret columns, so a plain or sealed Value under the same name
// stays.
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
