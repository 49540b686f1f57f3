/*
 * Checks the wallet's grid fillers on local datasets, then the data sources and the setting
 * against the test server. LoadEntries and LoadTotals rebuild a source's dataset with the fields
 * the fillers read and append rows. That lets TPersonMoneyIo and TPersonMoneyTypeTotal be checked
 * without the server: their rows, numbering, income and expense sums and the decimal display of
 * totals. The server tests book the fixture, query by type, period and bounds, read and write the
 * enabled flag and opening amount, and expect every refused call to raise EYbException with the
 * server's text.
 */
#include "tests/client/business/wallet/WalletTestSupport.h"

#include "platform/data/DB.h"

namespace yb {
namespace {

using namespace test;

// One local entry: a time, a type name, a signed amount that is negative for an expense, and an
// optional comment.
struct Entry {
    TDateTime Time;
    QString Type;
    double Money;
    QString Comment;
};

// An entries source on local rows.
void LoadEntries(TOMPDataSource& source, const QList<Entry>& entries) {
    // The dataset is closed and its fields cleared first, so the same source can be loaded again
    // with a new set of rows.
    TClientDataSet& ds = source.Dataset();
    ds.Close();
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add(u"MoneyTime"_qs, ftDateTime);
    // Type names hold at most 50 characters and comments 80, the same limits the entry dialog's
    // edits keep.
    ds.FieldDefs().Add(u"MoneyType"_qs, ftString, 50);
    ds.FieldDefs().Add(u"Comment"_qs, ftString, 80);
    ds.FieldDefs().Add(u"Money"_qs, ftFloat);
    ds.CreateDataSet();
    for (const Entry& e : entries) {
        ds.Append();
        ds.FieldByName(u"MoneyTime").SetAsDateTime(e.Time);
        ds.FieldByName(u"MoneyType").SetAsString(e.Type);
        ds.FieldByName(u"Comment").SetAsString(e.Comment);
        ds.FieldByName(u"Money").SetAsFloat(e.Money);
        ds.Post();
    }
}

void LoadTotals(TOMPDataSource& source, const QList<std::pair<QString, double>>& totals) {
    TClientDataSet& ds = source.Dataset();
    ds.Close();
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add(u"MoneyType"_qs, ftString, 50);
    ds.FieldDefs().Add(u"MoneyTotal"_qs, ftFloat);
    ds.CreateDataSet();
    for (const auto& [type, total] : totals) {
        ds.Append();
        ds.FieldByName(u"MoneyType").SetAsString(type);
        ds.FieldByName(u"MoneyTotal").SetAsFloat(total);
        ds.Post();
    }
}

// The grid has six columns and nine rows. The fillers size the rows to the data, so the spare rows
// show whether anything stale is left behind.
TStringGridModel EntryGrid() {
    return TStringGridModel(6, 9);
}

TEST(PersonMoneyFill, EntriesWithoutBalanceRows) {
    TPersonMoneyIosDataSource source;
    LoadEntries(source, {{EncodeDate(2024, 5, 1), u"工资"_qs, 100, u"奖金"_qs},
                         {EncodeDate(2024, 5, 2), u"午餐"_qs, -30, {}},
                         {EncodeDateTime(2024, 5, 3, 23, 59, 0), u"红包"_qs, 0, {}},
                         {EncodeDate(2024, 5, 4), u"手机"_qs, -1800, u"诺基亚"_qs}});
    TPersonMoneyIo io;
    io.SetDataSource(&source);
    // Balance rows are off unless set, so the grid holds only the header and the four entries.
    EXPECT_FALSE(io.ShowBalanceRows());
    TStringGridModel grid = EntryGrid();
    // This cell sits in a row past the data, and the fill must drop that row along with the other
    // extra rows.
    grid.SetCells(0, 7, u"stale"_qs);
    io.FillGrid(grid);
    ASSERT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(Row(grid, 1), QStringList({"1", "2024-05-01", "工资", "奖金", "收入", "100"}));
    EXPECT_EQ(Row(grid, 3), QStringList({"3", "2024-05-03", "红包", "", "收入", "0"}));
    EXPECT_EQ(Row(grid, 4), QStringList({"4", "2024-05-04", "手机", "诺基亚", "支出", "1800"}));
    // The zero entry counts as income, so income is 100 + 0 and expense is 30 + 1800 = 1830. The
    // balance is their difference, -1730.
    EXPECT_EQ(io.IncomeTotal(), 100);
    EXPECT_EQ(io.ExpenseTotal(), 1830);
    EXPECT_EQ(io.GetBalance(), -1730);

    // A second fill starts its totals from nothing.
    io.FillGrid(grid);
    EXPECT_EQ(io.ExpenseTotal(), 1830);
}

TEST(PersonMoneyFill, AmountsInTheGeneralForm) {
    TPersonMoneyIosDataSource source;
    LoadEntries(source, {{EncodeDate(2024, 5, 1), u"a"_qs, 1234567.89, {}},
                         {EncodeDate(2024, 5, 1), u"b"_qs, 0.1, {}},
                         {EncodeDate(2024, 5, 1), u"c"_qs, 0.2, {}}});
    TPersonMoneyIo io;
    io.SetDataSource(&source);
    TStringGridModel grid = EntryGrid();
    io.FillGrid(grid);
    // A large amount prints in full without an exponent, and 0.1 + 0.2 sums to the 0.3 a user
    // would write.
    EXPECT_EQ(grid.Cells(5, 1), u"1234567.89");
    LoadEntries(source, {{EncodeDate(2024, 5, 1), u"b"_qs, 0.1, {}},
                         {EncodeDate(2024, 5, 1), u"c"_qs, 0.2, {}}});
    io.FillGrid(grid);
    EXPECT_EQ(FloatToStr(io.IncomeTotal()), u"0.3");
}

// Amounts typed in decimals are not exact in binary: their sums show what the user would add
// up, not the rounding of each ("5.55111512312578E-17" for 0.1 + 0.2 - 0.3).
TEST(PersonMoneyFill, TotalsOfDecimalAmountsShowTheirDecimalSum) {
    struct TCase {
        std::vector<double> Amounts;
        const char *Income, *Expense, *Balance;
    };
    // Each case feeds the same amounts as separate rows to both fillers. It checks the income,
    // expense and balance of the entries filler and the total row of the type filler. For example,
    // 0.1, 0.2 and -0.3 give income 0.3, expense 0.3 and balance 0. The last case sums 1234567.89
    // + 0.01 = 1234567.9 and takes 0.9 off for 1234567.
    const TCase cases[] = {
        {{0.1, 0.2, -0.3}, "0.3", "0.3", "0"},
        {std::vector<double>(1000, 0.01), "10", "0", "10"},
        {std::vector<double>(60, 0.1), "6", "0", "6"},
        {{0.1, 0.2, 0.52, -0.3}, "0.82", "0.3", "0.52"},
        {{1234567.89, 0.01, -0.9}, "1234567.9", "0.9", "1234567"},
    };
    for (const TCase& c : cases) {
        QList<Entry> entries;
        QList<std::pair<QString, double>> byType;
        for (const double amount : c.Amounts) {
            entries.push_back({EncodeDate(2024, 5, 1), u"a"_qs, amount, {}});
            byType.emplace_back(u"a"_qs, amount);
        }
        TPersonMoneyIosDataSource source;
        LoadEntries(source, entries);
        TPersonMoneyIo io;
        io.SetDataSource(&source);
        TStringGridModel grid = EntryGrid();
        io.FillGrid(grid);
        EXPECT_EQ(FloatToStr(io.IncomeTotal()), QString::fromLatin1(c.Income));
        EXPECT_EQ(FloatToStr(io.ExpenseTotal()), QString::fromLatin1(c.Expense));
        EXPECT_EQ(FloatToStr(io.GetBalance()), QString::fromLatin1(c.Balance));

        TPersonMoneyTypeTotalsDataSource totalsSource;
        LoadTotals(totalsSource, byType);
        TPersonMoneyTypeTotal totals;
        totals.SetDataSource(&totalsSource);
        TStringGridModel totalsGrid(3, 2);
        totals.FillGrid(totalsGrid);
        EXPECT_EQ(totalsGrid.Cells(2, totalsGrid.RowCount() - 1), QString::fromLatin1(c.Balance));
    }
    // A type's total as the server sums it.
    TPersonMoneyTypeTotalsDataSource summed;
    LoadTotals(summed, {{u"a"_qs, 0.1 + 0.2 - 0.3}, {u"b"_qs, 0.1 + 0.2}});
    TPersonMoneyTypeTotal totals;
    totals.SetDataSource(&summed);
    TStringGridModel grid(3, 2);
    totals.FillGrid(grid);
    // Each type's total is summed in binary before it reaches the filler, yet it still prints at
    // its decimal value.
    EXPECT_EQ(Row(grid, 1), QStringList({"1", "a", "0"}));
    EXPECT_EQ(Row(grid, 2), QStringList({"2", "b", "0.3"}));
}

TEST(PersonMoneyFill, EmptyOrInactiveLeavesOneEmptyRow) {
    TPersonMoneyIosDataSource empty;
    LoadEntries(empty, {});
    TPersonMoneyIo withEmpty;
    withEmpty.SetDataSource(&empty);
    TPersonMoneyIo inactive;
    // An empty source and a filler never given a source both leave the header and a single blank
    // row, clearing the x marks.
    for (TPersonMoneyIo* io : {&withEmpty, &inactive}) {
        TStringGridModel grid = EntryGrid();
        for (int col = 0; col < 6; ++col)
            grid.SetCells(col, 1, u"x"_qs);
        io->FillGrid(grid);
        EXPECT_EQ(grid.RowCount(), 2);
        EXPECT_EQ(Row(grid, 1), QStringList({"", "", "", "", "", ""}));
    }
    // Not active: the accessors answer from their empty fields.
    EXPECT_EQ(inactive.GetMoney(), 0);
    EXPECT_EQ(inactive.GetComment(), u"");
    EXPECT_EQ(inactive.GetTypeName(), u"");
    EXPECT_EQ(inactive.GetMoneyTime(), TDateTime(0));
    // With no row the amount reads 0, and a zero amount is named income.
    EXPECT_EQ(inactive.GetKindText(), u"收入");
}

TEST(PersonMoneyFill, TypeTotals) {
    TPersonMoneyTypeTotalsDataSource source;
    LoadTotals(source, {{u"午餐"_qs, -50}, {u"工资"_qs, 5000}, {u"手机"_qs, -1800}});
    TPersonMoneyTypeTotal totals;
    totals.SetDataSource(&source);
    TStringGridModel grid(3, 2);
    totals.FillGrid(grid);
    // Three types plus the 合计 row, whose sum -50 + 5000 - 1800 = 3150 takes the signed totals as
    // they are.
    ASSERT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(Row(grid, 1), QStringList({"1", "午餐", "-50"}));
    EXPECT_EQ(Row(grid, 2), QStringList({"2", "工资", "5000"}));
    EXPECT_EQ(Row(grid, 3), QStringList({"3", "手机", "-1800"}));
    EXPECT_EQ(Row(grid, 4), QStringList({"合计", "", "3150"}));

    TPersonMoneyTypeTotal inactive;
    // A filler with no source leaves a single blank row under the header.
    inactive.FillGrid(grid);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Row(grid, 1), QStringList({"", "", ""}));
}

TEST(PersonMoneyFill, TypesListEveryRow) {
    TPersonMoneyTypesDataSource source;
    TPersonMoneyType types(&source);
    QStringList lines{u"old"_qs};
    // A source with no open dataset empties the list rather than leaving the old line in it.
    types.FillStrings(lines);
    EXPECT_TRUE(lines.isEmpty());
    TClientDataSet& ds = source.Dataset();
    ds.FieldDefs().Add(u"MoneyType"_qs, ftString, 50);
    ds.CreateDataSet();
    // Rows come out in dataset order.
    for (const char16_t* name : {u"午餐", u"工资"}) {
        ds.Append();
        ds.FieldByName(u"MoneyType").SetAsString(QString::fromUtf16(name));
        ds.Post();
    }
    types.FillStrings(lines);
    EXPECT_EQ(lines, QStringList({"午餐", "工资"}));
}

// ---- Against the server ----

using PersonMoneyServer = WalletServerTest;

TEST_F(PersonMoneyServer, EntriesWithBalanceRowsAndQueries) {
    BookFixture();
    TPersonMoneyIosDataSource source;
    TPersonMoneyIo io;
    io.SetDataSource(&source);
    // Query takes the type, the period, then the high and low bounds, with -1 for no bound.
    // Balance rows and their date are set on the filler, not on the query.
    source.Query(u"全部"_qs, EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31), -1, -1);
    io.SetShowBalanceRows(true);
    io.SetBalanceDate(EncodeDate(2024, 5, 1));
    TStringGridModel grid = EntryGrid();
    io.FillGrid(grid);
    ASSERT_EQ(grid.RowCount(), 7);
    // The opening row shows May's 1000, and the closing row adds the four May entries: 1000 + 5000
    // - 30 - 1800 + 0 = 4170.
    EXPECT_EQ(Row(grid, 1), QStringList({"", "当月期初", "", "", "", "1000"}));
    EXPECT_EQ(Row(grid, 2), QStringList({"1", "2024-05-02", "工资", "五月", "收入", "5000"}));
    EXPECT_EQ(Row(grid, 6), QStringList({"", "当月余额", "", "", "", "4170"}));

