/*
 * Tests the column-adjustment dialog that a TgaCustomDBGrid owns. It checks the dialog's fixed
 * layout and texts, and the rows it builds from the grid's columns: a number, a caption, a "*"
 * mark when the column shows, and a group colour. It also checks how those rows paint, captions
 * that span several lines, and toggling visibility by button or double click. ColumnsGrid sets up
 * a one-row data set with three columns and reaches the dialog through the grid; painting and
 * mouse checks run inside ScopedModalHook callbacks while ExecModal shows the dialog. ColumnRows
 * and ToggleColumnMark are also tested as free functions.
 */
#include "lib/UIclassic/futlGridCustomColumns.h"

#include "DbGridTestSupport.h"

#include "lib/UIclassic/futlGridFilter.h"
#include "lib/UIclassic/futlGridLocate.h"
#include "lib/UIclassic/utlDbGrids.h"
#include "platform/ui/ModalHook.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// A grid over Id, Name and Remark; `visible` says which columns show.
struct ColumnsGrid {
    TClientDataSet ds;
    TDataSource source{&ds};
    TgaCustomDBGrid grid;

    // The default hides Remark, so the dialog starts with two marked rows; `visible` is indexed 0
    // to 2 and must hold at least three entries.
    explicit ColumnsGrid(std::vector<bool> visible = {true, true, false}) {
        ds.SetData(test::PacketOf(
            {{u"Id"_s, ftInteger, 0}, {u"Name"_s, ftString, 20}, {u"Remark"_s, ftString, 20}},
            {{1, u"a"_s, u"r"_s}}));
        const QString names[] = {u"Id"_s, u"Name"_s, u"Remark"_s};
        for (std::size_t i = 0; i < 3; ++i) {
            TgaColumn& column = grid.Columns().Add();
            column.SetFieldName(names[i]);
            column.SetVisible(visible[i]);
        }
        grid.SetDataSource(&source);
    }
    TfmGridCustomColumns& Dialog() { return grid.CustomColumnsDialog(); }
    // The dialog's grid is found by its object name, stgrdColumns.
    QTableView& View() { return *Dialog().findChild<QTableView*>(u"stgrdColumns"_s); }
    // The data rows as their cells read.
    std::vector<QStringList> Rows() {
        std::vector<QStringList> rows;
        const QAbstractItemModel& model = *View().model();
        for (int r = 0; r < model.rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < model.columnCount(); ++c)
                cells << model.index(r, c).data().toString();
            rows.push_back(cells);
        }
        return rows;
    }
    // Column 2 is the "是否显示" column, so this reads the mark of grid row `row`, which is 1-based
    // and hence shifted to `row - 1`.
    QString Mark(int row) { return View().model()->index(row - 1, 2).data().toString(); }
    // Makes a grid row (1 = the first data row) current.
    void Focus(int row) { View().setCurrentIndex(View().model()->index(row - 1, 0)); }
    // Clicks the dialog's push button with the given object name, such as "btnSwitchVisible",
    // "Button1" or "Button2".
    void Press(const char* button) {
        Dialog().findChild<QPushButton*>(QString::fromLatin1(button))->click();
    }
};

