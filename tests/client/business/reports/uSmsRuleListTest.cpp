/*
 * Tests the business report rules: the exact SQL of the list and editor, the empty list grid, and
 * server-backed flows that add, change, delete rules and test query parameters.
 * PickingTheStockModule builds a modal hook. It answers the module picker with KCCX and hands the
 * rule editor to the test's action, where Button1 opens the picker, Button4 tests the parameter,
 * Button2 saves and Button3 cancels. FillStockRule fills the editor fields a save needs.
 */
#include "tests/client/business/BusinessTestSupport.h"

#include "client/business/reports/uSmsRuleList.h"
#include "client/business/reports/uSmsRuleMod.h"
#include "client/business/uSmsNameSetSel.h"
#include "client/messaging/send/uSmsReceiverFrame.h"
#include "tests/support/FixedSize.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QTableView>
#include <QTimeEdit>

namespace yb {
namespace {

using namespace test;

TEST(RuleListSqlTest, TextsAreExactAndQuoted) {
    TGeneralRule rule{u"库存日报"_qs,
                      5,
                      u"13912345601"_qs,
                      u"0101"_qs,
                      u"2007-01-01"_qs,
                      u"3999-12-31"_qs,
                      u"09:00:00"_qs,
                      0,
                      1,
                      {},
                      {},
                      true,
                      u"张三"_qs};
    // Enabled true is written as 1 and the two empty fields as ''.
    EXPECT_EQ(InsertRuleSql(rule),
              u" INSERT INTO Sms_SetSendRule([RuleName],[CodeID],[Phones],   [QryParam],"
              u"[BeginDate],[EndDate],[SendTime],[TimeMode],[Interval],   [Weeks],"
              u"[CustomQueryCode],[Enabled],[Names])  VALUES    ('库存日报',5,'13912345601',"
              u"'0101','2007-01-01','3999-12-31','09:00:00',0,1,'','',1,'张三') "_qs);
    rule.RuleName = u"O'K"_qs;
    rule.Enabled = false;
    // The update also resets CurrSend and SendCount, and an apostrophe in the name is doubled.
    EXPECT_EQ(
        UpdateRuleSql(9, rule),
        u" UPDATE Sms_SetSendRule SET [RuleName]='O''K',[CodeID]=5,[Phones]='13912345601',"
        u"   [QryParam]='0101',[BeginDate]='2007-01-01',[EndDate]='3999-12-31',"
        u"[SendTime]='09:00:00',   [TimeMode]=0,[CurrSend]='',[SendCount]=0,[Interval]=1,"
        u"   [weeks]='',[CustomQueryCode]='',[Enabled]=0,[Names]='张三'  WHERE [RuleID]=9 "_qs);
    EXPECT_EQ(ModuleProcedureSql(u"O'K"_qs),
              u" SELECT PROCNAME FROM SMS_QUERYCODE_SET WHERE QRYCODE = 'O''K'"_qs);
    // The parameter is trimmed and quoted before it reaches the procedure call, so " 01'01 "
    // becomes '01''01'.
    EXPECT_EQ(ParamTestSql(u" 01'01 "_qs, u"YB_Query_Stock"_qs),
              u" DECLARE @VALUE VARCHAR(500) \r SELECT @VALUE = '01''01' \r EXEC YB_Query_Stock "
              u"@VALUE OUTPUT \r SELECT 'YB_Query_Stock',@VALUE "_qs);
    // Only plans still at State 0 are deleted along with the rule.
    EXPECT_EQ(DeleteRuleBatchSql(7),
              u"delete from Sms_SetSendRule where Ruleid = 7\rGO\r delete "
              u"from Sms_SendPlan where State = 0 and Ruleid = 7"_qs);
    EXPECT_EQ(LoadRuleSql(7),
              u"select RuleName,code.QryCode, code.QRYNAME ,send.[Names],Phones,QryParam,"
              u"BeginDate,EndDate,SendTime, TimeMode,[Interval],[Weeks],send.codeid,"
              u"CustomQueryCode,[Enabled] from Sms_SetSendRule send left join  sms_QueryCode_Set "
              u"code on send.codeid = code.codeid where ruleid = 7"_qs);
    // The list leaves out the same five report codes as QueryModulesSql(false).
    EXPECT_EQ(RuleListSql(),
              u"select RuleID,RuleName,code.QRYNAME as QRYNAME,Phones,SendCount, CustomQueryCode,"
              u"Enabled from Sms_SetSendRule send left join  sms_QueryCode_Set code on "
              u"send.codeid = code.codeid  where QryCode not in "
              u"('DRJYBG','DZJYBG','DYJYBG','XJYH','ZYSPBG') order by RuleID"_qs);
}

TEST(RuleListSqlTest, AnEmptyListKeepsOneNumberedBlankRow) {
    TStringGridModel grid;
    SetupRuleListGrid(grid);
    grid.SetRowCount(4);
    grid.SetCells(rlName, 1, u"old"_qs);
    TClientDataSet none;
    FillRuleListGrid(grid, none);
    EXPECT_EQ(grid.RowCount(), 2);
    // A stale four-row grid shrinks to the title and one blank row numbered 1. The zero-width ID
    // column keeps the rule id out of view.
    EXPECT_EQ(Row(grid, 1), (QStringList{u"1"_qs, {}, {}, {}, {}, {}, {}, {}}));
    EXPECT_EQ(Row(grid, 0),
              (QStringList{u"行号"_qs, u"报告名称"_qs, u"对应模块"_qs, u"手机号码"_qs,
                           u"已发送次数"_qs, u"ID"_qs, u"快速查询代码"_qs, u"启用"_qs}));
    EXPECT_EQ(grid.ColWidth(rlId), 0);
}

class RuleListTest : public AccountServerTest {
protected:
    RuleListTest() { SignInAdmin(); }