    // "全部" in any case means every type; the name of a type picks that type alone.
    const std::pair<QString, int> types[] = {{u"全部"_qs, 4}, {u"午餐"_qs, 1}, {u"工资"_qs, 1}};
    for (const auto& [type, rows] : types) {
        source.Query(type, EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 31), -1, -1);
        EXPECT_EQ(source.RecordCount(), rows) << type.toStdString();
    }
    // Bounds in the order high, low.
    source.Query(u"全部"_qs, EncodeDate(2024, 4, 1), EncodeDate(2024, 5, 31), 1000, 25);
    ASSERT_EQ(source.RecordCount(), 1);
    EXPECT_EQ(source.FieldAsFloat(u"Money"), -30);

    // Nothing booked, with balance rows: the opening amount twice.
    source.Query(u"全部"_qs, EncodeDate(2024, 6, 1), EncodeDate(2024, 6, 30), -1, -1);
    io.SetBalanceDate(EncodeDate(2024, 6, 1));
    io.FillGrid(grid);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(Row(grid, 1), QStringList({"", "当月期初", "", "", "", "4170"}));
    EXPECT_EQ(Row(grid, 2), QStringList({"", "当月余额", "", "", "", "4170"}));
}

TEST_F(PersonMoneyServer, SettingReadsAndWritesThroughTheServer) {
    BookFixture();
    TPersonMoneySetting setting;
    // The fixture only sets the opening amount, so the wallet starts disabled.
    EXPECT_FALSE(setting.Enabled());
    EXPECT_EQ(setting.SPCodeInfo(), SpCode());
    EXPECT_FALSE(setting.SPCodeInfo().isEmpty());
    setting.SetEnabled(true);
    EXPECT_TRUE(setting.Enabled());
    EXPECT_TRUE(TPersonMoneySetting().Enabled());
    // Both dates in May answer the new opening amount; the entries booked in the month are not
    // added to it.
    setting.SetOpeningAmount(1234.5);
    EXPECT_EQ(setting.OpeningAmount(), 1234.5);
    EXPECT_EQ(GetWalletBalanceAt(WalletNow()), 1234.5);
    EXPECT_EQ(GetWalletBalanceAt(EncodeDate(2024, 5, 1)), 1234.5);

    // The entry is booked at the server's clock, 15 May. It appears in the listing of all six
    // entries, adds a fifth type and falls inside the totals period.
    TPersonMoneyIo::AddEntry(u"交通"_qs, u"地铁"_qs, -12.5);
    TPersonMoneyIosDataSource source;
    source.LoadAll();
    EXPECT_EQ(source.RecordCount(), 6);
    TPersonMoneyTypesDataSource typeSource;
    typeSource.Load();
    QStringList types;
    TPersonMoneyType(&typeSource).FillStrings(types);
    EXPECT_EQ(types.size(), 5);
    EXPECT_TRUE(types.contains(u"交通"_qs));

    TPersonMoneyTypeTotalsDataSource totalSource;
    totalSource.Load(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 15));
    TPersonMoneyTypeTotal totals;
    totals.SetDataSource(&totalSource);
    TStringGridModel grid(3, 2);
    totals.FillGrid(grid);
    // 1 to 15 May now sums to 3170 - 12.5 = 3157.5.
    EXPECT_EQ(Row(grid, grid.RowCount() - 1), QStringList({"合计", "", "3157.5"}));
}

