/*
 * Tests for the SMS alarm notice pages, in three layers. First, the pure rules behind a page:
 * number reading, the SQL texts, the save plan and the parameter packet. Second, each page driven
 * through its widgets against the account test server and its demo databases, with admin signed
 * in. Server calls are counted per method with Calls, message boxes are captured and pre-answered
 * through boxes_, and stored rows are read back with SmsRows. Last, the tool window opens the same
 * pages through its page slots, and a changed page is saved when the user answers Yes.
 */
#include "client/business/alarms/uSmsReceiveFeeAlarm.h"
#include "client/business/alarms/uSmsSaleAlarm.h"
#include "client/business/alarms/uSmsSalePartnerNotify.h"
#include "client/business/alarms/uSmsSelPartner.h"
#include "client/business/alarms/uSmsStockAlarm.h"
#include "client/business/alarms/uSmsStoreAlarm.h"
#include "client/messaging/send/uSmsReceiverFrame.h"
#include "client/shell/uSmsToolMainForm.h"
#include "lib/UIclassic/utlSMSGrid.h"

#include "tests/client/business/BusinessTestSupport.h"
#include "tests/client/business/alarms/ErpNoticeTestSupport.h"
#include "tests/client/messaging/send/TreePickerTestSupport.h"
#include "tests/support/FixedSize.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace yb::test {
namespace {

using namespace Qt::StringLiterals;

// ---- Rules ----

TEST(AlarmRules, NumbersReadAsThirtyTwoBitIntegers) {
    // ReadAlarmNumber trims spaces and drops leading zeros, so "007" gives "7". It takes the full
    // signed 32-bit range: 2147483647 passes, but 2147483648, one past the maximum, gives nullopt.
    // Empty text, letters and decimals also give nullopt.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"007"_s, u"7"_s},
        {u"50000"_s, u"50000"_s},
        {u" 60000 "_s, u"60000"_s},
        {u"2147483647"_s, u"2147483647"_s},
        {u"2147483648"_s, std::nullopt},
        {u"-2147483648"_s, u"-2147483648"_s},
        {u""_s, std::nullopt},
        {u"12a"_s, std::nullopt},
        {u"1.5"_s, std::nullopt},
    };
    // Each input is streamed into the failure message, so a failing case names its text.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ReadAlarmNumber(text), expected) << text.toStdString();
}

// The builders are compared as exact strings, spacing included. A quote in a name is doubled
// ("a'b" becomes 'a''b'), the enabled flag is written as 1 or 0, and the delete removes the
// parameter rows before the instance, joined by "\rGO\r".
TEST(AlarmRules, SqlTexts) {
    const std::pair<QString, QString> cases[] = {
        {AlarmDefineSql(u"大额销售通知"_s),
         u" SELECT Id FROM sms_IMDefine WHERE IMName = '大额销售通知' "_s},
        {AlarmDefineSql(u"a'b"_s), u" SELECT Id FROM sms_IMDefine WHERE IMName = 'a''b' "_s},
        {AlarmDefineParamsSql(1),
         u" SELECT Id FROM sms_IMDefineParam WHERE DefineId = 1 ORDER BY Id"_s},
        {AlarmInstancesSql(3),
         u" SELECT Id,Phones,State,[Names] FROM sms_IMInstance WHERE DefineId = 3 "_s},
        {AlarmInstanceParamsSql(7),
         u"SELECT Id,DefineParamId,ParamValue,ParamValueText   FROM sms_IMInstanceParam  WHERE "
         u"InstanceID = 7  ORDER BY DefineParamId"_s},
        {AlarmInstanceUpdateSql(1, u"张三"_s, u"13912345601"_s, true, 5),
         u"Update sms_IMInstance Set DefineID=1, [Names]='张三', Phones='13912345601', State = 1 Where ID=5"_s},
        {AlarmInstanceUpdateSql(2, u"O'Neil"_s, u""_s, false, 6),
         u"Update sms_IMInstance Set DefineID=2, [Names]='O''Neil', Phones='', State = 0 Where ID=6"_s},
        {AlarmParamUpdateSql(u"60000"_s, u"60000"_s, 9),
         u"Update sms_IMInstanceParam Set ParamValue='60000', ParamValueText='60000' Where ID=9 "_s},
        {AlarmDeleteSql(4),
         u"Delete From sms_IMInstanceParam Where InstanceID = 4\rGO\rDelete From sms_IMInstance Where ID = 4"_s},
    };
    for (const auto& [sql, expected] : cases)
        EXPECT_EQ(sql, expected);
}

