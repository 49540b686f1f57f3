/*
 * Tests the SMS group picker at three levels: the pure grid rules for toggling the choice mark and
 * reading the chosen row, the modal picker window against the demo server, and the picker opened
 * from the send window. Window tests install a ScopedModalHook whose callback runs while the
 * dialog is shown, so each action drives the live form before SelectSmsGroup or ShowSmsSendForm
 * returns. The shared group list from GetSMSGroups is inspected during the dialog and expected to
 * be released (null) afterwards. Server Control requests arm failures or clear call counts before
 * a window opens.
 */
#include "client/messaging/send/uSmsSelGroup.h"

#include "tests/client/messaging/SmsGroupTestSupport.h"

#include <QHeaderView>
#include <QPushButton>

namespace yb::test {
namespace {

using namespace Qt::StringLiterals;

// ---- Rules ----

// Rows "no|choice|name|sp|id" from row 1 on.
TStringGridModel GroupGrid(const QStringList& rows) {
    // Row 0 keeps the titles set by SetupSelGroupGrid, so data rows start at 1; four strings give
    // RowCount 5.
    TStringGridModel grid;
    SetupSelGroupGrid(grid);
    grid.SetRowCount(static_cast<int>(rows.size()) + 1);
    for (int row = 1; row <= rows.size(); ++row) {
        // Missing fields come back empty from value(), so a short string such as "4||无号||" still
        // fills all columns without reading past the list.
        const QStringList cells = rows[row - 1].split(u'|');
        for (int col = 0; col < sgcCount; ++col)
            grid.SetCells(col, row, cells.value(col));
    }
    return grid;
}

// Renders the choice column as one character per data row, 'x' for a "√" mark and '.' otherwise;
// "x..." means only row 1 is chosen.
QString Choices(const TStringGridModel& grid) {
    QString marks;
    for (int row = 1; row < grid.RowCount(); ++row)
        marks += grid.Cells(sgcChoice, row) == u"√" ? u'x' : u'.';
    return marks;
}

// Toggling row 2 moves the mark from row 1, toggling row 1 clears it, and check-only never clears
// but can move it. The title row and row 4, which has no number or id, leave the marks as they
// were.
TEST(SelGroupRules, ToggleKeepsAtMostOneChoice) {
    const QStringList rows = {u"1|√|甲|106576|1"_s, u"2||乙|106577|2"_s, u"3||丙|106578|3"_s,
                              u"4||无号||"_s};
    struct Case {
        int Row;
        bool CheckOnly;
        QString Before, After;
    };
    const Case cases[] = {
        {2, false, u"x..."_s, u".x.."_s}, {1, false, u"x..."_s, u"...."_s},
        {1, true, u"x..."_s, u"x..."_s},  {3, true, u"x..."_s, u"..x."_s},
        {0, false, u"x..."_s, u"x..."_s}, {4, false, u"x..."_s, u"x..."_s},
        {2, true, u"...."_s, u".x.."_s},
    };
    for (const Case& c : cases) {
        TStringGridModel grid = GroupGrid(rows);
        for (int row = 1; row < grid.RowCount(); ++row)
            grid.SetCells(sgcChoice, row, c.Before[row - 1] == u'x' ? u"√"_s : QString());
        ToggleGroupChoice(grid, c.Row, c.CheckOnly);
        EXPECT_EQ(Choices(grid), c.After) << c.Row << " " << c.CheckOnly;
    }
}

// The first marked row wins. An id that is not a number ("x1") gives Id -1 but still fills the
// name and number. No marked row, or a marked row with empty fields, returns false and leaves the
// record alone.
TEST(SelGroupRules, ResultIsTheFirstChosenRow) {
    struct Case {
        QStringList Rows;
        bool Result;
        TSmsGroupRec Group;
    };
    // Sentinel values show whether ChosenSmsGroup wrote to the record when it returned false.
    const TSmsGroupRec untouched{77, u"原"_s, u"原号"_s};
    const Case cases[] = {
        {{u"1|√|甲|106576|1"_s, u"2|√|乙|106577|2"_s}, true, {1, u"甲"_s, u"106576"_s}},
        {{u"1||甲|106576|1"_s, u"2|√|乙|106577|2"_s}, true, {2, u"乙"_s, u"106577"_s}},
        {{u"1|√|甲|106576|x1"_s}, true, {-1, u"甲"_s, u"106576"_s}},
        {{u"1||甲|106576|1"_s}, false, untouched},
        {{u"1|√|||"_s}, false, untouched},
    };
    for (const Case& c : cases) {
        const TStringGridModel grid = GroupGrid(c.Rows);
        TSmsGroupRec group = untouched;
        EXPECT_EQ(ChosenSmsGroup(grid, group), c.Result) << c.Rows.join(u' ').toStdString();
        EXPECT_EQ(group.Id, c.Group.Id);
        EXPECT_EQ(group.Name, c.Group.Name);
        EXPECT_EQ(group.SpCode, c.Group.SpCode);
    }
}

// ---- The window on the demo server ----

class SelGroupTest : public SmsGroupTest {
protected:
    using Action = std::function<void(TfrmSelGroup&)>;

