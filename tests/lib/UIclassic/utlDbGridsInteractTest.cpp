/*
 * Drives TSMSDbGrid with real mouse, key, wheel and scroll-bar events on shown windows, covering
 * multi-selection, dialog Enter and Esc, repainting after moves, Alt+Delete, key moves and
 * appends, sorting and clicks, column sizing and moving, menus, numeric key rules, the
 * always-shown pick-list editor, focus leaving, failed posts, the selection timer and
 * right-to-left painting. Form builds a shown window holding the Id and Name grid over n records
 * plus a line edit that can take the focus away. Its helpers send events to the viewport in
 * viewport coordinates and read the selection back as 1-based record numbers and the Ids in
 * dataset order. PickForm repeats the import mapping grid's set-up. RecordingGrid opens the timer
 * step and the scroll notification to direct calls.
 */
#include "lib/UIclassic/utlSMSGrid.h"

#include "lib/UIclassic/utlDbEditer.h"
#include "lib/UIclassic/utlEditer.h"

#include "DbGridTestSupport.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Finally.h"
#include "platform/win/SysUtils.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <functional>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

using test::kCommon;
// The grid with its timer step and scroll notification reachable.
class RecordingGrid : public test::TRecordingGrid<TSMSDbGrid> {
public:
    using TgaCustomDBGrid::ScrollByTimer;
    using TgaCustomDBGrid::ScrollPositionChanged;
    using TRecordingGrid::TRecordingGrid;
};

// Shows the form and, once it is on the screen, gives the grid its data and the focus.
void ShowBound(QWidget& form, TSMSDbGrid& grid, TDataSource& source) {
    form.show();
    // On a display server a window paints only once it is exposed.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    // Bound only after activation, so the first load and the focus happen on the exposed window.
    grid.SetDataSource(&source);
    grid.setFocus();
    QCoreApplication::processEvents();
}

// A shown form with the grid (Id, Name; n records) and a line edit after it.
struct Form {
    QWidget form;
    TClientDataSet ds;
    TDataSource source{&ds};
    RecordingGrid* grid = new RecordingGrid(&form);
    QLineEdit* other = new QLineEdit(&form);

