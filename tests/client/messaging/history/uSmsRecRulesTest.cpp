/*
 * Tests the plain helpers behind the SMS history, send statistics, date range and received-message
 * views. Covered are the SQL text builders, grid filling, deletion and reply targeting over a
 * TStringGridModel, and the caption and popup texts. HistoryRows builds a dataset in the history
 * query's column order, so FillHistoryGrid can be fed without a database. The grid tests then read
 * cells back through the hc* column constants.
 */
#include "client/messaging/history/uSmsRec.h"
#include "client/messaging/history/uSmsRecv.h"
#include "client/messaging/send/uSmsSendstat.h"
#include "client/messaging/uSmsSel.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

// Reads the visible columns 0–4 plus columns 8 and 9, which hold the log id and the send kind, as
// the assertions below show.
QStringList Row(const TStringGridModel& grid, int row) {
    QStringList cells;
    for (const int col : {0, 1, 2, 3, 4, 8, 9})
        cells << grid.Cells(col, row);
    return cells;
}

// A result as the history query answers it.
void HistoryRows(TClientDataSet& ds, const std::vector<QStringList>& rows) {
    // Clearing the field definitions lets one dataset be reshaped for each call.
    ds.FieldDefs().Clear();
    ds.FieldDefs().Add(u"LogID"_qs, ftInteger);
    for (const char16_t* name : {u"Receive", u"Sender", u"SendTime", u"Content"})
        ds.FieldDefs().Add(QString::fromUtf16(name), ftString, 2000);
    ds.FieldDefs().Add(u"issend"_qs, ftInteger);
    ds.FieldDefs().Add(u"State"_qs, ftInteger);
    ds.FieldDefs().Add(u"OperID"_qs, ftString, 20);
    ds.CreateDataSet();
    for (const QStringList& row : rows) {
        ds.Append();
        // Values are set by position, so each row follows the field order: LogID, Receive, Sender,
        // SendTime, Content, issend, State, OperID.
        for (int i = 0; i < row.size(); ++i)
            ds.Field(i).SetAsString(row[i]);
        ds.Post();
    }
}

TEST(HistoryRules, QueryTexts) {
    // Single quotes in the operator id are doubled, so the injected text stays inside one quoted
    // value; the true flag also matches rows with an empty operator.
    EXPECT_EQ(HistoryOperatorFilter(false, u"7"_qs), u" and OperId='7' ");
    EXPECT_EQ(HistoryOperatorFilter(true, u"7"_qs), u" and (OperId='7' or OperId='') ");
    EXPECT_EQ(HistoryOperatorFilter(false, u"7' or '1'='1"_qs), u" and OperId='7'' or ''1''=''1' ");
    // The range query unions received rows (issend 2, only State 100) with sent rows (issend 1),
    // comparing dates on the first 10 characters of the time.
    EXPECT_EQ(HistoryRangeSql(u"op"_qs, {u"2024-05-01"_qs, u"2024-05-31"_qs},
                              HistoryOperatorFilter(false, u"7"_qs)),
              u" select id as LogID,'op' as Receive,PhoneNo as Sender,RecSTime as SendTime,  "
              u"Content,2 as issend,State,OperID from Sms_ReceiveLog s  where s.Deleted = 0 and "
              u"SmsType = 1 and State = 100 and  Left(RecSTime,10) >= '2024-05-01'  and "
              u"Left(RecSTime,10) <= '2024-05-31'  and OperId='7'   Union All select LogID,MOBIL "
              u"as Receive,'op' as Sender, SendTime, Content,1 as issend,  0 as State,OperID from "
              u"sms_log s  where s.Deleted = 0 and Left(SendTime,10) >= '2024-05-01'  and "
              u"Left(SendTime,10) <= '2024-05-31'  and OperId='7'  order by SendTime desc ");
    // The new-only and pickup queries both select State 1 received rows and differ only in order:
    // newest first versus oldest first.
    EXPECT_EQ(HistoryNewOnlySql(u"op"_qs, u" and OperId='7' "_qs),
              u" select id as LogID,'op' as Receive,PhoneNo as Sender,  RecSTime as SendTime,"
              u"Content,2 as issend,State,OperID from Sms_ReceiveLog s  where s.Deleted = 0 and "
              u"SmsType = 1 and State = 1  and OperId='7'  order by RecSTime desc");
    EXPECT_EQ(PickupSql(u"op"_qs, u" and OperId='7' "_qs),
              u" select id as LogID,'op' as Receive,PhoneNo as Sender,  RecSTime as SendTime,"
              u"Content,2 as issend,State,OperID from Sms_ReceiveLog s  where s.Deleted = 0 and "
              u"SmsType = 1 and State = 1  and OperId='7'  order by RecSTime ");
    EXPECT_EQ(SendStatisticsSql(u"op"_qs, u"7"_qs, {u"2024-05-01"_qs, u"2024-05-31"_qs}),
              u"select 'op' as fullname,count(1) as cnt from sms_log a  where Left(SendTime,10) "
              u">= '2024-05-01' and  Left(SendTime,10) <= '2024-05-31' and OperID = '7'");
    EXPECT_EQ(MarkReadSql(u"3,4"_qs),
              u"update Sms_ReceiveLog set State = 100 where [ID] in (3,4) ");
}