    // SelectSmsGroup with the action run inside the shown window.
    bool Select(TSmsGroupRec& group, const Action& action) {
        // ASSERT_NE returns from the hook lambda only, so a dialog of another type skips the
        // action instead of ending the test.
        const ScopedModalHook hook([&](QDialog& dialog) {
            auto* form = dynamic_cast<TfrmSelGroup*>(&dialog);
            ASSERT_NE(form, nullptr);
            // Records that the group list exists while the window is shown and that its
            // LoadMembers() returned false.
            held = GetSMSGroups() != nullptr && !GetSMSGroups()->LoadMembers();
            action(*form);
        });
        return SelectSmsGroup(group);
    }

    // The cell becomes the current one, then the grid is double-clicked.
    static void DoubleClick(TfrmSelGroup& form, int col, int row) {
        TStringGrid& grid = *form.grdSmsGroup;
        grid.Model().MoveTo(col, row);
        // MoveTo must already have moved the view's current index, because the emitted index is
        // read back from the view.
        emit grid.doubleClicked(grid.currentIndex());
    }

    // Set by each Select call and checked afterwards by the test that asserts on it.
    bool held = false;
};

// Row 1 comes preselected, so pressing OK at once returns the sales group. The Id column has width
// 0, which keeps it out of view. No member lookup is made, and the list is freed on close.
TEST_F(SelGroupTest, ListsTheEnabledGroups) {
    QString title;
    QStringList rows, titles;
    QList<int> widths;
    int rowHeight = 0;
    TSmsGroupRec group;
    EXPECT_TRUE(Select(group, [&](TfrmSelGroup& form) {
        title = form.windowTitle();
        const TStringGridModel& grid = form.grdSmsGroup->Model();
        rows = GridRows(grid);
        for (int col = 0; col < grid.ColCount(); ++col) {
            titles << grid.Cells(col, 0);
            widths << grid.ColWidth(col);
        }
        rowHeight = grid.DefaultRowHeight();
        EXPECT_EQ(form.btnOK->text(), u"确定");
        EXPECT_EQ(form.btnClose->text(), u"取消");
        form.btnOK->click();
    }));
    EXPECT_TRUE(held);
    EXPECT_EQ(title, u"选择电网");
    EXPECT_EQ(titles, (QStringList{u"行号"_s, u"选择"_s, u"电网名称"_s, u"电网号码"_s, u"Id"_s}));
    EXPECT_EQ(widths, (QList<int>{30, 30, 100, 300, 0}));
    EXPECT_EQ(rowHeight, 21);
    EXPECT_EQ(rows, (QStringList{
                        u"1|√|销售部|"_s + SpCodeOf(salesId) + u'|' + QString::number(salesId),
                        u"2||客服|"_s + SpCodeOf(serviceId) + u'|' + QString::number(serviceId)}));
    EXPECT_EQ(group.Id, salesId);
    EXPECT_EQ(group.Name, u"销售部");
    EXPECT_EQ(group.SpCode, SpCodeOf(salesId));
    EXPECT_EQ(GetSMSGroups(), nullptr);
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 0);
}

// The picker is driven three ways: a double-click on a name accepts that row, a double-click on
// row 1's choice only unmarks it, and cancel returns false.
TEST_F(SelGroupTest, DoubleClicksOkAndCancel) {
    struct Case {
        const char* Name;
        Action Act;
        bool Result;
        QString Name2;
        QStringList Boxes;
    };
    const Case cases[] = {
        {"name of row 2",
         [](TfrmSelGroup& form) { DoubleClick(form, sgcName, 2); },
         true,
         u"客服"_s,
         {}},
        {"choice of row 1, then OK, then cancel",
         [](TfrmSelGroup& form) {
             DoubleClick(form, sgcChoice, 1);
             EXPECT_TRUE(form.isVisible());
             // The double-click toggled off row 1's preselected mark, so OK then finds nothing
             // chosen and warns instead of closing.
             EXPECT_EQ(form.grdSmsGroup->Model().Cells(sgcChoice, 1), QString());
             form.btnOK->click();
             EXPECT_TRUE(form.isVisible());
             form.btnClose->click();
         },
         false,
         QString(),
         {u"请选择一个电网！"_s}},
        {"cancel", [](TfrmSelGroup& form) { form.btnClose->click(); }, false, QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The box recorder is shared by all cases and is emptied so that each case sees only its
        // own boxes.
        boxes_.Clear();
        TSmsGroupRec group;
        EXPECT_EQ(Select(group, c.Act), c.Result);
        EXPECT_EQ(group.Name, c.Name2);
        if (c.Result) {
            EXPECT_EQ(group.Id, serviceId);
        }
        EXPECT_EQ(BoxTexts(), c.Boxes);
        for (const TMessageBoxRequest& box : boxes_.Requests())
            EXPECT_EQ(box.Caption, u"系统提示");
        EXPECT_EQ(GetSMSGroups(), nullptr);
    }
}

// With both groups disabled, the grid holds a single blank row. OK is refused with a box, and the
// double-click on the blank row accepts the dialog, yet SelectSmsGroup still returns false and the
// record keeps its sentinel values.
TEST_F(SelGroupTest, NoEnabledGroup) {
    QString error;
    ASSERT_TRUE(UserGroupDisable(salesId, error));
    ASSERT_TRUE(UserGroupDisable(serviceId, error));
    QStringList rows;
    bool visibleAfterOk = false;
    TSmsGroupRec group{77, u"原"_s, u"原号"_s};
    EXPECT_FALSE(Select(group, [&](TfrmSelGroup& form) {
        rows = GridRows(form.grdSmsGroup->Model());
        form.btnOK->click();
        visibleAfterOk = form.isVisible();
        DoubleClick(form, sgcName, 1);
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }));
    EXPECT_EQ(rows, QStringList{u"1||||"_s});
    EXPECT_TRUE(visibleAfterOk);
    EXPECT_EQ(BoxTexts(), QStringList{u"请选择一个电网！"_s});
    EXPECT_EQ(group.Id, 77);
    EXPECT_EQ(group.Name, u"原");
    EXPECT_EQ(group.SpCode, u"原号");
}

// ---- In the send window ----

class SelGroupSendTest : public SendWindowTest {
protected:
    // Routes the send window's group button to the real picker instead of a stub.
    SelGroupSendTest() { Windows().SelectSmsGroup = &SelectSmsGroup; }

    // Runs the send window with the picker answered by pickAction.
    void RunSendWindow(const std::function<void(TfrmSmsSend&)>& sendAction,
                       const std::function<void(TfrmSelGroup&)>& pickAction,
                       const QString& mobiles = {}) {
        // The send window and the picker are both modal, so one hook dispatches on the dialog's
        // type, and any other dialog fails the test with its title.
        const ScopedModalHook hook([&](QDialog& dialog) {
            if (auto* picker = dynamic_cast<TfrmSelGroup*>(&dialog)) {
                pickAction(*picker);
            } else if (auto* form = dynamic_cast<TfrmSmsSend*>(&dialog)) {
                sendAction(*form);
            } else {
                ADD_FAILURE() << dialog.windowTitle().toStdString();
            }
        });
        // The fourth argument shows the history button; the other arguments are left empty apart
        // from the receivers' numbers.
        ShowSmsSendForm(mobiles, {}, {}, true, {});
    }
    int Calls(const char* method) {
        // Reads the per-method counts from the server's "calls" control; a method with no entry
        // reads as 0.
        return server_.Control(u"calls"_s)[u"counts"][QLatin1String(method)].toInt();
    }
};

TEST_F(SelGroupSendTest, PickedGroupBecomesTheReceiver) {
    SignatureOff();
    QVariant data;
    QString error;
    ASSERT_TRUE(UserGroupInfo(data, error));
    TClientDataSet groups;
    groups.SetData(data);
    groups.First();
    const int salesId = groups.FieldByName(u"Id").AsInteger();
    const QString spCode = groups.FieldByName(u"SPCode").AsString();
    // Clears the call counts after the setup's own UserGroupInfo call, so the count checked below
    // covers only the window.
    server_.Control(u"clear-calls"_s);

    QString row;
    RunSendWindow(
        [&](TfrmSmsSend& form) {
            Click(form, "BtnSelectSmsGroup");
            row = GridRows(Grid(form)).value(0);
            Content(form).setPlainText(u"开会"_s);
            Click(form, "btnSend");
        },
        [](TfrmSelGroup& form) { form.btnOK->click(); });
    // The receiver row takes its name, number and id from the first group the server lists.
    EXPECT_EQ(row, u"1|销售部|"_s + spCode + u'|' + QString::number(salesId));
    EXPECT_EQ(Calls("YBUserGroupSend"), 1);
    ASSERT_EQ(Outbox().size(), 1);
    const QJsonObject sent = Outbox()[0].toObject();
    EXPECT_EQ(sent[u"kind"].toString(), u"group");
    EXPECT_EQ(sent[u"content"].toString(), u"开会");
    // The mobiles sent are the group members' numbers, resolved by the server rather than shown in
    // the grid.
    EXPECT_EQ(sent[u"mobiles"].toString(), u"13912345601,13912345602");
    EXPECT_EQ(GetSMSGroups(), nullptr);
}

// A failing load shows the service's text; no picker opens and the receivers stay.
TEST_F(SelGroupSendTest, FailingLoadKeepsTheReceivers) {
    // Makes the group list load fail with a given text, which the window shows under the caption
    // "提示".
    server_.Control(u"fail"_s,
                    {{u"method"_s, u"YBUserGroupInfo"_s}, {u"lastError"_s, u"未开通电网"_s}});
    QStringList before, after;
    bool pickerShown = false;
    RunSendWindow(
        [&](TfrmSmsSend& form) {
            before = GridRows(Grid(form));
            Click(form, "BtnSelectSmsGroup");
            after = GridRows(Grid(form));
        },
        [&](TfrmSelGroup&) { pickerShown = true; }, u"13912345601"_s);
    EXPECT_FALSE(pickerShown);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(before.value(0).contains(u"13912345601")) << before.join(u'/').toStdString();
    ASSERT_EQ(boxes_.Requests().size(), 1U);
    EXPECT_EQ(boxes_.Requests()[0].Caption, u"提示");
    EXPECT_EQ(boxes_.Requests()[0].Text, u"未开通电网");
    EXPECT_EQ(GetSMSGroups(), nullptr);
}

}  // namespace
}  // namespace yb::test