    // Record i holds Id i and Name "n<i>", so record 3 is (3, "n3") and Ids equal record numbers
    // until records are deleted.
    Form(TgaDBGridOptions options, bool readOnly, int records = 5) {
        std::vector<std::vector<QVariant>> rows;
        for (int i = 1; i <= records; ++i)
            rows.push_back({i, u"n%1"_s.arg(i)});
        ds.SetData(test::PacketOf({{u"Id"_s, ftInteger, 0}, {u"Name"_s, ftString, 20}}, rows));
        grid->SetOptions(options);
        // Covers only the grid; the dataset's own read-only flag is set separately where needed.
        grid->SetReadOnly(readOnly);
        grid->Columns().Add().SetFieldName(u"Id"_s);
        grid->Columns().Add().SetFieldName(u"Name"_s);
        grid->resize(400, 300);
        // Placed below the grid's 300-pixel height, giving a focus target outside the grid.
        other->move(0, 320);
        form.resize(420, 360);
        ShowBound(form, *grid, source);
    }
    // Centre of a grid cell in viewport coordinates: column 0 is the leftmost fixed column, so Id
    // is 1 and Name 2, and row 0 holds the titles, so record n sits on row n while the top is
    // shown.
    QPoint Cell(int column, int row) const { return grid->GetCellRect(column, row).center(); }
    void Mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = {},
               Qt::MouseButton button = Qt::LeftButton) {
        // A release carries no pressed buttons, while press and double click carry the given one;
        // the event goes straight to the viewport, skipping the window system's routing.
        QMouseEvent e(type, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button),
                      mods);
        QApplication::sendEvent(grid->viewport(), &e);
    }
    void Click(QPoint at, Qt::KeyboardModifiers mods = {}) {
        Mouse(QEvent::MouseButtonPress, at, mods);
        Mouse(QEvent::MouseButtonRelease, at, mods);
    }
    void Key(int key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(grid, static_cast<Qt::Key>(key), mods);
    }
    void Wheel(int delta) {
        // One notch is 120; the -120 the callers pass moves to the next record.
        QWheelEvent wheel(QPointF(Cell(1, 1)), QPointF(grid->viewport()->mapToGlobal(Cell(1, 1))),
                          {}, {0, delta}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
    }
    // The cells as the window shows them once it painted what was left to repaint.
    QImage Shown() {
        // Pending repaints run first, so the grab shows what the window painted after the move.
        QCoreApplication::processEvents();
        const QWidget* port = grid->viewport();
        const QPoint at = port->mapTo(&form, QPoint());
        // The viewport's rectangle, mapped to form coordinates, is grabbed from the screen and
        // converted to RGB32, the format Render is compared in.
        return form.screen()
            ->grabWindow(form.winId(), at.x(), at.y(), port->width(), port->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // The selected rows as record numbers.
    std::vector<int> Selected() const {
        std::vector<int> rows;
        // Selection items are 0-based record indices; adding 1 gives record numbers, sorted so the
        // click order does not matter.
        for (int i = 0; i < grid->SelectedRows().Selection().Count(); ++i)
            rows.push_back(grid->SelectedRows().Selection().Items(i) + 1);
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<int> Ids() {
        std::vector<int> ids;
        // Controls are disabled so walking the cursor does not move the grid; the walk ends past
        // the last record, and callers that need a certain record move there again.
        ds.DisableControls();
        ds.First();
        for (; !ds.Eof(); ds.Next())
            ids.push_back(ds.FieldByName(u"Id").AsInteger());
        ds.EnableControls();
        return ids;
    }
};

using V = std::vector<int>;

TEST(DbGridMouse, MultiSelectionByClicks) {
    Form f(kCommon | dgRowSelect | dgMultiSelect, true);
    // A plain click selects the clicked record alone and makes it current.
    f.Click(f.Cell(1, 2));
    EXPECT_EQ(f.Selected(), V{2});
    EXPECT_EQ(f.ds.RecNo(), 2);
    f.Click(f.Cell(2, 4), Qt::ControlModifier);
    EXPECT_EQ(f.Selected(), (V{2, 4}));
    const QImage image = f.grid->Render();
    const QColor highlight = f.grid->palette().color(QPalette::Active, QPalette::Highlight);
    // Samples just inside the bottom-left corner of the Id cell, away from its text, so the colour
    // is the row's background.
    const auto pixel = [&](int row) {
        const QRect r = f.grid->GetCellRect(1, row);
        return image.pixelColor(r.left() + 1, r.bottom() - 1);
    };
    EXPECT_EQ(pixel(2), highlight);
    EXPECT_EQ(pixel(4), highlight);
    EXPECT_NE(pixel(3), highlight);
    // Ctrl-click on a selected row removes it, leaving record 4.
    f.Click(f.Cell(1, 2), Qt::ControlModifier);
    EXPECT_EQ(f.Selected(), V{4});
    // A plain click on the fixed column replaces the whole selection with record 1.
    f.Click(f.Cell(0, 1));
    EXPECT_EQ(f.Selected(), V{1});
    // A keyboard move clears the selection while moving from record 1 to 2.
    f.Key(Qt::Key_Down);
    EXPECT_EQ(f.Selected(), V{});
    EXPECT_EQ(f.ds.RecNo(), 2);
    f.Click(f.Cell(1, 3));
    EXPECT_EQ(f.Selected(), V{3});
    // A wheel notch likewise clears the selection and moves one record, from 3 to 4.
    QWheelEvent wheel(QPointF(f.Cell(1, 3)), QPointF(f.grid->mapToGlobal(f.Cell(1, 3))), {},
                      {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.grid->viewport(), &wheel);
    EXPECT_EQ(f.Selected(), V{});
    EXPECT_EQ(f.ds.RecNo(), 4);
}

// Without editing, Enter and Esc are the dialog's keys: Enter presses the default button unless
// OnKeyPress takes it (as the pickers do), and Esc clears the selection before the dialog
// takes it.
TEST(DbGridKeys, EnterAndEscWithoutEditingAreTheDialogs) {
    QDialog dialog;
    TClientDataSet ds;
    TDataSource source{&ds};
    ds.SetData(test::PacketOf({{u"Id"_s, ftInteger, 0}}, {{1}, {2}, {3}, {4}}));
    auto* grid = new RecordingGrid(&dialog);
    grid->SetOptions(kCommon | dgRowSelect | dgMultiSelect);
    grid->SetReadOnly(true);
    grid->Columns().Add().SetFieldName(u"Id"_s);
    grid->resize(300, 200);
    auto* choose = new QPushButton(u"选择"_s, &dialog);
    choose->move(0, 210);
    choose->setDefault(true);
    int chosen = 0;
    QObject::connect(choose, &QPushButton::clicked, [&] { ++chosen; });
    dialog.resize(320, 250);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    grid->SetDataSource(&source);
    grid->setFocus();

    // With no editing the grid leaves Return to the dialog, whose default button counts one press.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(chosen, 1);
    // Turning the character into a null QChar consumes it, so the keypad Enter that follows never
    // reaches the button.
    grid->OnKeyPress = [](TgaCustomGrid&, QChar& key) {
        if (key == u'\r') key = QChar();
    };
    QTest::keyClick(grid, Qt::Key_Enter);
    EXPECT_EQ(chosen, 1) << "the handler took it";

    grid->SelectedRows().SetCurrentRowSelected(true);
    ASSERT_EQ(grid->SelectedRows().Selection().Count(), 1);
    // Esc first clears the selected row, then the dialog still gets the key and hides itself.
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(grid->SelectedRows().Selection().Count(), 0);
    EXPECT_FALSE(dialog.isVisible()) << "Esc still closes the dialog";
}

// Whatever moves the current record, the window shows each row's own record and number and the
// indicator on the current row, as a full repaint does.
TEST(DbGridKeys, TheWindowShowsTheRowsAndIndicatorAfterEachMove) {
    // Thirty records so the view must scroll; after each move the screen grab is compared with a
    // full render of the grid's current state.
    Form f(kCommon | dgRowSelect | dgMultiSelect, true, 30);
    QScrollBar* bar = f.grid->verticalScrollBar();
    const std::vector<std::pair<const char*, std::function<void()>>> moves = {
        {"click on the last shown row", [&] { f.Click(f.Cell(1, f.grid->RowCount() - 1)); }},
        {"Down", [&] { f.Key(Qt::Key_Down); }},
        {"wheel down", [&] { f.Wheel(-120); }},
        {"Page Down", [&] { f.Key(Qt::Key_PageDown); }},
        {"Up", [&] { f.Key(Qt::Key_Up); }},
        {"bar arrow up", [&] { bar->triggerAction(QAbstractSlider::SliderSingleStepSub); }},
        {"bar page down", [&] { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); }},
        {"thumb dragged",
         [&] {
             bar->setSliderDown(true);
             bar->setSliderPosition(20);
             bar->setSliderDown(false);
         }},
        {"Ctrl+Home", [&] { f.Key(Qt::Key_Home, Qt::ControlModifier); }},
        {"wheel down inside the page", [&] { f.Wheel(-120); }},
        {"End", [&] { f.Key(Qt::Key_End); }},
        {"Ctrl+Up", [&] { f.Key(Qt::Key_Up, Qt::ControlModifier); }},
        {"Home", [&] { f.Key(Qt::Key_Home); }},
    };
    // Fewer than 20 rows fit, so the thumb dragged to 20 lands beyond the first page.
    ASSERT_LT(f.grid->DbView().VisibleCount(), 20);
    for (const auto& [name, move] : moves) {
        move();
        const QImage shown = f.Shown();
        EXPECT_TRUE(shown == f.grid->Render().convertToFormat(QImage::Format_RGB32)) << name;
    }
    // The last move, Home in a row-select grid, returns to record 1.
    EXPECT_EQ(f.ds.RecNo(), 1);
}

TEST(DbGridKeys, AltDeleteAsksAndDeletesTheSelectedOrCurrentRows) {
    Form f(kCommon | dgEditing | dgMultiSelect, false);
    // Records every message box instead of showing it and answers with the queued replies in
    // order.
    TRecordedMessageBoxes boxes;
    f.Click(f.Cell(0, 2));
    f.Click(f.Cell(0, 4), Qt::ControlModifier);
    ASSERT_EQ(f.Selected(), (V{2, 4}));
    // No for the first Alt+Delete, Yes for the second.
    boxes.Answer(IDNO);
    boxes.Answer(IDYES);
    f.Key(Qt::Key_Delete, Qt::AltModifier);
    ASSERT_EQ(boxes.Count(), 1U);
    EXPECT_EQ(boxes.Last().Text, u"是否要删除选择的记录？"_s);
    EXPECT_EQ(boxes.Last().Caption, u"提示"_s);
    EXPECT_EQ(boxes.Last().Buttons, TMsgButtons::YesNo);
    // Answered No: one box asked about records 2 and 4, nothing was deleted and the selection
    // stays for the retry.
    EXPECT_EQ(f.Ids(), (V{1, 2, 3, 4, 5}));
    EXPECT_EQ(f.Selected(), (V{2, 4}));
    f.Key(Qt::Key_Delete, Qt::AltModifier);
    // Answered Yes: both selected records go, leaving Ids 1, 3 and 5.
    EXPECT_EQ(f.Ids(), (V{1, 3, 5}));

    f.grid->SelectedRows().Clear();
    // With no selection Alt+Delete targets the current record, Id 1, and asks a different,
    // single-record question.
    f.ds.First();
    f.Key(Qt::Key_Delete, Qt::AltModifier);  // the script is used up: Yes
    EXPECT_EQ(boxes.Last().Text, u"确定要删除记录吗？"_s);
    EXPECT_EQ(f.Ids(), (V{3, 5}));

    // Without dgConfirmDelete the current record, Id 3, is deleted with no box at all.
    f.grid->SetOptions(f.grid->Options() & ~dgConfirmDelete);
    boxes.Clear();
    f.ds.First();
    f.Key(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(boxes.Count(), 0U);
    EXPECT_EQ(f.Ids(), V{5});
}

TEST(DbGridKeys, AltDeleteRefusesWithoutTheRightToDelete) {
    struct Case {
        const char* Name;
        TgaDBGridOptions Options;
        bool GridReadOnly;
        bool DataReadOnly;
        int Records;
    };
    // Each case takes away one condition: a read-only grid, a read-only dataset, no records or no
    // dgEditing; any one of them stops Alt+Delete before it asks.
    const Case cases[] = {
        {"read-only grid", kCommon | dgEditing, true, false, 3},
        {"read-only dataset", kCommon | dgEditing, false, true, 3},
        {"empty dataset", kCommon | dgEditing, false, false, 0},
        {"no editing", kCommon, false, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Form f(c.Options, c.GridReadOnly, c.Records);
        f.ds.SetReadOnly(c.DataReadOnly);
        TRecordedMessageBoxes boxes;
        f.Key(Qt::Key_Delete, Qt::AltModifier);
        EXPECT_EQ(boxes.Count(), 0U);
        // The count is unchanged, 0 included for the empty case.
        EXPECT_EQ(f.ds.RecordCount(), c.Records);
    }
}

TEST(DbGridKeys, MovesAppendsAndTypedKeys) {
    {
        // A read-only grid on its last record: Down neither appends nor enters insert.
        Form f(kCommon, true);
        f.Key(Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(f.ds.RecNo(), 5);
        f.Key(Qt::Key_Down);
        EXPECT_EQ(f.ds.RecNo(), 5);
        EXPECT_EQ(f.ds.RecordCount(), 5);
        EXPECT_EQ(f.ds.State(), dsBrowse);
    }
    {
        Form f(kCommon | dgEditing, false);
        // Ctrl+End then Ctrl+Right reach the last record's last column, index 1.
        f.Key(Qt::Key_End, Qt::ControlModifier);
        f.Key(Qt::Key_Right, Qt::ControlModifier);
        EXPECT_EQ(f.grid->SelectedIndex(), 1);
        // Tab past the last column of the last record appends a record and wraps to column 0.
        f.Key(Qt::Key_Tab);
        EXPECT_EQ(f.ds.State(), dsInsert);
        EXPECT_EQ(f.grid->SelectedIndex(), 0);
        // Esc cancels the untouched insert, back to 5 records.
        f.Key(Qt::Key_Escape);
        EXPECT_EQ(f.ds.State(), dsBrowse);
        EXPECT_EQ(f.ds.RecordCount(), 5);
    }
    {
        Form f(kCommon | dgRowSelect, true);
        // With dgRowSelect, End and Home go to the last and first record, and Right and Left step
        // one record.
        f.Key(Qt::Key_End);
        EXPECT_EQ(f.ds.RecNo(), 5);
        f.Key(Qt::Key_Home);
        EXPECT_EQ(f.ds.RecNo(), 1);
        f.Key(Qt::Key_Right);
        EXPECT_EQ(f.ds.RecNo(), 2);
        f.Key(Qt::Key_Left);
        EXPECT_EQ(f.ds.RecNo(), 1);
    }
    {
        Form f(kCommon | dgEditing, false);
        // Clearing every typed character keeps "a" from opening the editor or starting an edit;
        // once the handler is removed, a digit opens it.
        f.grid->OnKeyPress = [](TgaCustomGrid&, QChar& key) { key = QChar(); };
        QTest::keyClicks(f.grid, u"a"_s);
        EXPECT_FALSE(f.grid->EditorMode());
        EXPECT_EQ(f.ds.State(), dsBrowse);
        EXPECT_EQ(f.ds.FieldByName(u"Id").AsInteger(), 1);
        f.grid->OnKeyPress = nullptr;
        QTest::keyClicks(f.grid, u"7"_s);
        EXPECT_TRUE(f.grid->EditorMode());
    }
}

TEST(DbGridKeys, OnKeyDownRunsFirstAndEnterReachesThePickers) {
    Form f(kCommon | dgRowSelect, true);
    int recNoSeen = 0;
    std::vector<QChar> pressed;
    // The handler reads RecNo before the grid acts on the key: Down is seen on record 1 and then
    // moves to 2.
    f.grid->OnKeyDown = [&](TgaCustomGrid&, int&, Qt::KeyboardModifiers) {
        recNoSeen = f.ds.RecNo();
    };
    f.grid->OnKeyPress = [&](TgaCustomGrid&, QChar& key) { pressed.push_back(key); };
    f.Key(Qt::Key_Down);
    EXPECT_EQ(recNoSeen, 1);
    EXPECT_EQ(f.ds.RecNo(), 2);
    // In a read-only row-select grid Return reaches OnKeyPress as '\r', which the pickers take as
    // their choice.
    f.Key(Qt::Key_Return);
    EXPECT_EQ(pressed, std::vector<QChar>{QChar(u'\r')});
}

TEST(DbGridMouse, SortingDoubleClicksAndClicks) {
    // Three records; Id is grid column 1 and Name column 2, with the titles on row 0.
    Form f(kCommon | dgRowSelect, true, 3);
    TgaColumn& id = f.grid->Columns()[0];
    TgaColumn& name = f.grid->Columns()[1];
    name.SetColumnOptions(gcoVisible | gcoSortable);
    int dbl = 0;
    std::vector<TgaColumn*> titles, cells;
    f.grid->OnDblClick = [&](TgaCustomGrid&) { ++dbl; };
    f.grid->OnTitleClick = [&](TgaColumn& c) { titles.push_back(&c); };
    f.grid->OnCellClick = [&](TgaColumn& c) { cells.push_back(&c); };
    const auto order = [](TgaColumn& c) { return c.GetDataControllerField()->SortOrder(); };

    // Double-clicking the sortable Name title sets its order to 1, a second double click to 2;
    // neither fires OnDblClick.
    f.Mouse(QEvent::MouseButtonDblClick, f.Cell(2, 0));
    EXPECT_EQ(order(name), 1);
    f.Mouse(QEvent::MouseButtonDblClick, f.Cell(2, 0));
    EXPECT_EQ(order(name), 2);
    f.Mouse(QEvent::MouseButtonDblClick, f.Cell(1, 0));  // not sortable
    // Id's title double click leaves its order at 0 and fires no OnDblClick either.
    EXPECT_EQ(order(id), 0);
    EXPECT_EQ(dbl, 0);
    id.SetColumnOptions(gcoVisible | gcoSortable);
    // Ctrl adds Id as a further sort column, leaving Name at 2.
    f.Mouse(QEvent::MouseButtonDblClick, f.Cell(1, 0), Qt::ControlModifier);
    EXPECT_EQ(order(name), 2);
    EXPECT_EQ(order(id), 1);
    // A plain double click on Id drops Name's sort and steps Id from 1 to 2.
    f.Mouse(QEvent::MouseButtonDblClick, f.Cell(1, 0));
    EXPECT_EQ(order(name), 0);
    EXPECT_EQ(order(id), 2);

    // Double clicks on a data cell, on the fixed column and below the last of the three rows each
    // fire OnDblClick, giving 3.
    f.Mouse(QEvent::MouseButtonDblClick, f.Cell(2, 2));
    f.Mouse(QEvent::MouseButtonDblClick, f.Cell(0, 2));
    f.Mouse(QEvent::MouseButtonDblClick, QPoint(50, f.grid->GetCellRect(1, 3).bottom() + 20));
    EXPECT_EQ(dbl, 3);

    // A single click on the Name title fires OnTitleClick with that column.
    f.Click(f.Cell(2, 0));
    ASSERT_EQ(titles.size(), 1U);
    EXPECT_EQ(titles[0], &name);
    // A click on a data cell fires OnCellClick and makes its record current, so the Id column's
    // field reads the dataset's Id.
    f.Click(f.Cell(2, 3));
    ASSERT_EQ(cells.size(), 1U);
    EXPECT_EQ(cells[0], &name);
    EXPECT_EQ(f.ds.FieldByName(u"Id").AsInteger(), id.GetValueField()->AsInteger());

    // Sizing a column by its title border fires neither.
    const QRect title = f.grid->GetCellRect(1, 0);
    const QPoint border(title.right() + 1, title.center().y());
    f.Mouse(QEvent::MouseButtonPress, border);
    QMouseEvent move(QEvent::MouseMove, QPointF(border + QPoint(36, 0)),
                     QPointF(f.grid->viewport()->mapToGlobal(border + QPoint(36, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(f.grid->viewport(), &move);
    f.Mouse(QEvent::MouseButtonRelease, border + QPoint(36, 0));
    EXPECT_EQ(titles.size(), 1U);
    EXPECT_EQ(cells.size(), 1U);
    // The 36-pixel drag widens Id beyond the title's former width.
    EXPECT_GT(id.Width(), title.width());
}

TEST(DbGridBar, TheThumbNamesARowOfTheGridsOrder) {
    // A thousand records so the thumb can name a row far from the start.
    Form f(kCommon, true, 1000);
    // 20 rows fit below the title.
    const int rowStep = f.grid->DefaultRowHeight() + f.grid->GridLineWidth();
    f.grid->resize(400, 300);
    // Resizes until the viewport is 21 row steps plus 4 pixels, the title row and 20 data rows;
    // each try corrects the grid height by the remaining difference, at most four times.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::processEvents();
        const int port = f.grid->viewport()->height();
        const int want = rowStep * 21 + 4;
        if (port == want) break;
        f.grid->resize(400, f.grid->height() + want - port);
    }
    f.grid->GetDataController().ClearSorting();
    // Sorting Id with order 2 puts Id 1001 − n at number n, e.g. Id 501 at number 500, so the
    // check shows the thumb counts in the grid's order, not the dataset's.
    f.grid->GetDataController().SortColumn(f.grid->Columns()[0], 2);
    f.grid->DbView().First();
    ASSERT_EQ(f.grid->DbView().VisibleCount(), 20);
    QScrollBar* bar = f.grid->verticalScrollBar();
    const auto number = [&f] { return f.grid->DbView().CurrentNumber(); };
    // While the slider is held nothing moves; releasing it goes to number 500.
    bar->setSliderDown(true);
    bar->setSliderPosition(500);
    EXPECT_EQ(number(), 1);  // dragging moves nothing
    bar->setSliderDown(false);
    EXPECT_EQ(number(), 500);
    EXPECT_EQ(f.ds.FieldByName(u"Id").AsInteger(), 501);

    f.grid->DbView().First();
    // From number 1 with 20 rows shown, a single step goes to 21, the row below the page, and a
    // page step goes 20 further to 41.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(number(), 21);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(number(), 41);
    QWheelEvent wheel(QPointF(f.Cell(1, 3)), QPointF(f.grid->mapToGlobal(f.Cell(1, 3))), {},
                      {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(f.grid->viewport(), &wheel);
    // One wheel notch moves one row, 41 to 42.
    EXPECT_EQ(number(), 42);
}

TEST(DbGridMouse, SizingAndMovingPersistentColumns) {
    Form f(kCommon, true, 3);
    std::vector<std::pair<int, int>> moved;
    f.grid->OnColumnMoved = [&](TgaCustomDBGrid&, int from, int to) {
        moved.emplace_back(from, to);
    };
    TgaColumn& id = f.grid->Columns()[0];
    TgaColumn& name = f.grid->Columns()[1];
    // 64 pixels so the title rect's width is known before the drag.
    id.SetWidth(64);
    // A third column on Id gives a drop target past Name.
    TgaColumn& third = f.grid->Columns().Add();
    third.SetFieldName(u"Id"_s);
    const auto drag = [&f](QPoint from, QPoint to) {
        f.Mouse(QEvent::MouseButtonPress, from);
        QMouseEvent move(QEvent::MouseMove, QPointF(to),
                         QPointF(f.grid->viewport()->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                         {});
        QApplication::sendEvent(f.grid->viewport(), &move);
        f.Mouse(QEvent::MouseButtonRelease, to);
    };
    const QRect title = f.grid->GetCellRect(1, 0);
    ASSERT_EQ(title.width(), 64);
    // The point 1 pixel right of the title is dragged 36 pixels, so 64 becomes 100.
    drag(QPoint(title.right() + 1, title.center().y()),
         QPoint(title.right() + 1 + 36, title.center().y()));
    EXPECT_EQ(id.Width(), 100);

    // Dragging Id's title onto the third title moves it from index 0 to 2, Name slides to 0, and
    // OnColumnMoved reports the move once as (0, 2).
    drag(f.Cell(1, 0), f.Cell(3, 0));
    EXPECT_EQ(f.grid->Columns().IndexOf(&id), 2);
    EXPECT_EQ(f.grid->Columns().IndexOf(&name), 0);
    EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{0, 2}}));
}

// As in the import mapping grid: a title dragged while the pick-list editor stays shown.
TEST(DbGridMouse, MovingAColumnUnderAnAlwaysShownEditor) {
    // These options leave out the fixed column, so grid column 0 is Id and 1 is Name.
    Form f(dgEditing | dgTitles | dgColumnResize | dgColLines | dgRowLines, false, 3);
    TgaColumn& id = f.grid->Columns()[0];
    TgaColumn& name = f.grid->Columns()[1];
    name.SetButtonStyle(gcbsLookupList);
    name.SetColumnOptions(gcoVisible | gcoAlwaysShowEditor);
    name.SetPickList({u"a"_s, u"b"_s});
    f.grid->SetSelectedIndex(1);
    ASSERT_TRUE(f.grid->findChild<TgaInplaceEditList*>()->hasFocus());
    // Id's title dragged onto Name's swaps the two although the list editor stays open.
    f.Mouse(QEvent::MouseButtonPress, f.Cell(0, 0));
    QMouseEvent move(QEvent::MouseMove, QPointF(f.Cell(1, 0)),
                     QPointF(f.grid->viewport()->mapToGlobal(f.Cell(1, 0))), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(f.grid->viewport(), &move);
    f.Mouse(QEvent::MouseButtonRelease, f.Cell(1, 0));
    EXPECT_EQ(f.grid->Columns().IndexOf(&id), 1);
    EXPECT_EQ(f.grid->Columns().IndexOf(&name), 0);
}

TEST(DbGridMouse, ARightReleaseShowsTheColumnsMenu) {
    Form f(kCommon, true, 3);
    QMenu menu;
    menu.addAction(u"x"_s);
    f.grid->Columns()[1].SetPopupMenu(&menu);
    // Id has no menu, so a right release on its cell shows nothing; Name's menu appears both for
    // its data cell and for its title.
    f.Mouse(QEvent::MouseButtonRelease, f.Cell(1, 2), {}, Qt::RightButton);
    EXPECT_FALSE(menu.isVisible());
    f.Mouse(QEvent::MouseButtonRelease, f.Cell(2, 2), {}, Qt::RightButton);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    f.Mouse(QEvent::MouseButtonRelease, f.Cell(2, 0), {}, Qt::RightButton);
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
}

TEST(DbEditor, NumericRule) {
    struct Case {
        TFieldType Type;
        const char* Text;
        int Caret;
        char16_t Key;
        bool Accepted;
    };
    // Each case is field type, text, caret, key and verdict: a sign is refused when one is present
    // or the caret is not at 0, a point is refused in an integer field or a second time, and a
    // string field takes any key.
    const Case cases[] = {
        {ftFloat, "+12", 0, u'-', false},  {ftInteger, "12", 2, u'.', false},
        {ftFloat, "1.5", 3, u'.', false},  {ftFloat, "", 0, u'-', true},
        {ftFloat, "12", 2, u'5', true},    {ftString, "12", 0, u'-', true},
        {ftInteger, "12", 1, u'-', false}, {ftFloat, "12", 0, u'-', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(NumericKeyAccepted(c.Type, QString::fromUtf8(c.Text), c.Caret, QChar(c.Key)),
                  c.Accepted);
    }
}

TEST(DbEditor, TheGridRefusesASecondSignInANumericCell) {
    Form f(kCommon | dgEditing, false, 3);
    // F2 opens the editor on the Id cell of record 1, which holds "1", and moves the focus into
    // it.
    f.Key(Qt::Key_F2);
    ASSERT_TRUE(f.grid->EditorMode());
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), u"1"_s);
    QTest::keyClicks(edit, u"-"_s);  // not first
    EXPECT_EQ(edit->text(), u"1"_s);
    // Once cleared, the caret is at 0 and a minus is accepted.
    edit->clear();
    QTest::keyClicks(edit, u"-"_s);
    EXPECT_EQ(edit->text(), u"-"_s);
    edit->setCursorPosition(0);
    // A second sign is refused even at caret 0.
    QTest::keyClicks(edit, u"-"_s);
    EXPECT_EQ(edit->text(), u"-"_s);
    edit->setCursorPosition(1);
    // After the minus, 5 is accepted and the point is refused in the integer field, leaving "-5".
    QTest::keyClicks(edit, u"5."_s);
    EXPECT_EQ(edit->text(), u"-5"_s);
}

TEST(DbEditor, TheImportMappingGridPicksIntoTheFieldAtOnce) {
    QWidget form;
    TClientDataSet ds;
    // Ten records with system field names and an empty import column.
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= 10; ++i)
        rows.push_back({u"f%1"_s.arg(i), QString()});
    ds.SetData(
        test::PacketOf({{u"SysField"_s, ftString, 20}, {u"ImportColumn"_s, ftString, 20}}, rows));
    TDataSource source(&ds);
    auto* grid = new TSMSDbGrid(&form);
    // The import mapping grid's options have no fixed column, so column 0 is the read-only system
    // field and 1 the pick column.
    grid->SetOptions(dgEditing | dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                     dgTwoColor | dgConfirmDelete | dgCancelOnExit);
    TgaColumn& sys = grid->Columns().Add();
    sys.SetReadOnly(true);
    TgaColumn& pick = grid->Columns().Add();
    pick.SetButtonStyle(gcbsLookupList);
    pick.SetColumnOptions(gcoVisible | gcoAlwaysShowEditor);
    pick.SetDropDownRows(10);
    QStringList names;
    // Eleven generated names plus one inserted at index 3: twelve items, the inserted name on list
    // row 3.
    for (int i = 1; i <= 11; ++i)
        names << u"列%1"_s.arg(i);
    names.insert(3, u"手机号码"_s);
    pick.SetPickList(names);
    std::vector<std::vector<TgaColumn*>> changes;
    grid->RecordChangedEvent = [&](TgaCustomDBGrid&, TgaDbGridColumnList& list) {
        changes.push_back(test::ColumnsOf(list));
    };
    grid->resize(400, 300);
    form.resize(420, 320);
    form.show();
    QApplication::setActiveWindow(&form);
    grid->SetDataSource(&source);
    sys.SetFieldName(u"SysField"_s);
    pick.SetFieldName(u"ImportColumn"_s);
    grid->setFocus();
    QCoreApplication::processEvents();

    // Selecting the always-shown column puts the list editor up at once, without F2.
    grid->SetSelectedIndex(1);
    auto* editor = grid->findChild<TgaInplaceEditList*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_TRUE(editor->isVisible());

    // Column 0 never drops down: not by the editor's call, not by Alt+Down, not by F2.
    grid->SetSelectedIndex(0);
    ASSERT_EQ(grid->SelectedIndex(), 0);
    // UpdateContents makes the editor take up column 0's read-only state before the drop-down
    // attempts.
    editor->UpdateContents();
    editor->DropDown();
    EXPECT_FALSE(editor->ListVisible());
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
    EXPECT_FALSE(editor->ListVisible());
    // On column 0 the editor is simple; back on the pick column it is a pick list again.
    EXPECT_EQ(editor->EditStyle(), esSimple);
    grid->SetSelectedIndex(1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->EditStyle(), esPickList);
    editor->DropDown();
    ASSERT_TRUE(editor->ListVisible());
    QListWidget* list = editor->ActiveList();
    EXPECT_EQ(list->count(), 12);
    // Ten rows plus 4 pixels for twelve items: DropDownRows sets the height, not the item count.
    EXPECT_EQ(list->height(), 10 * list->sizeHintForRow(0) + 4);

    // Esc closes the list and writes nothing.
    list->setCurrentRow(5);
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->ListVisible());
    EXPECT_EQ(ds.FieldByName(u"ImportColumn").AsString(), QString());
    EXPECT_TRUE(changes.empty());

    editor->DropDown();
    list->setCurrentRow(3);
    // The record number is kept to come back to after Down.
    const int chosen = ds.RecNo();
    // Closing with true writes row 3's text into the field at once and reports only the pick
    // column as changed.
    editor->CloseUp(true);
    EXPECT_EQ(ds.FieldByName(u"ImportColumn").AsString(), u"手机号码"_s);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), std::vector<TgaColumn*>{&pick});

    // Moving on keeps the choice: the editor holds nothing else to write back.
    QTest::keyClick(grid, Qt::Key_Down);
    ds.SetRecNo(chosen);
    EXPECT_EQ(ds.FieldByName(u"ImportColumn").AsString(), u"手机号码"_s);
}

// The import mapping grid's set-up: an editing grid without indicator whose second column picks
// from a list in an editor that is always shown, and whose OnKeyPress clears every typed key.
struct PickForm {
    QWidget form;
    TClientDataSet ds;
    TDataSource source{&ds};
    TSMSDbGrid* grid = new TSMSDbGrid(&form);

    PickForm() {
        std::vector<std::vector<QVariant>> rows;
        for (int i = 1; i <= 10; ++i)
            rows.push_back({u"f%1"_s.arg(i), i == 1 ? QVariant(u"c1"_s) : QVariant(QString())});
        ds.SetData(test::PacketOf(
            {{u"SysField"_s, ftString, 20}, {u"ImportColumn"_s, ftString, 20}}, rows));
        grid->SetOptions(dgEditing | dgTitles | dgColumnResize | dgColLines | dgRowLines | dgTabs |
                         dgTwoColor | dgConfirmDelete | dgCancelOnExit);
        TgaColumn& sys = grid->Columns().Add();
        sys.SetFieldName(u"SysField"_s);
        sys.SetReadOnly(true);
        TgaColumn& pick = grid->Columns().Add();
        pick.SetFieldName(u"ImportColumn"_s);
        pick.SetButtonStyle(gcbsLookupList);
        // Adds to the column's existing options rather than replacing them.
        pick.SetColumnOptions(pick.ColumnOptions() | gcoAlwaysShowEditor);
        pick.SetPickList({u"c1"_s, u"c2"_s, u"c3"_s});
        // Every typed character is cleared, so typing never edits a record.
        grid->OnKeyPress = [](TgaCustomGrid&, QChar& key) { key = QChar(); };
        grid->resize(400, 300);
        form.resize(420, 320);
        ShowBound(form, *grid, source);
    }
    TgaInplaceEditList* Editor() const { return grid->findChild<TgaInplaceEditList*>(); }
    void ClickCell(int column, int row) {
        const QPoint at = grid->GetCellRect(column, row).center();
        // Press then release at the cell's centre, sent to the viewport.
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(
                type, QPointF(at), QPointF(grid->viewport()->mapToGlobal(at)), Qt::LeftButton,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid->viewport(), &e);
        }
    }
    // Keys go where the keyboard is.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        // The editor gets the keys once it has the focus; with no focus widget they go to the
        // grid.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : grid, key, modifiers);
    }
    QStringList Mapped() {
        QStringList values;
        // Walks all records with controls disabled and restores the current record number, so
        // reading does not move the grid.
        const int at = ds.RecNo();
        ds.DisableControls();
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(u"ImportColumn").AsString();
        ds.SetRecNo(at);
        ds.EnableControls();
        return values;
    }
};

// Down moves the current row and the always shown editor with the current record, one row a key,
// also between rows of the same text and after a key the grid's handler cleared; a value picked
// there is shown on the row of the record it goes into.
TEST(DbEditor, TheAlwaysShownEditorFollowsTheCurrentRecord) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "after a typed key" : "without typing");
        PickForm f;
        // Clicking the pick column on row 2 makes record 2 current and gives the editor the focus.
        f.ClickCell(1, 2);
        TgaInplaceEditList* editor = f.Editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), editor);
        ASSERT_EQ(f.ds.RecNo(), 2);
        for (int recNo = 3; recNo <= 5; ++recNo) {
            // The cleared X leaves the editor empty and does not stop the next Down.
            if (typed) f.Key(Qt::Key_X);
            EXPECT_EQ(editor->text(), QString());
            f.Key(Qt::Key_Down);
            ASSERT_EQ(f.ds.RecNo(), recNo);
            // Row 0 holds the titles: record n is on grid row n.
            EXPECT_EQ(f.grid->Row(), recNo) << "the current row stays behind the record";
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(editor->geometry(), f.grid->GetCellRect(1, recNo))
                << "the editor stays on another row";
        }
        EXPECT_EQ(f.ds.State(), dsBrowse);

        // Alt+Down opens the list on record 5; Return then takes row 1, c2.
        f.Key(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(editor->ListVisible());
        editor->ActiveList()->setCurrentRow(1);
        f.Key(Qt::Key_Return);
        EXPECT_FALSE(editor->ListVisible());
        EXPECT_EQ(editor->text(), u"c2"_s);
        EXPECT_EQ(editor->geometry(), f.grid->GetCellRect(1, 5));
        // Clicking the system field on row 8 leaves record 5, and the walk shows c2 stored on
        // record 5 beside record 1's c1.
        f.ClickCell(0, 8);
        EXPECT_EQ(f.Mapped(), (QStringList{u"c1"_s, {}, {}, {}, u"c2"_s, {}, {}, {}, {}, {}}));
    }
}

