/*
 * Builds, opens and queries an SQLite database laid out as a small ERP, with tree tables of
 * employees, goods and partners, plus bills and cash accounts. Client SQL goes through a
 * RelayDatabase that is given only the listed table names and the registered procedures. ErpUser
 * is therefore reached only through procedures that check or list users. The procedures are
 * registered once, in the constructor, as lambdas holding the read-only connection. Some lambdas
 * also use the object for CheckUser (with an optional throttle) and Today (with an optional
 * clock). PostBill writes through its own read-write connection inside one transaction, keeping
 * stock and receivables in step with each bill.
 */
#include "server/sql/ErpDatabase.h"

#include "platform/win/Clock.h"
#include "platform/win/SysUtils.h"
#include "platform/win/Variants.h"
#include "server/sql/PasswordHash.h"
#include "server/sql/ServerSqlError.h"

#include <QFileInfo>

namespace yb {

namespace {

// In the tree tables ParentId '' marks a top-level row, and a row that no other row names as
// parent is a leaf. Bill dates are yyyy-MM-dd text, so text comparison orders them.
constexpr const char* Schema = R"sql(
CREATE TABLE DBInfo (Version VARCHAR(200));
CREATE TABLE ErpUser (
  LoginId VARCHAR(20) COLLATE YB_NAME PRIMARY KEY,
  LoginName VARCHAR(50) COLLATE YB_NAME,
  IsSuperUser BIT NOT NULL DEFAULT 0,
  PasswordSalt BLOB,
  PasswordHash BLOB);
CREATE TABLE Employee (
  Id VARCHAR(20) COLLATE YB_NAME PRIMARY KEY,
  ParentId VARCHAR(20) COLLATE YB_NAME NOT NULL DEFAULT '',
  Code VARCHAR(20) COLLATE YB_NAME,
  Name VARCHAR(50) COLLATE YB_NAME,
  Mobile VARCHAR(20) COLLATE YB_NAME);
CREATE TABLE Goods (
  Id VARCHAR(20) COLLATE YB_NAME PRIMARY KEY,
  ParentId VARCHAR(20) COLLATE YB_NAME NOT NULL DEFAULT '',
  Code VARCHAR(20) COLLATE YB_NAME,
  Name VARCHAR(50) COLLATE YB_NAME,
  Stock FLOAT NOT NULL DEFAULT 0);
CREATE TABLE Partner (
  Id VARCHAR(20) COLLATE YB_NAME PRIMARY KEY,
  ParentId VARCHAR(20) COLLATE YB_NAME NOT NULL DEFAULT '',
  Code VARCHAR(20) COLLATE YB_NAME,
  Name VARCHAR(50) COLLATE YB_NAME,
  Mobile VARCHAR(20) COLLATE YB_NAME,
  EmployeeId VARCHAR(20) COLLATE YB_NAME,
  Receivable FLOAT NOT NULL DEFAULT 0);
CREATE TABLE SaleBill (
  Id INTEGER PRIMARY KEY,
  BillDate VARCHAR(10),
  PartnerId VARCHAR(20) COLLATE YB_NAME,
  EmployeeId VARCHAR(20) COLLATE YB_NAME,
  Total FLOAT NOT NULL DEFAULT 0);
CREATE TABLE SaleLine (
  BillId INTEGER,
  GoodsId VARCHAR(20) COLLATE YB_NAME,
  Qty FLOAT,
  Amount FLOAT);
CREATE TABLE CashBill (
  Id INTEGER PRIMARY KEY,
  Kind VARCHAR(10),
  BillDate VARCHAR(10),
  PartnerId VARCHAR(20) COLLATE YB_NAME,
  Total FLOAT NOT NULL DEFAULT 0);
CREATE TABLE StockInBill (
  Id INTEGER PRIMARY KEY,
  BillDate VARCHAR(10),
  PartnerId VARCHAR(20) COLLATE YB_NAME,
  Total FLOAT NOT NULL DEFAULT 0);
CREATE TABLE StockInLine (
  BillId INTEGER,
  GoodsId VARCHAR(20) COLLATE YB_NAME,
  Qty FLOAT,
  Amount FLOAT);
CREATE TABLE CashAccount (
  Name VARCHAR(50) COLLATE YB_NAME,
  Balance FLOAT NOT NULL DEFAULT 0);
CREATE TABLE ContactorType (
  ContactorType VARCHAR(10) COLLATE YB_NAME PRIMARY KEY,
  ContactorTypeName VARCHAR(50) COLLATE YB_NAME);
-- The pickers ask every row for its children, and the search by goods for the goods' sales.
CREATE INDEX EmployeeByParent ON Employee (ParentId);
CREATE INDEX GoodsByParent ON Goods (ParentId);
CREATE INDEX PartnerByParent ON Partner (ParentId);
CREATE INDEX SaleLineByGoods ON SaleLine (GoodsId);
)sql";

// The inserts give no column lists, so each tuple follows the schema's column order. Class rows
// are parents: for example, goods '0301' is a child of '03' and the parent of '030101' and
// '030102'.
constexpr const char* DemoData = R"sql(
INSERT INTO DBInfo VALUES ('8.50 演示帐套');
INSERT INTO Employee VALUES
  ('001', '', '001', '销售部', ''),
  ('00101', '001', '00101', '张三', '13800000001'),
  ('00102', '001', '00102', '李四', '13800000002'),
  ('002', '', '002', '采购部', ''),
  ('00201', '002', '00201', '王五', '13800000003');
INSERT INTO Goods VALUES
  ('01', '', '01', '电脑', 0),
  ('0101', '01', '0101', '笔记本电脑', 12),
  ('0102', '01', '0102', '台式电脑', 5),
  ('02', '', '02', '打印机', 3),
  ('03', '', '03', '办公用品', 0),
  ('0301', '03', '0301', '纸张', 0),
  ('030101', '0301', '030101', 'A4纸', 200),
  ('030102', '0301', '030102', '复印纸', 150),
  ('0302', '03', '0302', '文具', 0),
  ('030201', '0302', '030201', '签字笔', 500);
INSERT INTO Partner VALUES
  ('01', '', '01', '华东客户', '', '', 0),
  ('0101', '01', '0101', '上海华联', '13900000001', '00101', 52000),
  ('0102', '01', '0102', '杭州万达', '13900000002', '00102', 8000),
  ('0103', '01', '0103', '南京小店', '', '00102', 0),
  ('02', '', '02', '北京远方', '13900000003', '00101', 0),
  ('03', '', '03', '苏州商行', '13900', '00102', 0);
INSERT INTO SaleBill VALUES
  (1, '2024-05-17', '0101', '00101', 12000),
  (2, '2024-05-17', '0102', '00102', 3500),
  (3, '2024-05-20', '02', '00101', 6000);
INSERT INTO SaleLine VALUES
  (1, '0101', 2, 12000),
  (2, '0102', 1, 3500),
  (3, '0101', 1, 6000);
INSERT INTO CashBill VALUES
  (1, 'receipt', '2024-05-18', '0101', 10000),
  (2, 'payment', '2024-05-19', '02', 4000),
  (3, 'expense', '2024-05-19', '', 800);
INSERT INTO StockInBill VALUES (1, '2024-05-16', '02', 30000);
INSERT INTO StockInLine VALUES (1, '0101', 5, 30000);
INSERT INTO CashAccount VALUES ('现金', 5000), ('工商银行', 120000);
INSERT INTO ContactorType VALUES ('1', '职员'), ('2', '往来单位');
)sql";

