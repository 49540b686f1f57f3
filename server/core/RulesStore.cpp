/*
 * Creates and opens the rule families' tables in server.db: calendar rules, wallet settings,
 * openings and entries, and surveys. It also holds thin query helpers, session helpers, date
 * checks and a packet builder that sizes text columns. The TRulesStore constructor opens the file
 * and runs table creation and the SentMark upgrade inside one transaction. OpenRulesStore and
 * RulesStoreOnDemand both derive the same server.db path from the context's data folder; the
 * on-demand form delays the open until its first use. RowsToPacket fills in the text sizes before
 * writing rows the same way ResultSetToPacket does.
 */
#include "server/core/RulesStore.h"

#include "server/core/MethodSupport.h"

#include "platform/data/DataPacket.h"
#include "platform/win/Clock.h"
#include "platform/win/Variants.h"
#include "server/core/ResultPacket.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerError.h"
#include "server/core/TestControls.h"

#include <QDir>

#include <cmath>

namespace yb {

namespace {

// Every CREATE uses IF NOT EXISTS, so running this script on a file that already has the tables
// changes nothing. Date-time columns are REAL day numbers.
constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS CalendarRule (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  OperatorId INTEGER NOT NULL,
  Mobiles TEXT NOT NULL,
  Content TEXT NOT NULL,
  IsSmsSend INTEGER NOT NULL,
  IsMulti INTEGER NOT NULL,
  SDateTime REAL NOT NULL,
  MTimeMode INTEGER NOT NULL,
  MBeginDate REAL NOT NULL,
  MEndDate REAL NOT NULL,
  MTime REAL NOT NULL,
  MWeeks TEXT NOT NULL,
  MInterval INTEGER NOT NULL,
  SentMark REAL NOT NULL DEFAULT 0);
CREATE INDEX IF NOT EXISTS CalendarRuleOperator ON CalendarRule (OperatorId);
CREATE TABLE IF NOT EXISTS WalletSetting (
  OperatorId INTEGER PRIMARY KEY,
  Enabled INTEGER NOT NULL DEFAULT 0,
  Alarm INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS WalletOpening (
  OperatorId INTEGER NOT NULL,
  Month INTEGER NOT NULL,
  Money REAL NOT NULL,
  PRIMARY KEY (OperatorId, Month));
CREATE TABLE IF NOT EXISTS WalletEntry (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  OperatorId INTEGER NOT NULL,
  MoneyTime REAL NOT NULL,
  MoneyType TEXT NOT NULL,
  Comment TEXT NOT NULL,
  Money REAL NOT NULL);
CREATE INDEX IF NOT EXISTS WalletEntryOperator ON WalletEntry (OperatorId, MoneyTime);
)sql";

// Kept apart from Schema so that CreateSurveyTables can create the survey tables alone.
constexpr const char* SurveySchema = R"sql(
CREATE TABLE IF NOT EXISTS Survey (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  AccountId INTEGER NOT NULL,
  Title TEXT NOT NULL,
  Content TEXT NOT NULL,
  SPCode TEXT NOT NULL DEFAULT '',
  SPCode2 TEXT NOT NULL DEFAULT '',
  Finished INTEGER NOT NULL DEFAULT 0,
  CreateTime REAL NOT NULL);
CREATE TABLE IF NOT EXISTS SurveyReply (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  SurveyId INTEGER NOT NULL,
  Mobile TEXT NOT NULL,
  Key TEXT NOT NULL,
  ReplyTime REAL NOT NULL);
CREATE INDEX IF NOT EXISTS SurveyReplySurvey ON SurveyReply (SurveyId, Key);
)sql";

// 1899-12-30 up to the end of year 9999: the day numbers of that span keep their order.
constexpr double LastDay = 2958466.0;

}  // namespace

void CreateSurveyTables(sqlite3* serverDb) {
    ExecSqlite(serverDb, SurveySchema);
}

void CreateRulesTables(sqlite3* serverDb) {
    ExecSqlite(serverDb, Schema);
    // The SentMark check runs after the base schema. On a new file the column already exists from
    // Schema, so the upgrade below is skipped.
    CreateSurveyTables(serverDb);
    // A file of an older server lacks the mark of the timed sends: its rules start from now,
    // so that no past reminder goes out at once.
    const SqlResultSet columns =
        QuerySqlite(serverDb, QStringLiteral("SELECT name FROM pragma_table_info('CalendarRule') "
                                             "WHERE name = 'SentMark'"));
    if (columns.Rows.isEmpty()) {
        ExecSqlite(serverDb,
                   "ALTER TABLE CalendarRule ADD COLUMN SentMark REAL NOT NULL DEFAULT 0;"
                   "UPDATE CalendarRule SET SentMark = julianday('now', 'localtime') - 2415018.5;");
    }
}