TEST(DbGridKeys, EnterFiresTheColumnsReturnEventAndMovesOn) {
    Form f(kCommon | dgEditing, false, 3);
    int returns = 0;
    // Column 0 is Id, where the grid starts.
    f.grid->Columns()[0].OnPressReturnKeyEvent = [&](TgaColumn&) { ++returns; };
    ASSERT_EQ(f.grid->SelectedIndex(), 0);
    // Return fires Id's return event once and moves to column 1 on the same record.
    f.Key(Qt::Key_Return);
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(f.grid->SelectedIndex(), 1);

    Form r(kCommon, true, 3);
    r.Key(Qt::Key_Return);
    EXPECT_EQ(r.grid->SelectedIndex(), 0);  // a read-only grid stays
}

// Enter typed into the open editor is the data grid's Enter too.
TEST(DbGridKeys, EnterInTheEditorPostsFiresTheReturnEventAndMovesOn) {
    for (const TgaDBGridOptions always :
         {TgaDBGridOptions{}, TgaDBGridOptions{dgAlwaysShowEditor}}) {
        SCOPED_TRACE(always != 0 ? "always shown" : "opened by typing");
        Form f(kCommon | dgEditing | always, false, 3);
        int returns = 0;
        f.grid->Columns()[0].OnPressReturnKeyEvent = [&](TgaColumn&) { ++returns; };
        std::vector<QChar> pressed;
        f.grid->OnKeyPress = [&](TgaCustomGrid&, QChar& key) { pressed.push_back(key); };
        // Typing 7 opens the editor with that digit; OnKeyPress sees it first.
        QTest::keyClicks(f.grid, u"7"_s);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->text(), u"7"_s);
        // Return in the editor goes through OnKeyPress as '\r', posts 7 into Id, fires the return
        // event once and moves to Name on record 1.
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(pressed, (std::vector<QChar>{u'7', u'\r'}));
        EXPECT_EQ(f.ds.FieldByName(u"Id").AsInteger(), 7);
        EXPECT_EQ(returns, 1);
        EXPECT_EQ(f.grid->SelectedIndex(), 1);
        EXPECT_EQ(f.ds.RecNo(), 1);
    }
}

