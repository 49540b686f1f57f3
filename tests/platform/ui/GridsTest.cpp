/*
 * Tests for the grid's string model and for the table widget that shows it. The model keeps cells
 * sparsely by (column, row), holds the cursor, the selection and the option flags, and throws
 * EInvalidGridOperation for moves it refuses. The widget shows the model through a
 * QAbstractItemModel. With one fixed row and one fixed column, row 0 becomes the horizontal
 * header, grid row r is view row r - 1, and the fixed column stays as a read-only view column 0.
 * Most tests use the shown, active and focused StringGridWidget fixture and find the in-place
 * editor by its object name.
 */
#include "platform/ui/Grids.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDropEvent>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

namespace yb {
namespace {

// Cells are kept whether or not they fall inside the counts. Reading a cell that was never set, or
// one far outside the grid, gives an empty string.
TEST(StringGridModel, CellsAreSparseAndFollowTheCountsAsTheClassicGridDoes) {
    TStringGridModel grid(5, 3);
    grid.SetCells(8, 2, QStringLiteral("id-8"));  // beyond the column count
    grid.SetCells(9, 2, QStringLiteral("send"));
    grid.SetCells(1, 1, QStringLiteral("a"));
    EXPECT_EQ(grid.Cells(8, 2), "id-8");
    EXPECT_EQ(grid.Cells(9, 2), "send");
    EXPECT_EQ(grid.Cells(7, 2), "");
    EXPECT_EQ(grid.Cells(40, 40), "");

    // Shrinking to 2 columns and growing to 10 again still finds both cells in column 8 and 9, so
    // the column count never drops cells.
    grid.SetColCount(2);  // a smaller column count keeps the cells
    EXPECT_EQ(grid.Cells(8, 2), "id-8");
    grid.SetColCount(10);
    EXPECT_EQ(grid.Cells(9, 2), "send");

    // SetRowCount(2) keeps rows 0 and 1 only. Row 2's cells go, so (8,2) is empty once the count
    // is back to 3, while (1,1) in row 1 survives.
    grid.SetRowCount(2);  // a smaller row count drops the removed rows' cells
    grid.SetRowCount(3);
    EXPECT_EQ(grid.Cells(8, 2), "");
    EXPECT_EQ(grid.Cells(1, 1), "a");
}

// Three columns and four rows. The cursor starts at (1,1), the first cell past the fixed column
// and the fixed row.
TEST(StringGridModel, CursorSelectionAndOptions) {
    TStringGridModel grid(3, 4);
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
    grid.MoveTo(2, 3);
    EXPECT_EQ(grid.SelectedRows(), std::vector<int>{3});
    // Column 0 is fixed, and row 4 lies past the last row (3) of a four-row grid, so both moves
    // throw.
    EXPECT_THROW(grid.MoveTo(0, 1), EInvalidGridOperation);  // the fixed column
    EXPECT_THROW(grid.MoveTo(1, 4), EInvalidGridOperation);
    // The rectangle spans rows 1 to 3, so each of those rows is listed once, in order.
    grid.SetSelection({1, 1, 2, 3});
    EXPECT_EQ(grid.SelectedRows(), (std::vector<int>{1, 2, 3}));
    // With two rows, row 1 is the only body row, so the cursor ends there.
    grid.SetRowCount(2);  // the cursor stays inside
    EXPECT_EQ(grid.Row(), 1);

    // SetOptions replaces the whole set, while Include and Exclude add or drop one flag. That
    // leaves row select and always-show-editor on, and editing off.
    grid.SetOptions(goEditing | goAlwaysShowEditor);
    grid.Include(goRowSelect);
    grid.Exclude(goEditing);
    EXPECT_TRUE(grid.HasOption(goRowSelect));
    EXPECT_TRUE(grid.HasOption(goAlwaysShowEditor));
    EXPECT_FALSE(grid.HasOption(goEditing));
}

class StringGridWidget : public ::testing::Test {
protected:
    // Four columns and three rows: row 0 holds the titles, grid row 1 holds "1" in the fixed
    // column, and column 3 has width 0. Editing is on.
    StringGridWidget() {
        TStringGridModel& g = grid.Model();
        g.SetColCount(4);
        g.SetRowCount(3);
        g.SetCells(0, 0, QStringLiteral("行号"));
        g.SetCells(1, 0, QStringLiteral("姓名"));
        g.SetCells(2, 0, QStringLiteral("手机号码"));
        g.SetCells(0, 1, QStringLiteral("1"));
        g.SetColWidth(3, 0);
        g.SetOptions(goEditing);
        grid.resize(400, 200);
        grid.show();
        grid.activateWindow();
        // On a display server the activation arrives later; an inactive window has no focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
        grid.setFocus();
        QApplication::processEvents();
    }
    // The editor in place (one closed is hidden until it goes).
    QLineEdit* editor() {
        // A closed editor stays around hidden until it is deleted, so only a visible one counts.
        // The method returns null when no editor is open.
        for (auto* editor : grid.findChildren<QLineEdit*>(QStringLiteral("InplaceEditor")))
            if (editor->isVisible()) return editor;
        return nullptr;
    }

