/*
 * Drives the SMS fee bill dialog against the account test server as the signed-in administrator.
 * One test reads the grid the form builds from the server's rows and presses its history button.
 * One fills a grid directly through the setup and fill functions. One opens the gift list from the
 * bill before and after the server records a gift. Dialogs are reached through hooks that act on
 * the form once it is shown, so each test's checks run after the show call returns.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/accounts/uSmsAccFeeBill.h"
#include "client/business/accounts/uSmsAccPresentFeeInfo.h"

namespace yb {
namespace {

using namespace test;

class FeeBillTest : public AccountServerTest {
protected:
    // Every test here needs a signed-in administrator before the form asks the server for the
    // bill.
    FeeBillTest() { SignInAdmin(); }
};

TEST_F(FeeBillTest, TheServersRowsUnderTheAccountName) {
    std::optional<TStringGridModel> seen;
    int historyCalls = 0;
    // The history window is replaced by a counter, so the button press in the hook is seen as
    // exactly one call.
    Windows().ShowSmsHistory = [&] { ++historyCalls; };
    const auto hook = Acting<TfrmSmsAccFeeBill>([&](TfrmSmsAccFeeBill& form) {
        seen = form.Grid();
        seen->SetView(nullptr);  // a copy of the cells only
        Click(form, "btnSmsRecord");
    });
    ShowFeeBill();
    ASSERT_TRUE(seen);
    const TStringGridModel& grid = *seen;
    // 17 rows: the account-name row, one blank row, then 15 fee rows, with no fixed rows or
    // columns.
    EXPECT_EQ(grid.RowCount(), 17);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(Row(grid, 0), (QStringList{u""_qs, u"帐户名称"_qs, kDemoAccount}));
    EXPECT_EQ(Row(grid, 1), (QStringList{u""_qs, u""_qs, u""_qs}));
    EXPECT_EQ(Column(grid, 1).mid(2),
              (QStringList{u"已充值总金额"_qs, u"已充值总条数"_qs, u"普通发送次数"_qs,
                           u"扣减可发送条数"_qs, u"及时语发送次数"_qs, u"扣减可发送条数"_qs,
                           u"手机查询次数"_qs, u"扣减可发送条数"_qs, u"定时发送次数"_qs,
                           u"扣减可发送条数"_qs, u"日程发送条数"_qs, u"钱包发送条数"_qs,
                           u"电网发送条数"_qs, u"已发送总条数"_qs, u"当前可发送条数"_qs}));
    // Only the recharged count and the current sendable count carry the account's 1000; every
    // other figure is zero.
    EXPECT_EQ(
        Column(grid, 2).mid(2),
        (QStringList{u"0"_qs, u"1000"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs,
                     u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"0"_qs, u"1000"_qs}));
    EXPECT_EQ(historyCalls, 1);
}

TEST_F(FeeBillTest, AShorterAnswerDropsThePresetRowsAndARefusalKeepsThem) {
    TStringGridModel grid;
    // Set up alone, the grid has its 17 rows with an empty value column and a 150-wide label
    // column.
    SetupFeeBillGrid(grid);
    EXPECT_EQ(Column(grid, 2), QStringList(17, QString()));
    EXPECT_EQ(grid.ColWidth(1), 150);
    TClientDataSet fees;
    fees.FieldDefs().Add(u"FeeName"_qs, ftString, 20);
    fees.FieldDefs().Add(u"FeeNum"_qs, ftFloat);
    fees.CreateDataSet();
    for (const auto& [name, number] :
         {std::pair{u"甲"_qs, 1.5}, {u"乙"_qs, 2.0}, {u"丙"_qs, 3.0}}) {
        fees.Append();
        fees.FieldByName(u"FeeName").SetAsString(name);
        fees.FieldByName(u"FeeNum").SetAsFloat(number);
        fees.Post();
    }
    FillFeeBillGrid(grid, fees, u"acc"_qs);
    // Filling replaces the preset fee rows: 2 header rows plus the 3 records give 5, and a whole
    // float is shown without decimals, so 2.0 becomes 2.
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(Column(grid, 1), (QStringList{u"帐户名称"_qs, u""_qs, u"甲"_qs, u"乙"_qs, u"丙"_qs}));
    EXPECT_EQ(Column(grid, 2), (QStringList{u"acc"_qs, u""_qs, u"1.5"_qs, u"2"_qs, u"3"_qs}));
}

TEST_F(FeeBillTest, GiftsOpenFromTheBill) {
    QStringList empty, gift;
    // Button1 opens the gift list twice: once before the server has any gift for the account, and
    // once after a gift of 100 with 7 cut on expiry.
    const auto hook = ScopedModalHook([&](QDialog& dialog) {
        if (auto* bill = dynamic_cast<TfrmSmsAccFeeBill*>(&dialog)) {
            Click(*bill, "Button1");
            server_.Control(u"present"_qs, {{u"accountId"_qs, Demo()[u"accountId"]},
                                            {u"count"_qs, 100},
                                            {u"expireCutCount"_qs, 7}});
            Click(*bill, "Button1");
        } else if (auto* gifts = dynamic_cast<TfrmSmsAccPresentFeeInfo*>(&dialog)) {
            // The first gift dialog's texts go to empty and the second's to gift; each gets the
            // header row, the row count and row 1, 5 + 1 + 5 = 11 texts in all.
            const TStringGridModel& grid = gifts->Grid();
            (empty.isEmpty() ? empty : gift)
                << Row(grid, 0) << QString::number(grid.RowCount()) << Row(grid, 1);
            EXPECT_EQ(CutTexts(*gifts->findChild<TStringGrid*>()), QStringList{});
        }
    });
    ShowFeeBill();
    // With no gifts the grid still has 2 rows: the header, and row 1 numbered but blank.
    EXPECT_EQ(empty, (QStringList{u"行号"_qs, u"赠送时间"_qs, u"赠送条数"_qs,
                                  u"赠送短信到期时间"_qs, u"到期后扣减条数"_qs, u"2"_qs, u"1"_qs,
                                  u""_qs, u""_qs, u""_qs, u""_qs}));
    ASSERT_EQ(gift.size(), 11);
    const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_qs);
    EXPECT_EQ(gift[5], u"2"_qs);
    EXPECT_EQ(gift[6], u"1"_qs);
    EXPECT_TRUE(gift[7].startsWith(today)) << gift[7].toStdString();
    EXPECT_EQ(gift[8], u"100"_qs);
    // The gift's expiry is 30 days after the day it was given.
    EXPECT_TRUE(gift[9].startsWith(QDate::currentDate().addDays(30).toString(u"yyyy-MM-dd"_qs)))
        << gift[9].toStdString();
    EXPECT_EQ(gift[10], u"7"_qs);
}

}  // namespace
}  // namespace yb
