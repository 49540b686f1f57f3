/*
 * Tests for the goods and employee tree pickers. A unit test first traces TTreeLevels, the
 * descend/back history that also sets the close button's caption. Integration tests then run
 * SelectGoods and SelectEmployee on the demo ERP data, with each action run inside the modal
 * TfrmSmsTreePicker through a ScopedModalHook. They cover grid layout, moving down a branch and
 * back, what confirming writes into the record, a failing first load, and the multi-select mode.
 */
#include "client/messaging/send/uSmsSelEmployee.h"
#include "client/messaging/send/uSmsSelGoods.h"

#include "tests/client/messaging/MessagingTestSupport.h"
#include "tests/client/messaging/send/TreePickerTestSupport.h"

#include <QPushButton>

namespace yb::test {
namespace {

using namespace Qt::StringLiterals;

// ---- The level history ----

TEST(TreeLevels, BackRetracesTheWayDown) {
    // One step: what to do, the id to descend into, what Back should return, and the expected
    // current level and close caption afterwards.
    struct Step {
        char Action;  // 'd' descend into Id, 'b' back
        QString Id;
        bool Moved;
        QString Current;
        QString Caption;
    };
    // Back at the root returns false and keeps 取消. Descending A then B and going back lands on A,
    // not the root. Two more backs from A reach R, and a further back returns false. The caption
    // is 返回 at any depth.
    const Step steps[] = {
        {'b', {}, false, u"R"_s, u"取消"_s},    {'d', u"A"_s, true, u"A"_s, u"返回"_s},
        {'d', u"B"_s, true, u"B"_s, u"返回"_s}, {'b', {}, true, u"A"_s, u"返回"_s},
        {'d', u"C"_s, true, u"C"_s, u"返回"_s}, {'b', {}, true, u"A"_s, u"返回"_s},
        {'b', {}, true, u"R"_s, u"取消"_s},     {'b', {}, false, u"R"_s, u"取消"_s},
    };
    TTreeLevels levels;
    levels.Reset(u"R"_s);
    EXPECT_EQ(levels.CloseCaption(), u"取消");
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        // Descend's return is not checked, so descend steps expect true.
        bool moved = true;
        if (step.Action == 'd') {
            levels.Descend(step.Id);
        } else {
            moved = levels.Back();
        }
        EXPECT_EQ(moved, step.Moved);
        EXPECT_EQ(levels.Current(), step.Current);
        EXPECT_EQ(levels.CloseCaption(), step.Caption);
    }
    // Reset after a descent drops the history and makes the given id the current level.
    levels.Descend(u"X"_s);
    levels.Reset(u"S"_s);
    EXPECT_FALSE(levels.HasHistory());
    EXPECT_EQ(levels.Current(), u"S");
}

// ---- The pickers on the demo ERP database ----

class TreePickerTest : public DemoServerTest {
protected:
    using Action = std::function<void(TfrmSmsTreePicker&)>;