    // Picks the module of that code in the module picker.
    static void PickModule(TfrmSmsNameSetSel& form, const QString& code) {
        TStringGridModel& grid = form.Grid();
        for (int row = 1; row < grid.RowCount(); ++row) {
            if (grid.Cells(1, row) != code) continue;
            auto& view = Control<QTableView>(form, "StringGrid1");
            emit view.doubleClicked(view.model()->index(row, 1));
            return;
        }
    }
    // A modal hook that picks the stock module (库存查询) in the module picker and hands the
    // rule editor to `act`.
    static ModalHook PickingTheStockModule(std::function<void(TfrmSmsRuleMod*)> act) {
        return [act = std::move(act)](QDialog& dialog) {
            if (auto* picker = dynamic_cast<TfrmSmsNameSetSel*>(&dialog)) {
                PickModule(*picker, u"KCCX"_qs);
                return;
            }
            // The hook ignores any other dialog.
            if (auto* editor = dynamic_cast<TfrmSmsRuleMod*>(&dialog)) act(editor);
        };
    }
    // Fills the editor with the daily stock rule of the checks.
    static void FillStockRule(TfrmSmsRuleMod& editor, const QString& param) {
        SetText(editor, "edname", u"库存日报"_qs);
        Control<TfraSmsReceiver>(editor, "fraSmsReceiver")
            .SetReceivers(u"张三"_qs, u"13912345601"_qs);
        Control<QTimeEdit>(editor, "DateTimePicker3").setTime(QTime(9, 0));
        SetText(editor, "Edparm", param);
    }
};

// Button4 before a module is chosen shows nothing. After the picker, 0101 passes the test and 9999
// fails it. Saving with 9999 fails and keeps the editor visible, the "1" recorded. Clearing calls
// before the last save limits the counts to that save: one plan created and one binding.
TEST_F(RuleListTest, NewRuleIsTestedStoredAndListed) {
    TfrmRuleList list;
    list.InitRuleList();
    EXPECT_EQ(Row(list.Grid(), 1)[0], u"1"_qs);
    QStringList seen;
    int pass = 0;
    const ScopedModalHook hook(PickingTheStockModule([&](TfrmSmsRuleMod* editor) {
        seen << editor->windowTitle();
        Click(*editor, "Button4");  // nothing chosen: nothing shown
        Click(*editor, "Button1");
        seen << Edit(*editor, "edmodel").text() << Control<QLabel>(*editor, "lbParms").text();
        SetText(*editor, "Edparm", u"0101"_qs);
        Click(*editor, "Button4");
        SetText(*editor, "Edparm", u"9999"_qs);
        Click(*editor, "Button4");
        FillStockRule(*editor, u"9999"_qs);
        Click(*editor, "Button2");
        seen << QString::number(editor->isVisible());
        SetText(*editor, "Edparm", u"0101"_qs);
        server_.Control(u"clear-calls"_qs);
        Click(*editor, "Button2");
        ++pass;
    }));
    Click(list, "btnadd");
    EXPECT_EQ(pass, 1);
    EXPECT_EQ(seen,
              (QStringList{u"新增经营报告"_qs, u"库存查询"_qs, u"参数说明：商品编号"_qs, u"1"_qs}));
    EXPECT_EQ(BoxTexts(), (QStringList{u"查询参数验证成功。"_qs, u"查询参数验证失败。"_qs,
                                       u"参数验证出错。存盘失败"_qs, u"保存成功！"_qs}));
    EXPECT_EQ(Calls("ybCreateNewPlan"), 1);
    EXPECT_EQ(Calls("ybBindingMobil"), 1);
    EXPECT_EQ(Row(list.Grid(), 1).mid(0, 5),
              (QStringList{u"1"_qs, u"库存日报"_qs, u"库存查询"_qs, u"13912345601"_qs, u"0"_qs}));
    // The Enabled column shows 是 for a true flag.
    EXPECT_EQ(Row(list.Grid(), 1)[rlEnabled], u"是"_qs);
}

// A stored rule whose planning fails is saved all the same: the editor closes, so that a
// second 确定 can't store the rule twice.
TEST_F(RuleListTest, RuleStoredButNotPlannedIsStoredOnce) {
    TfrmRuleList list;
    list.InitRuleList();
    const ScopedModalHook hook(PickingTheStockModule([&](TfrmSmsRuleMod* editor) {
        Click(*editor, "Button1");
        FillStockRule(*editor, u"0101"_qs);
        server_.Control(u"raise"_qs,
                        {{u"method"_qs, u"ybCreateNewPlan"_qs}, {u"message"_qs, u"断开"_qs}});
        Click(*editor, "Button2");
        // The second click happens only if the editor stayed open. An empty row 2 shows that the
        // rule was not stored twice.
        if (editor->isVisible()) Click(*editor, "Button2");
    }));
    Click(list, "btnadd");
    const QStringList boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0], u"保存成功！"_qs);
    // The planning error comes after the save message and carries the server's 断开.
    EXPECT_TRUE(boxes[1].contains(u"断开"_qs)) << boxes[1].toStdString();
    EXPECT_EQ(Row(list.Grid(), 1)[rlName], u"库存日报"_qs);
    EXPECT_EQ(Row(list.Grid(), 2)[rlName], QString()) << "stored twice";
}

