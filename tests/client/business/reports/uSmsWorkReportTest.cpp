/*
 * Tests the work-report pages that edit send rules stored in sms_SetSendRule, together with the
 * SQL texts they build. It also covers the server's planning and sending of those rules and the
 * tool window's switch to the rule list. WorkReportTest signs in as admin on the AccountServerTest
 * server and steers it with server_.Control: seed-sql writes rows directly, clock sets the server
 * time, raise makes a named server method fail with a message, and clear-calls resets the Calls
 * counters. Helpers read stored columns and plan rows back by SQL, so tests check what reached the
 * server, not only what the page shows. ReportSendTest adds run-plans and the outbox to check the
 * messages that due rules produce.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/querycodes/uSmsMobilQryLog.h"
#include "client/business/reports/uSmsCustomWorkReport.h"
#include "client/business/reports/uSmsImportantGoodsReport.h"
#include "client/business/reports/uSmsRuleList.h"
#include "client/business/reports/uSmsTimingFrame.h"
#include "client/business/reports/uSmsWorkReport.h"
#include "client/messaging/send/uSmsReceiverFrame.h"
#include "client/messaging/send/uSmsSelGoods.h"
#include "client/shell/uSmsToolMainForm.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "platform/ui/Grids.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

namespace yb {
namespace {

using namespace test;

// The texts are compared character for character, including the spacing. Bracketed names, quoting
// and bool-to-0/1 all belong to the contract. The update always writes CurrSend as empty and
// SendCount as 0.
TEST(WorkReportSqlTest, TextsAreExactAndQuoted) {
    TReportRule rule;
    rule.Phones = u"13912345601"_qs;
    rule.TimeMode = 1;
    rule.Interval = 2;
    rule.Weeks = u"1000001"_qs;
    rule.SendTime = u"08:30:00"_qs;
    rule.Names = u"张三"_qs;
    rule.Enabled = false;
    EXPECT_EQ(UpdateReportRuleSql(7, rule),
              u" UPDATE sms_SetSendRule SET   Phones='13912345601',QryParam='',  TimeMode=1,"
              u"[Interval]=2,Weeks='1000001',SendTime='08:30:00',   [Names]='张三',"
              u"CustomQueryCode='',[Enabled]=0,[CurrSend]='',[SendCount]=0  WHERE  RuleId=7 "_qs);
    // A single quote in a value is doubled, so "O'Brien" is stored as 'O''Brien'.
    rule.Names = u"O'Brien"_qs;
    rule.Enabled = true;
    EXPECT_TRUE(UpdateReportRuleSql(7, rule).contains(u"[Names]='O''Brien',"_qs));
    EXPECT_TRUE(UpdateReportRuleSql(7, rule).contains(u"[Enabled]=1,"_qs));
    EXPECT_EQ(CodeKeySql(u"O'K"_qs),
              u" SELECT CodeId FROM sms_QueryCode_Set WHERE QryCode='O''K' "_qs);
    EXPECT_EQ(RulesOfCodeSql(3),
              u" SELECT r.RuleId,r.RuleName,r.CodeId,r.Phones,r.QryParam,   r.TimeMode,"
              u"r.[Interval],r.Weeks,r.SendTime,r.[Names],r.CustomQueryCode,r.[Enabled]  FROM "
              u"sms_SetSendRule r WHERE r.CodeId=3 "_qs);
    EXPECT_EQ(DeleteReportRuleSql(12), u" DELETE FROM sms_SetSendRule WHERE RuleId=12 "_qs);
    EXPECT_EQ(PhoneQueryCodeUsedSql(u"J'R"_qs),
              u" SELECT top 1 1 FROM sms_QueryCode_Set WHERE QryCode='J''R' "_qs);
    EXPECT_EQ(OtherRuleQueryCodeUsedSql(u"JR"_qs, 4),
              u" SELECT top 1 1 FROM sms_SetSendRule WHERE CustomQueryCode='JR' AND RuleId<>4 "_qs);
}

class WorkReportTest : public AccountServerTest {
protected:
    WorkReportTest() { SignInAdmin(); }

    static QString Cell(TDataSet& list, const char16_t* field) {
        return list.FieldByName(field).AsString();
    }
    // The list's rows as receiver, timing and enabled texts.
    static std::vector<QStringList> Rows(TfrmCustomWorkReport& page) {
        std::vector<QStringList> rows;
        TStringDataset& list = page.RuleList();
        const TBookmark at = list.IsEmpty() ? TBookmark() : list.GetBookmark();
        page.UnhookScroll();
        for (list.First(); !list.Eof(); list.Next())
            rows.push_back(
                {Cell(list, u"ReceiverText"), Cell(list, u"TimeText"), Cell(list, u"EnabledText")});
        if (!at.isEmpty()) list.GotoBookmark(at);
        page.HookScroll();
        return rows;
    }
    static TfraSmsReceiver& Receiver(QWidget& page) {
        return Control<TfraSmsReceiver>(page, "fraSmsReceiver");
    }
    static TfraSmsTiming& Timing(QWidget& page) {
        return Control<TfraSmsTiming>(page, "fraSmsTiming");
    }
    static QCheckBox& Enabled(QWidget& page) { return Control<QCheckBox>(page, "ckEnabled"); }
    // Lists only the visible columns, as caption:width.
    static QStringList Titles(QWidget& page) {
        QStringList titles;
        auto& grid = Control<TSMSDbGrid>(page, "grdReportList");
        for (int i = 0; i < grid.Columns().Count(); ++i) {
            TgaColumn& column = grid.Columns()[i];
            if (!column.Visible()) continue;
            titles << column.Title().Caption() + u':' + QString::number(column.Width());
        }
        return titles;
    }
    // Fills the editors with a weekly rule for 张三.
    static void EditWeekly(QWidget& page) {
        Receiver(page).SetReceivers(u"张三"_qs, u"13912345601"_qs);
        Timing(page).SetTiming(1, 2, u"1000001"_qs, u"08:30:00"_qs);
    }
    // The page is resized and shown, so layout checks run on real geometry. The comment text
    // passed here is what lblComment shows.
    std::unique_ptr<TfrmWorkReport> Open(const QString& code) {
        auto page = std::make_unique<TfrmWorkReport>();
        page->OpenReport(code, u"每天发送当日经营情况"_qs);
        page->resize(560, 600);
        page->show();
        return page;
    }
    // Reads the first field of the first row, so the code must exist in sms_QueryCode_Set.
    int CodeIdOf(const QString& code) {
        TClientDataSet rows;
        OpenSql(CodeKeySql(code), rows);
        return rows.Field(0).AsInteger();
    }
    // The stored rule's columns, by name.
    QStringList Stored(int ruleId, const QString& fields) {
        TClientDataSet rows;
        OpenSql(
            u"SELECT "_qs + fields + u" FROM sms_SetSendRule WHERE RuleId = "_qs + SqlInt(ruleId),
            rows);
        QStringList values;
        if (rows.IsEmpty()) return values;
        for (int i = 0; i < rows.FieldCount(); ++i)
            values << rows.Field(i).AsString();
        return values;
    }
    // Inserts an enabled daily 17:00 rule straight into the table, bypassing the page. It returns
    // the highest RuleId, which is taken to be the row just inserted.
    int SeedRule(const QString& code, const QString& names, const QString& phones,
                 const QString& customCode = {}) {
        server_.Control(
            u"seed-sql"_qs,
            {{u"sql"_qs,
              u"INSERT INTO sms_SetSendRule (RuleName, CodeId, Phones, Names, QryParam, BeginDate, "
              u"EndDate, TimeMode, Interval, Weeks, SendTime, CustomQueryCode, Enabled) VALUES "
              u"('r', %1, %2, %3, '', '2007-01-01', '3999-12-31', 0, 1, '', '17:00:00', %4, 1)"_qs
                  .arg(CodeIdOf(code))
                  .arg(SqlStr(phones), SqlStr(names), SqlStr(customCode))}});
        TClientDataSet rows;
        OpenSql(u"SELECT MAX(RuleId) FROM sms_SetSendRule"_qs, rows);
        return rows.Field(0).AsInteger();
    }
    void Clock(const char* time) {
        server_.Control(u"clock"_qs, {{u"time"_qs, QString::fromLatin1(time)}});
    }
    // State 0 holds pending plans, and state 2 holds the plans that the send tests count as
    // missed.
    QStringList Plans(int ruleId, int state) {
        TClientDataSet rows;
        OpenSql(u"SELECT PlanTime FROM Sms_SendPlan WHERE State = "_qs + SqlInt(state) +
                    u" AND RuleId = "_qs + SqlInt(ruleId) + u" ORDER BY PlanTime"_qs,
                rows);
        QStringList times;
        for (rows.First(); !rows.Eof(); rows.Next())
            times << rows.Field(0).AsString();
        return times;
    }
    // Clicks the grid's data row (1 = the first rule).
    static void ClickRow(QWidget& page, int row) {
        auto& grid = Control<TSMSDbGrid>(page, "grdReportList");
        const QPoint at = grid.GetCellRect(1, row).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(
                type, QPointF(at), QPointF(grid.viewport()->mapToGlobal(at)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid.viewport(), &e);
        }
    }
};

TEST_F(WorkReportTest, CodeWithoutRulesOpensOnANewRuleWithTheListHidden) {
    const auto page = Open(u"DRJYBG"_qs);
    EXPECT_EQ(Control<QLabel>(*page, "lblComment").text(), u"每天发送当日经营情况"_qs);
    EXPECT_TRUE(Control<QWidget>(*page, "pnlReportList").isHidden());
    EXPECT_EQ(Control<QPushButton>(*page, "btnReportList").text(), u"显示报告列表"_qs);
    EXPECT_TRUE(Control<QPushButton>(*page, "btnAdd").isHidden());
    // A code with no rules opens on a new rule with the defaults: no receivers, day mode, interval
    // 1, 17:00, enabled and unmodified.
    QString names, phones;
    Receiver(*page).GetReceivers(names, phones);
    EXPECT_TRUE(phones.isEmpty());
    int mode = -1, interval = -1;
    QString weeks, time;
    Timing(*page).GetTiming(mode, interval, weeks, time);
    EXPECT_EQ((QStringList{QString::number(mode), QString::number(interval), time}),
              (QStringList{u"0"_qs, u"1"_qs, u"17:00:00"_qs}));
    EXPECT_TRUE(Enabled(*page).isChecked());
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(Titles(*page), (QStringList{u"接收人:125"_qs, u"发送时间:223"_qs, u"启用:34"_qs}));
    EXPECT_EQ(page->RuleList().FieldNames().join(u','), QString::fromUtf16(kRuleListFields));

    Click(*page, "btnReportList");
    EXPECT_FALSE(Control<QWidget>(*page, "pnlReportList").isHidden());
    EXPECT_EQ(Control<QPushButton>(*page, "btnReportList").text(), u"隐藏报告列表"_qs);
    // Showing the list caps the detail panel's height at 250.
    EXPECT_EQ(Control<QWidget>(*page, "pnlDetail").maximumHeight(), 250);
}

// With the list hidden, the detail fills the page: height the page gains goes to the
// receivers' grid, not to blank space below the detail.
TEST_F(WorkReportTest, ReceiverGridTakesTheHeightThePageGains) {
    // The goods page takes only a code in OpenReport, so it is built here rather than through
    // Open.
    auto goods = std::make_unique<TfrmSmsImportantGoodsReport>();
    goods->OpenReport(u"ZYSPBG"_qs);
    const std::pair<const char*, std::unique_ptr<TfrmCustomWorkReport>> pages[] = {
        {"day report", Open(u"DRJYBG"_qs)}, {"goods report", std::move(goods)}};
    for (const auto& [name, page] : pages) {
        page->resize(560, 500);
        page->show();
        // Hides the list on either page, so the detail is expected to take the full height.
        if (!Control<QWidget>(*page, "pnlReportList").isHidden()) Click(*page, "btnReportList");
        QApplication::processEvents();
        QWidget& grid = Control<QWidget>(*page, "grdReceiver");
        const int before = grid.height();
        page->resize(560, 900);
        QApplication::processEvents();
        // The page grows by 400 pixels, and the grid must take at least 390 of them. The save
        // button's bottom must end within 30 pixels of the page's bottom edge.
        EXPECT_GE(grid.height(), before + 390) << name;
        QWidget& save = Control<QWidget>(*page, "btnSave");
        EXPECT_GE(save.mapTo(page.get(), QPoint(0, save.height())).y(), 900 - 30) << name;
    }
}

TEST_F(WorkReportTest, NewRuleIsInsertedPlannedAndThenUpdated) {
    Clock("2024-05-17 16:00:00");
    const auto page = Open(u"DZJYBG"_qs);
    EditWeekly(*page);
    // The counters are reset just before the save, so each count below belongs to this save alone.
    server_.Control(u"clear-calls"_qs);
    Click(*page, "btnSave");
    EXPECT_TRUE(BoxTexts().isEmpty()) << BoxTexts().join(u'|').toStdString();
    const int id = page->CurrentRuleId;
    ASSERT_GT(id, 0);
    EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 1);
    EXPECT_EQ(Calls("ybCreateNewPlan"), 1);
    EXPECT_EQ(Calls("ybBindingMobil"), 1);
    // A new rule gets the default name and fixed begin and end dates, and QryParam and
    // CustomQueryCode stay empty.
    EXPECT_EQ(Stored(id,
                     u"RuleName,CodeId,Phones,QryParam,BeginDate,EndDate,TimeMode,Interval,"
                     u"Weeks,SendTime,Names,CustomQueryCode,Enabled"_qs),
              (QStringList{u"未命名"_qs,
                           QString::number(CodeIdOf(u"DZJYBG"_qs)),
                           u"13912345601"_qs,
                           {},
                           u"2007-01-01"_qs,
                           u"3999-12-31"_qs,
                           u"1"_qs,
                           u"2"_qs,
                           u"1000001"_qs,
                           u"08:30:00"_qs,
                           u"张三"_qs,
                           {},
                           u"1"_qs}));
    EXPECT_EQ(Rows(*page),
              (std::vector<QStringList>{
                  {u"张三"_qs, u"每 2 周在：星期日,星期六 的 08:30:00 发送"_qs, u"是"_qs}}));
    // Weeks count from the Sunday of the begin date's week.
    EXPECT_EQ(Plans(id, 0), (QStringList{u"2024-05-18 08:30:00"_qs, u"2024-05-26 08:30:00"_qs,
                                         u"2024-06-01 08:30:00"_qs, u"2024-06-09 08:30:00"_qs,
                                         u"2024-06-15 08:30:00"_qs}));

    // Sets the counters by hand so the update's reset to 0 and empty can be seen.
    server_.Control(u"seed-sql"_qs,
                    {{u"sql"_qs, u"UPDATE sms_SetSendRule SET SendCount = 4, CurrSend = 'x'"_qs}});
    Enabled(*page).click();
    EXPECT_TRUE(page->IsModified());
    Click(*page, "btnSave");
    EXPECT_EQ(page->CurrentRuleId, id);
    EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 1);
    // Saving an existing rule updates it instead of inserting. The update clears the counters, and
    // since the rule is now disabled its pending plans are gone.
    EXPECT_EQ(Stored(id, u"Enabled,SendCount,CurrSend"_qs),
              (QStringList{u"0"_qs, u"0"_qs, QString()}));
    EXPECT_EQ(Rows(*page)[0][2], u"否"_qs);
    EXPECT_FALSE(page->IsModified());
    EXPECT_TRUE(Plans(id, 0).isEmpty());
}

// A rule stored or deleted on the server but not planned is not left behind on the page: saving
// again updates the stored rule instead of storing it twice, and a deleted rule leaves the list
// and the editors.
TEST_F(WorkReportTest, PlanningFailuresLeaveNoDuplicateAndNoDeletedRow) {
    const auto raisePlan = [&] {
        server_.Control(u"raise"_qs,
                        {{u"method"_qs, u"ybCreateNewPlan"_qs}, {u"message"_qs, u"断开"_qs}});
    };
    const auto page = Open(u"DZJYBG"_qs);
    EditWeekly(*page);
    raisePlan();
    Click(*page, "btnSave");
    // Planning failed after the insert had stored the rule. The page still keeps the new id and
    // the list row, so the next save updates that row.
    EXPECT_EQ(BoxTexts(), QStringList{u"服务器返回错误：断开"_qs});
    const int id = page->CurrentRuleId;
    ASSERT_GT(id, 0);
    EXPECT_EQ(page->RuleList().RecordCount(), 1);
    Click(*page, "btnSave");
    EXPECT_EQ(page->CurrentRuleId, id);
    TClientDataSet rules;
    OpenSql(u"SELECT COUNT(*) FROM sms_SetSendRule"_qs, rules);
    EXPECT_EQ(rules.Field(0).AsInteger(), 1);

    // The second rule is seeded after the first page opened, so a fresh page is needed to list
    // both.
    const int other = SeedRule(u"DZJYBG"_qs, u"乙"_qs, u"13912345602"_qs);
    const auto again = Open(u"DZJYBG"_qs);
    ASSERT_EQ(again->RuleList().RecordCount(), 2);
    ClickRow(*again, 2);
    ASSERT_EQ(again->CurrentRuleId, other);
    raisePlan();
    boxes_.Clear();
    // The stored row is deleted even though planning fails. The page drops the row and moves to
    // the remaining rule.
    Click(*again, "btnDelete");
    EXPECT_EQ(BoxTexts(), QStringList{u"服务器返回错误：断开"_qs});
    EXPECT_TRUE(Stored(other, u"RuleId"_qs).isEmpty());
    EXPECT_EQ(again->RuleList().RecordCount(), 1);
    EXPECT_EQ(again->CurrentRuleId, id);
}

TEST_F(WorkReportTest, InputIsCheckedInOrder) {
    SeedRule(u"DRJYBG"_qs, u"李四"_qs, u"13912345602"_qs, u"JR"_qs);
    const auto page = Open(u"DRJYBG"_qs);
    const int own = page->CurrentRuleId;
    // A new rule with no receivers fails on the receiver check before any other check.
    Click(*page, "btnAdd");
    Click(*page, "btnSave");
    EditWeekly(*page);
    auto& code = Edit(*page, "edtCustomQueryCode");
    // This code collides with a phone query code, which is checked before collisions with other
    // rules' codes.
    code.setText(u"KCCX"_qs);
    Click(*page, "btnSave");
    // "JR" is the seeded rule's custom code. That rule is excluded only when its own id is the one
    // being checked.
    code.setText(u"JR"_qs);
    Click(*page, "btnSave");
    EXPECT_EQ(BoxTexts(), (QStringList{u"接收人必须选择！"_qs,
                                       u"快速查询短信代码与手机查询代码重复，请重新设置！"_qs,
                                       u"快速查询短信代码与其他代码重复，请重新设置！"_qs}));
    // Every refused save leaves the new rule unsaved, so CurrentRuleId stays 0.
    EXPECT_EQ(page->CurrentRuleId, 0);
    // The rule's own code passes.
    EXPECT_NO_THROW(page->CheckCustomQueryCode(own, u"JR"_qs));

    // The goods page adds its own check that a goods item was chosen.
    auto goods = std::make_unique<TfrmSmsImportantGoodsReport>();
    goods->OpenReport(u"ZYSPBG"_qs);
    boxes_.Clear();
    EditWeekly(*goods);
    Click(*goods, "btnSave");
    EXPECT_EQ(BoxTexts(), QStringList{u"重要商品必须选择！"_qs});
}

TEST_F(WorkReportTest, MovingOffAnEditedRuleAsksFirst) {
    const int first = SeedRule(u"DRJYBG"_qs, u"甲"_qs, u"13912345601"_qs);
    const int second = SeedRule(u"DRJYBG"_qs, u"乙"_qs, u"13912345602"_qs);
    const auto page = Open(u"DRJYBG"_qs);
    Click(*page, "btnReportList");
    QCoreApplication::processEvents();
    ASSERT_EQ(page->CurrentRuleId, first);
    Enabled(*page).click();

    // The recorded boxes answer the next question with Cancel.
    boxes_.Answer(IDCANCEL);
    server_.Control(u"clear-calls"_qs);
    ClickRow(*page, 2);
    ASSERT_EQ(boxes_.Count(), 1U);
    const TMessageBoxRequest& question = boxes_.Last();
    EXPECT_EQ((QStringList{question.Caption, question.Text}),
              (QStringList{u"系统提示"_qs, u"当前数据已经改动，是否保存？"_qs}));
    EXPECT_EQ(question.Icon, TMsgIcon::Question);
    EXPECT_EQ(question.Buttons, TMsgButtons::YesNoCancel);
    EXPECT_EQ(page->CurrentRuleId, first);
    EXPECT_EQ(page->RuleList().FieldByName(u"RuleId").AsInteger(), first);
    EXPECT_FALSE(Enabled(*page).isChecked());
    // Cancelling keeps both the row and the unsaved edit, and no SQL reaches the server.
    EXPECT_EQ(Calls("ybDoSql"), 0);

    // Answering Yes saves the edit to the first rule and then moves to the second, whose own
    // enabled value loads.
    boxes_.Answer(IDYES);
    ClickRow(*page, 2);
    EXPECT_EQ(Stored(first, u"Enabled"_qs), QStringList{u"0"_qs});
    EXPECT_EQ(page->CurrentRuleId, second);
    EXPECT_EQ(page->RuleList().FieldByName(u"RuleId").AsInteger(), second);
    EXPECT_TRUE(Enabled(*page).isChecked());
    // Row 0 is the first rule, and its text shows the value that was just saved.
    EXPECT_EQ(Rows(*page)[0][2], u"否"_qs);
}

TEST_F(WorkReportTest, RefusedWritesKeepTheEditsAndDeletingAsksNothing) {
    const int first = SeedRule(u"DRJYBG"_qs, u"甲"_qs, u"13912345601"_qs);
    const int second = SeedRule(u"DRJYBG"_qs, u"乙"_qs, u"13912345602"_qs);
    const auto page = Open(u"DRJYBG"_qs);
    Enabled(*page).click();
    // With ybDoSql failing, the save shows a failure box, plans nothing and keeps the row and the
    // edits.
    server_.Control(u"raise"_qs, {{u"method"_qs, u"ybDoSql"_qs}, {u"message"_qs, u"断开"_qs}});
    server_.Control(u"clear-calls"_qs);
    Click(*page, "btnSave");
    EXPECT_EQ(boxes_.Last().Text, u"保存失败！"_qs);
    EXPECT_EQ(boxes_.Last().Caption, u"系统提示"_qs);
    EXPECT_EQ(Calls("ybCreateNewPlan"), 0);
    EXPECT_EQ(Rows(*page)[0][2], u"是"_qs);
    EXPECT_TRUE(page->IsModified());

    server_.Control(u"raise"_qs, {{u"method"_qs, u"ybDoSql"_qs}, {u"message"_qs, u"断开"_qs}});
    boxes_.Clear();
    // A failed delete keeps both rows and stays on the first rule.
    Click(*page, "btnDelete");
    EXPECT_EQ(BoxTexts(), QStringList{u"删除失败！"_qs});
    EXPECT_EQ(Calls("ybCreateNewPlan"), 0);
    EXPECT_EQ(page->RuleList().RecordCount(), 2);
    EXPECT_EQ(page->CurrentRuleId, first);

    boxes_.Clear();
    // Deleting a modified rule asks no save question. The page then moves to the second rule and
    // is unmodified.
    Click(*page, "btnDelete");
    EXPECT_TRUE(boxes_.Requests().empty());
    EXPECT_TRUE(Stored(first, u"RuleId"_qs).isEmpty());
    EXPECT_EQ(page->RuleList().RecordCount(), 1);
    EXPECT_EQ(page->CurrentRuleId, second);
    EXPECT_FALSE(page->IsModified());
}

TEST_F(WorkReportTest, GoodsPageStoresTheGoodsNameAndLeavesTheRowOnAQuestionSave) {
    auto page = std::make_unique<TfrmSmsImportantGoodsReport>();
    page->OpenReport(u"ZYSPBG"_qs);
    page->show();
    EXPECT_EQ(Titles(*page),
              (QStringList{u"接收人:107"_qs, u"发送时间:206"_qs, u"商品:77"_qs, u"启用:34"_qs}));
    // The handler drives the goods picker when btnSelGoods opens it.
    const auto hook = Acting<TfrmSmsSelGoods>([](TfrmSmsSelGoods& picker) {
        // Down the tree to the item: into the first row with children until it shows.
        TClientDataSet& goods = picker.cdsGoods;
        // Descends at most four levels: stops once the item is found, otherwise double-clicks the
        // first row that has children.
        for (int level = 0; level < 4; ++level) {
            if (goods.Locate(u"Name", u"笔记本电脑"_qs)) break;
            if (!goods.Locate(u"HasChildren", true)) break;
            picker.grdDblClick();
        }
        Click(picker, "btnOK");
    });
    EditWeekly(*page);
    Click(*page, "btnSelGoods");
    EXPECT_EQ(Edit(*page, "edtGoodsName").text(), u"笔记本电脑"_qs);
    Click(*page, "btnSave");
    const int id = page->CurrentRuleId;
    ASSERT_GT(id, 0);
    // The goods page stores the chosen name in QryParam.
    EXPECT_EQ(Stored(id, u"QryParam"_qs), QStringList{u"笔记本电脑"_qs});

    Enabled(*page).click();
    // SaveChanges writes the rule, but unlike btnSave it leaves the list row's enabled text as it
    // was.
    page->SaveChanges();
    EXPECT_EQ(Stored(id, u"Enabled"_qs), QStringList{u"0"_qs});
    EXPECT_EQ(Rows(*page)[0][2], u"是"_qs);
}

class ReportSendTest : public WorkReportTest {
protected:
    // Returns the sent and missed counts that the server reports for one planning run.
    std::pair<int, int> RunPlans() {
        const QJsonObject answer = server_.Control(u"run-plans"_qs);
        return {answer[u"sent"_qs].toInt(), answer[u"missed"_qs].toInt()};
    }
    // The timed messages: receivers and text.
    QStringList Timed() {
        QStringList sent;
        for (const QJsonValue& message : Outbox())
            if (message[u"kind"_qs].toString() == u"timer"_qs)
                sent << message[u"mobiles"_qs].toString() + u' ' +
                            message[u"content"_qs].toString();
        return sent;
    }
    // A rule saved on the code's page at the server's time.
    int SaveDaily(const QString& code, const QString& goods = {}) {
        std::unique_ptr<TfrmCustomWorkReport> page;
        if (code == u"ZYSPBG"_qs) {
            auto goodsPage = std::make_unique<TfrmSmsImportantGoodsReport>();
            goodsPage->OpenReport(code);
            Edit(*goodsPage, "edtGoodsName").setText(goods);
            page = std::move(goodsPage);
        } else {
            auto reportPage = std::make_unique<TfrmWorkReport>();
            reportPage->OpenReport(code, {});
            page = std::move(reportPage);
        }
        Receiver(*page).SetReceivers(u"张三"_qs, u"13912345601"_qs);
        Timing(*page).SetTiming(0, 1, {}, u"17:00:00"_qs);
        Click(*page, "btnSave");
        return page->CurrentRuleId;
    }
};

TEST_F(ReportSendTest, DueRulesSendTheLatestReportOnce) {
    Clock("2024-05-17 16:00:00");
    const int id = SaveDaily(u"DRJYBG"_qs);
    ASSERT_GT(id, 0);
    // At 16:00 the 17:00 plan is not yet due.
    EXPECT_EQ(RunPlans(), std::make_pair(0, 0));

    Clock("2024-05-17 17:00:00");
    EXPECT_EQ(RunPlans(), std::make_pair(1, 0));
    const QString day = u"当日经营报告（2024-05-17 至 2024-05-17）：销售 2 单，金额 15500.00 元"_qs;
    EXPECT_EQ(Timed(), QStringList{u"13912345601 "_qs + day});
    // Sending bumps SendCount and records the send time in CurrSend.
    EXPECT_EQ(Stored(id, u"SendCount,CurrSend"_qs),
              (QStringList{u"1"_qs, u"2024-05-17 17:00:00"_qs}));
    QString account, name, lastPay;
    double bought = 0, sent = 0, remain = 0;
    ASSERT_TRUE(AccTotal(account, bought, name, sent, remain, lastPay));
    EXPECT_EQ(remain, 999);
    // The query log for the code lists the timed send with the receiver and the same text.
    TStringGridModel log;
    SetupQueryLogGrid(log);
    TClientDataSet rows;
    OpenSql(QueryLogSql(u"DRJYBG"_qs), rows);
    FillQueryLogGrid(log, rows);
    EXPECT_EQ(Row(log, 1), (QStringList{u"1"_qs, u"2024-05-17 17:00:00"_qs, u"13912345601"_qs,
                                        u"定时发送"_qs, day}));
    // A plan is used once, so a second run at the same time sends nothing.
    EXPECT_EQ(RunPlans(), std::make_pair(0, 0));

    // Two days missed: only the latest due report goes.
    Clock("2024-05-20 17:00:00");
    // The plans for the 18th and the 19th are marked missed, only the 20th's report goes out, and
    // the 21st becomes the next pending plan.
    EXPECT_EQ(RunPlans(), std::make_pair(1, 2));
    EXPECT_EQ(
        Timed().last(),
        u"13912345601 当日经营报告（2024-05-20 至 2024-05-20）：销售 1 单，金额 6000.00 元"_qs);
    EXPECT_EQ(Plans(id, 2), (QStringList{u"2024-05-18 17:00:00"_qs, u"2024-05-19 17:00:00"_qs}));
    EXPECT_EQ(Plans(id, 0).first(), u"2024-05-21 17:00:00"_qs);
}

TEST_F(ReportSendTest, GoodsRulesReportTheirItemAndDisabledOrDeletedRulesSendNothing) {
    Clock("2024-05-17 16:00:00");
    ASSERT_GT(SaveDaily(u"ZYSPBG"_qs, u"笔记本电脑"_qs), 0);
    const int off = SaveDaily(u"DYJYBG"_qs);
    const int gone = SaveDaily(u"DZJYBG"_qs);
    server_.Control(
        u"seed-sql"_qs,
        {{u"sql"_qs, u"UPDATE sms_SetSendRule SET Enabled = 0 WHERE RuleId = "_qs + SqlInt(off)}});
    server_.Control(u"seed-sql"_qs, {{u"sql"_qs, u"DELETE FROM sms_SetSendRule WHERE RuleId = "_qs +
                                                     SqlInt(gone)}});
    Clock("2024-05-17 17:00:00");
    // Only the goods rule sends. The disabled rule's plan and the deleted rule's plan count as the
    // two missed, and neither rule keeps a pending plan.
    EXPECT_EQ(RunPlans(), std::make_pair(1, 2));
    EXPECT_EQ(Timed(), QStringList{u"13912345601 笔记本电脑：库存 12，累计销售 3"_qs});
    EXPECT_TRUE(Plans(off, 0).isEmpty());
    EXPECT_TRUE(Plans(gone, 0).isEmpty());
}

TEST_F(WorkReportTest, ToolWindowAsksBeforeLeavingAnEditedReportForTheRuleList) {
    // Points the window registry at the page functions the tool form uses to build each page.
    Windows().WorkReportPage = &WorkReportPage;
    Windows().ImportantGoodsReportPage = &ImportantGoodsReportPage;
    Windows().RuleListPage = &RuleListPage;
    TfrmSmsToolMainForm form;
    form.show();
    auto* page = dynamic_cast<TfrmWorkReport*>(form.CurrentPage());
    ASSERT_NE(page, nullptr);
    EditWeekly(*page);
    Enabled(*page).click();

    boxes_.Answer(IDYES);
    // Leaving the edited report asks once. Yes saves the rule before the rule list replaces the
    // page.
    form.findChild<QToolButton*>(u"btnMoreReport"_qs)->click();
    ASSERT_EQ(boxes_.Count(), 1U);
    EXPECT_EQ(boxes_.Last().Text, u"当前数据已经改动，是否保存？"_qs);
    EXPECT_NE(dynamic_cast<TfrmRuleList*>(form.CurrentPage()), nullptr);
    TClientDataSet rules;
    OpenSql(RulesOfCodeSql(CodeIdOf(u"DRJYBG"_qs)), rules);
    ASSERT_EQ(rules.RecordCount(), 1);
    EXPECT_EQ(rules.FieldByName(u"Enabled").AsString(), u"0"_qs);

    // Back on the report: the saved rule shows.
    form.findChild<QToolButton*>(u"btnDRJYBG"_qs)->click();
    // The report page is looked up again after switching back, and its list shows the rule saved
    // on the way out.
    page = dynamic_cast<TfrmWorkReport*>(form.CurrentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Rows(*page),
              (std::vector<QStringList>{
                  {u"张三"_qs, u"每 2 周在：星期日,星期六 的 08:30:00 发送"_qs, u"否"_qs}}));
    form.close();
}

}  // namespace
}  // namespace yb