    TStringGrid grid;
};

// A grid between two fields of a dialog with a default button.
TEST(StringGridInADialog, TabLeavesTheGridAndEnterWithoutEditingPressesTheDefault) {
    // Focus order is before, grid, after, then the default OK button, so Tab and Backtab from the
    // grid have a neighbour on each side.
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);                      // NOLINT: owned by the dialog
    auto* before = new QLineEdit(&dialog);                        // NOLINT: owned by the dialog
    auto* grid = new TStringGrid(&dialog);                        // NOLINT: owned by the dialog
    auto* after = new QLineEdit(&dialog);                         // NOLINT: owned by the dialog
    auto* ok = new QPushButton(QStringLiteral("确定"), &dialog);  // NOLINT: owned by the dialog
    ok->setDefault(true);
    for (QWidget* control : std::initializer_list<QWidget*>{before, grid, after, ok})
        layout->addWidget(control);
    grid->Model().SetColCount(3);
    grid->Model().SetRowCount(3);
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&clicks] { ++clicks; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)) << "the dialog never became active";

    grid->setFocus();
    // Without goEditing the grid passes Return on, and the dialog clicks its default button once.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(clicks, 1) << "a grid that does not edit leaves Enter to the default button";
    // Tab and Backtab are not kept by the grid. They move the focus to the next and previous
    // field.
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);

    // With the editor always shown, focusing the grid opens the editor on the current cell, and
    // the editor takes the focus itself.
    grid->Model().SetOptions(goEditing | goAlwaysShowEditor);
    grid->setFocus();
    QApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(editor != nullptr && grid->isAncestorOf(editor)) << "the editor has the focus";
    // Return in the open editor stays in the grid, so the click count stays at 1.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(clicks, 1) << "an editing grid keeps Enter";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after) << "Tab leaves the editor and the grid";
}

// Three grid rows less the fixed title row leave two view rows. The header text comes from row 0,
// and view (0,0) is grid row 1's fixed column.
TEST_F(StringGridWidget, FixedRowIsTheHeaderFixedColumnReadOnlyHiddenColumns) {
    QAbstractItemModel* model = grid.model();
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "手机号码");
    EXPECT_EQ(model->index(0, 0).data().toString(), "1");
    // The fixed column is read-only, while column 2 of the same row can be edited. Column 3 is
    // hidden because its width is 0.
    EXPECT_FALSE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.isColumnHidden(3));
    EXPECT_FALSE(grid.isColumnHidden(2));
    EXPECT_EQ(grid.textElideMode(), Qt::ElideNone) << "a long text is cut, not ended in dots";
    EXPECT_FALSE(grid.wordWrap()) << "nor wrapped into a line the row hides";

    // AppendRow adds grid row 3, which shows as view row 2, so the cell set at (2,3) reads back at
    // view (2,2).
    grid.Model().AppendRow();
    grid.Model().SetCells(2, 3, QStringLiteral("139"));
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(2, 2).data().toString(), "139");
    // SetOptions replaces goEditing with row select, and after that no body cell is editable.
    grid.Model().SetOptions(goRowSelect);
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
}

TEST_F(StringGridWidget, RowSelectTurnedOnLaterSelectsTheWholeCurrentRow) {
    // With the cursor at grid (2,2), turning row select on selects view row 1 across all four view
    // columns, the fixed column and the hidden one included.
    TStringGridModel& g = grid.Model();
    g.SetRowCount(4);
    g.MoveTo(2, 2);
    g.SetOptions(goRowSelect);
    QModelIndexList selected = grid.selectionModel()->selectedIndexes();
    // The selection model gives no fixed order, so the indexes are sorted before they are
    // compared.
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QModelIndexList{grid.model()->index(1, 0), grid.model()->index(1, 1),
                                         grid.model()->index(1, 2), grid.model()->index(1, 3)}));
}

