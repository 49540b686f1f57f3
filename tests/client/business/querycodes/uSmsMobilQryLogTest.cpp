/*
 * Tests the mobile query log: the SQL it builds, how an empty log fills the grid, the module
 * picker's choice and cancel, and the history command that chains a picker into the log dialog.
 * The server-backed tests use a fixture that signs in as admin first. Modal hooks act on each
 * dialog as it opens, record what it shows, then close it so the call under test returns.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/querycodes/uSmsMobilQryLog.h"
#include "client/business/uSmsNameSetSel.h"

#include <QTableView>

namespace yb {
namespace {

using namespace test;

// The apostrophe in the code is doubled inside the quoted literal, and only the false flag adds
// the exclusion of the five report codes.
TEST(QueryLogSqlTest, TextsAreExactAndQuoted) {
    EXPECT_EQ(QueryLogSql(u"O'K"_qs),
              u"select RecSTime,PhoneNo,SmsType,Response from Sms_ReceiveLog  where SmsType in "
              u"(2,3) and State=10 and QryCode = 'O''K'"_qs);
    EXPECT_EQ(
        QueryModulesSql(true),
        u" SELECT QRYCODE, QRYNAME,codeid,Params FROM SMS_QUERYCODE_SET     ORDER BY CODEID "_qs);
    EXPECT_EQ(QueryModulesSql(false),
              u" SELECT QRYCODE, QRYNAME,codeid,Params FROM SMS_QUERYCODE_SET    WHERE QryCode not "
              u"in ('DRJYBG','DZJYBG','DYJYBG','XJYH','ZYSPBG')  ORDER BY CODEID "_qs);
}

// The grid starts with four rows and a stale cell, so this checks that filling from a dataset with
// no records shrinks it to the title plus one blank row numbered 1.
TEST(QueryLogSqlTest, AnEmptyLogKeepsOneNumberedBlankRow) {
    TStringGridModel grid;
    SetupQueryLogGrid(grid);
    grid.SetRowCount(4);
    grid.SetCells(4, 1, u"old"_qs);
    TClientDataSet none;
    FillQueryLogGrid(grid, none);
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Row(grid, 1), (QStringList{u"1"_qs, {}, {}, {}, {}}));
    EXPECT_TRUE(grid.HasOption(goRowSelect) && grid.HasOption(goColSizing));
    EXPECT_EQ(Row(grid, 0), (QStringList{u"行号"_qs, u"查询时间"_qs, u"查询手机"_qs, u"短信类型"_qs,
                                         u"反馈内容"_qs}));
}

class QueryLogTest : public AccountServerTest {
protected:
    QueryLogTest() { SignInAdmin(); }

    // Scans data rows from 1 and compares column 1, which holds the code, returning -1 when the
    // code is absent.
    static int RowOf(TStringGridModel& grid, const QString& code) {
        for (int row = 1; row < grid.RowCount(); ++row)
            if (grid.Cells(1, row) == code) return row;
        return -1;
    }
    // Reads the stored CODEID so the test compares against the server's id rather than a fixed
    // number.
    static int CodeIdOf(const QString& code) {
        TClientDataSet rows;
        OpenSql(u"SELECT CODEID FROM SMS_QUERYCODE_SET WHERE QRYCODE = "_qs + SqlStr(code), rows);
        return rows.Field(0).AsInteger();
    }
};

// The hook runs once per picker shown. The first pass records the rows and double-clicks KCCX to
// choose it. The second pass clicks Button3, so the second SelectQueryModule call returns false.
TEST_F(QueryLogTest, PickerWithoutBuiltInCodesChoosesByDoubleClickOrCancels) {
    std::vector<QStringList> listed;
    int pass = 0;
    const auto hook = Acting<TfrmSmsNameSetSel>([&](TfrmSmsNameSetSel& form) {
        EXPECT_EQ(form.windowTitle(), u"选择模块"_qs);
        // The post-increment sees 0 on the first dialog only, so every later dialog takes the
        // cancel branch.
        if (pass++ > 0) {
            Click(form, "Button3");
            return;
        }
        TStringGridModel& grid = form.Grid();
        for (int row = 1; row < grid.RowCount(); ++row)
            listed.push_back(Row(grid, row).mid(0, 2));
        auto& view = Control<QTableView>(form, "StringGrid1");
        emit view.doubleClicked(view.model()->index(RowOf(grid, u"KCCX"_qs), 1));
    });
    int codeId = 0;
    QString code;
    QString name;
    QString params;
    // With the false flag only three rows are listed: the eight codes less the five excluded by
    // QueryModulesSql(false).
    ASSERT_TRUE(SelectQueryModule(codeId, code, name, false, params));
    EXPECT_EQ(listed, (std::vector<QStringList>{
                          {u"1"_qs, u"KCCX"_qs}, {u"2"_qs, u"YSCX"_qs}, {u"3"_qs, u"XSCX"_qs}}));
    EXPECT_EQ(codeId, CodeIdOf(u"KCCX"_qs));
    EXPECT_EQ((QStringList{code, name, params}),
              (QStringList{u"KCCX"_qs, u"库存查询"_qs, u"商品编号"_qs}));
    EXPECT_FALSE(SelectQueryModule(codeId, code, name, false, params));
}

TEST_F(QueryLogTest, LogShowsTheCodesQueriesAndTheConditionPicksAnother) {
    // Seeds one scheduled-send log row for KCCX, which the log must show alongside the row the
    // server already holds.
    server_.Control(u"phone-query"_qs, {{u"mobile"_qs, u"13800138000"_qs},
                                        {u"qryCode"_qs, u"KCCX"_qs},
                                        {u"smsType"_qs, 3},
                                        {u"response"_qs, u"日报"_qs}});
    std::vector<QStringList> pickerCodes;
    QString firstLabel;
    QString secondLabel;
    std::vector<QStringList> firstRows;
    std::vector<QStringList> secondRows;
    int pickers = 0;
    const auto hook = ScopedModalHook([&](QDialog& dialog) {
        if (auto* picker = dynamic_cast<TfrmSmsNameSetSel*>(&dialog)) {
            TStringGridModel& grid = picker->Grid();
            pickerCodes.push_back(Column(grid, 1).mid(1));
            // The first picker chooses KCCX and the second chooses YSCX. Moving the current cell
            // and clicking Button2 confirms the picker without a double click.
            grid.MoveTo(1, RowOf(grid, pickers++ == 0 ? u"KCCX"_qs : u"YSCX"_qs));
            Click(*picker, "Button2");
        }
        if (auto* log = dynamic_cast<TfrmSmsMobilQryLog*>(&dialog)) {
            EXPECT_EQ(log->windowTitle(), u"经营报告历史记录"_qs);
            EXPECT_FALSE(Control<QWidget>(*log, "btnHelp").isVisibleTo(log));
            firstLabel = Control<QLabel>(*log, "lbDate").text();
            for (int row = 1; row < log->Grid().RowCount(); ++row)
                firstRows.push_back(Row(log->Grid(), row));
            // Button1 opens a second picker from inside the log dialog, and the label and rows are
            // read again once it closes.
            Click(*log, "Button1");
            secondLabel = Control<QLabel>(*log, "lbDate").text();
            for (int row = 1; row < log->Grid().RowCount(); ++row)
                secondRows.push_back(Row(log->Grid(), row));
        }
    });
    Windows().ShowMobileQueryLog = &ShowMobileQueryLog;
    CmdMobileQueryHistory();
    EXPECT_TRUE(boxes_.Requests().empty());
    ASSERT_EQ(pickerCodes.size(), 2u);
    // The command's picker lists all eight codes, while the one opened from the log's condition
    // button lists only the three non-report codes.
    EXPECT_EQ(pickerCodes[0].size(), 8);
    EXPECT_EQ(pickerCodes[1], (QStringList{u"KCCX"_qs, u"YSCX"_qs, u"XSCX"_qs}));
    EXPECT_EQ(firstLabel, u"模块名称：库存查询"_qs);
    ASSERT_EQ(firstRows.size(), 2u);
    EXPECT_EQ(firstRows[0][0], u"1"_qs);
    EXPECT_FALSE(firstRows[0][1].isEmpty());
    EXPECT_EQ(firstRows[0].mid(2),
              (QStringList{u"13800138001"_qs, u"手机查询"_qs, u"笔记本电脑：库存 12"_qs}));
    EXPECT_EQ(firstRows[1].mid(2), (QStringList{u"13800138000"_qs, u"定时发送"_qs, u"日报"_qs}));
    EXPECT_EQ(secondLabel, u"模块名称：应收查询"_qs);
    ASSERT_EQ(secondRows.size(), 1u);
    // YSCX has no logged queries, so the grid keeps its single numbered blank row.
    EXPECT_EQ(secondRows[0], (QStringList{u"1"_qs, {}, {}, {}, {}}));
}

}  // namespace
}  // namespace yb