// Every refused call raises the server's text and changes nothing.
TEST_F(PersonMoneyServer, RefusedCallsRaiseTheServersText) {
    TPersonMoneySetting setting;
    TPersonMoneyIosDataSource entries;
    TPersonMoneyTypesDataSource types;
    TPersonMoneyTypeTotalsDataSource totals;
    // Each case arms a failure on one server method, then makes the call that reaches it. The
    // TPersonMoneySetting constructor appears twice because it reads both the state and the
    // SP-code text.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"YBGetPersonMoneyInit", [] { GetWalletBalanceAt(WalletNow()); }},
        {"YBGetPersonMoneyInfo", [] { TPersonMoneySetting(); }},
        {"ybGetOperatorSPCodeInfo", [] { TPersonMoneySetting(); }},
        {"YBSetPersonMoneyEnabled", [&] { setting.SetEnabled(true); }},
        {"ybSetPersonMoneyInit", [&] { setting.SetOpeningAmount(5); }},
        {"YBGetPersonMoneyIOs", [&] { entries.LoadAll(); }},
        {"YBQueryPersonMoneyIOs",
         [&] { entries.Query({}, EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 2), -1, -1); }},
        {"YBGetPersonMoneyTypes", [&] { types.Load(); }},
        {"YBGetPersonMoneyTypeTotals",
         [&] { totals.Load(EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 2)); }},
        {"YBAddPersonMoneyIO", [] { TPersonMoneyIo::AddEntry(u"a"_qs, {}, 1); }},
    };
    for (const auto& [method, call] : cases) {
        Fail(method, u"拒绝了"_qs);
        try {
            call();
            ADD_FAILURE() << method << " did not raise";
        } catch (const EYbException& e) {
            EXPECT_EQ(e.Message(), u"拒绝了") << method;
        }
    }
    // No fixture is booked here. After the refusals the setting is still off with no opening
    // amount, the entries source never opened, and the month's balance reads 0.
    EXPECT_FALSE(setting.Enabled());
    EXPECT_EQ(setting.OpeningAmount(), 0);
    EXPECT_FALSE(entries.Active());
    EXPECT_EQ(GetWalletBalanceAt(WalletNow()), 0);
}

}  // namespace
}  // namespace yb