TEST(AlarmRules, SavePlans) {
    // "one" carries a single value; "two" carries a code with a display text that differs from it,
    // plus an amount whose text equals its value.
    const TAlarmInstanceInput one{u"张三"_s, u"13912345601"_s, true, {u"60000"_s}, {u"60000"_s}};
    const TAlarmInstanceInput two{
        u"张三"_s, u"13912345601"_s, false, {u"0101"_s, u"80000"_s}, {u"上海 华联,"_s, u"80000"_s}};
    // DefineParamIds is the definition's comma list; CurrentId 0 means an unsaved instance; RowIds
    // are the stored parameter row ids. Statements and ParamDefineIds are the expected halves of
    // the plan.
    struct Case {
        const char* Name;
        QString DefineParamIds;
        int CurrentId;
        QStringList RowIds;
        const TAlarmInstanceInput* Input;
        bool Abort;
        QString Statements;
        QStringList ParamDefineIds;
    };
    // For a new instance the plan has no statements, only the definition ids whose rows must be
    // inserted. A definition without parameters yields {"-1"}. A count that differs from the
    // input's values aborts, whether it is the definition's (three against two) or the stored
    // rows' (one against two).
    const Case cases[] = {
        {"new, one parameter", u"1"_s, 0, {}, &one, false, {}, {u"1"_s}},
        {"new, definition without parameters", u""_s, 0, {}, &one, false, {}, {u"-1"_s}},
        {"stored, one parameter",
         u"1"_s,
         5,
         {u"9"_s},
         &one,
         false,
         u"Update sms_IMInstance Set DefineID=1, [Names]='张三', Phones='13912345601', State = 1 "
         u"Where ID=5\rGO\rUpdate sms_IMInstanceParam Set ParamValue='60000', "
         u"ParamValueText='60000' Where ID=9 "_s,
         {}},
        {"new, two parameters", u"6,7"_s, 0, {}, &two, false, {}, {u"6"_s, u"7"_s}},
        {"three definition parameters", u"6,7,8"_s, 0, {}, &two, true, {}, {}},
        {"stored with one row id", u"6,7"_s, 5, {u"9"_s}, &two, true, {}, {}},
        {"stored, two parameters",
         u"6,7"_s,
         5,
         {u"9"_s, u"10"_s},
         &two,
         false,
         u"Update sms_IMInstance Set DefineID=3, [Names]='张三', Phones='13912345601', State = 0 "
         u"Where ID=5\rGO\rUpdate sms_IMInstanceParam Set ParamValue='0101', "
         u"ParamValueText='上海 华联,' Where ID=9 \rGO\rUpdate sms_IMInstanceParam Set "
         u"ParamValue='80000', ParamValueText='80000' Where ID=10 "_s,
         {}},
    };
    // A stored instance's plan is one instance update, then one parameter update per row. Row i is
    // paired with input value i, and all are joined by "\rGO\r", so the two-parameter case writes
    // '0101' to row 9 and '80000' to row 10.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The define id follows the input, which is why the two-parameter statement reads
        // DefineID=3.
        const int defineId = c.Input == &one ? 1 : 3;
        const TAlarmSavePlan plan =
            PlanAlarmSave(defineId, c.DefineParamIds, c.CurrentId, c.RowIds, *c.Input);
        EXPECT_EQ(plan.Abort, c.Abort);
        EXPECT_EQ(plan.Statements, c.Statements);
        EXPECT_EQ(plan.ParamDefineIds, c.ParamDefineIds);
    }
}

// The parameter rows of a new instance go as one packet, in the definition's order.
TEST(AlarmRules, ParameterRowsInOnePacket) {
    // Names and phones stay empty because the packet carries only parameter rows.
    const TAlarmInstanceInput input{
        {}, {}, true, {u"0101"_s, u"80000"_s}, {u"上海华联"_s, u"80000"_s}};
    TClientDataSet rows;
    // The packet for instance 12 and definition ids 6 and 7 is loaded into a dataset, so its
    // fields and rows can be read like a query result.
    rows.SetData(AlarmParamsPacket(12, {u"6"_s, u"7"_s}, input));
    QStringList got;
    for (rows.First(); !rows.Eof(); rows.Next()) {
        QStringList fields;
        for (int i = 0; i < rows.FieldCount(); ++i)
            fields << rows.Field(i).AsString();
        got << fields.join(u'|');
    }
    EXPECT_EQ(rows.FieldNames(), (QStringList{u"InstanceID"_s, u"DefineParamId"_s, u"ParamValue"_s,
                                              u"ParamValueText"_s}));
    // Rows pair the definition ids with the input values by position: 6 with the code and its
    // text, 7 with the amount.
    EXPECT_EQ(got, (QStringList{u"12|6|0101|上海华联"_s, u"12|7|80000|80000"_s}));
}

// ---- The pages on the demo databases ----

class AlarmPageTest : public AccountServerTest {
protected:
    // Signing in before every test lets OpenNotify read the definitions.
    AlarmPageTest() { SignInAdmin(); }

