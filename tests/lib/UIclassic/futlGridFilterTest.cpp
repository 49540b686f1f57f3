/*
 * Tests the filter dialog that a TgaCustomDBGrid owns. It checks the dialog's layout and texts,
 * and the column list it keeps in step with the grid's shown columns, along with the locate
 * dialog's list. It also checks the condition panel picked by the chosen column's field type and
 * the conditions BuildFilterConditions makes from the inputs. FilterGrid sets up a one-row data
 * set with an integer, a text, a date-time and a hidden text column. runFilter works the dialog
 * inside a modal hook and returns its result; afterwards Conditions() holds what the pressed
 * button built.
 */
#include "lib/UIclassic/futlGridFilter.h"

#include "DbGridTestSupport.h"

#include "lib/UIclassic/futlGridLocate.h"
#include "lib/UIclassic/utlDbGrids.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/SysUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// A grid over Id (integer), Name (text), Sent (date-time) and Remark (text, hidden).
struct FilterGrid {
    TClientDataSet ds;
    TDataSource source{&ds};
    TgaCustomDBGrid grid;

    FilterGrid() {
        ds.SetData(
            test::PacketOf({{u"Id"_s, ftInteger, 0},
                            {u"Name"_s, ftString, 20},
                            {u"Sent"_s, ftDateTime, 0},
                            {u"Remark"_s, ftString, 20}},
                           {{1, u"张三"_s, QVariant::fromValue(EncodeDate(2024, 3, 5)), u"r"_s}}));
        for (const QString& name : {u"Id"_s, u"Name"_s, u"Sent"_s, u"Remark"_s})
            grid.Columns().Add().SetFieldName(name);
        // Hiding Remark leaves three columns in the filter and locate lists.
        grid.Columns()[3].SetVisible(false);
        grid.SetDataSource(&source);
    }
    TfmGridFilter& Dialog() { return grid.FilterDialog(); }
    template <class T>
    T* Find(const char* name) {
        return Dialog().findChild<T*>(QString::fromLatin1(name));
    }
    // The panels shown, by name.
    QStringList Panels() {
        QStringList shown;
        for (const char* name : {"pnlTextCondition", "pnlNumericCondition", "pnlDatetimeCondition"})
            if (!Find<QWidget>(name)->isHidden()) shown << QString::fromLatin1(name);
        return shown;
    }
    // Sets the list index and then calls cbbFilterChange itself, so the panel follows the new
    // index; -1 leaves no column chosen.
    void Choose(int index) {
        Dialog().cbbFilter()->setCurrentIndex(index);
        Dialog().cbbFilterChange();
    }
};

QStringList itemsOf(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

TEST(TfmGridFilter, LayoutAndTexts) {
    TfmGridFilter dialog;
    EXPECT_EQ(dialog.windowTitle(), u"筛选");
    const auto text = [&dialog](const char* name) {
        return dialog.findChild<QLabel*>(QString::fromLatin1(name))->text();
    };
    EXPECT_EQ(text("Label1"), u"选择列名");
    auto* range = dialog.findChild<QGroupBox*>(u"rgFilterRange"_s);
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->title(), u"筛选条件");
    QStringList items;
    for (const QRadioButton* b : range->findChildren<QRadioButton*>())
        items << b->text();
    EXPECT_EQ(items, (QStringList{u"从全部筛选"_s, u"从当前筛选"_s, u"取消所有筛选"_s}));
    // Range 0 is the first radio button, 从全部筛选.
    EXPECT_EQ(dialog.FilterRange(), 0);
    EXPECT_EQ(dialog.findChild<QPushButton*>(u"btnFilter"_s)->text(), u"确定");
    EXPECT_EQ(dialog.findChild<QPushButton*>(u"btnCancel"_s)->text(), u"取  消");
    EXPECT_EQ(dialog.findChild<QCheckBox*>(u"chkLike"_s)->text(), u"相似");
    // Each panel: its caption, then the labels of its inputs.
    const std::pair<const char*, QStringList> panels[] = {
        {"pnlTextCondition", {u"筛选条件"_s}},
        {"pnlNumericCondition", {u"筛选条件"_s, u"数值>="_s, u"数据<="_s}},
        {"pnlDatetimeCondition", {u"筛选条件"_s, u"时间起"_s, u"时间止"_s}},
    };
    for (const auto& [name, labels] : panels) {
        QStringList shown;
        for (const QLabel* l :
             dialog.findChild<QWidget*>(QString::fromLatin1(name))->findChildren<QLabel*>())
            shown << l->text();
        EXPECT_EQ(shown, labels) << name;
    }
    for (const char* name : {"edtFilter", "edtMin", "edtMax"})
        EXPECT_NE(dialog.findChild<QLineEdit*>(QString::fromLatin1(name)), nullptr) << name;
    for (const char* name : {"dtpBegin", "dtpEnd"})
        EXPECT_NE(dialog.findChild<QDateTimeEdit*>(QString::fromLatin1(name)), nullptr) << name;
}

