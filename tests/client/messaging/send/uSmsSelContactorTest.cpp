/*
 * Integration tests that drive the contactor picker dialog against the demo server.
 * SelectContactors runs the dialog modally, and a ScopedModalHook runs the test's action inside
 * it; the hook also answers any employee or goods tree picker the dialog opens. The fixture signs
 * in the demo administrator and sets docked run mode, ERP credentials and a ready account. Tests
 * then use server_.Control to seed rows, switch procedures on and off, arm failures, and read call
 * counts. The assertions cover tab visibility, listed rows, marks, message-box texts, and the
 * TSmsRec2 the caller gets back.
 */
#include "client/messaging/send/uSmsSelContactor.h"

#include "tests/client/messaging/SmsGroupTestSupport.h"
#include "tests/client/messaging/send/TreePickerTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace yb::test {
namespace {

using namespace Qt::StringLiterals;

// The box text expected each time a row without a valid mobile cannot be marked. One search below
// shows it three times, once per refused attempt.
const QString kNoMobile = u"该联系人无手机号(或手机号不正确)，不能选择！"_s;

// The demo administrator (who owns the demo contacts) in the docked run mode, with the demo
// ERP user.
class SelContactorTest : public DemoServerTest {
protected:
    using Action = std::function<void(TfrmSelContactor&)>;
    using TreeAction = std::function<void(TfrmSmsTreePicker&)>;

    // Fields are set on the shared app info after signing in. Individual tests override FRunMode
    // or FOperatorId afterwards.
    SelContactorTest() {
        SignIn(u"13800138000"_s, u"demo123"_s);
        TybClientAppInfo& info = GetClientAppInfo();
        info.FRunMode = rmDockedMenu;
        info.FErpUser = u"00001"_s;
        info.FErpPassword = u"erp123"_s;
        info.FSmsAccountReady = true;
    }

    // SelectContactors with the action run inside the picker, and tree pickers it opens
    // answered by tree.
    static bool Select(TSmsRec2& result, int groupId, bool erpAllowed, int mode,
                       const Action& action, const TreeAction& tree = {}) {
        // The hook dispatches on the dialog's type. A tree picker with no tree action fails
        // through ASSERT_TRUE, which returns only from this lambda. Any other dialog is recorded
        // as a failure by its title.
        const ScopedModalHook hook([&](QDialog& dialog) {
            if (auto* picker = dynamic_cast<TfrmSelContactor*>(&dialog)) {
                action(*picker);
            } else if (auto* treePicker = dynamic_cast<TfrmSmsTreePicker*>(&dialog)) {
                ASSERT_TRUE(tree) << dialog.windowTitle().toStdString();
                tree(*treePicker);
            } else {
                ADD_FAILURE() << dialog.windowTitle().toStdString();
            }
        });
        // The hook lives until SelectContactors returns, so every dialog opened during the call
        // goes through it.
        return SelectContactors(result, groupId, erpAllowed, mode);
    }