// Collects the view's horizontal header titles from left to right.
QStringList header(const QTableView& view) {
    QStringList titles;
    for (int c = 0; c < view.model()->columnCount(); ++c)
        titles << view.model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

TEST(TfmGridCustomColumns, LayoutAndTexts) {
    TfmGridCustomColumns dialog;
    EXPECT_EQ(dialog.windowTitle(), u"列调整");
    QTableView& grid = *dialog.findChild<QTableView*>(u"stgrdColumns"_s);
    EXPECT_EQ(header(grid), (QStringList{u"行号"_s, u"列名"_s, u"是否显示"_s}));
    // A fresh dialog without columns still shows one row, which stays empty, as the SetRows({})
    // case shows later.
    EXPECT_EQ(grid.model()->rowCount(), 1);
    // Widths in pixels as the dialog sets them on construction, before any rows are filled.
    for (const auto& [col, width] : {std::pair{0, 64}, {1, 204}, {2, 87}})
        EXPECT_EQ(grid.columnWidth(col), width) << col;
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    const std::pair<const char*, QString> buttons[] = {
        {"btnSwitchVisible", u"显示切换"_s}, {"Button1", u"确定"_s}, {"Button2", u"取消"_s}};
    for (const auto& [name, text] : buttons)
        EXPECT_EQ(dialog.findChild<QPushButton*>(QString::fromLatin1(name))->text(), text);
}

TEST(TfmGridCustomColumns, RowsFollowTheGridsColumnsWithGroupColours) {
    ColumnsGrid f;
    EXPECT_EQ(header(f.View()), (QStringList{u"行号"_s, u"列名"_s, u"是否显示"_s}));
    EXPECT_EQ(f.Rows(), (std::vector<QStringList>{{u"1"_s, u"Id"_s, u"*"_s},
                                                  {u"2"_s, u"Name"_s, u"*"_s},
                                                  {u"3"_s, u"Remark"_s, u""_s}}));
    EXPECT_EQ(f.Dialog().VisibleCount(), 2);
    // RowColumn is 1-based: dialog row 1 maps to the grid's first column.
    EXPECT_EQ(f.Dialog().RowColumn(1), &f.grid.Columns()[0]);
    // The filter and locate lists beside it offer the visible columns.
    for (const QComboBox* list :
         {f.grid.FilterDialog().cbbFilter(), f.grid.LocateDialog().cbbLocate()}) {
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemText(0), u"Id");
        EXPECT_EQ(list->itemText(1), u"Name");
        EXPECT_EQ(list->currentIndex(), 0);
    }
    EXPECT_EQ(f.grid.LocateDialog().edtLocate()->text(), u"");
    // The hidden Remark column still gets a row, row 3, which maps to the grid's third column.
    EXPECT_EQ(f.Dialog().RowColumn(3), &f.grid.Columns()[2]);

    // The colour expected for rows 1 to 3, both from RowColor and in the painted pixels.
    const QColor expected[] = {QColor(229, 246, 219), QColor(248, 239, 222), QColor(Qt::white)};
    bool painted = false;
    // The hook runs while the dialog is shown modally, so the viewport has been laid out and can
    // be grabbed.
    const ScopedModalHook hook([&](QDialog&) {
        // Focus is dropped before grabbing, so the current cell's highlight checked below is
        // painted in the unfocused state.
        f.View().clearFocus();
        const QImage image = f.View().viewport()->grab().toImage();
        for (int row = 1; row <= 3; ++row) {
            EXPECT_EQ(f.Dialog().RowColor(row), expected[row - 1]) << row;
            // The current cell (row 1, column 0) is selected; the others show their row.
            for (int col : {1, 2}) {
                const QRect cell = f.View().visualRect(f.View().model()->index(row - 1, col));
                // Samples a pixel 3 in from the cell's bottom-right corner, away from the grid
                // lines and the left-aligned text.
                EXPECT_EQ(image.pixelColor(cell.right() - 3, cell.bottom() - 3), expected[row - 1])
                    << row << "," << col;
            }
        }
        // The current cell is selected: the highlight, without the grid's focus.
        const QRect current = f.View().visualRect(f.View().model()->index(0, 0));
        EXPECT_EQ(image.pixelColor(current.right() - 3, current.bottom() - 3),
                  f.View().palette().color(QPalette::Highlight));
        painted = true;
    });
    ExecModal(f.Dialog());
    // `painted` confirms that the hook ran during the modal run.
    EXPECT_TRUE(painted);

    // Without columns: the header and one empty row.
    f.Dialog().SetRows({});
    // An empty list gives one row of blank cells rather than no rows at all.
    EXPECT_EQ(f.Rows(), (std::vector<QStringList>{{u""_s, u""_s, u""_s}}));
    EXPECT_EQ(f.Dialog().RowColumn(1), nullptr);
    EXPECT_EQ(f.Dialog().VisibleCount(), 0);
    EXPECT_EQ(header(f.View()), (QStringList{u"行号"_s, u"列名"_s, u"是否显示"_s}));
}

// Cell texts break at carriage returns (a line feed after one is dropped), line under line.
TEST(TfmGridCustomColumns, CellTextsBreakAtCarriageReturns) {
    TfmGridCustomColumns dialog;
    QTableView& view = *dialog.findChild<QTableView*>(u"stgrdColumns"_s);
    const QColor white(Qt::white);
    // Row 1 is a single line, row 2 breaks at CR LF and row 3 at a bare CR; with white rows, any
    // ink below the first line shows the break.
    dialog.SetRows({{nullptr, u"1"_s, u"W"_s, {}, white},
                    {nullptr, u"2"_s, u"W\r\nW"_s, {}, white},
                    {nullptr, u"3"_s, u"W\rW"_s, {}, white}});
    // Whether the lower part of a row's caption cell (below the first line) shows ink.
    const auto inkBelowFirstLine = [&view](const QImage& image, int row) {
        const QRect cell = view.visualRect(view.model()->index(row, 1));
        const int firstLine = view.fontMetrics().height() + 2;
        for (int y = cell.top() + firstLine + 1; y < cell.bottom(); ++y)
            for (int x = cell.left() + 2; x < cell.left() + 20; ++x)
                if (image.pixelColor(x, y) != Qt::white) return true;
        return false;
    };
    bool painted = false;
    const ScopedModalHook hook([&](QDialog&) {
        // 40-pixel rows leave room for a second line inside each cell.
        view.setRowHeight(0, 40);
        view.setRowHeight(1, 40);
        view.setRowHeight(2, 40);
        const QImage image = view.viewport()->grab().toImage();
        EXPECT_FALSE(inkBelowFirstLine(image, 0));
        EXPECT_TRUE(inkBelowFirstLine(image, 1));
        EXPECT_TRUE(inkBelowFirstLine(image, 2));
        painted = true;
    });
    ExecModal(dialog);
    EXPECT_TRUE(painted);
}