SqlColumn TextColumn(const char* name, int size) {
    return {QString::fromUtf8(name), SqlFieldType::Text, size};
}

// Replaces the query's column metadata, so the SQL must select the name first and the mobile
// second, whatever the source columns are called.
SqlResultSet NameMobileRows(sqlite3* db, const QString& sql, const QVariantList& values) {
    SqlResultSet rows = QuerySqlite(db, sql, values);
    rows.Columns = {TextColumn("FullName", 50), TextColumn("Mobile", 20)};
    return rows;
}

// The persons that messages go to: leaf employees (type '1') and leaf partners (type '2'),
// class rows left out. Mobiles come as stored, empty or malformed ones too: the client
// decides which it can send to.
constexpr const char* LeafContacts = R"sql(
SELECT Name, Mobile FROM (
  SELECT '1' AS Type, e.Code, e.Name, COALESCE(e.Mobile, '') AS Mobile, '' AS EmployeeId,
         e.Id FROM Employee e
  WHERE NOT EXISTS (SELECT 1 FROM Employee c WHERE c.ParentId = e.Id)
  UNION ALL
  SELECT '2', p.Code, p.Name, COALESCE(p.Mobile, ''), COALESCE(p.EmployeeId, ''), p.Id
  FROM Partner p
  WHERE NOT EXISTS (SELECT 1 FROM Partner c WHERE c.ParentId = p.Id))