TEST_F(StringGridWidget, ClickEventFollowsMouseClicksAndKeysThatMoveTheCurrentCell) {
    // OnClick logs column and row on each move. The click on view row 2 makes grid row 3 current,
    // then Up gives 2 and Down gives 3. The second Down is on the last row of four and logs
    // nothing, and Shift alone moves nothing. Home, End, Left and Right then give rows 1, 3, 2 and
    // 3. The column stays at 1 throughout, giving seven entries.
    TStringGridModel& g = grid.Model();
    g.SetRowCount(4);
    g.SetOptions(goRowSelect);
    QStringList clicks;
    grid.OnClick = [&] { clicks << QStringLiteral("%1,%2").arg(g.Col()).arg(g.Row()); };
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                      grid.visualRect(grid.model()->index(2, 1)).center());
    QTest::keyClick(&grid, Qt::Key_Up);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_Down);  // already on the last row: no move, no click
    QTest::keyClick(&grid, Qt::Key_Shift);
    // Selecting rows, the keys for columns move between rows.
    QTest::keyClick(&grid, Qt::Key_Home);
    QTest::keyClick(&grid, Qt::Key_End);
    QTest::keyClick(&grid, Qt::Key_Left);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(clicks, (QStringList{"1,3", "1,2", "1,3", "1,1", "1,3", "1,2", "1,3"}));
}

TEST_F(StringGridWidget, TheViewMovesSidewaysOnlyAsFarAsTheCurrentCellNeeds) {
    TStringGridModel& g = grid.Model();
    // Twelve columns of 80 px are wider than the 400 px window, so the view has to scroll sideways
    // to reach column 11.
    g.SetColCount(12);
    for (int col = 0; col < 12; ++col)
        g.SetColWidth(col, 80);
    g.SetRowCount(30);
    g.MoveTo(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0) << "the fixed column stays in view";
    g.MoveTo(11, 20);
    QApplication::processEvents();
    const QRect cell = grid.visualRect(grid.currentIndex());
    EXPECT_TRUE(grid.viewport()->rect().contains(cell)) << "a far cell is brought into view";
    const int scrolled = grid.horizontalScrollBar()->value();
    // Column 10 is already visible beside column 11, so the scroll bar keeps its value.
    g.MoveTo(10, 20);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), scrolled) << "a visible cell moves nothing";
}

TEST_F(StringGridWidget, WithoutFixedRowAndColumnEveryRowIsAnOrdinaryRow) {
    // With no fixed rows or columns, all three grid rows are view rows. The title row becomes
    // ordinary editable data, and the header is hidden.
    TStringGridModel& g = grid.Model();
    g.SetFixedRows(0);
    g.SetFixedCols(0);
    QAbstractItemModel* model = grid.model();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 1).data().toString(), "姓名");
    EXPECT_EQ(model->index(1, 0).data().toString(), "1");
    EXPECT_TRUE(model->flags(model->index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.horizontalHeader()->isVisible());
    g.MoveTo(0, 0);
    EXPECT_EQ(grid.currentIndex(), model->index(0, 0));
    // Without a fixed row, grid row 2 is view row 2, so (col 1, row 2) shows at view (2,1).
    g.SetCells(1, 2, QStringLiteral("x"));
    EXPECT_EQ(model->index(2, 1).data().toString(), "x");
    // Restoring one fixed row brings the header back from row 0 and pushes the cursor off row 0
    // onto row 1.
    g.SetFixedRows(1);
    EXPECT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "姓名");
    EXPECT_EQ(g.Row(), 1) << "the cursor left the title row";
}