    // The list's rows, read with the page's scroll hooks off.
    static QStringList ListRows(TfrmSmsAlarmPage& page, const QStringList& fields) {
        // Scroll hooks are unhooked first, because moving through the list otherwise drives the
        // page: in the tests below, moving rows loads an instance or raises the save question. The
        // record number is restored afterwards, so the current row is unchanged.
        TStringDataset& list = page.List();
        page.UnhookScroll();
        QStringList rows;
        const int recNo = list.RecNo();
        list.DisableControls();
        for (list.First(); !list.Eof(); list.Next()) {
            QStringList cells;
            for (const QString& field : fields)
                cells << list.FieldByName(field).AsString();
            rows << cells.join(u'|');
        }
        list.SetRecNo(recNo);
        list.EnableControls();
        page.HookScroll();
        return rows;
    }
    // Returns the id of the index-th parameter of the named definition, ordered by Id. An index
    // past the end gives an empty value, which toInt turns into 0.
    int DefineParam(const QString& imName, int index) {
        return SmsRows(
                   u"SELECT p.Id FROM sms_IMDefineParam p JOIN sms_IMDefine d ON d.Id = p.DefineId "
                   u"WHERE d.IMName = '%1' ORDER BY p.Id"_s.arg(imName))
            .value(index)
            .toInt();
    }
    // Resets the server's call counts, so Calls sees only what follows.
    void ClearCalls() { server_.Control(u"clear-calls"_s); }
    // Makes the server fail calls of the given method with the given message; the failure tests
    // below check that the page reports it.
    void Raise(const char* method) {
        server_.Control(u"raise"_s,
                        {{u"method"_s, QString::fromLatin1(method)}, {u"message"_s, u"断开"_s}});
    }
    // Types into the number edit key by key, as the user does.
    static void TypeTotal(TfrmSmsAlarmPage& page, const QString& text) {
        // The edit is cleared first so the keys replace the text. keyClicks goes through the
        // edit's key handling, unlike setText, so the digit filter applies.
        page.edtTotal->clear();
        QTest::keyClicks(page.edtTotal, text);
    }
    // The page is shown because visibility and focus checks need a shown window.
    static std::unique_ptr<TfrmSmsSaleAlarm> SalePage() {
        auto page = std::make_unique<TfrmSmsSaleAlarm>();
        page->OpenNotify(u"大额销售通知"_s, u"大额销售通知"_s,
                         u"将达到或超过设定金额的销售单信息，通过短信发送到您的指定手机上。"_s);
        page->show();
        return page;
    }
    // A new sale-bill instance saved with that amount.
    static void SaveNew(TfrmSmsAlarmPage& page, const QString& name, const QString& mobile,
                        const QString& amount) {
        // btnAdd puts a new, unsaved instance (CurrentId 0) in the editors before the receivers
        // and amount are entered.
        page.btnAdd->click();
        page.fraSmsReceiver->SetReceivers(name, mobile);
        TypeTotal(page, amount);
        page.btnSave->click();
    }
};

