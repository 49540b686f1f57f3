/*
 * Builds and opens the SMS database file and hands the client's relay SQL to it. The constructor
 * lays down the schema and seed through UseWriteAheadLog, adds the triggers that refuse control
 * characters in receiver lists, then opens one RelayDatabase over the file and its table list.
 * That RelayDatabase serves DoSql, OpenSql and DatasetInsertIdentity. ReadSql instead borrows a
 * reading RelayDatabase from a pool guarded by readersMutex_, makes one when the pool is empty,
 * and gives it back after the query whether it succeeds or throws, so the pool holds as many
 * readers as calls ever read at once.
 */
#include "server/sql/SmsDatabase.h"

namespace yb {

namespace {

// Text columns compare like names on the original server: without case and trailing blanks.
// Times are text "yyyy-mm-dd hh:nn:ss" (the client compares their first ten characters);
// identity columns never hand out a value twice.
constexpr const char* Schema = R"sql(
CREATE TABLE IF NOT EXISTS sms_Contactor (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  FullName VARCHAR(50) COLLATE YB_NAME,
  NickName VARCHAR(50) COLLATE YB_NAME,
  Sex VARCHAR(4) COLLATE YB_NAME,
  Mobile VARCHAR(20) COLLATE YB_NAME,
  Phone VARCHAR(30) COLLATE YB_NAME,
  Company VARCHAR(100) COLLATE YB_NAME,
  Department VARCHAR(50) COLLATE YB_NAME,
  Duty VARCHAR(50) COLLATE YB_NAME,
  Birthday VARCHAR(10) COLLATE YB_NAME,
  Comment VARCHAR(200) COLLATE YB_NAME,
  OperId INTEGER);
CREATE TABLE IF NOT EXISTS sms_ContactorGroup (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  FullName VARCHAR(50) COLLATE YB_NAME,
  Comment VARCHAR(200) COLLATE YB_NAME,
  OperId INTEGER);
CREATE TABLE IF NOT EXISTS sms_ContactorGroup_Link (
  GroupId INTEGER,
  ContactorId INTEGER,
  OperId INTEGER);
CREATE TABLE IF NOT EXISTS sms_Template_Type (
  TypeId INTEGER PRIMARY KEY AUTOINCREMENT,
  TypeName VARCHAR(50) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS sms_Template (
  TemplateId INTEGER PRIMARY KEY AUTOINCREMENT,
  TypeId INTEGER,
  Content VARCHAR(2000) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS Sms_Logs (
  Mobile VARCHAR(2000) COLLATE YB_NAME,
  Content VARCHAR(2000) COLLATE YB_NAME,
  SendTime VARCHAR(19) COLLATE YB_NAME,
  Type VARCHAR(1) COLLATE YB_NAME,
  OperID VARCHAR(20) COLLATE YB_NAME NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS sms_log (
  LogID INTEGER PRIMARY KEY AUTOINCREMENT,
  MOBIL VARCHAR(2000) COLLATE YB_NAME,
  Content VARCHAR(2000) COLLATE YB_NAME,
  SendTime VARCHAR(19) COLLATE YB_NAME,
  OperID VARCHAR(20) COLLATE YB_NAME NOT NULL DEFAULT '',
  Deleted INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS Sms_ReceiveLog (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  PhoneNo VARCHAR(20) COLLATE YB_NAME,
  RecSTime VARCHAR(19) COLLATE YB_NAME,
  Content VARCHAR(2000) COLLATE YB_NAME,
  State INTEGER NOT NULL DEFAULT 1,
  OperID VARCHAR(20) COLLATE YB_NAME NOT NULL DEFAULT '',
  Deleted INTEGER NOT NULL DEFAULT 0,
  SmsType INTEGER NOT NULL DEFAULT 1,
  QryCode VARCHAR(20) COLLATE YB_NAME,
  Response VARCHAR(2000) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS sms_QueryCode_Set (
  CodeId INTEGER PRIMARY KEY AUTOINCREMENT,
  QryCode VARCHAR(20) COLLATE YB_NAME,
  QryName VARCHAR(50) COLLATE YB_NAME,
  Params VARCHAR(200) COLLATE YB_NAME,
  State INTEGER NOT NULL DEFAULT 1,
  Content VARCHAR(500) COLLATE YB_NAME,
  ProcName VARCHAR(100) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS SMS_CODEMOBIL_SET (
  QryCode VARCHAR(20) COLLATE YB_NAME,
  Mobil VARCHAR(20) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS SMS_GROUPNAME_SET (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  GName VARCHAR(50) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS SMS_GROUPCODE_SET (
  GID INTEGER,
  QryCode VARCHAR(20) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS SMS_GROUPMOBIL_SET (
  GID INTEGER,
  Mobil VARCHAR(20) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS sms_SetSendRule (
  RuleId INTEGER PRIMARY KEY AUTOINCREMENT,
  RuleName VARCHAR(50) COLLATE YB_NAME,
  CodeId INTEGER,
  Phones VARCHAR(4000) COLLATE YB_NAME,
  Names VARCHAR(4000) COLLATE YB_NAME,
  QryParam VARCHAR(500) COLLATE YB_NAME,
  BeginDate VARCHAR(10) COLLATE YB_NAME,
  EndDate VARCHAR(10) COLLATE YB_NAME,
  TimeMode INTEGER,
  Interval INTEGER,
  Weeks VARCHAR(20) COLLATE YB_NAME,
  SendTime VARCHAR(50) COLLATE YB_NAME,
  CustomQueryCode VARCHAR(20) COLLATE YB_NAME,
  Enabled INTEGER NOT NULL DEFAULT 1,
  CurrSend VARCHAR(50) COLLATE YB_NAME NOT NULL DEFAULT '',
  SendCount INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS Sms_SendPlan (
  PlanId INTEGER PRIMARY KEY AUTOINCREMENT,
  RuleId INTEGER,
  PlanTime VARCHAR(19) COLLATE YB_NAME,
  State INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS sms_IMDefine (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  IMName VARCHAR(50) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS sms_IMDefineParam (
  Id INTEGER PRIMARY KEY AUTOINCREMENT,
  DefineId INTEGER,
  ParamName VARCHAR(50) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS sms_IMInstance (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  Name VARCHAR(50) COLLATE YB_NAME,
  DefineID INTEGER,
  Names VARCHAR(4000) COLLATE YB_NAME,
  Phones VARCHAR(4000) COLLATE YB_NAME,
  State INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS sms_IMInstanceParam (
  ID INTEGER PRIMARY KEY AUTOINCREMENT,
  InstanceID INTEGER,
  DefineParamId INTEGER,
  ParamValue VARCHAR(200) COLLATE YB_NAME,
  ParamValueText VARCHAR(200) COLLATE YB_NAME);
CREATE TABLE IF NOT EXISTS sms_IMNotify (
  Code VARCHAR(20) COLLATE YB_NAME PRIMARY KEY,
  NotifyName VARCHAR(50) COLLATE YB_NAME,
  ProcName VARCHAR(100) COLLATE YB_NAME,
  Names VARCHAR(4000) COLLATE YB_NAME,
  Phones VARCHAR(4000) COLLATE YB_NAME,
  Content VARCHAR(2000) COLLATE YB_NAME,
  State INTEGER NOT NULL DEFAULT 0);
)sql";

// One built-in query code, copied into a sms_QueryCode_Set row; Procedure goes to ProcName, and
// codes that take no parameter have empty Params.
struct QueryCodeSeed {
    const char* Code;
    const char* Name;
    const char* Params;
    const char* Content;
    const char* Procedure;
};

// The five built-in report codes first, then the general query modules.
constexpr QueryCodeSeed QueryCodes[] = {
    {"DRJYBG", "当日经营报告", "", "发送当日的销售、收款、付款和费用汇总。", "YB_Report_Day"},
    {"DZJYBG", "本周经营报告", "", "发送本周的销售、收款、付款和费用汇总。", "YB_Report_Week"},
    {"DYJYBG", "本月经营报告", "", "发送本月的销售、收款、付款和费用汇总。", "YB_Report_Month"},
    {"XJYH", "现金银行报告", "", "发送现金和银行帐户的余额。", "YB_Report_Cash"},
    {"ZYSPBG", "重要商品报告", "商品编号", "发送指定商品的销售和库存。", "YB_Report_Goods"},
    {"KCCX", "库存查询", "商品编号", "回复指定商品的库存数量。", "YB_Query_Stock"},
    {"YSCX", "应收查询", "客户编号", "回复指定客户的应收帐款余额。", "YB_Query_Receivable"},
    {"XSCX", "销售查询", "日期(yyyy-mm-dd)", "回复指定日期的销售总额。", "YB_Query_Sale"},
};

// One notice definition with up to two parameter names; an unused slot holds nullptr and is
// skipped when seeding, so each notice gets one sms_IMDefineParam row per non-null name.
struct NoticeSeed {
    const char* Name;
    const char* Params[2];
};

// Each entry becomes one sms_IMDefine row, inserted in this order, so the rows take their Ids in
// this order too.
constexpr NoticeSeed Notices[] = {
    {"大额销售通知", {"金额", nullptr}},    {"大额收款通知", {"金额", nullptr}},
    {"大额付款通知", {"金额", nullptr}},    {"大额费用通知", {"金额", nullptr}},
    {"商品入库通知", {"商品", nullptr}},    {"应收额度超限报警", {"客户", "金额"}},
    {"商品库存报警通知", {"商品", "数量"}},
};

constexpr int SchemaVersion = 1;

// The stored receiver lists refuse control characters (tab and line breaks separate numbers
// like blanks); added to files made before the rule too. The relay's callers may use only a
// few SQL functions, in these triggers too: the text's UTF-8 bytes are searched with instr.
void RefuseControlCharactersInReceivers(sqlite3* db) {
    // Each entry is one byte test; 29 C0 controls (32 less tab, LF and CR), DEL and 32 C1 controls
    // give 62 tests joined with OR into one WHEN clause.
    QStringList found;
    const auto add = [&](const QString& utf8Hex) {
        // Casting Phones to BLOB makes instr compare raw bytes with the X'..' literal, so a
        // two-byte sequence is matched as a whole.
        found << QStringLiteral("instr(CAST(NEW.Phones AS BLOB), X'%1') > 0").arg(utf8Hex);
    };
    // Two lowercase hex digits, zero-padded: 1 gives "01" and 0x9f gives "9f"; two of them
    // concatenated form a two-byte literal.
    const auto hex = [](int byte) {
        return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    };
    for (int c = 0; c < 0x20; ++c) {
        if (c != '\t' && c != '\n' && c != '\r') add(hex(c));
    }
    add(hex(0x7f));
    for (int c = 0x80; c < 0xA0; ++c)  // C1 controls: C2 80 .. C2 9F
        add(hex(0xc2) + hex(c));
    const QString when = found.join(QStringLiteral(" OR "));
    // The three tables of the schema that have a Phones column.
    for (const char* table : {"sms_SetSendRule", "sms_IMInstance", "sms_IMNotify"}) {
        // The UPDATE trigger fires only when Phones is named in the statement's SET list, so
        // updates of other columns are not checked.
        for (const char* event : {"INSERT", "UPDATE OF Phones"}) {
            // left(6) keeps "INSERT" whole and cuts "UPDATE OF Phones" to "UPDATE", giving names
            // such as sms_IMNotify_Phones_UPDATE.
            const QString name = QStringLiteral("%1_Phones_%2")
                                     .arg(QLatin1String(table), QLatin1String(event).left(6));
            // IF NOT EXISTS lets this run on every open: it adds the triggers to older files and
            // leaves existing ones as they are. RAISE(ABORT) stops the offending statement and
            // undoes its changes.
            ExecSqlite(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 BEFORE %2 ON %3 WHEN %4 "
                                          "BEGIN SELECT RAISE(ABORT, "
                                          "'接收手机号码含有控制字符！'); END")
                               .arg(name, QLatin1String(event), QLatin1String(table), when)
                               .toUtf8()
                               .constData());
        }
    }
}

// In the transaction that marks the file.
void CreateAndSeed(sqlite3* db) {
    ExecSqlite(db, Schema);
    // Every seeded query code is stored enabled (State 1).
    for (const auto& code : QueryCodes) {
        ExecuteSqlite(db,
                      QStringLiteral("INSERT INTO sms_QueryCode_Set "
                                     "(QryCode, QryName, Params, State, Content, ProcName) "
                                     "VALUES (?, ?, ?, 1, ?, ?)"),
                      {QString::fromUtf8(code.Code), QString::fromUtf8(code.Name),
                       QString::fromUtf8(code.Params), QString::fromUtf8(code.Content),
                       QString::fromUtf8(code.Procedure)});
    }
    for (const auto& notice : Notices) {
        ExecuteSqlite(db, QStringLiteral("INSERT INTO sms_IMDefine (IMName) VALUES (?)"),
                      {QString::fromUtf8(notice.Name)});
        // Read right after the insert on the same connection, this is the new sms_IMDefine Id that
        // the parameter rows point to.
        const qint64 defineId = sqlite3_last_insert_rowid(db);
        for (const char* param : notice.Params) {
            if (param == nullptr) continue;
            ExecuteSqlite(
                db,
                QStringLiteral("INSERT INTO sms_IMDefineParam (DefineId, ParamName) VALUES (?, ?)"),
                {QVariant::fromValue(defineId), QString::fromUtf8(param)});
        }
    }
}

}  // namespace

// Order matters: the triggers name schema tables, so the schema must exist first, and the relay
// connection is opened last over the finished file.
SmsDatabase::SmsDatabase(const QString& path)
    : path_(path), db_(OpenSqlite(path, SqliteOpenMode::Create)) {
    UseWriteAheadLog(db_.get(), SchemaVersion, CreateAndSeed);
    RefuseControlCharactersInReceivers(db_.get());
    // The same path, table list, flag and procedures_ are passed to every reader TakeReader makes.
    relay_ = std::make_unique<RelayDatabase>(path, TableNames(), true, procedures_);
}

// A function-local static, built once on the first call and shared afterwards; it names the same
// twenty tables the schema creates.
const QStringList& SmsDatabase::TableNames() {
    static const QStringList names = {
        QStringLiteral("sms_Contactor"),
        QStringLiteral("sms_ContactorGroup"),
        QStringLiteral("sms_ContactorGroup_Link"),
        QStringLiteral("sms_Template_Type"),
        QStringLiteral("sms_Template"),
        QStringLiteral("Sms_Logs"),
        QStringLiteral("sms_log"),
        QStringLiteral("Sms_ReceiveLog"),
        QStringLiteral("sms_QueryCode_Set"),
        QStringLiteral("SMS_CODEMOBIL_SET"),
        QStringLiteral("SMS_GROUPNAME_SET"),
        QStringLiteral("SMS_GROUPCODE_SET"),
        QStringLiteral("SMS_GROUPMOBIL_SET"),
        QStringLiteral("sms_SetSendRule"),
        QStringLiteral("Sms_SendPlan"),
        QStringLiteral("sms_IMDefine"),
        QStringLiteral("sms_IMDefineParam"),
        QStringLiteral("sms_IMInstance"),
        QStringLiteral("sms_IMInstanceParam"),
        QStringLiteral("sms_IMNotify"),
    };
    return names;
}

// DoSql and both OpenSql overloads run on the single relay_ connection, not on the reader pool.
void SmsDatabase::DoSql(const QString& text) {
    relay_->Execute(text);
}

SqlResultSet SmsDatabase::OpenSql(const QString& text) {
    return relay_->Query(text);
}

std::optional<SqlResultSet> SmsDatabase::OpenSql(const QString& text,
                                                 const SqlStatementReader& reader) {
    return relay_->Query(text, reader);
}

std::optional<SqlResultSet> SmsDatabase::ReadSql(const QString& text,
                                                 const SqlStatementReader& reader) {
    std::unique_ptr<RelayDatabase> connection = TakeReader();
    // Set on every borrow, so a reader that was pooled or made before a SetTimeLimit call still
    // runs under the current limit.
    connection->SetTimeLimit(timeLimitMs_);
    // A failed text leaves the connection as it found it (rolled back): it goes back too.
    try {
        std::optional<SqlResultSet> result = connection->Query(text, reader);
        ReturnReader(std::move(connection));
        return result;
    } catch (...) {
        ReturnReader(std::move(connection));
        throw;
    }
}

// The atomic value is read by ReadSql on other threads; relay_ gets the new limit at once.
void SmsDatabase::SetTimeLimit(int ms) {
    timeLimitMs_ = ms;
    relay_->SetTimeLimit(ms);
}

// The lock covers only the pop; a new reader is opened outside it, so opening a connection does
// not hold up threads taking or returning readers.
std::unique_ptr<RelayDatabase> SmsDatabase::TakeReader() {
    {
        std::lock_guard lock(readersMutex_);
        if (!readers_.empty()) {
            std::unique_ptr<RelayDatabase> reader = std::move(readers_.back());
            readers_.pop_back();
            return reader;
        }
    }
    // A new reader is not kept here; it joins the pool only when ReturnReader gets it back.
    return std::make_unique<RelayDatabase>(path_, TableNames(), true, procedures_,
                                           RelayConnectionRole::Reader);
}

// The pool never shrinks, so readers opened at a busy moment stay open for reuse.
void SmsDatabase::ReturnReader(std::unique_ptr<RelayDatabase> reader) {
    std::lock_guard lock(readersMutex_);
    readers_.push_back(std::move(reader));
}

}  // namespace yb