WHERE %1 ORDER BY Type, Code)sql";

// The condition is spliced into the outer WHERE. It may use the union's columns Type, Code, Name,
// Mobile, EmployeeId and Id. Its ? placeholders take values in order.
SqlResultSet LeafContactRows(sqlite3* db, const char* condition, const QVariantList& values) {
    return NameMobileRows(db, QString::fromUtf8(LeafContacts).arg(QString::fromUtf8(condition)),
                          values);
}

// Id, Code, Name, HasChildren of one level of a tree table.
SqlResultSet TreeLevel(sqlite3* db, const char* table, const QString& parentId) {
    // The table name is spliced into the SQL text, and the parent id is bound trimmed, so a blank
    // argument lists the top level. HasChildren is the EXISTS test on each row.
    const QString sql = QStringLiteral(
                            "SELECT t.Id, t.Code, t.Name, "
                            "EXISTS (SELECT 1 FROM %1 c WHERE c.ParentId = t.Id) "
                            "FROM %1 t WHERE t.ParentId = ? ORDER BY t.Code")
                            .arg(QLatin1String(table));
    SqlResultSet rows = QuerySqlite(db, sql, {parentId.trimmed()});
    rows.Columns = {TextColumn("Id", 20),
                    TextColumn("Code", 20),
                    TextColumn("Name", 50),
                    {QStringLiteral("HasChildren"), SqlFieldType::Boolean, 0}};
    // SQLite gives EXISTS as the integer 0 or 1. It is turned into a bool to match the Boolean
    // column declared above.
    for (auto& row : rows.Rows)
        row[3] = row[3].toLongLong() != 0;
    return rows;
}

bool CheckUserPassword(sqlite3* db, const QString& loginId, const QString& password,
                       bool superOnly) {
    // An unknown login, a non-super user when superOnly is set, and a wrong password all give the
    // same false.
    const SqlResultSet user =
        QuerySqlite(db,
                    QStringLiteral("SELECT PasswordSalt, PasswordHash, IsSuperUser FROM ErpUser "
                                   "WHERE LoginId = ?"),
                    {loginId});
    if (user.Rows.isEmpty()) return false;
    const QVariantList& row = user.Rows[0];
    if (superOnly && !VarToBool(row[2])) return false;
    return VerifyPassword(password, row[0].toByteArray(), row[1].toByteArray());
}

double SingleNumber(sqlite3* db, const QString& sql, const QVariantList& values) {
    const SqlResultSet result = QuerySqlite(db, sql, values);
    // Returns 0.0 when the query yields no row.
    return result.Rows.isEmpty() ? 0.0 : VarToFloat(result.Rows[0][0]);
}

// Sales between two dates (inclusive) as one line of text.
QString SalesText(sqlite3* db, const QString& title, const QString& from, const QString& to) {
    // An aggregate without GROUP BY always yields one row, with total 0.0 when no bill matches.
    // Both bounds are inclusive text comparisons, so equal from and to select that one day.
    const SqlResultSet sums =
        QuerySqlite(db,
                    QStringLiteral("SELECT count(*), total(Total) FROM SaleBill "
                                   "WHERE BillDate >= ? AND BillDate <= ?"),
                    {from, to});
    return Format(
        u"%s（%s 至 %s）：销售 %d 单，金额 %s 元",
        {title, from, to, sums.Rows[0][0].toInt(), ErpMoneyText(VarToFloat(sums.Rows[0][1]))});
}