// The sale definition has id 1 and the single parameter id "1", the same numbers SavePlans uses.
TEST_F(AlarmPageTest, SalePageOpensOnItsDefinition) {
    const auto page = SalePage();
    EXPECT_EQ(page->lblFuncTitle->text(), u"大额销售通知：");
    EXPECT_EQ(page->lblHintContent->text(),
              u"    将达到或超过设定金额的销售单信息，通过短信发送到您的指定手机上。");
    EXPECT_EQ(page->DefineId(), 1);
    EXPECT_EQ(page->DefineParamIds(), u"1");
    // 新增 and 删除 come and go with the list.
    const auto listShown = [&page] {
        return std::vector<bool>{page->pnlReportList->isVisible(), page->btnAdd->isVisible(),
                                 page->btnDelete->isVisible()};
    };
    // The list panel and its 新增 and 删除 buttons start hidden. btnReportList toggles them and its
    // own caption.
    EXPECT_EQ(listShown(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(page->btnReportList->text(), u"显示通知列表");
    page->btnReportList->click();
    EXPECT_EQ(listShown(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(page->btnReportList->text(), u"隐藏通知列表");
    EXPECT_EQ(page->pnlDetail->height(), 250);
    EXPECT_EQ(page->CurrentId(), 0);
    EXPECT_TRUE(page->edtTotal->text().isEmpty());
    EXPECT_TRUE(page->ckEnabled->isChecked());
    EXPECT_FALSE(page->IsModified());
    TSMSDbGrid& grid = *page->grdAlertList;
    EXPECT_TRUE(grid.ReadOnly());
    EXPECT_NE(grid.Options() & dgRowSelect, 0);
    EXPECT_EQ(grid.DefaultRowHeight(), 24);
    ASSERT_EQ(grid.Columns().Count(), 3);
    const QStringList titles{grid.Columns()[0].Title().Caption(),
                             grid.Columns()[1].Title().Caption(),
                             grid.Columns()[2].Title().Caption()};
    EXPECT_EQ(titles, (QStringList{u"接收人"_s, u"通知金额"_s, u"启用"_s}));
    EXPECT_EQ(grid.Columns()[0].Width(), 170);
    EXPECT_EQ(grid.Columns()[2].Width(), 44);
    // The list dataset exposes exactly the fields named by AlarmListFields.
    EXPECT_EQ(page->List().FieldNames().join(u','), AlarmListFields());
}

TEST_F(AlarmPageTest, MissingDefinitionEndsTheOpening) {
    TfrmSmsSaleAlarm page;
    // A definition name that is not in sms_IMDefine makes OpenNotify throw.
    EXPECT_ANY_THROW(page.OpenNotify(u"没有的通知"_s, u"x"_s, u"y"_s));
}

TEST_F(AlarmPageTest, NumberEditTakesDigitsAndAnUnchangedPageSavesNothing) {
    const auto page = SalePage();
    ClearCalls();
    // A save on an untouched page sends nothing and shows no box (checked at the end).
    page->btnSave->click();
    // Only the digits of "a-.1x2" survive, giving "12".
    QTest::keyClicks(page->edtTotal, u"a-.1x2"_s);
    EXPECT_EQ(page->edtTotal->text(), u"12");
    QTest::keyClick(page->edtTotal, Qt::Key_Backspace);
    EXPECT_EQ(page->edtTotal->text(), u"1");
    page->edtTotal->setText(u"12"_s);
    page->edtTotal->setCursorPosition(0);
    // A real keyboard Delete carries the "\x7f" text; the edit must still treat it as deletion,
    // not drop it as a non-digit.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, u"\x7f"_s);
    QApplication::sendEvent(page->edtTotal, &del);
    EXPECT_EQ(page->edtTotal->text(), u"2") << "a keyboard's Delete carries a control character";
    EXPECT_EQ(Calls("ybDoSql") + Calls("ybDatasetInsertIdentity"), 0);
    EXPECT_TRUE(boxes_.Requests().empty());
}

TEST_F(AlarmPageTest, SavingANewThenTheStoredInstance) {
    const auto page = SalePage();
    ClearCalls();
    // The leading zeros of "0050000" are dropped, so both the stored value and the edit show
    // "50000".
    SaveNew(*page, u"张三"_s, u"13912345601"_s, u"0050000"_s);
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'\n').toStdString();
    // A new instance takes two identity inserts, one for the instance row and one for the
    // parameter packet, and no statement batch, matching a plan with no statements.
    EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 2);
    EXPECT_EQ(Calls("ybDoSql"), 0);
    const int id = page->CurrentId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(SmsRows(u"SELECT Name, DefineID, Names, Phones, State FROM sms_IMInstance"_s),
              QStringList{u"未命名|1|张三|13912345601|1"_s});
    const QStringList params = SmsRows(
        u"SELECT Id, InstanceID, DefineParamId, ParamValue, ParamValueText FROM sms_IMInstanceParam"_s);
    ASSERT_EQ(params.size(), 1);
    // The first field of the row is the generated parameter row id, which the later expectations
    // reuse.
    const QString paramId = params[0].section(u'|', 0, 0);
    EXPECT_EQ(params[0], u"%1|%2|1|50000|50000"_s.arg(paramId).arg(id));
    EXPECT_EQ(page->edtTotal->text(), u"50000");
    EXPECT_EQ(ListRows(*page, {u"Id"_s, u"ReceiverText"_s, u"Param1Id"_s, u"Param1Value"_s,
                               u"StateText"_s}),
              QStringList{u"%1|张三|%2|50000|是"_s.arg(id).arg(paramId)});
    EXPECT_FALSE(page->IsModified());

    // Saving the stored instance again runs its plan as one ybDoSql batch and inserts nothing.
    ClearCalls();
    TypeTotal(*page, u"60000"_s);
    page->btnSave->click();
    EXPECT_EQ(Calls("ybDoSql"), 1);
    EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 0);
    EXPECT_EQ(SmsRows(u"SELECT Id, ParamValue, ParamValueText FROM sms_IMInstanceParam"_s),
              QStringList{u"%1|60000|60000"_s.arg(paramId)});
    EXPECT_EQ(ListRows(*page, {u"Param1Value"_s}), QStringList{u"60000"_s});

    // A second page loads what was stored.
    const auto again = SalePage();
    // A second page opened on the same definition makes the stored instance current.
    EXPECT_EQ(again->CurrentId(), id);
    EXPECT_EQ(again->edtTotal->text(), u"60000");
    EXPECT_EQ(ListRows(*again, {u"Names"_s, u"Phones"_s, u"State"_s, u"Param1Id"_s}),
              QStringList{u"张三|13912345601|1|%1"_s.arg(paramId)});
}

TEST_F(AlarmPageTest, SaleInputRefusals) {
    struct Case {
        QString Name, Mobile, Amount, Box;
        // A pointer to the editor that must hold focus after the refusal, or nullptr when focus is
        // not checked.
        QLineEdit* TfrmSmsAlarmPage::*Focus;
    };
    const Case cases[] = {
        {u""_s, u""_s, u"50000"_s, u"接收人必须选择！"_s, nullptr},
        {u"张三"_s, u"13912345601"_s, u""_s, u"金额不能为空"_s, &TfrmSmsAlarmPage::edtTotal},
        {u"张三"_s, u"13912345601"_s, u"2147483648"_s, u"录入的金额不正确"_s,
         &TfrmSmsAlarmPage::edtTotal},
    };
    const auto page = SalePage();
    // The window must be active for hasFocus to report true.
    QApplication::setActiveWindow(page.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Box.toStdString());
        boxes_.Clear();
        ClearCalls();
        page->fraSmsReceiver->SetReceivers(c.Name, c.Mobile);
        // Setting "1" before typing ensures the text changes, even in the case whose amount is
        // empty, so the page is modified when saved.
        page->edtTotal->setText(u"1"_s);
        TypeTotal(*page, c.Amount);
        page->btnSave->click();
        // Each refusal shows exactly one box, with the case's text.
        EXPECT_EQ(BoxTexts(), QStringList{c.Box});
        if (c.Focus) {
            EXPECT_TRUE((page.get()->*c.Focus)->hasFocus());
        }
        EXPECT_EQ(Calls("ybDoSql") + Calls("ybDatasetInsertIdentity"), 0);
        // A refused save keeps the edits and leaves the page modified.
        EXPECT_TRUE(page->IsModified());
    }
    EXPECT_TRUE(SmsRows(u"SELECT Id FROM sms_IMInstance"_s).isEmpty());
}