TEST_F(StringGridWidget, TypedKeysReachTheHookAndTheModelBeforeTheExitHandler) {
    QString seen;
    // The hook gets each typed character by reference. Setting it to QChar(0) drops it, so 'x'
    // reaches the hook but not the editor.
    grid.OnKeyPress = [&](QChar& key) {
        seen += key;
        if (key == u'x') key = QChar(0);
    };
    QString atExit;
    grid.OnExit = [&] { atExit = grid.Model().Cells(2, 1); };
    grid.Model().MoveTo(2, 1);
    // The first key both opens the editor and goes into it. The editor then holds 1, and x is
    // dropped, leaving "13".
    QTest::keyClick(&grid, Qt::Key_1);  // opens the editor with the key
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), QStringLiteral("x3"));
    EXPECT_EQ(editor()->text(), "13");
    EXPECT_EQ(seen, "1x3");
    EXPECT_EQ(grid.Model().Cells(2, 1), "13") << "the model follows the editor";

    // Return also reaches the hook, as a carriage return. The editor is still open after it, so
    // the 9 below is appended to make "139".
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(seen.back(), u'\r');

    QLineEdit outside;
    outside.show();
    ASSERT_NE(editor(), nullptr);
    QTest::keyClicks(editor(), QStringLiteral("9"));
    // Activating another window takes the focus from the editor. OnExit runs then and already
    // reads 139 from the model.
    outside.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outside));
    outside.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(atExit, "139");
}

// A click on the current cell opens its editor once no double click can follow; keys typed
// before then open it at once, in that cell, and nothing else moves.
TEST_F(StringGridWidget, KeysTypedRightAfterAClickOnTheCurrentCellGoIntoThatCell) {
    TStringGridModel& g = grid.Model();
    // Row 1 holds a long number, so the test can tell whether typed keys landed in row 2 or in row
    // 1.
    g.SetCells(2, 1, QStringLiteral("13912345601"));
    const auto clickCell = [&](int col, int row) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(grid.model()->index(row - 1, col)).center());
        QApplication::processEvents();
    };
    // Keys go to whichever widget has the focus. Once the first key opens the editor, the rest
    // follow it there.
    const auto type = [](const QString& keys) {  // to whatever has the focus, as a keyboard
        for (const QChar key : keys) {
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
            QApplication::processEvents();
        }
    };
    g.MoveTo(2, 2);
    // The click is on the cell that is already current, which starts the delayed edit.
    clickCell(2, 2);

    type(QStringLiteral("137"));
    ASSERT_NE(editor(), nullptr) << "the typed keys opened no editor";
    EXPECT_EQ(editor()->text(), "137");
    // By the time this wait ends, the click's own deferred edit has come due. It must neither move
    // the cursor nor replace the typed "137".
    QTest::qWait(QApplication::doubleClickInterval() + 100);  // the click's own edit is due
    EXPECT_EQ(std::pair(g.Col(), g.Row()), std::pair(2, 2));
    EXPECT_EQ(g.Cells(2, 2), "137");
    EXPECT_EQ(g.Cells(2, 1), "13912345601");
    QTest::keyClick(editor(), Qt::Key_Escape);
    QApplication::processEvents();

    g.MoveTo(2, 1);
    // With nothing typed, the deferred edit opens the editor by itself, showing the cell's stored
    // text.
    clickCell(2, 1);  // nothing typed: the editor opens by itself
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor() != nullptr; }, 5000))
        << "a click on the current cell opened no editor";
    EXPECT_EQ(editor()->text(), "13912345601");
    QTest::keyClick(editor(), Qt::Key_Escape);
    QApplication::processEvents();

    clickCell(2, 1);
    // The focus leaves before the double-click interval runs out. The deferred edit must then open
    // nothing, so no editor is found afterwards.
    grid.clearFocus();  // the user went on to another control at once
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(editor(), nullptr) << "the click's editor took the focus back";
}