    // Runs the action inside the shown picker.
    static ScopedModalHook Acting(Action action) {
        // The action is moved into the hook. ASSERT_NE returns only from this lambda when the
        // dialog is not a tree picker.
        return ScopedModalHook([action = std::move(action)](QDialog& dialog) {
            auto* form = dynamic_cast<TfrmSmsTreePicker*>(&dialog);
            ASSERT_NE(form, nullptr) << dialog.windowTitle().toStdString();
            action(*form);
        });
    }
    int Calls(const char* method) {
        return server_.Control(u"calls"_s)[u"counts"][QLatin1String(method)].toInt();
    }
};

TEST_F(TreePickerTest, LayoutOfBothPickers) {
    struct Case {
        bool Goods;
        QString Caption;
        QStringList Titles;
        QList<int> Widths;
        QStringList Names;
        QStringList Indicators;
    };
    // In the indicator column, ".." marks rows with children: 打印机, a leaf selected at the root
    // below, shows just "2".
    const Case cases[] = {
        {true,
         u"选择商品"_s,
         {u"商品编号"_s, u"商品名称"_s},
         {90, 150},
         {u"电脑"_s, u"打印机"_s, u"办公用品"_s},
         {u"1.."_s, u"2"_s, u"3.."_s}},
        {false,
         u"选择职员"_s,
         {u"职员编号"_s, u"职员名称"_s},
         {80, 160},
         {u"销售部"_s, u"采购部"_s},
         {u"1.."_s, u"2.."_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption.toStdString());
        const auto hook = Acting([&](TfrmSmsTreePicker& form) {
            EXPECT_EQ(form.windowTitle(), c.Caption);
            TSMSDbGrid& grid = *form.Grid();
            EXPECT_EQ(grid.objectName(), c.Goods ? u"grdGoods" : u"grdEmployee");
            EXPECT_EQ(grid.Options() & dgMultiSelect, 0);
            EXPECT_NE(grid.Options() & dgRowSelect, 0);
            EXPECT_NE(grid.Options() & dgIndicator, 0);
            EXPECT_TRUE(grid.ReadOnly());
            EXPECT_EQ(grid.DefaultRowHeight(), 21);
            ASSERT_EQ(grid.Columns().Count(), 3);
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(grid.Columns()[i].Title().Caption(), c.Titles[i]);
                EXPECT_EQ(grid.Columns()[i].Width(), c.Widths[i]);
                EXPECT_TRUE(grid.Columns()[i].Visible());
            }
            EXPECT_EQ(grid.Columns()[2].FieldName(), u"HasChildren");
            EXPECT_FALSE(grid.Columns()[2].Visible());
            EXPECT_EQ(TreeNames(form), c.Names);
            EXPECT_EQ(TreeIndicators(form), c.Indicators);
            EXPECT_EQ(form.btnOK->text(), u"确定");
            EXPECT_EQ(form.btnClose->text(), u"取消");
            EXPECT_FALSE(form.btnSelectAll->isVisible());
            EXPECT_FALSE(form.btnSelectNone->isVisible());
            form.btnClose->click();
        });
        // Cancelling returns false and leaves every field of the record as it was.
        TTreeItemRec item{u"i"_s, u"c"_s, u"n"_s, true};
        const TTreeItemRec before = item;
        EXPECT_FALSE(c.Goods ? SelectGoods(item, {}) : SelectEmployee(item, {}));
        EXPECT_EQ(item, before);
    }
}

TEST_F(TreePickerTest, GoodsDownTheBranchAndBack) {
    struct Case {
        const char* Name;
        Action Act;
        bool Result;
        TGoodsRec Goods;
    };
    // The cancel case expects this record unchanged.
    const TGoodsRec untouched{u"x"_s, u"y"_s, u"z"_s, true};
    const Case cases[] = {
        {"Enter, double-click, OK",
         [](TfrmSmsTreePicker& form) {
             // Enter and a double-click on a row with children both descend, and the close button
             // reads 返回. OK on the leaf 签字笔 writes its code 030201 into the first two fields, its
             // name, and false.
             EnterOnTreeRow(form, u"办公用品"_s);
             EXPECT_EQ(TreeNames(form), (QStringList{u"纸张"_s, u"文具"_s}));
             EXPECT_EQ(TreeIndicators(form), (QStringList{u"1.."_s, u"2.."_s}));
             EXPECT_EQ(form.btnClose->text(), u"返回");
             DoubleClickTreeRow(form, u"文具"_s);
             EXPECT_EQ(TreeNames(form), QStringList{u"签字笔"_s});
             ClickTreeRow(form, u"签字笔"_s);
             form.btnOK->click();
         },
         true,
         {u"030201"_s, u"030201"_s, u"签字笔"_s, false}},
        {"leaf at the root",
         [](TfrmSmsTreePicker& form) {
             ClickTreeRow(form, u"打印机"_s);
             form.btnOK->click();
         },
         true,
         {u"02"_s, u"02"_s, u"打印机"_s, false}},
        {"back up to the root, then cancel",
         [](TfrmSmsTreePicker& form) {
             EnterOnTreeRow(form, u"办公用品"_s);
             EnterOnTreeRow(form, u"纸张"_s);
             EXPECT_EQ(TreeNames(form), (QStringList{u"A4纸"_s, u"复印纸"_s}));
             // Close goes back one level at a time. Only at the root, where it reads 取消, does it
             // close the picker.
             form.btnClose->click();
             EXPECT_EQ(TreeNames(form), (QStringList{u"纸张"_s, u"文具"_s}));
             EXPECT_EQ(form.btnClose->text(), u"返回");
             form.btnClose->click();
             EXPECT_EQ(TreeNames(form), (QStringList{u"电脑"_s, u"打印机"_s, u"办公用品"_s}));
             EXPECT_EQ(form.btnClose->text(), u"取消");
             EXPECT_TRUE(form.isVisible());
             form.btnClose->click();
         },
         false, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto hook = Acting(c.Act);
        TGoodsRec goods = untouched;
        EXPECT_EQ(SelectGoods(goods, {}), c.Result);
        EXPECT_EQ(goods, c.Goods);
    }
}

TEST_F(TreePickerTest, EmployeeUnderADepartment) {
    const auto hook = Acting([](TfrmSmsTreePicker& form) {
        DoubleClickTreeRow(form, u"销售部"_s);
        EXPECT_EQ(TreeNames(form), (QStringList{u"张三"_s, u"李四"_s}));
        DoubleClickTreeRow(form, u"李四"_s);
    });
    TEmployeeRec employee;
    EXPECT_TRUE(SelectEmployee(employee, {}));
    // 李四's code 00102 is the same one the rules test passes to PartnersByEmployeeSql.
    EXPECT_EQ(employee, (TEmployeeRec{u"00102"_s, u"00102"_s, u"李四"_s, false}));
}

// An empty level confirms with the record as it was.
TEST_F(TreePickerTest, EmptyLevelConfirmsUntouched) {
    const auto hook = Acting([](TfrmSmsTreePicker& form) {
        EXPECT_TRUE(TreeNames(form).isEmpty());
        form.btnOK->click();
    });
    TGoodsRec goods{u"x"_s, u"y"_s, u"z"_s, false};
    // Starting at 030201, the leaf 签字笔 from above, gives a level with no rows.
    EXPECT_TRUE(SelectGoods(goods, u"030201"_s));
    EXPECT_EQ(goods, (TGoodsRec{u"x"_s, u"y"_s, u"z"_s, false}));
}

// A failing level load leaves the picker as the exception; no window is shown.
TEST_F(TreePickerTest, FailingLoadRaises) {
    // With YB_GetGoods switched off, the first level cannot load, so SelectGoods throws before the
    // hook's action can run.
    server_.Control(u"procedure"_s, {{u"name"_s, u"YB_GetGoods"_s}, {u"enabled"_s, false}});
    bool shown = false;
    const auto hook = Acting([&](TfrmSmsTreePicker&) { shown = true; });
    TGoodsRec goods;
    EXPECT_ANY_THROW(SelectGoods(goods, {}));
    EXPECT_FALSE(shown);
}

// The multi-select mode no entry point switches on: marks through the grid's bookmarks,
// confirming wants one and does not descend.
TEST_F(TreePickerTest, MultiSelectModeWhenSwitchedOn) {
    struct Case {
        bool Goods;
        QString Refusal;
    };
    for (const Case& c : {Case{true, u"请选择一种商品"_s}, Case{false, u"请选择一个职员"_s}}) {
        SCOPED_TRACE(c.Refusal.toStdString());
        boxes_.Clear();
        int marked = -1;
        const auto hook = Acting([&](TfrmSmsTreePicker& form) {
            form.SetMultiSelect(true);
            EXPECT_NE(form.Grid()->Options() & dgMultiSelect, 0);
            EXPECT_TRUE(form.btnSelectAll->isVisible());
            EXPECT_TRUE(form.btnSelectNone->isVisible());
            // OK with nothing marked shows the refusal and keeps the picker open.
            form.btnOK->click();
            EXPECT_TRUE(form.isVisible());
            form.btnSelectAll->click();
            // Select-all marks every record of the current level through the grid's bookmarks.
            EXPECT_EQ(form.Grid()->SelectedRows().Count(), form.Data().RecordCount());
            form.btnSelectNone->click();
            EXPECT_EQ(form.Grid()->SelectedRows().Count(), 0);
            form.btnSelectAll->click();
            // The current row is the last one now, which has children.
            form.btnOK->click();
            // With marks present, OK confirms without descending into the current row. The count
            // is the root level: three goods or two departments.
            EXPECT_FALSE(form.Levels().HasHistory());
            marked = form.Grid()->SelectedRows().Count();
        });
        TTreeItemRec item;
        EXPECT_TRUE(c.Goods ? SelectGoods(item, {}) : SelectEmployee(item, {}));
        EXPECT_EQ(marked, c.Goods ? 3 : 2);
        // Exactly one refusal box per picker, from the first OK.
        EXPECT_EQ(BoxTexts(), QStringList{c.Refusal});
        for (const TMessageBoxRequest& box : boxes_.Requests())
            EXPECT_EQ(box.Caption, u"系统提示");
    }
}

}  // namespace
}  // namespace yb::test