TEST_F(AlarmPageTest, ReceivablePageWithThePartnerPicker) {
    auto page = std::make_unique<TfrmSmsReceiveFeeAlarm>();
    page->OpenNotify(u"应收额度超限报警"_s, u"hint"_s);
    page->show();
    EXPECT_EQ(page->lblFuncTitle->text(), u"应收额度超限报警：");
    // The partner edit is read-only and is filled only through the picker opened by a click.
    EXPECT_TRUE(page->edtPartners->isReadOnly());
    EXPECT_FALSE(page->edtGoods->isVisible());
    EXPECT_EQ(page->findChild<QLabel*>(u"lblCompare"_s)->text(), u"大  于");

    // Refusals first: no partner, then no amount.
    page->fraSmsReceiver->SetReceivers(u"张三"_s, u"13912345601"_s);
    // The first save lacks a partner. The second has a partner text but no amount, so the two
    // boxes come in that order.
    TypeTotal(*page, u"80000"_s);
    page->btnSave->click();
    page->edtTotal->clear();
    page->edtPartners->setText(u"x"_s);
    page->btnSave->click();
    EXPECT_EQ(BoxTexts(), (QStringList{u"必须指定客户"_s, u"应收帐款余额不能为空"_s}));
    page->edtPartners->clear();

    QStringList rootIndicators;
    QStringList captions;
    // The hook runs when the picker opens modally and drives it. With the group row selected, OK
    // leaves the picker open and turns the close caption into "返回"; the close button turns it back
    // into "取消". Enter on the group, then a double click on a partner, picks that partner.
    const auto hook = ScopedModalHook([&](QDialog& dialog) {
        auto* picker = dynamic_cast<TfrmSmsTreePicker*>(&dialog);
        ASSERT_NE(picker, nullptr);
        captions << dialog.windowTitle();
        rootIndicators = TreeIndicators(*picker);
        EXPECT_EQ(TreeNames(*picker), (QStringList{u"华东客户"_s, u"北京远方"_s, u"苏州商行"_s}));
        ClickTreeRow(*picker, u"华东客户"_s);
        picker->btnOK->click();
        EXPECT_EQ(picker->btnClose->text(), u"返回");
        picker->btnClose->click();
        EXPECT_EQ(picker->btnClose->text(), u"取消");
        EnterOnTreeRow(*picker, u"华东客户"_s);
        DoubleClickTreeRow(*picker, u"上海华联"_s);
    });
    QTest::mouseClick(page->edtPartners, Qt::LeftButton);
    EXPECT_EQ(captions, QStringList{u"选择往来单位"_s});
    EXPECT_EQ(rootIndicators, (QStringList{u"1.."_s, u"2"_s, u"3"_s}));
    EXPECT_EQ(page->edtPartners->text(), u"上海华联");
    // The picked partner's code is kept apart from its name: the code becomes ParamValue and the
    // name ParamValueText.
    EXPECT_EQ(page->ItemId(), u"0101");

    boxes_.Clear();
    ClearCalls();
    TypeTotal(*page, u"80000"_s);
    page->btnSave->click();
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'\n').toStdString();
    EXPECT_EQ(Calls("ybDatasetInsertIdentity"), 2);
    const int id = page->CurrentId();
    // The two definition parameters, in Id order, receive the partner and then the amount,
    // matching the packet's order.
    EXPECT_EQ(
        SmsRows(u"SELECT InstanceID, DefineParamId, ParamValue, ParamValueText FROM "
                u"sms_IMInstanceParam ORDER BY Id"_s),
        (QStringList{u"%1|%2|0101|上海华联"_s.arg(id).arg(DefineParam(u"应收额度超限报警"_s, 0)),
                     u"%1|%2|80000|80000"_s.arg(id).arg(DefineParam(u"应收额度超限报警"_s, 1))}));
    EXPECT_EQ(ListRows(*page, {u"Param1Text"_s, u"Param2Text"_s}),
              QStringList{u"上海华联|80000"_s});
}

// A definition with a third parameter: the receivable page writes nothing, silently.
TEST_F(AlarmPageTest, ParameterCountMismatchStopsTheSave) {
    // Seeding a third definition parameter makes DefineParamIds three long against the page's two
    // values, so the plan aborts, with no box and no call.
    server_.Control(u"seed-sql"_s,
                    {{u"sql"_s,
                      u"INSERT INTO sms_IMDefineParam (DefineId, ParamName) SELECT Id, "
                      u"'x' FROM sms_IMDefine WHERE IMName = '应收额度超限报警'"_s}});
    auto page = std::make_unique<TfrmSmsReceiveFeeAlarm>();
    page->OpenNotify(u"应收额度超限报警"_s, u"hint"_s);
    page->show();
    EXPECT_EQ(page->DefineParamIds().split(u',').size(), 3);
    page->fraSmsReceiver->SetReceivers(u"张三"_s, u"13912345601"_s);
    page->edtPartners->setText(u"上海华联"_s);
    TypeTotal(*page, u"80000"_s);
    ClearCalls();
    page->btnSave->click();
    EXPECT_TRUE(boxes_.Requests().empty());
    EXPECT_EQ(Calls("ybDoSql") + Calls("ybDatasetInsertIdentity"), 0);
    EXPECT_EQ(page->CurrentId(), 0);
}