// The report date: the parameter when it is a date, else today.
// A date given as the parameter, else the server's today.
QDate ReportDate(const QString& parameter, QDate today) {
    TDateTime date;
    // Text that does not parse falls back to today without an error, unlike QuerySale, which
    // answers empty.
    if (!parameter.trimmed().isEmpty() && TryStrToDate(parameter.trimmed(), date)) {
        return ToQDate(date);
    }
    return today;
}

QString DateText(QDate date) {
    // Uses the same form as the stored BillDate, so the range comparisons in SalesText order
    // correctly.
    return date.toString(u"yyyy-MM-dd");
}

// A query module's procedure: one VARCHAR(500) parameter read and written; an empty answer
// means that the parameter was not valid.
using ModuleBody = QString (*)(sqlite3* db, const QString& parameter, QDate today);

QString ReportDay(sqlite3* db, const QString& parameter, QDate today) {
    const QString day = DateText(ReportDate(parameter, today));
    return SalesText(db, QStringLiteral("当日经营报告"), day, day);
}

QString ReportWeek(sqlite3* db, const QString& parameter, QDate today) {
    const QDate day = ReportDate(parameter, today);
    // dayOfWeek runs from 1 for Monday to 7 for Sunday. A Wednesday (3) steps back 2 days, and a
    // Sunday (7) steps back 6 to its own week's Monday.
    const QDate monday = day.addDays(1 - day.dayOfWeek());
    return SalesText(db, QStringLiteral("本周经营报告"), DateText(monday),
                     DateText(monday.addDays(6)));
}

QString ReportMonth(sqlite3* db, const QString& parameter, QDate today) {
    const QDate day = ReportDate(parameter, today);
    const QDate first(day.year(), day.month(), 1);
    // The last day is the first of the next month minus one day, which handles every month length
    // and the year change after month 12.
    return SalesText(db, QStringLiteral("本月经营报告"), DateText(first),
                     DateText(first.addMonths(1).addDays(-1)));
}

// Ignores the parameter and never answers empty. Accounts are listed in insertion order; with
// none, only the prefix remains.
QString ReportCash(sqlite3* db, const QString& /*parameter*/, QDate /*today*/) {
    const SqlResultSet accounts =
        QuerySqlite(db, QStringLiteral("SELECT Name, Balance FROM CashAccount ORDER BY rowid"));
    QStringList parts;
    for (const auto& row : accounts.Rows) {
        parts.append(Format(u"%s %s 元", {row[0].toString(), ErpMoneyText(VarToFloat(row[1]))}));
    }
    return QStringLiteral("现金银行：") + parts.join(QStringLiteral("，"));
}

// The goods item of that code, or else of that name (the report pages store the name).
QString GoodsText(sqlite3* db, const QString& code, bool withSales, bool byName = false) {
    SqlResultSet goods = QuerySqlite(
        db, QStringLiteral("SELECT Id, Name, Stock FROM Goods WHERE Code = ?"), {code.trimmed()});
    // Only ReportGoods allows the name fallback. QueryStock matches codes only, and a code match
    // always wins over a name match.
    if (goods.Rows.isEmpty() && byName) {
        goods = QuerySqlite(db, QStringLiteral("SELECT Id, Name, Stock FROM Goods WHERE Name = ?"),
                            {code.trimmed()});
    }
    if (goods.Rows.isEmpty()) return {};
    const QVariantList& row = goods.Rows[0];
    QString text = Format(u"%s：库存 %s", {row[1].toString(), FloatToStr(VarToFloat(row[2]))});
    if (withSales) {
        // Sums the quantity of every sale line of this goods Id, with no date limit.
        const double sold = SingleNumber(
            db, QStringLiteral("SELECT total(Qty) FROM SaleLine WHERE GoodsId = ?"), {row[0]});
        text += Format(u"，累计销售 %s", {FloatToStr(sold)});
    }
    return text;
}