// The locate and filter lists offer the shown columns under their captions.
TEST(TfmGridFilter, ListsFollowTheGridsColumns) {
    FilterGrid f;
    TfmGridLocate& locate = f.grid.LocateDialog();
    EXPECT_EQ(itemsOf(*f.Dialog().cbbFilter()), (QStringList{u"Id"_s, u"Name"_s, u"Sent"_s}));
    EXPECT_EQ(itemsOf(*locate.cbbLocate()), (QStringList{u"Id"_s, u"Name"_s, u"Sent"_s}));
    EXPECT_EQ(f.Dialog().ChosenColumn(), &f.grid.Columns()[0]);

    // Non-default choices and locate text are set here, so the checks below can show that both
    // lists were rebuilt, with their indexes reset to 0 and the locate text cleared.
    f.Dialog().cbbFilter()->setCurrentIndex(2);
    locate.cbbLocate()->setCurrentIndex(1);
    locate.edtLocate()->setText(u"张"_s);
    // A new caption shows up in the lists in place of the field name, and hiding Id drops its
    // entry.
    f.grid.Columns()[1].Title().SetCaption(u"姓名"_s);
    f.grid.Columns()[0].SetVisible(false);
    EXPECT_EQ(itemsOf(*f.Dialog().cbbFilter()), (QStringList{u"姓名"_s, u"Sent"_s}));
    EXPECT_EQ(itemsOf(*locate.cbbLocate()), (QStringList{u"姓名"_s, u"Sent"_s}));
    EXPECT_EQ(f.Dialog().cbbFilter()->currentIndex(), 0);
    EXPECT_EQ(locate.cbbLocate()->currentIndex(), 0);
    EXPECT_EQ(locate.edtLocate()->text(), u"");
    // ChosenColumnOf maps the list's current entry back to its column: entry 0 is now Name, the
    // grid's second column.
    EXPECT_EQ(ChosenColumnOf(*locate.cbbLocate()), &f.grid.Columns()[1]);
}

TEST(TfmGridFilter, TheChosenColumnsKindPicksThePanel) {
    FilterGrid f;
    // Index 0 is the integer Id, which gets the numeric panel; 2 is the date-time Sent; 1 is the
    // text Name.
    f.Choose(0);
    EXPECT_EQ(f.Panels(), QStringList{u"pnlNumericCondition"_s});
    f.Choose(2);
    EXPECT_EQ(f.Panels(), QStringList{u"pnlDatetimeCondition"_s});
    f.Choose(1);
    EXPECT_EQ(f.Panels(), QStringList{u"pnlTextCondition"_s});
    f.Choose(0);
    // Moving from the numeric panel to -1 shows that having no column falls back to the text
    // panel.
    f.Choose(-1);  // no column: text
    EXPECT_EQ(f.Panels(), QStringList{u"pnlTextCondition"_s});

    // The user's choice in the list switches the panel too.
    f.Choose(1);
    // The Down key moves the list from 1 to 2, and the panel follows without Choose being called.
    QTest::keyClick(f.Dialog().cbbFilter(), Qt::Key_Down);
    EXPECT_EQ(f.Dialog().cbbFilter()->currentIndex(), 2);
    EXPECT_EQ(f.Panels(), QStringList{u"pnlDatetimeCondition"_s});
}