// A new instance whose parameters fail to store is not left half stored: the page stays a
// new one, and saving again stores it whole.
TEST_F(AlarmPageTest, ANewInstanceWhoseParametersFailIsNotHalfStored) {
    const auto page = SalePage();
    // With skip 1, the first identity insert (the instance row) succeeds and the next one, the
    // parameter packet, fails.
    server_.Control(
        u"raise"_s,
        {{u"method"_s, u"ybDatasetInsertIdentity"_s}, {u"message"_s, u"断开"_s}, {u"skip"_s, 1}});
    SaveNew(*page, u"张三"_s, u"13912345601"_s, u"50000"_s);
    ASSERT_EQ(BoxTexts().size(), 1);
    EXPECT_TRUE(BoxTexts()[0].contains(u"断开"_s)) << BoxTexts()[0].toStdString();
    EXPECT_EQ(page->CurrentId(), 0);
    // After the failure no instance row remains, so the parameters never end up without their
    // instance.
    EXPECT_EQ(SmsRows(u"SELECT count(*) FROM sms_IMInstance"_s), QStringList{u"0"_s});
    EXPECT_TRUE(page->IsModified());

    // The server fails only the one insert, so saving again stores both the instance and its
    // parameter.
    page->btnSave->click();
    EXPECT_GT(page->CurrentId(), 0);
    EXPECT_EQ(SmsRows(u"SELECT count(*) FROM sms_IMInstance"_s), QStringList{u"1"_s});
    EXPECT_EQ(SmsRows(u"SELECT ParamValue FROM sms_IMInstanceParam"_s), QStringList{u"50000"_s});
}

// A failing delete is told; the row and the server's rows stay.
TEST_F(AlarmPageTest, FailedDeleteKeepsTheInstance) {
    const auto page = SalePage();
    SaveNew(*page, u"张三"_s, u"13912345601"_s, u"50000"_s);
    const int id = page->CurrentId();
    // The failing batch makes the delete report failure and leave both the list row and the stored
    // instance and parameter rows in place.
    Raise("ybDoSql");
    page->btnDelete->click();
    EXPECT_EQ(BoxTexts(), QStringList{u"删除失败！"_s});
    EXPECT_EQ(ListRows(*page, {u"Id"_s}), QStringList{QString::number(id)});
    EXPECT_EQ(SmsRows(u"SELECT ID FROM sms_IMInstance"_s), QStringList{QString::number(id)});
    EXPECT_EQ(SmsRows(u"SELECT count(*) FROM sms_IMInstanceParam"_s), QStringList{u"1"_s});
    EXPECT_EQ(page->CurrentId(), id);
}

// A click on the list's row while a new instance is in the editors asks about it first.
TEST_F(AlarmPageTest, CellClickLeavesANewInstanceThroughTheQuestion) {
    const auto page = SalePage();
    SaveNew(*page, u"张三"_s, u"13912345601"_s, u"50000"_s);
    const int stored = page->CurrentId();
    page->btnAdd->click();
    TypeTotal(*page, u"123"_s);
    // Cancel keeps the new instance and its typed amount in the editors. No, given next, drops
    // them and shows the stored row.
    boxes_.Answer(IDCANCEL);
    RunGuarded([&] { page->grdAlertListCellClick(); });
    EXPECT_EQ(page->CurrentId(), 0);
    EXPECT_EQ(page->edtTotal->text(), u"123");
    boxes_.Answer(IDNO);
    RunGuarded([&] { page->grdAlertListCellClick(); });
    EXPECT_EQ(page->CurrentId(), stored);
    EXPECT_EQ(page->edtTotal->text(), u"50000");
    EXPECT_EQ(BoxTexts(),
              (QStringList{u"当前数据已经改动，是否保存？"_s, u"当前数据已经改动，是否保存？"_s}));
}

TEST_F(AlarmPageTest, GoodsPages) {
    // Low stock: goods and a quantity.
    {
        // The stock page has four columns and compares with "小  于", while the receivable page
        // compares with "大  于".
        auto page = std::make_unique<TfrmSmsStockAlarm>();
        page->OpenNotify(u"商品库存报警通知"_s, u"hint"_s);
        page->show();
        TSMSDbGrid& grid = *page->grdAlertList;
        ASSERT_EQ(grid.Columns().Count(), 4);
        EXPECT_EQ(grid.Columns()[1].Title().Caption(), u"商品名称");
        EXPECT_EQ(grid.Columns()[1].Width(), 150);
        EXPECT_EQ(grid.Columns()[2].Title().Caption(), u"报警数量");
        EXPECT_EQ(grid.Columns()[2].Width(), 80);
        EXPECT_EQ(page->findChild<QLabel*>(u"lblCompare"_s)->text(), u"小  于");
        page->fraSmsReceiver->SetReceivers(u"张三"_s, u"13912345601"_s);
        TypeTotal(*page, u"10"_s);
        page->btnSave->click();
        // A receiver and a quantity are not enough; the goods item is required.
        EXPECT_EQ(BoxTexts(), QStringList{u"必须选择商品"_s});
        const auto hook = ScopedModalHook([&](QDialog& dialog) {
            auto* picker = dynamic_cast<TfrmSmsTreePicker*>(&dialog);
            ASSERT_NE(picker, nullptr);
            EXPECT_EQ(dialog.windowTitle(), u"选择商品");
            // As with partners, the group is entered and a leaf is picked by double click.
            EnterOnTreeRow(*picker, u"电脑"_s);
            DoubleClickTreeRow(*picker, u"笔记本电脑"_s);
        });
        QTest::mouseClick(page->edtGoods, Qt::LeftButton);
        EXPECT_EQ(page->edtGoods->text(), u"笔记本电脑");
        page->btnSave->click();
        EXPECT_EQ(
            SmsRows(u"SELECT ParamValue, ParamValueText FROM sms_IMInstanceParam ORDER BY Id"_s),
            (QStringList{u"0101|笔记本电脑"_s, u"10|10"_s}));
    }
    // Stock-in: the goods item only.
    boxes_.Clear();
    // The stock-in page hides the amount edit. Unchecking ckEnabled still leaves the missing goods
    // to refuse the save.
    auto page = std::make_unique<TfrmSmsStoreAlarm>();
    page->OpenNotify(u"商品入库通知"_s, u"hint"_s);
    page->show();
    EXPECT_EQ(page->lblFuncTitle->text(), u"商品入库通知：");
    EXPECT_FALSE(page->edtTotal->isVisible());
    EXPECT_EQ(page->grdAlertList->Columns()[1].Title().Caption(), u"商品名称");
    EXPECT_EQ(page->grdAlertList->Columns()[1].Width(), 100);
    page->fraSmsReceiver->SetReceivers(u"张三"_s, u"13912345601"_s);
    page->ckEnabled->click();
    page->btnSave->click();
    EXPECT_EQ(BoxTexts(), QStringList{u"必须指定入库通知的商品"_s});
}