TRulesStore::TRulesStore(const QString& serverDbPath)
    : db_(OpenSqlite(serverDbPath, SqliteOpenMode::Create)) {
    // Table creation and the upgrade share one transaction; Commit is reached only if all of them
    // succeeded.
    SyncAtCheckpoints(db_.get());
    SqliteTransaction transaction(db_.get());
    CreateRulesTables(db_.get());
    transaction.Commit();
}

SqlResultSet TRulesStore::Query(const QString& sql, const QVariantList& values) const {
    return QuerySqlite(db_.get(), sql, values);
}

void TRulesStore::Execute(const QString& sql, const QVariantList& values) {
    ExecuteSqlite(db_.get(), sql, values);
}

// SQLite keeps this value per connection, so it reflects inserts made through this store only.
qint64 TRulesStore::LastInsertId() const {
    return sqlite3_last_insert_rowid(db_.get());
}

// Counts only the most recent INSERT, UPDATE or DELETE on this connection.
int TRulesStore::Changes() const {
    return sqlite3_changes(db_.get());
}

namespace {

QString ServerDbPath(TServerContext& context) {
    return QDir(context.DataFolder()).filePath(QStringLiteral("server.db"));
}

}  // namespace

std::shared_ptr<TRulesStore> OpenRulesStore(TServerContext& context) {
    return std::make_shared<TRulesStore>(ServerDbPath(context));
}

TRulesStoreOnDemand RulesStoreOnDemand(TServerContext& context) {
    return TRulesStoreOnDemand(ServerDbPath(context));
}

TDateTime RulesNow(TServerContext& context) {
    return context.Now();
}

// 0 means nobody signed in. LastError is set only in that case and is otherwise left as it was.
qint64 SessionOperator(TServerContext& context, QString& LastError) {
    const qint64 id = context.Session().OperatorId;
    if (id == 0) LastError = NotSignedInText();
    return id;
}

qint64 SessionAccount(TServerContext& context, QString& LastError) {
    const qint64 id = context.Session().AccountId;
    if (id == 0) LastError = NotSignedInText();
    return id;
}

void RegisterSessionTestControl(TTestControls& controls, TServerContext& context) {
    controls.Register(QStringLiteral("session"), [&context](const QJsonObject& args) {
        // A missing key reads as 0. Zero for both values skips the check and signs out.
        const qint64 account = args.value(QLatin1String("accountId")).toInteger();
        const qint64 oper = args.value(QLatin1String("operatorId")).toInteger();
        if (account != 0 || oper != 0) {
            const std::optional<ServerOperator> found = context.Store().OperatorById(oper);
            // Any other pair must name a stored operator whose AccountId equals the given account,
            // or nothing changes and an error is raised.
            if (!found || found->AccountId != account)
                throw EServerError(QStringLiteral("No such operator of the account"));
        }
        context.SetSession({account, oper});
        return QJsonObject();
    });
}

// Takes the date part of the value and adds one day, e.g. 45000.75 gives 45001.0.
TDateTime DayAfter(TDateTime value) {
    return TDateTime(DateOf(value).Value + 1.0);
}

bool IsValidDate(TDateTime value) {
    // Rejects NaN and infinities, values before day 0, and values at or after LastDay.
    return std::isfinite(value.Value) && value.Value >= 0.0 && value.Value < LastDay;
}

QByteArray RowsToPacket(TFieldDefList fields, const QList<QVariantList>& rows) {
    for (std::size_t c = 0; c < fields.size(); ++c) {
        TFieldDef& field = fields[c];
        // Only ftString fields declared with Size 0 are sized; every other field keeps its
        // definition.
        if (field.DataType != ftString || field.Size > 0) continue;
        // Starts at 1, so a column holding only Null or empty values gets Size 1. Lengths are
        // QString sizes in UTF-16 units.
        int longest = 1;
        for (const QVariantList& row : rows) {
            const QVariant& value = row[static_cast<qsizetype>(c)];
            if (!VarIsNullOrEmpty(value))
                longest = std::max(longest, static_cast<int>(VarToStr(value).size()));
        }
        // Example: a longest value of 4001 turns the field into ftMemo, while a longest value of
        // 12 gives ftString of Size 12.
        if (longest > MaxPacketStringSize)
            field.DataType = ftMemo;
        else
            field.Size = longest;
    }
    TDataPacketWriter writer(std::move(fields));
    for (const QVariantList& row : rows)
        writer.AddRow(
            std::span<const QVariant>(row.constData(), static_cast<std::size_t>(row.size())));
    return writer.Finish();
}

}  // namespace yb