// The grid and its editor are left together: leaving from the editor posts the typed text;
// the focus going between them leaves nothing.
TEST(DbGridFocus, LeavingFromTheEditorIsLeavingTheGrid) {
    Form f(kCommon | dgEditing, false, 3);
    int exits = 0;
    f.grid->OnExit = [&](TgaCustomGrid&) { ++exits; };
    // Name column, so "x" is a valid value for it.
    f.grid->SetSelectedIndex(1);
    QTest::keyClicks(f.grid, u"x"_s);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    // Focus goes from the editor to the grid and back: neither counts as leaving, and the field
    // still holds n1.
    f.grid->setFocus();
    editor->setFocus();
    EXPECT_EQ(exits, 0);
    EXPECT_EQ(f.ds.FieldByName(u"Name").AsString(), u"n1"_s);
    // Focus leaving for the line edit posts "x" and fires OnExit once.
    f.other->setFocus();
    EXPECT_EQ(f.ds.FieldByName(u"Name").AsString(), u"x"_s);
    EXPECT_EQ(exits, 1);
}

TEST(DbGridFocus, AFailedPostOnLeavingReachesTheGuardAndTheGridKeepsTheFocus) {
    Form f(kCommon | dgEditing, false, 3);
    int handled = 0;
    // The handler counts EConvertError for as long as reg lives.
    const auto reg =
        RegisterExceptionHandler<EConvertError>([&](const EConvertError&) { ++handled; });
    ASSERT_EQ(f.grid->SelectedIndex(), 0);
    ASSERT_TRUE(f.grid->CanEditorModify());
    // "x" is put into the integer Id cell, so the post on leaving fails to convert it.
    f.grid->SetEditorText(f.grid->Col(), f.grid->Row(), u"x"_s);
    // The error does not escape setFocus; once events run it reaches the handler, the grid keeps
    // the focus and the record stays in edit.
    EXPECT_NO_THROW(f.other->setFocus());
    QCoreApplication::processEvents();
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(f.grid->hasFocus());
    EXPECT_EQ(f.ds.State(), dsEdit);
}