TEST_F(AlarmPageTest, MovingBetweenInstancesAndDeleting) {
    const auto page = SalePage();
    // The list is shown first so rows can be moved through and deleted.
    page->btnReportList->click();
    SaveNew(*page, u"张三"_s, u"13912345601"_s, u"50000"_s);
    const int first = page->CurrentId();
    SaveNew(*page, u"李四"_s, u"13912345602"_s, u"70000"_s);
    const int second = page->CurrentId();
    ASSERT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'\n').toStdString();
    // Moving the list row makes its instance current through the scroll hooks.
    page->List().First();
    EXPECT_EQ(page->CurrentId(), first);

    // Edited, then moved to the second row: the question; Cancel keeps the edits.
    TypeTotal(*page, u"55555"_s);
    boxes_.Answer(IDCANCEL);
    // With Cancel the move is refused by an exception: the row, the current id and the typed edits
    // stay.
    EXPECT_ANY_THROW(page->List().Next());
    ASSERT_EQ(boxes_.Requests().size(), 1U);
    const TMessageBoxRequest& question = boxes_.Requests()[0];
    EXPECT_EQ(question.Caption, u"系统提示");
    EXPECT_EQ(question.Text, u"当前数据已经改动，是否保存？");
    EXPECT_EQ(question.Icon, TMsgIcon::Question);
    EXPECT_EQ(question.Buttons, TMsgButtons::YesNoCancel);
    EXPECT_EQ(page->CurrentId(), first);
    EXPECT_EQ(page->edtTotal->text(), u"55555");
    EXPECT_EQ(page->List().FieldByName(u"Id").AsString().toInt(), first);

    // No: the second one shows, nothing saved.
    boxes_.Answer(IDNO);
    // Answered No, the move goes through without saving the first row's edits.
    page->List().Next();
    EXPECT_EQ(page->CurrentId(), second);
    EXPECT_EQ(page->edtTotal->text(), u"70000");

    // Deleting a stored one: one statement batch, no box, the next row shown.
    boxes_.Clear();
    ClearCalls();
    page->List().First();
    // Deleting the first stored row runs one batch with no box and leaves the second row current.
    page->btnDelete->click();
    EXPECT_EQ(Calls("ybDoSql"), 1);
    EXPECT_TRUE(boxes_.Requests().empty());
    EXPECT_EQ(page->CurrentId(), second);
    EXPECT_EQ(ListRows(*page, {u"Id"_s}), QStringList{QString::number(second)});
    EXPECT_EQ(SmsRows(u"SELECT InstanceID FROM sms_IMInstanceParam"_s),
              QStringList{QString::number(second)});

    // A new one in the editors: "删除" deletes nothing and shows the list's instance.
    ClearCalls();
    page->btnAdd->click();
    // With a new instance in the editors, the delete sends no statement and returns to the list's
    // instance.
    page->btnDelete->click();
    EXPECT_EQ(Calls("ybDoSql"), 0);
    EXPECT_EQ(page->CurrentId(), second);

    // A failing statement: told, edits kept, the list unchanged.
    Raise("ybDoSql");
    TypeTotal(*page, u"80000"_s);
    ClearCalls();
    // The failed batch keeps the typed amount and the modified state, and neither the list nor the
    // stored rows change.
    page->btnSave->click();
    EXPECT_EQ(Calls("ybDoSql"), 1);
    EXPECT_EQ(BoxTexts(), QStringList{u"保存失败！"_s});
    EXPECT_EQ(page->edtTotal->text(), u"80000");
    EXPECT_TRUE(page->IsModified());
    EXPECT_EQ(ListRows(*page, {u"Param1Value"_s}), QStringList{u"70000"_s});
    EXPECT_EQ(SmsRows(u"SELECT ParamValue FROM sms_IMInstanceParam"_s), QStringList{u"70000"_s});

    // Saving through the question as the tool window does.
    boxes_.Clear();
    // SaveChanges saves without showing the question, the same call the tool window makes when the
    // user answers Yes.
    page->SaveChanges();
    EXPECT_FALSE(page->IsModified());
    EXPECT_EQ(SmsRows(u"SELECT ParamValue FROM sms_IMInstanceParam"_s), QStringList{u"80000"_s});
}

