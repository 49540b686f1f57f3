#pragma once

// The personal wallet's data: the operator's switch and opening amounts, and its income and
// expense entries with their totals per money type. Every read and write is one relay call;
// a refused call raises EYbException with the server's text.

#include "client/shell/ybUtilsEx.h"
#include "platform/ui/Grids.h"
#include "platform/win/DateTime.h"

#include <QString>
#include <QStringList>

namespace yb {

// The entry dialog's own checks.
YB_DECLARE_EXCEPTION(EPersonMoneyError, EYbException);

// The wallet's opening amount of the month of the date.
double GetWalletBalanceAt(TDateTime date);

// The operator's wallet switch and its SP-code text, read when made (a refused read leaves
// no object); the setters change their field only once the server has taken the value.
class TPersonMoneySetting {
public:
    TPersonMoneySetting();

    bool Enabled() const { return enabled_; }
    double OpeningAmount() const { return openingAmount_; }
    const QString& SPCodeInfo() const { return spCodeInfo_; }

    void SetEnabled(bool value);
    void SetOpeningAmount(double value);

private:
    bool enabled_ = false;
    double openingAmount_ = 0;
    QString spCodeInfo_;
};

// Entries: MoneyTime, MoneyType, Comment, Money (signed: below 0 is an expense).
class TPersonMoneyIosDataSource : public TOMPDataSource {
public:
    using TOMPDataSource::TOMPDataSource;
    void LoadAll();
    // "全部" (any case) stands for every money type; a bound of -1 is no bound.
    void Query(const QString& moneyType, TDateTime beginDate, TDateTime endDate, double maxMoney,
               double minMoney);
};

// The distinct money types: MoneyType.
class TPersonMoneyTypesDataSource : public TOMPDataSource {
public:
    using TOMPDataSource::TOMPDataSource;
    void Load();
};

// Totals per money type of a period: MoneyType, MoneyTotal (signed).
class TPersonMoneyTypeTotalsDataSource : public TOMPDataSource {
public:
    using TOMPDataSource::TOMPDataSource;
    void Load(TDateTime beginDate, TDateTime endDate);
};

// The money types as list lines.
class TPersonMoneyType {
public:
    explicit TPersonMoneyType(TPersonMoneyTypesDataSource* dataSource = nullptr)
        : dataSource_(dataSource) {}

    TPersonMoneyTypesDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TPersonMoneyTypesDataSource* dataSource) { dataSource_ = dataSource; }

    QString GetName() const;
    void FillStrings(QStringList& strings);

private:
    bool IsActive() const { return dataSource_ && dataSource_->Active(); }

    TPersonMoneyTypesDataSource* dataSource_;  // not owned
    QString moneyType_;
};

// A sum of amounts as the user would add them up: rounded to 10 decimal places, finer than any
// amount a wallet holds.
double MoneyTotal(double sum);

// Totals per money type into a three-column grid: number, type, signed total, and a last
// "合计" row. The fill also sums income and expense.
class TPersonMoneyTypeTotal : public TOMPObject {
public:
    using TOMPObject::TOMPObject;

    virtual double GetMoney();
    QString GetTypeName();
    double IncomeTotal() const { return MoneyTotal(inCount_); }
    // The sum of the expenses' absolute amounts.
    double ExpenseTotal() const { return MoneyTotal(outCount_); }
    double GetBalance() const { return MoneyTotal(inCount_ - outCount_); }

    void FillGrid(TStringGridModel& grid) override;

protected:
    // Resets both totals, then walks every row once, adding each amount to its total.
    template <class Row>
    void WalkRows(Row row);

    double inCount_ = 0;
    double money_ = 0;
    QString moneyType_;
    double outCount_ = 0;
};

// Entries into a six-column grid: number, date, type, comment, kind, absolute amount;
// optionally framed by the month's opening amount and the resulting balance.
class TPersonMoneyIo : public TPersonMoneyTypeTotal {
public:
    using TPersonMoneyTypeTotal::TPersonMoneyTypeTotal;

    double GetMoney() override;
    QString GetComment();
    TDateTime GetMoneyTime();
    // "收入" for 0 and above, else "支出".
    QString GetKindText();
    // Books an entry at the server's clock.
    static void AddEntry(const QString& moneyType, const QString& comment, double amount);

    void SetBalanceDate(TDateTime value) { balanceDate_ = value; }
    bool ShowBalanceRows() const { return showBalanceRows_; }
    void SetShowBalanceRows(bool value) { showBalanceRows_ = value; }

    void FillGrid(TStringGridModel& grid) override;

private:
    QString comment_;
    TDateTime moneyTime_;
    TDateTime balanceDate_;
    bool showBalanceRows_ = false;
};

}  // namespace yb