QString ReportGoods(sqlite3* db, const QString& parameter, QDate /*today*/) {
    return GoodsText(db, parameter, true, true);
}

QString QueryStock(sqlite3* db, const QString& parameter, QDate /*today*/) {
    return GoodsText(db, parameter, false);
}

QString QueryReceivable(sqlite3* db, const QString& parameter, QDate /*today*/) {
    const SqlResultSet partner =
        QuerySqlite(db, QStringLiteral("SELECT Name, Receivable FROM Partner WHERE Code = ?"),
                    {parameter.trimmed()});
    // An unknown partner code gives an empty answer, marking the parameter as invalid.
    if (partner.Rows.isEmpty()) return {};
    return Format(u"%s：应收帐款余额 %s 元",
                  {partner.Rows[0][0].toString(), ErpMoneyText(VarToFloat(partner.Rows[0][1]))});
}

QString QuerySale(sqlite3* db, const QString& parameter, QDate /*today*/) {
    TDateTime date;
    // Unlike the reports, the parameter must be a date; there is no fallback to today.
    if (!TryStrToDate(parameter.trimmed(), date)) return {};
    const QString day = DateText(ToQDate(date));
    return SalesText(db, QStringLiteral("销售查询"), day, day);
}

struct ModuleProcedure {
    const char* Name;
    ModuleBody Body;
};

// Each name becomes a procedure in RegisterProcedures, reading and writing argument 0.
constexpr ModuleProcedure Modules[] = {
    {"YB_Report_Day", ReportDay},
    {"YB_Report_Week", ReportWeek},
    {"YB_Report_Month", ReportMonth},
    {"YB_Report_Cash", ReportCash},
    {"YB_Report_Goods", ReportGoods},
    {"YB_Query_Stock", QueryStock},
    {"YB_Query_Receivable", QueryReceivable},
    {"YB_Query_Sale", QuerySale},
};

}  // namespace

double ErpCents(double value) {
    // Rounds to two decimals, the form in which ErpMoneyText prints amounts.
    return RoundDecimals(value, 2);
}

QString ErpMoneyText(double value) {
    return Format(u"%.2f", {ErpCents(value)});
}

QDate ErpDatabase::Today() const {
    // An injected clock takes precedence over the system date.
    return ToQDate(clock_ ? clock_() : Date());
}

bool ErpDatabase::CheckUser(const QString& loginId, const QString& password, bool superOnly) {
    if (!throttle_) return CheckUserPassword(db_.get(), loginId, password, superOnly);
    // The key is trimmed and lowercased, so spellings of one login that differ only in case or
    // blanks share a counter. Admit runs before the check, and the outcome is reported after it.
    const QString key = QStringLiteral("erp-user:") + loginId.trimmed().toLower();
    throttle_->Admit(key);
    const bool valid = CheckUserPassword(db_.get(), loginId, password, superOnly);
    if (valid) {
        throttle_->Succeeded(key);
    } else {
        throttle_->Failed(key);
    }
    return valid;
}

ErpDatabase::ErpDatabase(const QString& path) : path_(path) {
    // A missing file is reported as this error instead of being opened.
    if (!QFileInfo::exists(path)) {
        throw EServerSqlError(QStringLiteral("The query database does not exist"));
    }
    db_ = OpenSqlite(path, SqliteOpenMode::ReadOnly);
    // procedures_ is filled before it is passed to the RelayDatabase.
    RegisterProcedures();
    relay_ = std::make_unique<RelayDatabase>(path, TableNames(), false, procedures_);
}

void ErpDatabase::CreateDemo(const QString& path) {
    // The file is created with mode 0644. Schema, sample rows and user are written in one
    // transaction, committed only after all three steps.
    BuildSqliteFile(path, 0644, false, [](sqlite3* db) {
        SqliteTransaction transaction(db);
        ExecSqlite(db, Schema);
        ExecSqlite(db, DemoData);
        // Only the salt and hash of the password are stored, never the text.
        const PasswordHash password = HashPassword(QString::fromUtf16(ErpDemoPassword));
        ExecuteSqlite(db, QStringLiteral("INSERT INTO ErpUser VALUES (?, ?, 1, ?, ?)"),
                      {QString::fromUtf16(ErpDemoLoginId), QString::fromUtf16(ErpDemoLoginName),
                       password.Salt, password.Hash});
        transaction.Commit();
    });
}