TEST(HistoryRules, GridFillAndTheIdsToMarkRead) {
    TStringGridModel grid;
    SetupHistoryGrid(grid);
    TClientDataSet ds;
    HistoryRows(
        ds, {{u"5"_qs, u"139"_qs, u"op"_qs, u"2024-05-17 08:00:00"_qs, u"发出"_qs, u"1"_qs, u"0"_qs,
              u"7"_qs},
             {u"6"_qs, u"op"_qs, u"138"_qs, u"t2"_qs, u"新"_qs, u"2"_qs, u"1"_qs, u"7"_qs},
             {u"8"_qs, u"op"_qs, u"137"_qs, u"t3"_qs, u"读过"_qs, u"2"_qs, u"100"_qs, u"7"_qs},
             {u"9"_qs, u"op"_qs, u"136"_qs, u"t4"_qs, u"别人的"_qs, u"2"_qs, u"1"_qs, QString()}});
    // Returns "6": only that row is received (kind 2), in state 1 and for operator "7"; row 8 is
    // in state 100 and row 9 has no operator, yet both are still shown.
    EXPECT_EQ(FillHistoryGrid(grid, ds, u"7"_qs), u"6");
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(Row(grid, 1), (QStringList{u"1"_qs, u"139"_qs, u"op"_qs, u"2024-05-17 08:00:00"_qs,
                                         u"发出"_qs, u"5"_qs, u"1"_qs}));
    EXPECT_EQ(Row(grid, 4), (QStringList{u"4"_qs, u"op"_qs, u"136"_qs, u"t4"_qs, u"别人的"_qs,
                                         u"9"_qs, u"2"_qs}));

    // An empty result leaves one empty row numbered "1", also over a longer list.
    TClientDataSet empty;
    HistoryRows(empty, {});
    // An empty result returns no ids and shrinks the grid to the header plus one row.
    EXPECT_EQ(FillHistoryGrid(grid, empty, u"7"_qs), QString());
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(Row(grid, 1), (QStringList{u"1"_qs, "", "", "", "", "", ""}));
}

TEST(HistoryRules, DeleteStatementsOfTheSelectedRows) {
    TStringGridModel grid;
    SetupHistoryGrid(grid);
    grid.SetRowCount(5);
    const QStringList ids{u"11"_qs, u"12"_qs, QString(), u"1; drop table sms_log"_qs};
    const QStringList kinds{u"1"_qs, u"2"_qs, u"1"_qs, u"2"_qs};
    for (int i = 0; i < 4; ++i) {
        grid.SetCells(hcLogId, i + 1, ids[i]);
        grid.SetCells(hcIsSend, i + 1, kinds[i]);
    }
    // The row with an empty id is skipped; the fourth row counts as deletable but yields no
    // statement. Kind 1 deletes from sms_log by LogID and kind 2 from Sms_ReceiveLog by ID.
    EXPECT_EQ(DeletableRows(grid, {1, 2, 3, 4}), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(HistoryDeleteStatements(grid, {1, 2, 3, 4}),
              (QStringList{u"update sms_log set Deleted = 1 where LogID = 11"_qs,
                           u"update Sms_ReceiveLog set Deleted = 1 where ID = 12"_qs}));
}

TEST(HistoryRules, ReplyAndForwardTargets) {
    TStringGridModel grid;
    SetupHistoryGrid(grid);
    grid.SetRowCount(3);
    const auto row = [&](int r, const QString& receive, const QString& sender,
                         const QString& kind) {
        grid.SetCells(hcReceive, r, receive);
        grid.SetCells(hcSender, r, sender);
        grid.SetCells(hcContent, r, u" 内容 "_qs);
        grid.SetCells(hcIsSend, r, kind);
    };
    // A sent row replies to its receiver, a received row to its sender, and targets and content
    // are trimmed.
    row(1, u" 13900000001 "_qs, u"op"_qs, u"1"_qs);
    row(2, u"op"_qs, u" 13900000002 "_qs, u"2"_qs);
    EXPECT_EQ(ReplyTarget(grid, 1), u"13900000001");
    EXPECT_EQ(ReplyTarget(grid, 2), u"13900000002");
    EXPECT_EQ(ForwardContent(grid, 2), u"内容");
    // The empty row of an empty list counts as received.
    EXPECT_EQ(ReplyTarget(grid, 3), QString());
}

TEST(DateRangeRules, EndBeforeBeginIsRefused) {
    EXPECT_EQ(DateRangeRefusal(u"2024-05-17"_qs, u"2024-05-16"_qs), u"结束日期不能小于开始日期！");
    // Equal begin and end dates are accepted, which gives an empty refusal.
    EXPECT_EQ(DateRangeRefusal(u"2024-05-17"_qs, u"2024-05-17"_qs), QString());
    EXPECT_EQ(RangeCaption({u"2024-05-01"_qs, u"2024-05-31"_qs}),
              u"查询时间：2024-05-01 至 2024-05-31");
}

TEST(ReceivedRules, PopupTexts) {
    // The count and the 1-based position appear in the title; the message text puts "\r" between
    // the header and the body.
    EXPECT_EQ(ReceivedTitle(3, 1), u"你有 3 条新的消息(1/3)：");
    EXPECT_EQ(ReceivedMessageText(u"2024-05-17 09:00:00"_qs, u"13900000001"_qs, u"你好"_qs),
              u"2024-05-17 09:00:00 发自: 13900000001 \r你好");
}

}  // namespace
}  // namespace yb