TEST(DbGridMouse, TheSelectionTimerMovesPastTheShownRows) {
    // A hundred records so rows remain below the shown page.
    Form f(kCommon, true, 100);
    TgaCustomDbGridView& view = f.grid->DbView();
    const int shown = view.VisibleCount();
    ASSERT_GT(shown, 3);
    ASSERT_EQ(view.CurrentNumber(), 1);
    // Down steps to the row just past the page: with 12 rows shown, number 13, which scrolls the
    // top index to 1.
    f.grid->ScrollByTimer(sdDown);
    EXPECT_EQ(view.CurrentNumber(), shown + 1) << "the row just below the last shown";
    EXPECT_EQ(f.ds.RecNo(), shown + 1);
    const int top = view.TopIndex();
    ASSERT_GT(top, 0);
    // Up then goes to number top, the row above the first shown; in that example number 1.
    f.grid->ScrollByTimer(sdUp);
    EXPECT_EQ(view.CurrentNumber(), top) << "the row just above the first shown";
    // Sideways the base grid moves its anchor; the record stays.
    const int recNo = f.ds.RecNo();
    f.grid->ScrollByTimer(sdRight);
    EXPECT_EQ(f.ds.RecNo(), recNo);
}

TEST(DbGridMouse, AMovedScrollPositionRepaintsTheTitles) {
    Form f(kCommon, true, 3);
    int titles = 0;
    int cells = 0;
    // Counts the title and cell texts the grid asks for while painting.
    f.grid->OnGetDisplayTitleText = [&](TgaCustomDBGrid&, TgaColumn&, QString&) { ++titles; };
    f.grid->OnGetDisplayText = [&](TgaCustomDBGrid&, TgaColumn&, QString&) { ++cells; };
    QCoreApplication::processEvents();
    // Reset after the first paint, so only the repaint after the scroll notice is counted.
    titles = 0;
    cells = 0;
    f.grid->ScrollPositionChanged();
    QCoreApplication::processEvents();
    EXPECT_EQ(titles, 2) << "both titles";
    EXPECT_EQ(cells, 0) << "the data rows are left alone";
}