TEST_F(StringGridWidget, EditorAlwaysShownOnFocusAndAfterEscape) {
    // Without focus no editor is open, even though always-show-editor is on.
    grid.Model().Include(goAlwaysShowEditor);
    grid.clearFocus();
    QApplication::processEvents();
    EXPECT_EQ(editor(), nullptr);

    grid.setFocus();
    QApplication::processEvents();
    ASSERT_NE(editor(), nullptr) << "focus opens the editor on the current cell";
    EXPECT_EQ(QApplication::focusWidget(), editor());
    // Escape normally closes the editor. Here it only drops the edit while the option keeps the
    // editor shown.
    QTest::keyClick(editor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_NE(editor(), nullptr) << "Escape keeps it shown";

    // Once the option is off, the same Escape closes the editor.
    grid.Model().Exclude(goAlwaysShowEditor);
    QTest::keyClick(editor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(StringGridWidget, ColumnsResizedByTheUserKeepTheirWidthInTheModel) {
    // Without goColSizing, a resized header section is not written back, and the model keeps its
    // width of 64.
    grid.horizontalHeader()->resizeSection(1, 90);
    EXPECT_EQ(grid.Model().ColWidth(1), 64) << "without column sizing the model's width stays";
    // Column sizing makes the header section interactive. From then on a resize of 90 is stored in
    // the model.
    grid.Model().Include(goColSizing);
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(1), QHeaderView::Interactive);
    grid.horizontalHeader()->resizeSection(1, 90);
    EXPECT_EQ(grid.Model().ColWidth(1), 90);
    // Widths flow the other way too, from the model to the view. The zero-width column 3 is left
    // alone by all this.
    grid.Model().SetColWidth(2, 40);
    EXPECT_EQ(grid.columnWidth(2), 40);
    EXPECT_EQ(grid.Model().ColWidth(3), 0) << "a hidden column stays hidden";
}

TEST_F(StringGridWidget, EditorMenuDropAndInputMethodGoThroughTheKeyHook) {
    QString seen;
    // Control characters are logged as "#" plus their code. The hook drops 'a' and code 22, the
    // code every paste route below shows up as.
    grid.OnKeyPress = [&](QChar& key) {
        seen += key.unicode() < 32 ? QStringLiteral("#%1").arg(key.unicode()) : QString(key);
        if (key == u'a' || key.unicode() == 22) key = QChar(0);
    };
    QList<std::pair<int, int>> edited;
    grid.OnCellEdited = [&](int col, int row) { edited.append({col, row}); };
    QApplication::clipboard()->setText(QStringLiteral("9"));
    grid.Model().MoveTo(2, 1);
    QTest::keyClick(&grid, Qt::Key_1);
    ASSERT_NE(editor(), nullptr);

    // An input-method commit goes through the hook one character at a time, so "2a3" adds only 2
    // and 3, giving "123".
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("2a3"));
    QApplication::sendEvent(editor(), &commit);
    EXPECT_EQ(grid.Model().Cells(2, 1), "123");

    // The editor's own context menu is opened, and its paste action is triggered directly.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(1, 1),
                                editor()->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(editor(), &menuEvent);
    auto* menu = editor()->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    auto* pasteAction = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
    ASSERT_NE(pasteAction, nullptr);
    pasteAction->trigger();
    menu->close();

    QMimeData data;
    data.setText(QStringLiteral("7"));
    // The drop point is at the editor's right end, so accepted text is appended.
    const QPointF atEnd(editor()->width() - 1, 1);  // drops go where they land
    // Whether the editor took the drag as it entered (a source told so may drop its copy).
    const auto dropOnEditor = [&] {
        QDragEnterEvent enter(atEnd.toPoint(), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(editor(), &enter);
        QDropEvent drop(atEnd, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor(), &drop);
        return enter.isAccepted();
    };
    // The context-menu paste, the drag and Shift+Insert each reach the hook as #22 and are
    // dropped. The cell stays "123", and the edit callback logs exactly three entries for (2,1).
    EXPECT_FALSE(dropOnEditor());
    QTest::keyClick(editor(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(grid.Model().Cells(2, 1), "123") << "no paste got past the hook";
    EXPECT_EQ(seen, "12a3#22#22#22");
    EXPECT_EQ(edited, (QList<std::pair<int, int>>{{2, 1}, {2, 1}, {2, 1}}));

    // Without a hook the drag is accepted, and the dropped 7 lands at the end as "1237".
    grid.OnKeyPress = nullptr;
    EXPECT_TRUE(dropOnEditor());
    EXPECT_EQ(grid.Model().Cells(2, 1), "1237");
}

// The paint hook sees each body cell with its grid row and state; cells it declines, and
// every cell once it raises, are drawn by the grid.
TEST_F(StringGridWidget, CellPaintHookDrawsTheCellsItTakes) {
    grid.setFocus();
    grid.Model().MoveTo(1, 1);
    QSet<QString> seen;
    bool raise = false;
    // The hook gets grid column and row, the cell rectangle and its draw state. Returning true
    // means it drew the cell; false leaves the cell to the grid.
    grid.OnDrawCell = [&](QPainter& canvas, int col, int row, const QRect& rect,
                          TGridDrawState state) {
        seen.insert(QStringLiteral("%1,%2:%3").arg(col).arg(row).arg(state));
        if (raise) throw std::runtime_error("paint");
        if (row != 2) return false;
        canvas.fillRect(rect, Qt::red);
        return true;
    };
    // Grabbing the viewport paints it, which is when the hook runs.
    const QImage image = grid.viewport()->grab().toImage();
    // Converts a grid row to its view row (row - 1) and samples the pixel at the cell centre.
    const auto center = [&](int col, int row) {
        return image.pixelColor(grid.visualRect(grid.model()->index(row - 1, col)).center());
    };
    EXPECT_EQ(center(1, 2), QColor(Qt::red));
    EXPECT_EQ(center(2, 2), QColor(Qt::red));
    EXPECT_NE(center(2, 1), QColor(Qt::red));
    // The fixed column's cell is offered as gdFixed, and the current cell as selected and focused.
    // An ordinary body cell has state 0, and hidden column 3 is never offered.
    EXPECT_TRUE(seen.contains(QStringLiteral("0,1:%1").arg(unsigned(gdFixed))));
    EXPECT_TRUE(seen.contains(QStringLiteral("1,1:%1").arg(unsigned(gdSelected | gdFocused))));
    EXPECT_TRUE(seen.contains(QStringLiteral("2,2:0")));
    EXPECT_FALSE(seen.contains(QStringLiteral("3,1:0"))) << "a hidden column is not drawn";

    // A hook that throws falls back to the grid's own drawing, so row 2 is no longer red. Clearing
    // the hook draws it the default way as well.
    raise = true;
    const QImage fallback = grid.viewport()->grab().toImage();
    EXPECT_NE(fallback.pixelColor(grid.visualRect(grid.model()->index(1, 2)).center()),
              QColor(Qt::red));
    grid.OnDrawCell = nullptr;
    EXPECT_NE(grid.viewport()->grab().toImage().pixelColor(
                  grid.visualRect(grid.model()->index(1, 2)).center()),
              QColor(Qt::red));
}

// The rows of the view's selection, top to bottom.
QList<int> selectedViewRows(const QTableView& view) {
    // Collects each view row once, whatever the number of selected indexes it holds, then sorts
    // the rows.
    QList<int> rows;
    for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
        if (!rows.contains(index.row())) rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Only the left button moves the current cell: the right one opens the grid's menu over the
// current row, and neither it nor the middle one changes the cell or the selection.
TEST_F(StringGridWidget, RightAndMiddlePressesLeaveTheCurrentCellAndTheMenuStillOpens) {
    TStringGridModel& g = grid.Model();
    g.SetRowCount(5);
    // Row and range select are on with the cursor on row 1. The selection and the clicks are
    // recorded so any change can be seen.
    g.SetOptions(goRowSelect | goRangeSelect);
    g.MoveTo(1, 1);
    const TGridRect selection = g.Selection();
    QStringList clicks;
    grid.OnClick = [&] { clicks << QString::number(g.Row()); };
    QList<QPoint> menus;
    grid.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&grid, &QWidget::customContextMenuRequested,
                     [&](const QPoint& at) { menus << at; });
    // Through the window, as the platform delivers them, so that the menu request follows
    // the right press.
    const QPoint third = grid.visualRect(grid.model()->index(2, 1)).center();
    // The grid is the top-level window, so viewport coordinates are mapped into the grid's own to
    // give the window position.
    const QPoint inWindow = grid.viewport()->mapTo(&grid, third);
    QTest::mouseClick(grid.windowHandle(), Qt::RightButton, {}, inWindow);
    QTest::mouseClick(grid.windowHandle(), Qt::MiddleButton, {}, inWindow);
    QTest::mouseClick(grid.windowHandle(), Qt::RightButton, Qt::ShiftModifier, inWindow);
    QTest::mouseDClick(grid.windowHandle(), Qt::RightButton, {}, inWindow);
    // After right, middle, Shift+right and right double presses, the cursor, the model selection
    // and the view selection are all still on row 1. No OnClick ran, and every menu request came
    // at the pressed point.
    EXPECT_EQ(g.Row(), 1);
    EXPECT_EQ(g.Selection(), selection);
    EXPECT_EQ(grid.currentIndex(), grid.model()->index(0, 1));
    EXPECT_EQ(selectedViewRows(grid), QList<int>{0});
    EXPECT_TRUE(clicks.isEmpty());
    ASSERT_FALSE(menus.isEmpty());
    for (const QPoint& at : menus)
        EXPECT_EQ(at, third) << "the menu is asked for where the mouse is";

    // A left click on view row 2 makes grid row 3 current and fires one click.
    QTest::mouseClick(grid.windowHandle(), Qt::LeftButton, {}, inWindow);
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(selectedViewRows(grid), QList<int>{2});
    EXPECT_EQ(clicks, QStringList{"3"});
}

// A click on a title cell does nothing: it neither selects the column nor moves the current
// cell (and so runs no click either).
TEST_F(StringGridWidget, AClickOnATitleCellChangesNothing) {
    TStringGridModel& g = grid.Model();
    // Editing and range select are on, with the cursor at (1,2). A click on column 2's title must
    // change none of this.
    g.SetOptions(goEditing | goRangeSelect);
    g.SetRowCount(5);
    int clicks = 0;
    grid.OnClick = [&clicks] { ++clicks; };
    g.MoveTo(1, 2);
    const TGridRect selection = g.Selection();
    QHeaderView& titles = *grid.horizontalHeader();
    ASSERT_TRUE(titles.isVisible());
    // The point is the middle of column 2's header section, in the header viewport's own
    // coordinates.
    const QPoint title(titles.sectionViewportPosition(2) + titles.sectionSize(2) / 2,
                       titles.height() / 2);
    QTest::mouseClick(titles.viewport(), Qt::LeftButton, {}, title);
    EXPECT_EQ(g.Col(), 1);
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.Selection(), selection);
    EXPECT_EQ(clicks, 0);
}

void turnWheel(QWidget& viewport, int delta) {
    // Sends one wheel event at the viewport centre with a vertical angle delta. A negative delta
    // moves the current row down, and 120 is one notch.
    const QPoint at = viewport.rect().center();
    QWheelEvent wheel(at, viewport.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&viewport, &wheel);
}

// A notch moves the current row by one, as Down and Up do, and keeps it in view.
TEST_F(StringGridWidget, TheWheelMovesTheCurrentRowByOneANotchAndKeepsItInView) {
    TStringGridModel& g = grid.Model();
    // Forty rows with row select, and the cursor on row 1.
    g.SetRowCount(40);
    g.SetOptions(goRowSelect);
    g.MoveTo(2, 1);
    QStringList clicks;
    grid.OnClick = [&] { clicks << QStringLiteral("%1,%2").arg(g.Col()).arg(g.Row()); };
    const auto inView = [&] {
        return grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex()));
    };
    QWidget& viewport = *grid.viewport();
    // One notch down moves to row 2 and fires one click. Three notches then give row 5, and one
    // notch up gives row 4.
    turnWheel(viewport, -120);
    EXPECT_EQ(clicks, QStringList{"2,2"});
    EXPECT_EQ(g.SelectedRows(), std::vector<int>{2});
    turnWheel(viewport, -360);
    EXPECT_EQ(g.Row(), 5);
    turnWheel(viewport, 120);
    EXPECT_EQ(g.Row(), 4);
    // Half notches add up: the first -60 moves nothing, and the second completes a notch and moves
    // to row 5, view row 4.
    turnWheel(viewport, -60);
    EXPECT_EQ(g.Row(), 4) << "half a notch waits for the other half";
    turnWheel(viewport, -60);
    EXPECT_EQ(g.Row(), 5);
    EXPECT_EQ(selectedViewRows(grid), QList<int>{4});

    clicks.clear();
    // Fifty notches from row 5 stop at the last row, 39. That is 39 - 5 = 34 moves, one click
    // each, none for the notches left over, and the view scrolls to keep the row visible.
    turnWheel(viewport, -120 * 50);
    EXPECT_EQ(g.Row(), 39) << "the last row stays current";
    EXPECT_EQ(clicks.size(), 34);
    EXPECT_GT(grid.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(inView());
    // Fifty notches up stop at row 1, never at the title row, and the view returns to the top.
    turnWheel(viewport, 120 * 50);
    EXPECT_EQ(g.Row(), 1) << "the title row never becomes current";
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(inView());

    // Cells: the column stays.
    g.SetOptions(0);
    g.MoveTo(3, 1);
    g.SetColWidth(3, 64);
    turnWheel(viewport, -240);
    EXPECT_EQ(std::pair(g.Col(), g.Row()), std::pair(3, 3));
    EXPECT_EQ(g.Selection(), (TGridRect{3, 3, 3, 3}));

    // Only the title row: nothing to move.
    g.SetRowCount(1);
    clicks.clear();
    turnWheel(viewport, -120);
    turnWheel(viewport, 120);
    EXPECT_TRUE(clicks.isEmpty());
    EXPECT_EQ(g.Row(), 1);
}

// Shift extends a range from the current row; Ctrl+click is a plain click.
TEST_F(StringGridWidget, OnlyShiftExtendsARangeACtrlClickIsAPlainClick) {
    TStringGridModel& g = grid.Model();
    // Six rows with row and range select. clickRow converts a grid row to its view row before
    // clicking.
    g.SetRowCount(6);
    g.SetOptions(goRowSelect | goRangeSelect);
    const auto clickRow = [&](int gridRow, Qt::KeyboardModifiers modifiers) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers,
                          grid.visualRect(grid.model()->index(gridRow - 1, 1)).center());
    };
    clickRow(2, {});
    // Shift extends from the current row 2 to row 4.
    clickRow(4, Qt::ShiftModifier);
    EXPECT_EQ(g.SelectedRows(), (std::vector<int>{2, 3, 4}));
    // Ctrl behaves as a plain click: row 5 becomes current and the only row selected. A second
    // Ctrl+click on it does not deselect it.
    clickRow(5, Qt::ControlModifier);
    EXPECT_EQ(g.Row(), 5);
    EXPECT_EQ(g.SelectedRows(), std::vector<int>{5});
    EXPECT_EQ(selectedViewRows(grid), QList<int>{4});
    clickRow(5, Qt::ControlModifier);
    EXPECT_EQ(selectedViewRows(grid), QList<int>{4}) << "a second Ctrl+click keeps the row";
    // Shift with Ctrl still extends, from row 5 to row 3.
    clickRow(3, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(g.SelectedRows(), (std::vector<int>{3, 4, 5}));

    g.SetOptions(goRowSelect);
    // Without range select, a Ctrl+click on the only selected row leaves it selected.
    clickRow(2, {});
    clickRow(2, Qt::ControlModifier);
    EXPECT_EQ(selectedViewRows(grid), QList<int>{1}) << "nor does a single row go";
}

// A range taken with the mouse grows from the current row, which stays where the range began,
// so that an action on the current row takes the row the user picked first. Ctrl+A selects
// nothing: the current row is all an action on one row would take.
TEST_F(StringGridWidget, ARangeTakenWithTheMouseKeepsTheCurrentRowAndCtrlASelectsNoMore) {
    TStringGridModel& g = grid.Model();
    g.SetRowCount(8);
    g.SetOptions(goRowSelect | goRangeSelect);
    grid.resize(400, 400);
    const auto rowCentre = [&](int gridRow) {
        return grid.visualRect(grid.model()->index(gridRow - 1, 1)).center();
    };
    // After the Shift+click the current row stays 2 in the model and view row 1 in the view, while
    // rows 2 to 4 are selected.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rowCentre(2));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(4));
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(grid.currentIndex().row(), 1);
    EXPECT_EQ(g.SelectedRows(), (std::vector<int>{2, 3, 4}));
    // A Shift+click above the start grows the range upward from row 2, giving rows 1 and 2.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(1));
    EXPECT_EQ(g.Row(), 2);
    EXPECT_EQ(g.SelectedRows(), (std::vector<int>{1, 2}));

    // Dragging from row 5 to row 7: the release is the click, on the row the drag began.
    QList<int> clicks;
    grid.OnClick = [&] { clicks << g.Row(); };
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, rowCentre(5));
    // The move carries the held left button, so the view treats it as a drag from row 5 to row 7.
    QMouseEvent move(QEvent::MouseMove, rowCentre(7), grid.viewport()->mapToGlobal(rowCentre(7)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &move);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, rowCentre(7));
    EXPECT_EQ(g.Row(), 5);
    EXPECT_EQ(g.SelectedRows(), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(clicks, QList<int>{5});
    grid.OnClick = nullptr;

    grid.setFocus();
    // Ctrl+A leaves the cursor and the 5 to 7 range as they were, in the model and in the view.
    QTest::keyClick(&grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(g.Row(), 5);
    EXPECT_EQ(g.SelectedRows(), (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(selectedViewRows(grid), (QList<int>{4, 5, 6}));

    // A grid that edits takes no range with the mouse: Shift+click is a plain click.
    g.SetOptions(goEditing | goRangeSelect);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, rowCentre(2));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ShiftModifier, rowCentre(4));
    EXPECT_EQ(g.Row(), 4);
    EXPECT_EQ(g.SelectedRows(), std::vector<int>{4});
}

}  // namespace
}  // namespace yb