TEST(GridFilterConditions, BuiltFromTheInputsByKind) {
    using K = TgaFilterKind;
    const TDateTime begin = EncodeDateTime(2024, 3, 5, 8, 30, 0);
    const TDateTime end = EncodeDate(2024, 3, 6);
    struct Case {
        const char* name;
        TgaFilterInput input;
        std::vector<TgaFilterCondition> conditions;
    };
    // An input gives the range choice, the kind, the text, the like flag, the min and max texts,
    // and the begin and end times. A condition gives its text, its operator and its value.
    const Case cases[] = {
        {"alike", {0, K::Text, u"张"_s, true}, {{u"%张%"_s, foLike, u"%张%"_s}}},
        {"equal", {1, K::Text, u"张"_s, false}, {{u"张"_s, foEqual, u"张"_s}}},
        {"bounds",
         {0, K::Numeric, {}, false, u"10"_s, u"20"_s},
         {{u"10"_s, foGreaterEqual, 10}, {u"20"_s, foLessEqual, 20}}},
        {"decimals", {0, K::Numeric, {}, false, u"2.5"_s, {}}, {{u"2.5"_s, foGreaterEqual, 0}}},
        {"no number",
         {0, K::Numeric, {}, false, u"abc"_s, u"7"_s},
         {{u"abc"_s, foGreaterEqual, 0}, {u"7"_s, foLessEqual, 7}}},
        {"no bounds", {0, K::Numeric}, {}},
        {"dates",
         {0, K::DateTime, {}, false, {}, {}, begin, end},
         {{u"2024-03-05 08:30:00"_s, foGreater, QVariant::fromValue(begin)},
          {u"2024-03-06"_s, foLess, QVariant::fromValue(end)}}},
        {"cancel all", {2, K::Text, u"张"_s, true}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildFilterConditions(c.input), c.conditions) << c.name;
}

// Runs the dialog, lets `act` work the controls, presses a button; the dialog's result.
int runFilter(FilterGrid& f, const std::function<void()>& act, const char* button) {
    // Inside the hook, the controls are set first and the button is pressed last, so the
    // conditions are built from the new inputs.
    const ScopedModalHook hook([&](QDialog&) {
        act();
        f.Find<QPushButton>(button)->click();
    });
    return ExecModal(f.Dialog());
}

TEST(TfmGridFilter, ButtonsBuildTheConditionsAndCloseWithTheirResult) {
    FilterGrid f;
    // Index 1 is Name, so the text panel and the like checkbox apply.
    f.Choose(1);
    EXPECT_EQ(runFilter(
                  f,
                  [&] {
                      f.Find<QLineEdit>("edtFilter")->setText(u"张"_s);
                      f.Find<QCheckBox>("chkLike")->setChecked(true);
                  },
                  "btnFilter"),
              QDialog::Accepted);
    EXPECT_EQ(f.Dialog().Conditions(),
              (std::vector<TgaFilterCondition>{{u"%张%"_s, foLike, u"%张%"_s}}));

    f.Choose(0);
    EXPECT_EQ(runFilter(
                  f,
                  [&] {
                      f.Find<QLineEdit>("edtMin")->setText(u"10"_s);
                      f.Find<QLineEdit>("edtMax")->setText(u"20"_s);
                  },
                  "btnFilter"),
              QDialog::Accepted);
    EXPECT_EQ(f.Dialog().Conditions(),
              (std::vector<TgaFilterCondition>{{u"10"_s, foGreaterEqual, 10},
                                               {u"20"_s, foLessEqual, 20}}));

    // The numeric inputs are still filled in, yet choosing rbFilterNone gives an empty list.
    EXPECT_EQ(runFilter(
                  f, [&] { f.Find<QRadioButton>("rbFilterNone")->click(); }, "btnFilter"),
              QDialog::Accepted);
    EXPECT_TRUE(f.Dialog().Conditions().empty());

    // Cancel closes with Rejected.
    EXPECT_EQ(runFilter(
                  f, [] {}, "btnCancel"),
              QDialog::Rejected);
}

}  // namespace
}  // namespace yb
