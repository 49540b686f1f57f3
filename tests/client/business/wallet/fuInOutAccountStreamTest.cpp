/*
 * Checks the period rules the wallet's list pages share, then the filtered entries page and the
 * per-type totals page against the test server with the fixture booked. The plain helpers come
 * first: PeriodRange turns a preset index and a day into a first and last date, AmountBound reads
 * a bound edit, ShowsBalanceRows decides whether the opening and closing rows appear, and
 * CheckPeriod refuses a backward period. The page tests then set the period and type combos, the
 * amount edits and the filter or OK button, and read the grid, the three total labels and the
 * message boxes the page asked for.
 */
#include "tests/client/business/wallet/WalletTestSupport.h"

#include "client/business/wallet/fuAccountQuery.h"
#include "client/business/wallet/fuInOutAccountStream.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>

namespace yb {
namespace {

using namespace test;

QDate D(int y, int m, int d) {
    return QDate(y, m, d);
}

// Weeks run Sunday to Saturday. 2024-05-15 is a Wednesday, so its week is 12 to 18 May, and both
// ends of that week map to the same range. Month ends follow leap years: 29 days in February 2024
// and 28 in 2023. Quarters are calendar quarters, so 15 May falls in April to June.
TEST(WalletPeriod, PresetsAtADay) {
    struct Case {
        int Index;
        QDate Today;
        QDate Start;
        QDate End;
    };
    const Case cases[] = {
        {ppDay, D(2024, 5, 15), D(2024, 5, 15), D(2024, 5, 15)},
        {ppWeek, D(2024, 5, 15), D(2024, 5, 12), D(2024, 5, 18)},
        {ppWeek, D(2024, 5, 12), D(2024, 5, 12), D(2024, 5, 18)},  // a Sunday
        {ppWeek, D(2024, 5, 18), D(2024, 5, 12), D(2024, 5, 18)},  // a Saturday
        {ppMonth, D(2024, 5, 15), D(2024, 5, 1), D(2024, 5, 31)},
        {ppMonth, D(2024, 2, 10), D(2024, 2, 1), D(2024, 2, 29)},
        {ppMonth, D(2023, 2, 10), D(2023, 2, 1), D(2023, 2, 28)},
        {ppQuarter, D(2024, 5, 15), D(2024, 4, 1), D(2024, 6, 30)},
        {ppQuarter, D(2024, 12, 31), D(2024, 10, 1), D(2024, 12, 31)},
        {ppYear, D(2024, 5, 15), D(2024, 1, 1), D(2024, 12, 31)},
    };
    for (const Case& c : cases) {
        const auto range = PeriodRange(c.Index, c.Today);
        ASSERT_TRUE(range) << c.Index;
        EXPECT_EQ(range->first, c.Start) << c.Index << " " << c.Today.toString().toStdString();
        EXPECT_EQ(range->second, c.End) << c.Index << " " << c.Today.toString().toStdString();
    }
    // The custom preset has no range of its own, so PeriodRange answers an empty optional.
    EXPECT_FALSE(PeriodRange(ppCustom, D(2024, 5, 15)));
}

TEST(WalletPeriod, BoundsAndBalanceRows) {
    // An edit that is blank, holds only a sign, ends in a point or is not a number gives -1,
    // meaning no bound. Surrounding spaces are ignored, so " 0 " is a real bound of 0.
    const std::pair<const char*, double> bounds[] = {{"", -1},     {" ", -1},   {"+", -1},
                                                     {"-", -1},    {"12.", -1}, {"abc", -1},
                                                     {"100", 100}, {" 0 ", 0},  {"-12.5", -12.5}};
    for (const auto& [text, bound] : bounds)
        EXPECT_EQ(AmountBound(QString::fromLatin1(text)), bound) << text;

    // Balance rows need all four conditions: the month preset, every type, and neither bound
    // given. Changing any one of them drops the rows.
    EXPECT_TRUE(ShowsBalanceRows(ppMonth, u"全部"_qs, -1, -1));
    EXPECT_FALSE(ShowsBalanceRows(ppMonth, u"全部"_qs, 0, -1));
    EXPECT_FALSE(ShowsBalanceRows(ppMonth, u"全部"_qs, -1, 100));
    EXPECT_FALSE(ShowsBalanceRows(ppMonth, u"午餐"_qs, -1, -1));
    EXPECT_FALSE(ShowsBalanceRows(ppYear, u"全部"_qs, -1, -1));
    EXPECT_FALSE(ShowsBalanceRows(ppCustom, u"全部"_qs, -1, -1));

    EXPECT_NO_THROW(CheckPeriod(D(2024, 5, 19), D(2024, 5, 19)));
    EXPECT_THROW(CheckPeriod(D(2024, 5, 20), D(2024, 5, 19)), EYbException);
}

// The totals page needs no server until its button: the period controls alone.
TEST(WalletPeriod, PresetSetsBothPickersAndAHandChangeTurnsToCustom) {
    // The page's default period reads the overridden clock, so it opens as custom from the first
    // of May to today, the 15th.
    const ScopedClockOverride clock([] { return WalletNow(); });
    TfmAccountQuery page;
    auto& period = Control<QComboBox>(page, "cbbCountType");
    auto& start = Control<QDateEdit>(page, "dtpStartDate");
    auto& end = Control<QDateEdit>(page, "dtpEndDate");
    EXPECT_EQ(period.currentText(), u"自定义");
    EXPECT_EQ(start.date(), D(2024, 5, 1));
    EXPECT_EQ(end.date(), D(2024, 5, 15));

    const std::tuple<int, QDate, QDate> presets[] = {{ppDay, D(2024, 5, 15), D(2024, 5, 15)},
                                                     {ppWeek, D(2024, 5, 12), D(2024, 5, 18)},
                                                     {ppMonth, D(2024, 5, 1), D(2024, 5, 31)},
                                                     {ppQuarter, D(2024, 4, 1), D(2024, 6, 30)},
                                                     {ppYear, D(2024, 1, 1), D(2024, 12, 31)}};
    for (const auto& [index, from, to] : presets) {
        period.setCurrentIndex(index);
        EXPECT_EQ(period.currentIndex(), index);
        EXPECT_EQ(start.date(), from) << index;
        EXPECT_EQ(end.date(), to) << index;
    }
    // A hand change to either picker turns the combo back to custom and leaves the other picker
    // where the last preset put it. The end stays at the year's end, and after the month preset
    // the start stays on 1 May.
    start.setDate(D(2024, 3, 3));
    EXPECT_EQ(period.currentText(), u"自定义");
    EXPECT_EQ(end.date(), D(2024, 12, 31));
    period.setCurrentIndex(ppMonth);
    end.setDate(D(2024, 6, 2));
    EXPECT_EQ(period.currentText(), u"自定义");
    EXPECT_EQ(start.date(), D(2024, 5, 1));
}

class WalletStream : public WalletServerTest {
protected:
    WalletStream() { BookFixture(); }
    QString Label(QWidget& page, const char* name) { return Control<QLabel>(page, name).text(); }
    QStringList Totals(QWidget& page) {
        return {Label(page, "lblInCount"), Label(page, "lblOutCount"), Label(page, "lblBalance")};
    }
};

TEST_F(WalletStream, CreationListsTypesAndFilterShowsTheMonth) {
    TfmInOutAccountStream page;
    // The entries page defaults to this month, unlike the totals page. Creation only lists the
    // types; the entries query waits for the filter button.
    EXPECT_EQ(Control<QComboBox>(page, "cbbCountType").currentText(), u"本月");
    auto& types = Control<QComboBox>(page, "cbbInOutItemType");
    QStringList items;
    for (int i = 0; i < types.count(); ++i)
        items << types.itemText(i);
    EXPECT_EQ(items, QStringList({"全部", "午餐", "工资", "手机", "红包"}));
    EXPECT_EQ(types.currentText(), u"全部");
    EXPECT_EQ(Calls("YBQueryPersonMoneyIOs"), 0);

    Click(page, "btnFilter");
    EXPECT_EQ(Calls("YBQueryPersonMoneyIOs"), 1);
    const TStringGridModel& grid = page.Grid();
    // The grid holds the header, the opening row, the four May entries and the closing row; the
    // April lunch falls outside the month. The closing amount is 1000 + 5000 - 30 - 1800 + 0 =
    // 4170. The labels leave out the opening: 5000 in, 1830 out, 3170 between them. Expenses show
    // without their sign, and the zero entry counts as income.
    ASSERT_EQ(grid.RowCount(), 7);
    EXPECT_EQ(Row(grid, 1), QStringList({"", "当月期初", "", "", "", "1000"}));
    EXPECT_EQ(Row(grid, 2), QStringList({"1", "2024-05-02", "工资", "五月", "收入", "5000"}));
    EXPECT_EQ(Row(grid, 3), QStringList({"2", "2024-05-10", "午餐", "食堂", "支出", "30"}));
    EXPECT_EQ(Row(grid, 4), QStringList({"3", "2024-05-12", "手机", "诺基亚5500", "支出", "1800"}));
    EXPECT_EQ(Row(grid, 5), QStringList({"4", "2024-05-14", "红包", "", "收入", "0"}));
    EXPECT_EQ(Row(grid, 6), QStringList({"", "当月余额", "", "", "", "4170"}));
    EXPECT_EQ(Totals(page), QStringList({"5000", "1830", "3170"}));
    EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(WalletStream, BoundsAndABackwardPeriod) {
    TfmInOutAccountStream page;
    // A low bound of 100 keeps amounts at least 100 in size: the salary and the phone. It drops
    // the lunch at 30, the zero entry and both balance rows.
    SetText(page, "edtLowCount", u"100"_qs);
    Click(page, "btnFilter");
    const TStringGridModel& grid = page.Grid();
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(Column(grid, 2), QStringList({"收支项目", "工资", "手机"}));

    // "0" also drops the balance rows (a bound is given).
    SetText(page, "edtLowCount", u"0"_qs);
    Click(page, "btnFilter");
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.Cells(1, 1), u"2024-05-02");

    const QStringList before = Column(grid, 2);
    Control<QDateEdit>(page, "dtpStartDate").setDate(D(2024, 5, 20));
    Control<QDateEdit>(page, "dtpEndDate").setDate(D(2024, 5, 19));
    // A backward period is refused before any query, so the call count stays at two and the grid
    // keeps the earlier result.
    Click(page, "btnFilter");
    ASSERT_EQ(boxes_.Requests().size(), 1);
    EXPECT_EQ(boxes_.Requests()[0].Text, u"开始时间必须比结束时间小！");
    EXPECT_EQ(boxes_.Requests()[0].Caption, u"提示");
    EXPECT_EQ(Calls("YBQueryPersonMoneyIOs"), 2);
    EXPECT_EQ(Column(grid, 2), before);
}

// Keys into the amount edits: a sign only at the start, one point, no paste.
TEST_F(WalletStream, AmountEditsTakeOnlyANumber) {
    TfmInOutAccountStream page;
    // Both bound edits share one filter. A sign typed after the first digit is dropped, and so are
    // the second point and the letter of ".5.x". A Ctrl+V key press leaves the text unchanged,
    // while backspace still deletes.
    for (const char* name : {"edtLowCount", "edtHighCount"}) {
        QLineEdit& edit = Edit(page, name);
        EXPECT_EQ(edit.maxLength(), 14);
        edit.setText(u"12"_qs);
        edit.setCursorPosition(1);
        Type(edit, u"-"_qs);
        EXPECT_EQ(edit.text(), u"12") << name;
        edit.setCursorPosition(0);
        Type(edit, u"-"_qs);
        EXPECT_EQ(edit.text(), u"-12") << name;
        edit.setCursorPosition(3);
        Type(edit, u".5.x"_qs);
        EXPECT_EQ(edit.text(), u"-12.5") << name;
        QApplication::clipboard()->setText(u"7"_qs);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
        QApplication::sendEvent(&edit, &paste);
        EXPECT_EQ(edit.text(), u"-12.5") << name;
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(&edit, &backspace);
        EXPECT_EQ(edit.text(), u"-12.") << name;
    }
}

TEST_F(WalletStream, TotalsPageSumsThePeriodPerType) {
    TfmAccountQuery page;
    // The totals page starts on its custom default of 1 to 15 May, so the April lunch is left out.
    // Each type's sum keeps its sign, and the total row is 5000 - 30 - 1800 + 0 = 3170.
    Click(page, "btnOk");
    const TStringGridModel& grid = page.Grid();
    ASSERT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(Row(grid, 1), QStringList({"1", "午餐", "-30"}));
    EXPECT_EQ(Row(grid, 2), QStringList({"2", "工资", "5000"}));
    EXPECT_EQ(Row(grid, 3), QStringList({"3", "手机", "-1800"}));
    EXPECT_EQ(Row(grid, 4), QStringList({"4", "红包", "0"}));
    EXPECT_EQ(Row(grid, 5), QStringList({"合计", "", "3170"}));

    // Moving the start past the 15th makes the period backward; the page shows the same box and
    // keeps its six rows.
    Control<QDateEdit>(page, "dtpStartDate").setDate(D(2024, 5, 16));
    Click(page, "btnOk");
    ASSERT_EQ(boxes_.Requests().size(), 1);
    EXPECT_EQ(boxes_.Requests()[0].Text, u"开始时间必须比结束时间小！");
    EXPECT_EQ(grid.RowCount(), 6);
}

}  // namespace
}  // namespace yb