// The shown editor hands the moving keys to the data grid, which moves the record; keys the
// owner clears in OnKeyPress (Ctrl+V and Ctrl+X among them) neither change the text nor start
// editing the record.
TEST(DbGridKeys, TheEditorsKeysReachTheDataGrid) {
    // Always-shown editor over 5 records, put on Name so it shows n1.
    Form f(kCommon | dgEditing | dgAlwaysShowEditor, false, 5);
    f.grid->SetSelectedIndex(1);
    auto* editor = f.grid->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    ASSERT_TRUE(editor->hasFocus());
    std::vector<int> downs;
    f.grid->OnKeyDown = [&](TgaCustomGrid&, int& key, Qt::KeyboardModifiers) {
        downs.push_back(key);
    };
    const std::pair<Qt::Key, int> moves[] = {
        {Qt::Key_Down, 2}, {Qt::Key_Down, 3}, {Qt::Key_Up, 2}, {Qt::Key_PageDown, 5}};
    for (const auto& [key, recNo] : moves) {
        // Each key passes OnKeyDown and moves the record: Down, Down, Up and PageDown give 2, 3, 2
        // and then the last of the five records.
        QTest::keyClick(editor, key);
        EXPECT_EQ(f.ds.RecNo(), recNo) << key;
        // The editor reloads to the new record's Name.
        EXPECT_EQ(editor->text(), u"n%1"_s.arg(recNo));
    }
    EXPECT_EQ(downs, (std::vector<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown}));
    EXPECT_EQ(f.ds.State(), dsBrowse);

    // Primed so a paste would show up as "zz".
    QApplication::clipboard()->setText(u"zz"_s);
    std::vector<QChar> pressed;
    f.grid->OnKeyPress = [&](TgaCustomGrid&, QChar& key) {
        pressed.push_back(key);
        key = QChar();
    };
    QTest::keyClicks(editor, u"ab"_s);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_X, Qt::ControlModifier);
    // Ctrl+V and Ctrl+X arrive as control characters 0x16 and 0x18 and are cleared like letters,
    // so nothing is pasted or cut.
    EXPECT_EQ(pressed, (std::vector<QChar>{u'a', u'b', QChar(0x16), QChar(0x18)}));
    EXPECT_EQ(editor->text(), u"n5"_s);
    EXPECT_EQ(f.ds.State(), dsBrowse);

    // Without the handler they type and paste.
    f.grid->OnKeyPress = nullptr;
    editor->setCursorPosition(2);
    // The caret is at 2, the end of "n5", so the paste appends and starts the edit.
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->text(), u"n5zz"_s);
    EXPECT_EQ(f.ds.State(), dsEdit);
}