    // Reads the count for one method from the server's "calls" reply. It covers calls made since
    // the last "clear-calls".
    int Calls(const char* method) {
        return server_.Control(u"calls"_s)[u"counts"][QLatin1String(method)].toInt();
    }
    // Turns the value Count returns for the name's Id query into text, to compare with Id cells
    // and result ids.
    QString IdOf(const QString& name) {
        return QString::number(Count(u"SELECT Id FROM sms_Contactor WHERE FullName = "_s +
                                     SqlStr(name) + u" AND OperId = "_s + OperatorId()));
    }
    static QStringList Items(const QComboBox& combo) {
        QStringList items;
        for (int i = 0; i < combo.count(); ++i)
            items << combo.itemText(i);
        return items;
    }
    // The names of the listed rows.
    static QStringList Names(TfrmSelContactor& form) {
        QStringList names;
        // Starts past the title row. A blank filler row contributes one empty name.
        for (int row = 1; row < form.Grid().RowCount(); ++row)
            names << form.Grid().Cells(sccName, row);
        return names;
    }
    // Asks whether the tab holding page is visible, not whether it is the current tab.
    static bool TabShown(TfrmSelContactor& form, QWidget* page) {
        return form.pgcContactor->isTabVisible(form.pgcContactor->indexOf(page));
    }
    // Moves the model's current cell first, so the emitted doubleClicked carries the index of the
    // cell being hit.
    static void DoubleClick(TfrmSelContactor& form, int col, int row) {
        TStringGrid& grid = *form.grdContactor;
        grid.Model().MoveTo(col, row);
        emit grid.doubleClicked(grid.currentIndex());
    }
    // Puts the current cell on the name column of row and presses the select button, as a user
    // would.
    static void SelectRow(TfrmSelContactor& form, int row) {
        form.Grid().MoveTo(sccName, row);
        form.btnSelect->click();
    }
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so the
    // signal is emitted by hand.
    static void Choose(QComboBox& combo, int index) {
        combo.setCurrentIndex(index);
        emit combo.activated(index);
    }
};

TEST_F(SelContactorTest, AddressBookListsValidMobilesOnly) {
    // Adds one contact with an empty mobile and one with "12345". The expected rows leave both
    // out.
    server_.Control(u"seed-sql"_s,
                    {{u"sql"_s,
                      u"INSERT INTO sms_Contactor (FullName, Mobile, "
                      u"OperId) VALUES ('周八', '', "_s +
                          OperatorId() + u"), ('吴九', '12345', "_s + OperatorId() + u')'}});
    QStringList rows, groups;
    QString caption;
    bool localActive = false, trelmShown = true;
    TSmsRec2 result;
    // Mode 1 with ERP allowed shows only the local page. Cancel makes Select return false.
    EXPECT_FALSE(Select(result, 0, true, 1, [&](TfrmSelContactor& form) {
        caption = form.windowTitle();
        localActive = form.LocalActive();
        trelmShown = TabShown(form, form.tsTrelm);
        groups = Items(*form.cmbGroup);
        EXPECT_EQ(form.cmbGroup->currentIndex(), 0);
        rows = GridRows(form.Grid());
        form.btnCancel->click();
    }));
    EXPECT_EQ(caption, u"选择联系人");
    EXPECT_TRUE(localActive);
    EXPECT_FALSE(trelmShown);
    EXPECT_EQ(groups, (QStringList{u"全部"_s, u"客户"_s, u"同事"_s, u"其他"_s}));
    QStringList expected;
    const char16_t* names[] = {u"张伟", u"王芳", u"李娜", u"刘洋", u"陈静", u"赵磊"};
    for (int i = 0; i < 6; ++i) {
        const QString name = QString::fromUtf16(names[i]);
        // For i = 0 this gives "1||张伟|13912345601|" followed by 张伟's id. The mobile is the fixed
        // prefix plus the line number.
        expected << u"%1||%2|1391234560%1|%3"_s.arg(i + 1).arg(name, IdOf(name));
    }
    EXPECT_EQ(rows, expected);
}

// A preselected group lists its contacts; an id that no item holds lists everyone.
TEST_F(SelContactorTest, PreselectedGroup) {
    // The 同事 group's id, read from the database, so the case below does not depend on a fixed
    // number.
    const int colleagues = Count(
        u"SELECT Id FROM sms_ContactorGroup WHERE FullName = '同事' "
        u"AND OperId = "_s +
        OperatorId());
    struct Case {
        int GroupId;
        QString Item;
        QStringList Names;
    };
    // 99999999 selects the 其他 item and lists only 赵磊, matching the no-link SQL in the rules test.
    const Case cases[] = {
        {colleagues, u"同事"_s, {u"刘洋"_s, u"陈静"_s}},
        {99999999, u"其他"_s, {u"赵磊"_s}},
        {-1, u"全部"_s, {u"张伟"_s, u"王芳"_s, u"李娜"_s, u"刘洋"_s, u"陈静"_s, u"赵磊"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.GroupId);
        TSmsRec2 result;
        Select(result, c.GroupId, false, 0, [&](TfrmSelContactor& form) {
            EXPECT_EQ(form.cmbGroup->currentText(), c.Item);
            EXPECT_EQ(Names(form), c.Names);
            // Choosing item 1 (客户) through activated reloads the list whatever the starting group
            // was.
            Choose(*form.cmbGroup, 1);  // 客户
            EXPECT_EQ(Names(form), (QStringList{u"张伟"_s, u"王芳"_s, u"李娜"_s}));
        });
    }
}

TEST_F(SelContactorTest, MarksDoubleClicksSearchAndCancel) {
    TSmsRec2 result;
    std::vector<bool> open;
    EXPECT_TRUE(Select(result, 0, true, 1, [&](TfrmSelContactor& form) {
        // OK with nothing marked shows "至少选择一个联系人！" and leaves the form open (open[0] is true).
        form.btnOK->click();
        open.push_back(form.isVisible());
        SelectRow(form, 2);
        SelectRow(form, 4);
        // Row 4 is already marked by SelectRow, and this double-click leaves the form open. The
        // double-click on unmarked row 5 below closes it, so the result holds rows 2, 4 and 5 in
        // grid order.
        DoubleClick(form, sccName, 4);
        open.push_back(form.isVisible());
        DoubleClick(form, sccChoice, 4);  // the choice column toggles
        EXPECT_FALSE(IsContactorMarked(form.Grid(), 4));
        DoubleClick(form, sccChoice, 4);
        EXPECT_TRUE(IsContactorMarked(form.Grid(), 4));
        DoubleClick(form, sccName, 5);
        open.push_back(form.isVisible());
    }));
    EXPECT_EQ(open, (std::vector<bool>{true, true, false}));
    ASSERT_EQ(result.Items.size(), 3U);
    const QString names[] = {u"王芳"_s, u"刘洋"_s, u"陈静"_s};
    const QString mobiles[] = {u"13912345602"_s, u"13912345604"_s, u"13912345605"_s};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(result.Items[i].Name, names[i]);
        EXPECT_EQ(result.Items[i].Mobile, mobiles[i]);
        EXPECT_EQ(QString::number(result.Items[i].Id), IdOf(names[i]));
    }
    // Only the empty-OK attempt raised a box over the whole session.
    EXPECT_EQ(BoxTexts(), QStringList{u"至少选择一个联系人！"_s});
    EXPECT_EQ(boxes_.Requests()[0].Caption, u"系统提示");

    // The search: wildcards match themselves; nothing listed, nothing to mark; cancel.
    boxes_.Clear();
    // The result is preset, so the cancelled session can be shown to leave it unchanged.
    TSmsRec2 untouched;
    untouched.Items.push_back({7, u"原"_s, u"13900000009"_s});
    result = untouched;
    EXPECT_FALSE(Select(result, 0, true, 1, [&](TfrmSelContactor& form) {
        // The % is escaped, so "张%" matches nothing. The grid keeps one filler row and the group
        // combo drops to -1. Select, select-all and double-click on that row each raise kNoMobile.
        form.edtSearch->setText(u"张%"_s);
        form.btnSearch->click();
        EXPECT_EQ(GridRows(form.Grid()), QStringList{u"1||||"_s});
        EXPECT_EQ(form.cmbGroup->currentIndex(), -1);
        SelectRow(form, 1);
        form.btnSelectAll->click();
        DoubleClick(form, sccName, 1);
        EXPECT_TRUE(form.isVisible());
        form.edtSearch->setText(u"张"_s);
        form.btnSearch->click();
        EXPECT_EQ(Names(form), QStringList{u"张伟"_s});
        form.btnCancel->click();
    }));
    // Three boxes, one per refused attempt on the filler row.
    EXPECT_EQ(BoxTexts(), (QStringList{kNoMobile, kNoMobile, kNoMobile}));
    ASSERT_EQ(result.Items.size(), 1U);
    EXPECT_EQ(result.Items[0].Name, u"原");
}

// Select-all marks all six contacts and select-none clears them. Select-all followed by OK returns
// all six with no box.
TEST_F(SelContactorTest, AllAndNone) {
    TSmsRec2 result;
    EXPECT_TRUE(Select(result, 0, true, 1, [&](TfrmSelContactor& form) {
        form.btnSelectAll->click();
        form.btnSelectNone->click();
        EXPECT_FALSE(AnyContactorMarked(form.Grid()));
        form.btnSelectAll->click();
        form.btnOK->click();
    }));
    EXPECT_EQ(result.Items.size(), 6U);
    EXPECT_TRUE(BoxTexts().isEmpty());
}

TEST_F(SelContactorTest, PagePlanAndItsCalls) {
    struct Case {
        const char* Name;
        TRunMode RunMode;
        bool ErpAllowed;
        int Mode;
        bool SuperUserProc;
        bool LocalActive, LocalShown, TrelmShown;
        int NullConfigCalls, TrlCalls;
    };
    // Columns: case name, run mode, ERP allowed, mode, superuser procedure present, expected Local
    // active / Local shown / Trelm shown, then the ybIsNullConfig and trlOpenSql counts at open.
    // The tool-window case lands on the ERP page with three trlOpenSql calls.
    const Case cases[] = {
        {"docked, ERP off, mode 2", rmDockedMenu, false, 2, true, true, true, false, 0, 0},
        {"docked, ERP on, mode 0", rmDockedMenu, true, 0, true, true, true, true, 1, 1},
        {"no superuser procedure, mode 2", rmDockedMenu, true, 2, false, true, true, false, 1, 1},
        {"tool window, mode 2", rmToolWindow, false, 2, true, false, false, true, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case switches the YB_GetSuperUser procedure on the server before opening the
        // picker.
        server_.Control(u"procedure"_s,
                        {{u"name"_s, u"YB_GetSuperUser"_s}, {u"enabled"_s, c.SuperUserProc}});
        GetClientAppInfo().FRunMode = c.RunMode;
        // Called before the counts are cleared, so whatever calls it causes are left out of the
        // counts checked below.
        OperatorId();
        server_.Control(u"clear-calls"_s);
        TSmsRec2 result;
        Select(result, 0, c.ErpAllowed, c.Mode, [&](TfrmSelContactor& form) {
            EXPECT_EQ(form.LocalActive(), c.LocalActive);
            EXPECT_EQ(TabShown(form, form.tsLocal), c.LocalShown);
            EXPECT_EQ(TabShown(form, form.tsTrelm), c.TrelmShown);
            EXPECT_EQ(Calls("ybIsNullConfig"), c.NullConfigCalls);
            EXPECT_EQ(Calls("trlOpenSql"), c.TrlCalls);
            if (!c.LocalActive) {
                EXPECT_EQ(Names(form).value(0), u"张三");
            } else if (c.TrelmShown) {
                // The ERP page loads when the user opens it.
                form.pgcContactor->setCurrentWidget(form.tsTrelm);
                EXPECT_EQ(Calls("trlOpenSql"), c.TrlCalls + 3);
                EXPECT_EQ(Names(form).value(0), u"张三");
                form.pgcContactor->setCurrentWidget(form.tsLocal);
                EXPECT_EQ(Names(form).value(0), u"张伟");
                EXPECT_EQ(form.cmbGroup->currentIndex(), 0);
            }
            form.btnCancel->click();
        });
    }
}

TEST_F(SelContactorTest, ErpPartnersTypesAndSearch) {
    const QStringList all = {u"张三"_s,     u"李四"_s,     u"王五"_s,
                             u"上海华联"_s, u"杭州万达"_s, u"北京远方"_s};
    const QStringList partners = {u"上海华联"_s, u"杭州万达"_s, u"北京远方"_s};
    TSmsRec2 result;
    // Mode 2 with ERP allowed opens on the ERP page alone, listing staff and partners under the
    // type combo's 全部 item.
    EXPECT_TRUE(Select(result, 0, true, 2, [&](TfrmSelContactor& form) {
        EXPECT_FALSE(form.LocalActive());
        EXPECT_FALSE(TabShown(form, form.tsLocal));
        EXPECT_EQ(Items(*form.cbTrelmGroup), (QStringList{u"全部"_s, u"职员"_s, u"往来单位"_s}));
        EXPECT_EQ(form.cbTrelmGroup->currentIndex(), 0);
        EXPECT_EQ(Names(form), all);
        EXPECT_EQ(form.lblTrelmHint->text(), u"注意：列表中不包括手机号为空（或不正确）的联系人。");
        Choose(*form.cbTrelmGroup, 2);
        EXPECT_EQ(Names(form), partners);
        Choose(*form.cbTrelmGroup, 0);
        EXPECT_EQ(Names(form), all);
        // Blank search text keeps the full list and the type selection. " 华 " lists only 上海华联 and
        // clears the type combo to -1.
        form.edtTrelmSearch->setText(u"   "_s);
        form.btnTrelmSearch->click();
        EXPECT_EQ(Names(form), all);
        EXPECT_EQ(form.cbTrelmGroup->currentIndex(), 0);
        form.edtTrelmSearch->setText(u" 华 "_s);
        form.btnTrelmSearch->click();
        EXPECT_EQ(Names(form), QStringList{u"上海华联"_s});
        EXPECT_EQ(form.cbTrelmGroup->currentIndex(), -1);
        SelectRow(form, 1);
        form.btnOK->click();
    }));
    ASSERT_EQ(result.Items.size(), 1U);
    // ERP rows carry no id, so the returned item's Id is 0.
    EXPECT_EQ(result.Items[0].Id, 0);
    EXPECT_EQ(result.Items[0].Name, u"上海华联");
    EXPECT_EQ(result.Items[0].Mobile, u"13900000001");
}

TEST_F(SelContactorTest, PartnersByEmployeeAndByGoods) {
    TSmsRec2 result;
    QStringList byEmployee, byGoods;
    int trees = 0;
    Select(
        result, 0, true, 2,
        [&](TfrmSelContactor& form) {
            EXPECT_TRUE(form.pnlRadioBtns->isVisible());
            EXPECT_TRUE(form.RBtnNormal->isChecked());
            EXPECT_TRUE(form.pnlNormal->isVisible());
            EXPECT_FALSE(form.pnlEmployee->isVisible());
            form.RBtnEmployee->click();
            EXPECT_TRUE(form.pnlEmployee->isVisible());
            EXPECT_FALSE(form.pnlNormal->isVisible());
            EXPECT_FALSE(form.pnlGoods->isVisible());
            EXPECT_FALSE(form.RBtnNormal->isChecked());
            EXPECT_EQ(GridRows(form.Grid()), QStringList{u"1||||"_s});
            // Searching before an employee is chosen gives "请选择职员！". Clicking the edit opens a
            // tree picker, and the tree action below fills it with 李四.
            form.btnEmployeeSearch->click();
            QTest::mouseClick(form.edtEmployee, Qt::LeftButton);
            EXPECT_EQ(form.edtEmployee->text(), u"李四");
            form.btnEmployeeSearch->click();
            byEmployee = Names(form);

            form.RBtnGoods->click();
            EXPECT_TRUE(form.pnlGoods->isVisible());
            EXPECT_FALSE(form.pnlEmployee->isVisible());
            EXPECT_FALSE(form.RBtnEmployee->isChecked());
            EXPECT_EQ(GridRows(form.Grid()), QStringList{u"1||||"_s});
            form.btnGoodsSearch->click();
            QTest::mouseClick(form.edtGoods, Qt::LeftButton);
            EXPECT_EQ(form.edtGoods->text(), u"笔记本电脑");
            form.btnGoodsSearch->click();
            byGoods = Names(form);

            form.RBtnNormal->click();
            EXPECT_TRUE(form.pnlNormal->isVisible());
            EXPECT_EQ(Names(form).size(), 6);
            form.btnCancel->click();
        },
        [&](TfrmSmsTreePicker& tree) {
            ++trees;
            // The first tree picker is for employees (销售部, then 李四); the second is for goods (电脑,
            // then 笔记本电脑).
            DoubleClickTreeRow(tree, trees == 1 ? u"销售部"_s : u"电脑"_s);
            DoubleClickTreeRow(tree, trees == 1 ? u"李四"_s : u"笔记本电脑"_s);
        });
    EXPECT_EQ(trees, 2);
    EXPECT_EQ(byEmployee, QStringList{u"杭州万达"_s});
    EXPECT_EQ(byGoods, (QStringList{u"上海华联"_s, u"北京远方"_s}));
    EXPECT_EQ(BoxTexts(), (QStringList{u"请选择职员！"_s, u"请选择商品！"_s}));
    for (const TMessageBoxRequest& box : boxes_.Requests())
        EXPECT_EQ(box.Caption, u"系统提示");

    // With YB_SalePartnerNotify switched off, the radio panel is hidden and the normal list shows
    // all six names.
    server_.Control(u"procedure"_s,
                    {{u"name"_s, u"YB_SalePartnerNotify"_s}, {u"enabled"_s, false}});
    Select(result, 0, true, 2, [&](TfrmSelContactor& form) {
        EXPECT_FALSE(form.pnlRadioBtns->isVisible());
        EXPECT_EQ(Names(form).size(), 6);
    });
}

// Opening fails: the caller gets the exception and no window. A failing list in an open
// picker goes to the guard, and the grid keeps its rows.
TEST_F(SelContactorTest, FailuresWhileOpeningAndWhileOpen) {
    OperatorId();
    server_.Control(u"raise"_s, {{u"method"_s, u"ybOpenSql"_s}, {u"message"_s, u"断开"_s}});
    bool shown = false;
    TSmsRec2 result;
    // A failure while opening leaves Select by exception, and the action never runs.
    EXPECT_ANY_THROW(Select(result, 0, false, 1, [&](TfrmSelContactor&) { shown = true; }));
    EXPECT_FALSE(shown);

    QStringList before, after;
    // This time the picker opens, so the failure armed above does not carry over to the second
    // open.
    Select(result, 0, false, 1, [&](TfrmSelContactor& form) {
        SelectRow(form, 1);
        before = GridRows(form.Grid());
        server_.Control(u"raise"_s, {{u"method"_s, u"ybOpenSql"_s}, {u"message"_s, u"断开"_s}});
        // The reload for group 2 fails while the form is open. The form stays visible and the
        // grid, including row 1's mark, keeps its six rows.
        Choose(*form.cmbGroup, 2);
        after = GridRows(form.Grid());
        shown = form.isVisible();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(after, before);
    EXPECT_EQ(before.size(), 6);
}

// The operator id enters the address-book SQL as a number: any other text raises first.
TEST_F(SelContactorTest, NonNumericOperatorIdRaisesBeforeAnySql) {
    // A non-numeric operator id makes Select throw, with no ybOpenSql call counted.
    GetClientAppInfo().FOperatorId = u"5 OR 1=1"_s;
    server_.Control(u"clear-calls"_s);
    bool shown = false;
    TSmsRec2 result;
    EXPECT_ANY_THROW(Select(result, 0, false, 1, [&](TfrmSelContactor&) { shown = true; }));
    EXPECT_FALSE(shown);
    EXPECT_EQ(Calls("ybOpenSql"), 0);
}

// ---- In the send window ----

TEST_F(SelContactorTest, SendWindowPicksFromTheErpPartners) {
    // The send form's picker entry is pointed at the real SelectContactors, so its btnAddTrelm
    // opens the contactor picker inside the send dialog.
    Windows().SelectContactors = &SelectContactors;
    QString row;
    const ScopedModalHook hook([&](QDialog& dialog) {
        if (auto* picker = dynamic_cast<TfrmSelContactor*>(&dialog)) {
            EXPECT_FALSE(picker->LocalActive());
            // Row 4 of the ERP list is 上海华联, after 张三, 李四 and 王五. Double-clicking its name
            // confirms it into the send form's receivers.
            DoubleClick(*picker, sccName, 4);
        } else if (auto* form = dynamic_cast<TfrmSmsSend*>(&dialog)) {
            Control<QAbstractButton>(*form, "btnAddTrelm").click();
            row = GridRows(form->Receivers()).value(0);
        }
    });
    ShowSmsSendForm({}, {}, {}, true, {});
    EXPECT_TRUE(row.startsWith(u"1|上海华联|13900000001")) << row.toStdString();
}

}  // namespace
}  // namespace yb::test