void ErpDatabase::SetVersion(const QString& path, const QString& version) {
    if (!QFileInfo::exists(path))
        throw EServerSqlError(QStringLiteral("The query database does not exist"));
    const SqliteConnection db = OpenSqlite(path, SqliteOpenMode::ReadWrite);
    SqliteTransaction transaction(db.get());
    // Clearing DBInfo first leaves exactly one row, the one GetDBVersion reads.
    ExecSqlite(db.get(), "DELETE FROM DBInfo");
    ExecuteSqlite(db.get(), QStringLiteral("INSERT INTO DBInfo VALUES (?)"), {version});
    transaction.Commit();
}

const QStringList& ErpDatabase::TableNames() {
    // The user table stays out of reach: it holds the password hashes.
    static const QStringList names = {
        QStringLiteral("DBInfo"),      QStringLiteral("Employee"),      QStringLiteral("Goods"),
        QStringLiteral("Partner"),     QStringLiteral("SaleBill"),      QStringLiteral("SaleLine"),
        QStringLiteral("CashAccount"), QStringLiteral("ContactorType"), QStringLiteral("CashBill"),
        QStringLiteral("StockInBill"), QStringLiteral("StockInLine"),
    };
    return names;
}

SqlResultSet ErpDatabase::OpenSql(const QString& text) {
    return relay_->Query(text);
}

std::optional<SqlResultSet> ErpDatabase::OpenSql(const QString& text,
                                                 const SqlStatementReader& reader) {
    return relay_->Query(text, reader);
}

qint64 ErpDatabase::PostBill(TErpBill& bill) {
    const bool sale = bill.Kind == u"sale";
    const bool stockIn = bill.Kind == u"stock-in";
    const bool cash = bill.Kind == u"receipt" || bill.Kind == u"payment" || bill.Kind == u"expense";
    if (!sale && !stockIn && !cash) throw EServerSqlError(QStringLiteral("Unknown bill kind"));
    if (sale && bill.PartnerId.isEmpty())
        throw EServerSqlError(QStringLiteral("A sale needs a partner"));
    // db_ is read-only, so each post opens a read-write connection. All checks and writes run in
    // one transaction, committed only at the end.
    const SqliteConnection writer = OpenSqlite(path_, SqliteOpenMode::ReadWrite);
    sqlite3* db = writer.get();
    SqliteTransaction transaction(db);
    // A partner is optional except for sales. An unknown partner or goods item throws before
    // anything is inserted.
    if (!bill.PartnerId.isEmpty() &&
        QuerySqlite(db, QStringLiteral("SELECT 1 FROM Partner WHERE Id = ?"), {bill.PartnerId})
            .Rows.isEmpty())
        throw EServerSqlError(QStringLiteral("Unknown partner %1").arg(bill.PartnerId));
    for (const TErpBillLine& line : bill.Lines)
        if (QuerySqlite(db, QStringLiteral("SELECT 1 FROM Goods WHERE Id = ?"), {line.GoodsId})
                .Rows.isEmpty())
            throw EServerSqlError(QStringLiteral("Unknown goods %1").arg(line.GoodsId));
    // A sale with lines gets its Total from the line amounts, for example 2000 and 1500 give 3500.
    // Other kinds keep the given Total. bill is passed by reference, so the caller sees the new
    // Total.
    if (sale && !bill.Lines.isEmpty()) {
        bill.Total = 0;
        for (const TErpBillLine& line : bill.Lines)
            bill.Total += line.Amount;
    }
    if (sale)
        ExecuteSqlite(
            db,
            QStringLiteral("INSERT INTO SaleBill (BillDate, PartnerId, EmployeeId, Total) "
                           "VALUES (?, ?, '', ?)"),
            {bill.Date, bill.PartnerId, bill.Total});
    else if (stockIn)
        ExecuteSqlite(
            db,
            QStringLiteral("INSERT INTO StockInBill (BillDate, PartnerId, Total) VALUES (?, ?, ?)"),
            {bill.Date, bill.PartnerId, bill.Total});
    else
        ExecuteSqlite(
            db,
            QStringLiteral(
                "INSERT INTO CashBill (Kind, BillDate, PartnerId, Total) VALUES (?, ?, ?, ?)"),
            {bill.Kind, bill.Date, bill.PartnerId, bill.Total});
    // The rowid of the bill row just inserted. It becomes the lines' BillId and the return value.
    const qint64 id = sqlite3_last_insert_rowid(db);
    for (const TErpBillLine& line : bill.Lines) {
        // Lines of cash bills are not stored, although their goods were checked above.
        if (sale || stockIn)
            ExecuteSqlite(db,
                          sale ? QStringLiteral("INSERT INTO SaleLine VALUES (?, ?, ?, ?)")
                               : QStringLiteral("INSERT INTO StockInLine VALUES (?, ?, ?, ?)"),
                          {id, line.GoodsId, line.Qty, line.Amount});
        // A sale subtracts the quantity and a stock-in adds it: a sale of 2 against stock 12
        // leaves 10.
        if (sale || stockIn)
            ExecuteSqlite(db, QStringLiteral("UPDATE Goods SET Stock = Stock + ? WHERE Id = ?"),
                          {sale ? -line.Qty : line.Qty, line.GoodsId});
    }
    // A sale raises the partner's receivable by the total and a receipt lowers it; payments and
    // expenses leave it unchanged. A receipt with no partner matches no row.
    if (sale || bill.Kind == u"receipt")
        ExecuteSqlite(db,
                      QStringLiteral("UPDATE Partner SET Receivable = Receivable + ? WHERE Id = ?"),
                      {sale ? bill.Total : -bill.Total, bill.PartnerId});
    transaction.Commit();
    return id;
}

