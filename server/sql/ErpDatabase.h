#pragma once

// A query (ERP) database: a SQLite file with the ERP's demo data, read-only for relay SQL, its
// stored procedures, its users' checks and the bills posted in it. SqlEngine keeps one per name;
// the ERP notices, the gateway's phone commands, the test controls and the demo set-up reach it
// through SqlEngine::Erp.

#include "server/sql/ProcedureRegistry.h"
#include "server/sql/RelayDatabase.h"
#include "server/sql/SignInThrottle.h"
#include "server/sql/SqliteConnection.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace yb {

// The ERP user of the demo query database.
inline constexpr const char16_t* ErpDemoLoginId = u"00001";
inline constexpr const char16_t* ErpDemoLoginName = u"管理员";
inline constexpr const char16_t* ErpDemoPassword = u"erp123";

// An amount of money to the cent, as the ERP's texts show it. Sums of amounts kept as floating
// point carry rounding (0.3 - 0.1 - 0.2 is -2.8E-17), which shows neither as "-0.00" nor,
// compared, as more than the cents the text gives.
double ErpCents(double value);
// ErpCents as text with two decimals: "100.00".
QString ErpMoneyText(double value);

// A bill posted in the ERP: "sale", "receipt", "payment", "expense" or "stock-in".
struct TErpBillLine {
    QString GoodsId;
    double Qty = 0;
    double Amount = 0;
};
struct TErpBill {
    QString Kind;
    QString PartnerId;  // may be empty but for a sale
    double Total = 0;   // a sale with lines: the sum of their amounts
    QList<TErpBillLine> Lines;
    QString Date;  // yyyy-mm-dd
};

// One query (ERP account-set) database: a SQLite file with the ERP's demo data, read-only
// for relay SQL, and the stored procedures the client calls, written in C++.
class ErpDatabase {
public:
    // Opens an existing file; raises EServerSqlError when it is missing.
    explicit ErpDatabase(const QString& path);

    // Writes a new file with the demo data (users with hashed passwords, employees, goods,
    // partners, sales, cash accounts). An existing file is left as it is.
    static void CreateDemo(const QString& path);
    static const QStringList& TableNames();
    // Replaces the version text of an existing file (tests set the ERP edition with it).
    static void SetVersion(const QString& path, const QString& version);

    SqlResultSet OpenSql(const QString& text);
    // The time a relay SQL text may run (milliseconds).
    void SetTimeLimit(int ms) { relay_->SetTimeLimit(ms); }
    // The ERP user checks count their failures here (none when null).
    void SetThrottle(TSignInThrottle* throttle) { throttle_ = throttle; }
    std::optional<SqlResultSet> OpenSql(const QString& text, const SqlStatementReader& reader);
    // The reports' "today" comes from this clock (the server's); the wall clock without one.
    void SetClock(std::function<TDateTime()> clock) { clock_ = std::move(clock); }
    // Writes the bill through a connection of its own (relay SQL stays read-only) and posts
    // it: a sale raises its partner's receivable and lowers the goods' stock, a receipt
    // lowers the receivable, a stock-in raises the stock. Answers the bill's id; raises
    // EServerSqlError for an unknown kind, partner or goods item (nothing written then).
    qint64 PostBill(TErpBill& bill);
    // Rows of a server-side query on the procedures' read-only connection.
    SqlResultSet ReadRows(const QString& sql, const QVariantList& values);
    // The test controls switch procedures off and on here.
    ProcedureRegistry& Procedures() { return procedures_; }

private:
    void RegisterProcedures();
    bool CheckUser(const QString& loginId, const QString& password, bool superOnly);
    QDate Today() const;

    QString path_;
    SqliteConnection db_;  // the procedures' own read-only connection
    ProcedureRegistry procedures_;
    std::unique_ptr<RelayDatabase> relay_;
    TSignInThrottle* throttle_ = nullptr;
    std::function<TDateTime()> clock_;
};

}  // namespace yb