TEST(GridColumnRows, GroupsStartAtTopColumnsAndWhereTheParentChanges) {
    ColumnsGrid f;
    TgaColumn* c[3] = {&f.grid.Columns()[0], &f.grid.Columns()[1], &f.grid.Columns()[2]};
    // c0 is a group column over c1 and c2; c2 also stands for another group's parent.
    const std::vector<TgaListedColumn> listed = {
        {c[0], u"P"_s, true, nullptr, true}, {c[1], u"A"_s, true, c[0]},
        {c[1], u"B"_s, false, c[0]},         {c[2], u"C"_s, true, nullptr},
        {c[2], u"D"_s, true, nullptr},       {c[1], u"E"_s, true, c[2]},
    };
    // P produces no row, so numbering starts at A and counts only the rows made: A to E become 1
    // to 5.
    const std::vector<TgaColumnRow> rows = ColumnRows(listed);
    QStringList texts;
    std::vector<QColor> colors;
    for (const TgaColumnRow& row : rows) {
        texts << row.Number + row.Caption + row.Mark;
        colors.push_back(row.Color);
    }
    EXPECT_EQ(texts, (QStringList{u"1A*"_s, u"2B"_s, u"3C*"_s, u"4D*"_s, u"5E*"_s}));
    const QColor g1(229, 246, 219), g2(248, 239, 222), g0(Qt::white);
    // A and B share parent c0 and one colour; C, a top column, takes the second colour; D takes
    // white; E, under a new parent, goes back to the first colour.
    EXPECT_EQ(colors, (std::vector<QColor>{g1, g1, g2, g0, g1}));
}

TEST(TfmGridCustomColumns, ToggleKeepsOneColumnMarked) {
    ColumnsGrid f({true, false, false});
    EXPECT_EQ(f.Dialog().VisibleCount(), 1);
    f.Focus(1);
    // With only row 1 marked, toggling it is refused: the mark and the count stay unchanged, so at
    // least one column always shows.
    f.Press("btnSwitchVisible");
    EXPECT_EQ(f.Mark(1), u"*");
    EXPECT_EQ(f.Dialog().VisibleCount(), 1);
    f.Focus(2);
    f.Press("btnSwitchVisible");
    EXPECT_EQ(f.Mark(2), u"*");
    EXPECT_EQ(f.Dialog().VisibleCount(), 2);
    // Row 2 stays current, so the second press unmarks it again.
    f.Press("btnSwitchVisible");
    EXPECT_EQ(f.Mark(2), u"");
    EXPECT_EQ(f.Dialog().VisibleCount(), 1);

    // Starting from an empty mark and a count of 0, the first call marks the column and returns
    // true. The second call finds the only mark at count 1, refuses, and leaves the count at 1.
    QString mark;
    int count = 0;
    EXPECT_TRUE(ToggleColumnMark(mark, count));
    EXPECT_EQ(mark, u"*");
    EXPECT_FALSE(ToggleColumnMark(mark, count));
    EXPECT_EQ(count, 1);
}

TEST(TfmGridCustomColumns, DoubleClickOnTheThirdColumnTogglesAndButtonsClose) {
    ColumnsGrid f({true, false, false});
    const auto doubleClick = [&f](int row, int col) {
        const QRect cell = f.View().visualRect(f.View().model()->index(row - 1, col));
        // A real double click: press and release, then the double click.
        QTest::mouseClick(f.View().viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(f.View().viewport(), Qt::LeftButton, {}, cell.center());
    };
    const ScopedModalHook hook([&](QDialog&) {
        // Row 3, column 2 is Remark's mark cell; a double click there marks it and raises the
        // count to 2.
        doubleClick(3, 2);
        EXPECT_EQ(f.Mark(3), u"*");
        EXPECT_EQ(f.Dialog().VisibleCount(), 2);
        doubleClick(2, 1);  // not the third column
        EXPECT_EQ(f.Mark(2), u"");
        doubleClick(3, 2);
        EXPECT_EQ(f.Mark(3), u"");
        EXPECT_EQ(f.Dialog().VisibleCount(), 1);
        // Button1 accepts the dialog. Button2 in the second run rejects it, and the same dialog
        // can be shown again.
        f.Press("Button1");
    });
    EXPECT_EQ(ExecModal(f.Dialog()), QDialog::Accepted);
    const ScopedModalHook cancel([&](QDialog&) { f.Press("Button2"); });
    EXPECT_EQ(ExecModal(f.Dialog()), QDialog::Rejected);
}

}  // namespace
}  // namespace yb
