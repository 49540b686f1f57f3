/*
 * Registers the signed-in operator's wallet relay methods, which read and write three tables of
 * the rules store. WalletSetting holds two flags per operator, WalletOpening holds an amount per
 * month index, and WalletEntry holds dated signed entries with a type and a comment. Each handler
 * first resolves the session's operator; when that yields 0 it returns false and leaves LastError
 * as SessionOperator filled it. Otherwise it checks its arguments and runs SQL limited to that
 * operator. Dates go into SQL through StoredDate and come back through DateFromStored. Entry
 * lists, types and totals leave as packets built by RowsToPacket.
 */
#include "server/core/WalletMethods.h"

#include "platform/win/Variants.h"
#include "server/core/RelayService.h"
#include "server/core/RulesStore.h"
#include "server/core/ServerContext.h"

#include <cmath>

namespace yb {

namespace {

QString InvalidMoneyText() {
    return QStringLiteral("金额无效！");
}

QString InvalidRangeText() {
    return QStringLiteral("查询时间无效！");
}

// Months are counted as year * 12 + month - 1.
int MonthOf(TDateTime value) {
    const QDate date = ToQDate(value);
    // Consecutive months get consecutive indexes, also across a year end: month 12 of year Y gives
    // Y*12+11, and month 1 of year Y+1 gives (Y+1)*12.
    return date.year() * 12 + date.month() - 1;
}

TDateTime MonthStart(int month) {
    // This is the inverse of MonthOf. Integer division gives back the year, and the remainder is
    // the month minus one. For example, index Y*12+11 becomes day 1 of month 12 of year Y.
    return EncodeDate(month / 12, month % 12 + 1, 1);
}

// The opening amount of the month of `at`: the amount set for that month, else the last
// amount set for an earlier month plus the entries booked since that month began (with no
// amount set ever, the entries before the month).
double OpeningAmount(const TRulesStore& store, qint64 oper, TDateTime at) {
    const int month = MonthOf(at);
    // Takes the latest amount set at or before the target month. DESC with LIMIT 1 picks the
    // nearest one.
    const SqlResultSet set = store.Query(
        QStringLiteral("SELECT Month, Money FROM WalletOpening WHERE OperatorId = ? AND "
                       "Month <= ? ORDER BY Month DESC LIMIT 1"),
        {oper, month});
    double amount = 0.0;
    QVariant from = VarNull();
    if (!set.Rows.isEmpty()) {
        const int setMonth = VarToInt(set.Rows[0][0]);
        amount = VarToFloat(set.Rows[0][1]);
        // An amount set for the asked month is its opening as it stands, so no entries are added
        // to it.
        if (setMonth == month) return amount;
        // The set amount is the opening at the start of its own month, so only entries from that
        // month's start onward are added to it.
        from = StoredDate(MonthStart(setMonth));
    }
    // When no amount has been set, ?3 stays NULL and the lower bound falls away. TOTAL gives 0.0
    // over no rows, so the one result row always exists. Example: 100 is set for some month, then
    // +50 is booked in it and -20 in the next month; asked for the month after those, the opening
    // is 100 + 50 - 20 = 130.
    const SqlResultSet sum =
        store.Query(QStringLiteral("SELECT TOTAL(Money) FROM WalletEntry WHERE OperatorId = ?1 AND "
                                   "MoneyTime < ?2 AND (?3 IS NULL OR MoneyTime >= ?3)"),
                    {oper, StoredDate(MonthStart(month)), from});
    return amount + VarToFloat(sum.Rows[0][0]);
}

// Reads the columns in the order that EntryQuery selects them. The stored time is converted back
// to a date, and Money is forced to a float.
QByteArray EntriesPacket(const SqlResultSet& rows) {
    QList<QVariantList> packetRows;
    for (const QVariantList& row : rows.Rows) {
        packetRows.append(
            {QVariant::fromValue(DateFromStored(row[0])), row[1], row[2], VarToFloat(row[3])});
    }
    return RowsToPacket({{QStringLiteral("MoneyTime"), ftDateTime},
                         {QStringLiteral("MoneyType"), ftString},
                         {QStringLiteral("Comment"), ftString},
                         {QStringLiteral("Money"), ftFloat}},
                        packetRows);
}

// rest supplies FROM, WHERE and ORDER BY. The four selected columns must stay in this order
// because EntriesPacket reads them by position.
QString EntryQuery(const char* rest) {
    return QStringLiteral("SELECT MoneyTime, MoneyType, Comment, Money ") + QLatin1String(rest);
}

// The column name is put into the SQL text rather than bound, so it must be a column of
// WalletSetting; the callers pass the literals Enabled and Alarm. The first write creates the row
// with the other flag at its column default. Later writes change only the named column.
void SetFlag(TRulesStore& store, qint64 oper, const char* column, bool value) {
    store.Execute(QStringLiteral("INSERT INTO WalletSetting (OperatorId, %1) VALUES (?, ?) "
                                 "ON CONFLICT (OperatorId) DO UPDATE SET %1 = excluded.%1")
                      .arg(QLatin1String(column)),
                  {oper, value ? 1 : 0});
}

bool YBGetPersonMoneyInfo(TServerContext& context, const TRulesStoreOnDemand& store, bool& Enabled,
                          bool& Alarm, QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    const SqlResultSet rows = store->Query(
        QStringLiteral("SELECT Enabled, Alarm FROM WalletSetting WHERE OperatorId = ?"), {oper});
    // An operator who has never set anything has no row, which reads as both flags false.
    Enabled = !rows.Rows.isEmpty() && VarToBool(rows.Rows[0][0]);
    Alarm = !rows.Rows.isEmpty() && VarToBool(rows.Rows[0][1]);
    return true;
}

bool YBSetPersonMoneyEnabled(TServerContext& context, const TRulesStoreOnDemand& store,
                             bool Enabled, QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    SetFlag(*store, oper, "Enabled", Enabled);
    return true;
}

bool YBSetPersonMoneyAlarm(TServerContext& context, const TRulesStoreOnDemand& store, bool Enabled,
                           QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    SetFlag(*store, oper, "Alarm", Enabled);
    return true;
}

// The opening amount of the current month.
bool ybSetPersonMoneyInit(TServerContext& context, const TRulesStoreOnDemand& store, double Money,
                          QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    if (!std::isfinite(Money)) {
        LastError = InvalidMoneyText();
        return false;
    }
    // Uses the month of the server's current time and overwrites any amount already set for that
    // month. NaN and infinity were rejected above.
    store->Execute(QStringLiteral("INSERT INTO WalletOpening (OperatorId, Month, Money) "
                                  "VALUES (?, ?, ?) ON CONFLICT (OperatorId, Month) "
                                  "DO UPDATE SET Money = excluded.Money"),
                   {oper, MonthOf(RulesNow(context)), Money});
    return true;
}

bool YBGetPersonMoneyInit(TServerContext& context, const TRulesStoreOnDemand& store,
                          TDateTime DateTime1, double& Money, QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    if (!IsValidDate(DateTime1)) {
        LastError = InvalidRangeText();
        return false;
    }
    // Any day of a month gives the same result, because OpeningAmount works only from the month
    // index.
    Money = OpeningAmount(*store, oper, DateTime1);
    return true;
}

bool YBAddPersonMoneyIO(TServerContext& context, const TRulesStoreOnDemand& store,
                        const QString& MoneyType, double Money, const QString& Comment,
                        QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    // The type is stored trimmed, so a type with and without surrounding blanks groups as one type
    // in the type list and the totals.
    if (MoneyType.trimmed().isEmpty()) {
        LastError = QStringLiteral("收支项目不能为空！");
        return false;
    }
    if (!std::isfinite(Money)) {
        LastError = InvalidMoneyText();
        return false;
    }
    // The time is the server's current time, not a value from the caller. The sign of Money is
    // stored as given.
    store->Execute(QStringLiteral("INSERT INTO WalletEntry (OperatorId, MoneyTime, "
                                  "MoneyType, Comment, Money) VALUES (?, ?, ?, ?, ?)"),
                   {oper, StoredDate(RulesNow(context)), MoneyType.trimmed(), Comment, Money});
    return true;
}

bool YBGetPersonMoneyIOs(TServerContext& context, const TRulesStoreOnDemand& store,
                         QVariant& IOData, QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    // Entries with the same time come out in Id order.
    IOData = EntriesPacket(store->Query(
        EntryQuery("FROM WalletEntry WHERE OperatorId = ? ORDER BY MoneyTime, Id"), {oper}));
    return true;
}

// An empty money type matches every type; a negative bound is no bound. The bounds
// compare with the amount without its sign, as the windows show it.
bool YBQueryPersonMoneyIOs(TServerContext& context, const TRulesStoreOnDemand& store,
                           const QString& MoneyType, TDateTime BeginDate, TDateTime EndDate,
                           double MaxMoney, double MinMoney, QVariant& IOData, QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    if (!IsValidDate(BeginDate) || !IsValidDate(EndDate)) {
        LastError = InvalidRangeText();
        return false;
    }
    // A NaN bound would make every comparison false, so it is rejected instead of silently
    // returning nothing.
    if (std::isnan(MaxMoney) || std::isnan(MinMoney)) {
        LastError = InvalidMoneyText();
        return false;
    }
    const QString type = MoneyType.trimmed();
    // The range runs from the start of BeginDate's day to the start of the day after EndDate, so
    // all of EndDate's day is included. Example: bounds Max 100 and Min -1 keep an entry of -80
    // (ABS 80 <= 100) and drop one of 120. A Min above Max returns no rows.
    IOData = EntriesPacket(store->Query(
        EntryQuery("FROM WalletEntry WHERE OperatorId = ?1 AND (?2 = '' OR MoneyType = ?2) "
                   "AND MoneyTime >= ?3 AND MoneyTime < ?4 "
                   "AND (?5 < 0 OR ABS(Money) <= ?5) AND (?6 < 0 OR ABS(Money) >= ?6) "
                   "ORDER BY MoneyTime, Id"),
        {oper, type, StoredDate(DateOf(BeginDate)), StoredDate(DayAfter(EndDate)), MaxMoney,
         MinMoney}));
    return true;
}

bool YBGetPersonMoneyTypes(TServerContext& context, const TRulesStoreOnDemand& store,
                           QVariant& TypeData, QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    // Lists the distinct types of all of the operator's entries, sorted. A type exists only while
    // at least one entry has it.
    const SqlResultSet rows = store->Query(
        QStringLiteral("SELECT DISTINCT MoneyType FROM WalletEntry WHERE OperatorId = ? "
                       "ORDER BY MoneyType"),
        {oper});
    TypeData = RowsToPacket({{QStringLiteral("MoneyType"), ftString}}, rows.Rows);
    return true;
}

bool YBGetPersonMoneyTypeTotals(TServerContext& context, const TRulesStoreOnDemand& store,
                                TDateTime BeginDate, TDateTime EndDate, QVariant& TotalData,
                                QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    if (!IsValidDate(BeginDate) || !IsValidDate(EndDate)) {
        LastError = InvalidRangeText();
        return false;
    }
    // Uses the same day range as the entry query. TOTAL adds signed amounts, so income and expense
    // of one type net out. Types with no entries in the range are absent rather than zero.
    const SqlResultSet rows = store->Query(
        QStringLiteral("SELECT MoneyType, TOTAL(Money) FROM WalletEntry WHERE OperatorId = ? "
                       "AND MoneyTime >= ? AND MoneyTime < ? GROUP BY MoneyType "
                       "ORDER BY MoneyType"),
        {oper, StoredDate(DateOf(BeginDate)), StoredDate(DayAfter(EndDate))});
    QList<QVariantList> packetRows;
    for (const QVariantList& row : rows.Rows)
        packetRows.append({row[0], VarToFloat(row[1])});
    TotalData = RowsToPacket(
        {{QStringLiteral("MoneyType"), ftString}, {QStringLiteral("MoneyTotal"), ftFloat}},
        packetRows);
    return true;
}

}  // namespace

void RegisterWalletMethods(TRelayHandlers& handlers, TServerContext& context) {
    // One store handle is shared by every bound handler.
    const TRulesStoreOnDemand store = RulesStoreOnDemand(context);

    const TRelayBinder bind(context, store);
    bind(handlers.YBGetPersonMoneyInfo, YBGetPersonMoneyInfo);
    bind(handlers.YBSetPersonMoneyEnabled, YBSetPersonMoneyEnabled);
    bind(handlers.YBSetPersonMoneyAlarm, YBSetPersonMoneyAlarm);
    bind(handlers.ybSetPersonMoneyInit, ybSetPersonMoneyInit);
    bind(handlers.YBGetPersonMoneyInit, YBGetPersonMoneyInit);
    bind(handlers.YBAddPersonMoneyIO, YBAddPersonMoneyIO);
    bind(handlers.YBGetPersonMoneyIOs, YBGetPersonMoneyIOs);
    bind(handlers.YBQueryPersonMoneyIOs, YBQueryPersonMoneyIOs);
    bind(handlers.YBGetPersonMoneyTypes, YBGetPersonMoneyTypes);
    bind(handlers.YBGetPersonMoneyTypeTotals, YBGetPersonMoneyTypeTotals);
}

}  // namespace yb
