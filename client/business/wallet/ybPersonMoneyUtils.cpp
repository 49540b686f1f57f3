/*
 * Wraps the wallet service calls and turns the loaded datasets into grid rows. Each service call
 * reports success and an error text, and Check turns a failure into an EYbException. The data
 * sources replace their dataset and notify their observers. The type, total and entry observers
 * read the current record's fields when active, and FillGrid walks the records, summing income and
 * expense while writing one row per record, plus a total row or the month's opening and closing
 * rows.
 */
#include "client/business/wallet/ybPersonMoneyUtils.h"

#include "client/service/uSmsCom.h"

#include <cmath>

namespace yb {

namespace {

void Check(bool ok, const QString& lastError) {
    if (!ok) throw EYbException(lastError);
}

// Writes cells from column 0 onward; columns past the end of the list keep their text.
void SetRow(TStringGridModel& grid, int row, const QStringList& cells) {
    for (int col = 0; col < cells.size(); ++col)
        grid.SetCells(col, row, cells[col]);
}

void ClearRow(TStringGridModel& grid, int row, int cols) {
    for (int col = 0; col < cols; ++col)
        grid.SetCells(col, row, QString());
}

constexpr int kTotalCols = 3;
constexpr int kEntryCols = 6;

}  // namespace

double GetWalletBalanceAt(TDateTime date) {
    double money = 0;
    QString lastError;
    // On failure, Check throws before money is used.
    Check(GetPersonMoneyInit(date, money, lastError), lastError);
    // The server adds up the entries before the month.
    return MoneyTotal(money);
}

// ---- TPersonMoneySetting ----

TPersonMoneySetting::TPersonMoneySetting() {
    QString lastError;
    bool alarm = false;  // asked with the switch; nothing here uses it
    Check(GetPersonMoneyInfo(enabled_, alarm, lastError), lastError);
    Check(GetOperatorSPCodeInfo(spCodeInfo_, lastError), lastError);
}

void TPersonMoneySetting::SetEnabled(bool value) {
    QString lastError;
    Check(SetPersonMoneyEnabled(value, lastError), lastError);
    // enabled_ changes only after the service has taken the value, so a refusal leaves the old
    // state for the form to show.
    enabled_ = value;
}

void TPersonMoneySetting::SetOpeningAmount(double value) {
    QString lastError;
    Check(SetPersonMoneyInit(value, lastError), lastError);
    openingAmount_ = value;
}

// ---- Data sources ----

void TPersonMoneyIosDataSource::LoadAll() {
    QVariant data;
    QString lastError;
    Check(GetPersonMoneyIOs(data, lastError), lastError);
    Dataset().SetData(data);
    NotifyChanged();
}

void TPersonMoneyIosDataSource::Query(const QString& moneyType, TDateTime beginDate,
                                      TDateTime endDate, double maxMoney, double minMoney) {
    // 全部 in any letter case means no type filter and is sent as an empty string.
    const QString type =
        moneyType.compare(u"全部", Qt::CaseInsensitive) == 0 ? QString() : moneyType;
    QVariant data;
    QString lastError;
    Check(QueryPersonMoneyIOs(type, beginDate, endDate, maxMoney, minMoney, data, lastError),
          lastError);
    Dataset().SetData(data);
    NotifyChanged();
}

void TPersonMoneyTypesDataSource::Load() {
    QVariant data;
    QString lastError;
    Check(GetPersonMoneyTypes(data, lastError), lastError);
    Dataset().SetData(data);
    NotifyChanged();
}

void TPersonMoneyTypeTotalsDataSource::Load(TDateTime beginDate, TDateTime endDate) {
    QVariant data;
    QString lastError;
    Check(GetPersonMoneyTypeTotals(beginDate, endDate, data, lastError), lastError);
    Dataset().SetData(data);
    NotifyChanged();
}

// ---- TPersonMoneyType ----

QString TPersonMoneyType::GetName() const {
    // When inactive, the value kept in the object is returned instead of the dataset's field.
    return IsActive() ? dataSource_->FieldAsString(u"MoneyType") : moneyType_;
}

void TPersonMoneyType::FillStrings(QStringList& strings) {
    strings.clear();
    if (!IsActive()) return;
    // This moves the shared cursor and leaves it at Eof.
    for (dataSource_->First(); !dataSource_->Eof(); dataSource_->Next())
        strings.append(GetName());
}

double MoneyTotal(double sum) {
    return RoundDecimals(sum, 10);
}

// ---- TPersonMoneyTypeTotal ----

double TPersonMoneyTypeTotal::GetMoney() {
    return IsActive() ? Source()->FieldAsFloat(u"MoneyTotal") : money_;
}

QString TPersonMoneyTypeTotal::GetTypeName() {
    return IsActive() ? Source()->FieldAsString(u"MoneyType") : moneyType_;
}

template <class Row>
void TPersonMoneyTypeTotal::WalkRows(Row row) {
    inCount_ = 0;
    outCount_ = 0;
    TOMPDataSource& source = *Source();
    int number = 1;
    for (source.First(); !source.Eof(); source.Next(), ++number) {
        const double money = GetMoney();
        // Positive money goes to income, and the rest goes to expense with its sign turned, so -30
        // adds 30 to outCount_. Zero adds nothing.
        if (money > 0)
            inCount_ += money;
        else
            outCount_ -= money;
        row(number, money);
    }
}

void TPersonMoneyTypeTotal::FillGrid(TStringGridModel& grid) {
    inCount_ = 0;
    outCount_ = 0;
    // With no records, the grid still keeps one blank data row under the titles.
    if (!IsActive() || Source()->RecordCount() == 0) {
        grid.SetRowCount(2);
        ClearRow(grid, 1, kTotalCols);
        return;
    }
    const int rows = Source()->RecordCount();
    // Titles go in row 0, records in rows 1 to rows, and the total in row rows + 1, so three types
    // make five rows.
    grid.SetRowCount(rows + 2);
    WalkRows([&](int number, double money) {
        // The server adds up the type's entries.
        SetRow(grid, number,
               {QString::number(number), GetTypeName(), FloatToStr(MoneyTotal(money))});
    });
    // GetBalance is read after WalkRows, which has just summed the counts.
    SetRow(grid, rows + 1, {QStringLiteral("合计"), QString(), FloatToStr(GetBalance())});
}

// ---- TPersonMoneyIo ----

double TPersonMoneyIo::GetMoney() {
    return IsActive() ? Source()->FieldAsFloat(u"Money") : money_;
}

QString TPersonMoneyIo::GetComment() {
    return IsActive() ? Source()->FieldAsString(u"Comment") : comment_;
}

TDateTime TPersonMoneyIo::GetMoneyTime() {
    return IsActive() ? Source()->FieldAsDateTime(u"MoneyTime") : moneyTime_;
}

QString TPersonMoneyIo::GetKindText() {
    // Zero counts as income. The amount column shows the absolute value, so this text carries the
    // sign.
    return GetMoney() >= 0 ? QStringLiteral("收入") : QStringLiteral("支出");
}

void TPersonMoneyIo::AddEntry(const QString& moneyType, const QString& comment, double amount) {
    QString lastError;
    Check(AddPersonMoneyIO(moneyType, amount, comment, lastError), lastError);
}

void TPersonMoneyIo::FillGrid(TStringGridModel& grid) {
    inCount_ = 0;
    outCount_ = 0;
    // This is read before the empty check so the balance rows still show when there are no
    // entries; both rows then equal the opening amount.
    const double opening = showBalanceRows_ ? GetWalletBalanceAt(balanceDate_) : 0;
    const auto balanceRow = [&](int row, const QString& title, double money) {
        SetRow(grid, row, {QString(), title, QString(), QString(), QString(), FloatToStr(money)});
    };
    if (!IsActive() || Source()->RecordCount() == 0) {
        if (showBalanceRows_) {
            grid.SetRowCount(3);
            balanceRow(1, QStringLiteral("当月期初"), opening);
            balanceRow(2, QStringLiteral("当月余额"), opening);
        } else {
            grid.SetRowCount(2);
            ClearRow(grid, 1, kEntryCols);
        }
        return;
    }
    const int rows = Source()->RecordCount();
    const int first = showBalanceRows_ ? 2 : 1;
    // With balance rows, the layout is titles, the opening in row 1, entries from row 2, and the
    // closing in row rows + 2, so two entries make five rows. Without balance rows, entries fill
    // rows 1 to rows.
    grid.SetRowCount(rows + (showBalanceRows_ ? 3 : 1));
    if (showBalanceRows_) balanceRow(1, QStringLiteral("当月期初"), opening);
    WalkRows([&](int number, double money) {
        SetRow(grid, first + number - 1,
               {QString::number(number), DateToStr(GetMoneyTime()), GetTypeName(), GetComment(),
                GetKindText(), FloatToStr(std::fabs(money))});
    });
    // The closing balance is the opening plus GetBalance after the walk, rounded by MoneyTotal.
    if (showBalanceRows_)
        balanceRow(rows + 2, QStringLiteral("当月余额"), MoneyTotal(opening + GetBalance()));
}

}  // namespace yb