TEST_F(RuleListTest, StoredRuleOpensForChangeAndDeletes) {
    // Seeds a disabled weekly rule whose SendTime 'late' is not a time.
    server_.Control(
        u"seed-sql"_qs,
        {{u"sql"_qs,
          u"INSERT INTO sms_SetSendRule (RuleName, CodeId, Phones, Names, QryParam, BeginDate, "
          u"EndDate, TimeMode, Interval, Weeks, SendTime, CustomQueryCode, Enabled) SELECT "
          u"'周报', CodeId, '13912345601', '张三', '0101', '2007-01-01', '3999-12-31', 1, 2, "
          u"'01', 'late', '', 0 FROM sms_QueryCode_Set WHERE QryCode = 'KCCX'"_qs}});
    TfrmRuleList list;
    list.InitRuleList();
    ASSERT_EQ(Row(list.Grid(), 1)[rlName], u"周报"_qs);
    EXPECT_EQ(Row(list.Grid(), 1)[rlEnabled], u"否"_qs);
    QStringList seen;
    const auto hook = Acting<TfrmSmsRuleMod>([&](TfrmSmsRuleMod& editor) {
        seen << editor.windowTitle() << Edit(editor, "edmodel").text()
             << Control<QTimeEdit>(editor, "DateTimePicker3").time().toString(u"HH:mm:ss")
             << QString::number(Control<QSpinBox>(editor, "SpinEdit5").value())
             << QString::number(Control<QCheckBox>(editor, "CheckBox2").isChecked())
             << QString::number(Control<QCheckBox>(editor, "CheckBox3").isChecked());
        Click(editor, "Button3");
    });
    list.Grid().SetRow(1);
    Click(list, "Btnmod");
    // The unreadable send time shows as 00:00:00 and the spin box shows the stored interval of 2.
    EXPECT_EQ(seen, (QStringList{u"修改经营报告"_qs, u"库存查询"_qs, u"00:00:00"_qs, u"2"_qs,
                                 u"1"_qs, u"0"_qs}));

    // Answers the delete confirmation with OK, so the rule is deleted and the grid empties.
    boxes_.Answer(IDOK);
    Click(list, "btndel");
    EXPECT_EQ(BoxTexts(), (QStringList{u"确实要删除经营报告周报吗？"_qs, u"删除成功！"_qs}));
    EXPECT_EQ(Row(list.Grid(), 1)[rlName], QString());
}

TEST_F(RuleListTest, ProcedureNameOtherThanAPlainNameNeverReachesTheErpDatabase) {
    // The stored procedure name carries a ';' and more text.
    server_.Control(u"seed-sql"_qs, {{u"sql"_qs,
                                      u"UPDATE SMS_QUERYCODE_SET SET ProcName = "
                                      u"'YB_Query_Stock;x' WHERE QryCode = 'KCCX'"_qs}});
    const ScopedModalHook hook(PickingTheStockModule([&](TfrmSmsRuleMod* editor) {
        Click(*editor, "Button1");
        SetText(*editor, "Edparm", u"0101"_qs);
        server_.Control(u"clear-calls"_qs);
        Click(*editor, "Button4");
        Click(*editor, "Button3");
    }));
    // The parameter test fails with the plain failure box without reaching trlOpenSql, and
    // cancelling makes ShowRuleEditor return false.
    EXPECT_FALSE(ShowRuleEditor(0));
    EXPECT_EQ(BoxTexts(), QStringList{u"查询参数验证失败。"_qs});
    EXPECT_EQ(Calls("trlOpenSql"), 0);
}

TEST_F(RuleListTest, DialogsCannotBeResizedByTheUser) {
    TfrmSmsRuleMod editor;
    EXPECT_TRUE(ShowsWithAFixedSize(editor));
    TfrmSmsNameSetSel picker;
    EXPECT_TRUE(ShowsWithAFixedSize(picker));
}

}  // namespace
}  // namespace yb