TEST(DbGridKeys, OnKoreanSystemsOnlyEscReloadsTheEditor) {
    // Restored by Finally, so later code sees the original language function.
    const auto saved = TgaCustomDBGrid::SystemLanguage;
    const Finally restore([&saved] { TgaCustomDBGrid::SystemLanguage = saved; });
    for (const bool korean : {false, true}) {
        SCOPED_TRACE(korean ? "Korean" : "Chinese");
        TgaCustomDBGrid::SystemLanguage = [korean] {
            return korean ? QLocale::Korean : QLocale::Chinese;
        };
        // On Korean the grid's default options include dgAlwaysShowEditor; on Chinese they do not.
        EXPECT_EQ(TSMSDbGrid().Options() & dgAlwaysShowEditor, korean ? dgAlwaysShowEditor : 0);
        Form f(kCommon | dgEditing | dgAlwaysShowEditor, false, 3);
        f.grid->SetSelectedIndex(1);
        auto* editor = f.grid->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->text(), u"n1"_s);
        TField& name = f.ds.FieldByName(u"Name");
        std::vector<bool> marks;  // the mark as the Esc character arrives
        f.grid->OnKeyPress = [&](TgaCustomGrid&, QChar& key) {
            // Keeps EscMark as it stands when the Escape character reaches OnKeyPress.
            if (key == QChar(0x1B)) marks.push_back(f.grid->EscMark());
        };
        f.ds.Edit();
        name.SetAsString(u"x"_s);
        // On Korean the editor does not follow the field change and keeps n1; otherwise it shows x
        // at once.
        EXPECT_EQ(editor->text(), korean ? u"n1"_s : u"x"_s);
        // Esc cancels the edit; the change it causes reloads the editor everywhere.
        marks.clear();
        f.Key(Qt::Key_Escape);
        EXPECT_EQ(name.AsString(), u"n1"_s);
        EXPECT_EQ(editor->text(), u"n1"_s);
        // The mark is set on the Esc character's arrival only on Korean.
        EXPECT_EQ(marks, std::vector<bool>{korean});
        EXPECT_FALSE(f.grid->EscMark()) << "the key's character clears the mark";
    }
}