SqlResultSet ErpDatabase::ReadRows(const QString& sql, const QVariantList& values) {
    return QuerySqlite(db_.get(), sql, values);
}

void ErpDatabase::RegisterProcedures() {
    // The lambdas keep this raw handle, so they rely on db_ staying open as long as the registered
    // procedures.
    sqlite3* db = db_.get();
    procedures_.Register(QStringLiteral("GetDBVersion"), [db](ProcedureCall& call) {
        const SqlResultSet version =
            QuerySqlite(db, QStringLiteral("SELECT Version FROM DBInfo LIMIT 1"));
        // Argument 0 receives the version, or an empty string when DBInfo has no row.
        call.SetArgument(0, version.Rows.isEmpty() ? QVariant(QString()) : version.Rows[0][0]);
        return std::optional<SqlResultSet>();
    });
    procedures_.Register(QStringLiteral("YB_CheckSuperUser"), [this](ProcedureCall& call) {
        // Arguments 0 and 1 are the login id and password; argument 2 receives the result.
        call.SetArgument(2, CheckUser(call.TextArgument(0), call.TextArgument(1), true));
        return std::optional<SqlResultSet>();
    });
    // Lists super users by name and id without checking a password.
    procedures_.Register(QStringLiteral("YB_GetSuperUser"), [db](ProcedureCall&) {
        SqlResultSet rows = QuerySqlite(
            db, QStringLiteral("SELECT LoginName, LoginId FROM ErpUser WHERE IsSuperUser <> 0 "
                               "ORDER BY LoginId"));
        rows.Columns = {TextColumn("LoginName", 50), TextColumn("LoginId", 20)};
        return std::optional<SqlResultSet>(std::move(rows));
    });
    // The export procedures answer only to a valid ERP user.
    procedures_.Register(
        QStringLiteral("YB_GetExportContactorType"), [this, db](ProcedureCall& call) {
            // An invalid user binds 0 to WHERE ?, so the answer has the same columns but no rows,
            // not an error. The check still goes through the throttle.
            const bool valid = CheckUser(call.TextArgument(0), call.TextArgument(1), false);
            SqlResultSet rows = QuerySqlite(
                db,
                QStringLiteral("SELECT ContactorTypeName, ContactorType FROM ContactorType "
                               "WHERE ? ORDER BY ContactorType"),
                {valid ? 1 : 0});
            rows.Columns = {TextColumn("ContactorTypeName", 50), TextColumn("ContactorType", 10)};
            return std::optional<SqlResultSet>(std::move(rows));
        });
    // An empty or blank type code lists every type.
    procedures_.Register(QStringLiteral("YB_GetExportContactors"), [this, db](ProcedureCall& call) {
        const bool valid = CheckUser(call.TextArgument(0), call.TextArgument(1), false);
        // The placeholders take the validity flag, then the trimmed type twice.
        const QString type = call.TextArgument(2).trimmed();
        return std::optional<SqlResultSet>(
            LeafContactRows(db, "? AND (? = '' OR Type = ?)", {valid ? 1 : 0, type, type}));
    });
    procedures_.Register(
        QStringLiteral("YB_SearchExportContactors"), [this, db](ProcedureCall& call) {
            const bool valid = CheckUser(call.TextArgument(0), call.TextArgument(1), false);
            // Matches leaf contacts whose name contains the search text.
            return std::optional<SqlResultSet>(LeafContactRows(
                db, "? AND instr(Name, ?) > 0", {valid ? 1 : 0, call.TextArgument(2)}));
        });
    procedures_.Register(QStringLiteral("YB_SearchPartnerByEmployee"), [db](ProcedureCall& call) {
        // Lists leaf partners whose EmployeeId equals the trimmed argument. No user check is made.
        return std::optional<SqlResultSet>(
            LeafContactRows(db, "Type = '2' AND EmployeeId = ?", {call.TextArgument(0).trimmed()}));
    });
    procedures_.Register(QStringLiteral("YB_SearchPartnerByGoods"), [db](ProcedureCall& call) {
        // Lists leaf partners that appear on any sale bill with a line of the given goods Id.
        return std::optional<SqlResultSet>(
            LeafContactRows(db,
                            "Type = '2' AND Id IN (SELECT b.PartnerId FROM SaleBill b JOIN "
                            "SaleLine l ON l.BillId = b.Id WHERE l.GoodsId = ?)",
                            {call.TextArgument(0).trimmed()}));
    });
    procedures_.Register(QStringLiteral("YB_GetEmployees"), [db](ProcedureCall& call) {
        // Argument 0 is the parent Id; blank lists the top level.
        return std::optional<SqlResultSet>(TreeLevel(db, "Employee", call.TextArgument(0)));
    });
    procedures_.Register(QStringLiteral("YB_GetGoods"), [db](ProcedureCall& call) {
        return std::optional<SqlResultSet>(TreeLevel(db, "Goods", call.TextArgument(0)));
    });
    procedures_.Register(QStringLiteral("YB_GetPartners"), [db](ProcedureCall& call) {
        return std::optional<SqlResultSet>(TreeLevel(db, "Partner", call.TextArgument(0)));
    });
    // The follow-up notice: the customer of a sale bill.
    procedures_.Register(QStringLiteral("YB_SalePartnerNotify"), [db](ProcedureCall& call) {
        // The argument is a bill Id in text form. A partner without a mobile gives an empty
        // result.
        return std::optional<SqlResultSet>(NameMobileRows(
            db,
            QStringLiteral("SELECT p.Name, p.Mobile FROM SaleBill b JOIN Partner p "
                           "ON p.Id = b.PartnerId WHERE b.Id = ? AND p.Mobile <> ''"),
            {call.TextArgument(0).trimmed().toLongLong()}));
    });
    for (const auto& module : Modules) {
        // The function pointer is copied into the lambda. Today() is read at each call, so the
        // current clock applies.
        const ModuleBody body = module.Body;
        procedures_.Register(QString::fromUtf8(module.Name), [this, db, body](ProcedureCall& call) {
            call.SetArgument(0, body(db, call.TextArgument(0), Today()));
            return std::optional<SqlResultSet>();
        });
    }
}

}  // namespace yb