TEST_F(AlarmPageTest, PartnerPickerCannotBeResizedByTheUser) {
    TfrmSelPartner picker;
    // The partner picker must open at a fixed size.
    EXPECT_TRUE(ShowsWithAFixedSize(picker));
}

}  // namespace
}  // namespace yb::test

namespace yb::test {
namespace {

using namespace Qt::StringLiterals;

// The pages inside the tool window, through its page slots.
class NoticeToolWindowTest : public AccountServerTest {
protected:
    // The run mode is set to the tool window, and page factories are installed in the Windows
    // table, so the tool window's buttons create real alarm pages.
    NoticeToolWindowTest() {
        SignInAdmin();
        GetClientAppInfo().FRunMode = rmToolWindow;
        TybWindows& w = Windows();
        w.SaleAlarmPage = &CreateSaleAlarmPage;
        w.StoreAlarmPage = &CreateAlarmPage<TfrmSmsStoreAlarm>;
        w.ReceiveFeeAlarmPage = &CreateAlarmPage<TfrmSmsReceiveFeeAlarm>;
        w.StockAlarmPage = &CreateAlarmPage<TfrmSmsStockAlarm>;
        w.SalePartnerNotifyPage = &CreateSalePartnerNotifyPage;
    }
    // The button is found by its object name; a missing one fails the test with that name.
    static void Press(QWidget& form, const char* name) {
        auto* button = form.findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
};

TEST_F(NoticeToolWindowTest, ButtonsOpenTheirPagesAndAModifiedPageIsSaved) {
    bool shown = false;
    // The hook acts only on the tool window and ignores other modal dialogs.
    const auto hook = ScopedModalHook([&](QDialog& dialog) {
        auto* form = dynamic_cast<TfrmSmsToolMainForm*>(&dialog);
        if (!form) return;
        shown = true;
        auto* sale = dynamic_cast<TfrmSmsSaleAlarm*>(form->CurrentPage());
        ASSERT_NE(sale, nullptr);
        EXPECT_EQ(sale->lblFuncTitle->text(), u"大额销售通知：");
        struct Case {
            const char* Button;
            QString Title;
            std::function<bool(QWidget*)> IsPage;
        };
        // btnReceiveBill opens a TfrmSmsSaleAlarm too, on its own definition, so only the title
        // tells it from the sale page.
        const Case cases[] = {
            {"btnReceiveBill", u"大额收款通知："_s,
             [](QWidget* w) { return dynamic_cast<TfrmSmsSaleAlarm*>(w) != nullptr; }},
            {"btnGoodsStockIn", u"商品入库通知："_s,
             [](QWidget* w) { return dynamic_cast<TfrmSmsStoreAlarm*>(w) != nullptr; }},
            {"btnReceivableMoney", u"应收额度超限报警："_s,
             [](QWidget* w) { return dynamic_cast<TfrmSmsReceiveFeeAlarm*>(w) != nullptr; }},
            {"btnStockAlarm", u"商品库存报警通知："_s,
             [](QWidget* w) { return dynamic_cast<TfrmSmsStockAlarm*>(w) != nullptr; }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.Button);
            Press(*form, c.Button);
            EXPECT_TRUE(c.IsPage(form->CurrentPage()));
            auto* page = dynamic_cast<TfrmSmsAlarmPage*>(form->CurrentPage());
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->lblFuncTitle->text(), c.Title);
        }
        Press(*form, "btnSalePartnerNotify");
        auto* followUp = dynamic_cast<TfrmSmsSalePartnerNotify*>(form->CurrentPage());
        ASSERT_NE(followUp, nullptr);
        // The follow-up page is checked by its code instead of a title.
        EXPECT_EQ(followUp->Code(), u"XSCJKFHF");

        // A changed page is asked about before the next one opens; Yes saves it.
        Press(*form, "btnSaleBill");
        sale = dynamic_cast<TfrmSmsSaleAlarm*>(form->CurrentPage());
        ASSERT_NE(sale, nullptr);
        sale->fraSmsReceiver->SetReceivers(u"张三"_s, u"13912345601"_s);
        QTest::keyClicks(sale->edtTotal, u"50000"_s);
        // Yes is answered in advance, so leaving the changed page through the next button saves
        // it.
        boxes_.Answer(IDYES);
        Press(*form, "btnStockAlarm");
        EXPECT_EQ(BoxTexts(), QStringList{u"当前数据已经改动，是否保存？"_s});
        EXPECT_NE(dynamic_cast<TfrmSmsStockAlarm*>(form->CurrentPage()), nullptr);
        // Rejecting the window ends its modal run so ShowToolWindow returns.
        form->reject();
    });
    ShowToolWindow(kToolPageNotices);
    EXPECT_TRUE(shown);
    // The rows written by the Yes answer: the receiver, an enabled state and the typed amount.
    EXPECT_EQ(SmsRows(u"SELECT Names, Phones, State FROM sms_IMInstance"_s),
              QStringList{u"张三|13912345601|1"_s});
    EXPECT_EQ(SmsRows(u"SELECT ParamValue FROM sms_IMInstanceParam"_s), QStringList{u"50000"_s});
}

}  // namespace
}  // namespace yb::test