// Cancelling an untouched new record while the editor is open on it drops the record and
// leaves the grid on one of the records that are left.
TEST(DbGridKeys, CancellingANewRecordUnderTheOpenEditor) {
    // Two ways to cancel the new record: Esc in the editor and the dataset's own Cancel.
    const struct {
        const char* Name;
        std::function<void(Form&, QWidget&)> Cancel;
    } cases[] = {
        {"Esc in the editor",
         [](Form&, QWidget& editor) { QTest::keyClick(&editor, Qt::Key_Escape); }},
        {"the dataset's Cancel", [](Form& f, QWidget&) { f.ds.Cancel(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Form f(kCommon | dgEditing, false, 3);
        std::vector<QString> errors;
        // Records any std::exception that reaches the guard during the cancel or the events after
        // it.
        const auto reg = RegisterExceptionHandler<std::exception>(
            [&](const std::exception& e) { errors.push_back(QString::fromUtf8(e.what())); });
        f.Key(Qt::Key_End, Qt::ControlModifier);
        // Down on the last record of an editing grid appends a new record.
        f.Key(Qt::Key_Down);
        ASSERT_EQ(f.ds.State(), dsInsert);
        f.Key(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        EXPECT_NO_THROW(c.Cancel(f, *editor));
        QCoreApplication::processEvents();
        EXPECT_EQ(errors, std::vector<QString>{});
        EXPECT_EQ(f.ds.State(), dsBrowse);
        EXPECT_EQ(f.ds.RecordCount(), 3);
        TgaCustomDbGridView& view = f.grid->DbView();
        EXPECT_EQ(view.Controller().RowCount(), 3);
        // CurrentRecord is 0-based while RecNo is 1-based, so record 3 is index 2.
        EXPECT_EQ(view.CurrentRecord(), f.ds.RecNo() - 1);
        // The grid lands on the last record left, Id 3.
        EXPECT_EQ(view.CurrentNumber(), 3);
        EXPECT_EQ(f.ds.FieldByName(u"Id").AsInteger(), 3);
        EXPECT_EQ(f.Ids(), (V{1, 2, 3}));
    }
}

TEST(DbGridPaint, NumbersKeepTheirAlignmentRightToLeft) {
    Form f(kCommon, true, 2);
    // Rendering right to left; Find gives a drawn text with that value.
    f.grid->setLayoutDirection(Qt::RightToLeft);
    f.grid->Render();
    ASSERT_NE(f.grid->Find(u"n1"_s), nullptr);
    EXPECT_TRUE(f.grid->Find(u"n1"_s)->RightToLeft);
    int ids = 0;
    for (const auto& text : f.grid->Texts) {
        // Only entries drawn in the Id cell of row 1 are counted: exactly one, "1", laid out left
        // to right although the Name text runs right to left.
        if (text.Rect != f.grid->GetCellRect(1, 1)) continue;
        ++ids;
        EXPECT_EQ(text.Value, u"1"_s);
        EXPECT_FALSE(text.RightToLeft);
    }
    EXPECT_EQ(ids, 1);
}

}  // namespace
}  // namespace yb
