/*
 * Tests for the dataset-bound grid. Each test builds a TClientDataSet from a packet made by
 * packetOf, wraps it in a TDataSource and binds a Grid to it with SetDataSource. It then reads
 * columns, options, row counts, the vertical bar, the editor and lookups back through the grid and
 * its DbView. Changes made on one side, the dataset or a column, are checked on the other, so the
 * tests rely on the grid following field changes with no explicit refresh call. The tests that
 * show widgets pump the event loop, because layout, scroll bars and paints depend on real
 * geometry.
 */
#include "lib/UIclassic/utlDbGrids.h"

#include "lib/UIclassic/core/utlDbConsts.h"
#include "platform/data/DBClient.h"
#include "platform/win/Variants.h"

#include <QApplication>
#include <QCoreApplication>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// Opens GetColumnWidth to the tests and keeps every base constructor. Widths are read by grid
// column: with the indicator on, grid column 0 is the indicator and Columns()[i] sits at grid
// column i + 1.
class Grid : public TgaCustomDBGrid {
public:
    using TgaCustomDBGrid::GetColumnWidth;
    using TgaCustomDBGrid::TgaCustomDBGrid;
};

// Writes one data packet for SetData. Each row gives its values in the order of the field
// definitions, and Finish returns the packet.
QVariant packetOf(const TFieldDefList& defs, const std::vector<std::vector<QVariant>>& rows) {
    TDataPacketWriter writer(defs);
    for (const auto& row : rows)
        writer.AddRow(std::span<const QVariant>(row));
    return writer.Finish();
}

// One integer field "Id" numbering the records from 0.
QVariant numbered(int records) {
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < records; ++i)
        rows.push_back({i});
    return packetOf({{u"Id"_s, ftInteger, 0}}, rows);
}

// Id, Name, Mobile (hidden), Memo; three records.
struct People {
    // Members are built in declaration order, so the source gets a live dataset. They are
    // destroyed in reverse, so the grid goes before its source and the source before the dataset.
    TClientDataSet ds;
    TDataSource source{&ds};
    Grid grid;

    People() {
        // Mobile is hidden before any grid is bound, so default columns skip it from the start.
        ds.SetData(packetOf({{u"Id"_s, ftInteger, 0},
                             {u"Name"_s, ftString, 20},
                             {u"Mobile"_s, ftString, 11},
                             {u"Memo"_s, ftString, 200}},
                            {{1, u"a"_s, u"1"_s, u"m"_s},
                             {2, u"b"_s, u"2"_s, u"n"_s},
                             {3, u"c"_s, u"3"_s, u"o"_s}}));
        ds.FieldByName(u"Mobile").SetVisible(false);
        // The size gives room for all three records, so RowCount is 4 in the tests that count
        // rows.
        grid.resize(400, 300);
    }
    // Lists the field names of the grid's columns in column order, which is how the tests check
    // both which columns exist and their order.
    QStringList ColumnNames() {
        QStringList names;
        for (int i = 0; i < grid.Columns().Count(); ++i)
            names << grid.Columns()[i].FieldName();
        return names;
    }
};

TEST(DbGrid, DefaultColumnsFollowTheVisibleFields) {
    People p;
    p.grid.SetDataSource(&p.source);
    // Default columns are built from the visible fields only; Mobile is hidden, so three columns.
    EXPECT_EQ(p.ColumnNames(), (QStringList{u"Id"_s, u"Name"_s, u"Memo"_s}));
    EXPECT_FALSE(p.grid.Columns()[0].Persistent());
    // Four grid columns: the indicator column plus the three field columns.
    EXPECT_EQ(p.grid.ColCount(), 4);
    EXPECT_EQ(p.grid.FixedCols(), 1);
    EXPECT_EQ(p.grid.GetColumnWidth(0), 40);
    EXPECT_EQ(p.grid.Columns()[1].DisplayText(), u"a"_s);

    // A width set on a default column must survive the rebuild that the next line's visibility
    // change causes.
    p.grid.Columns()[1].SetWidth(123);
    p.ds.FieldByName(u"Mobile").SetVisible(true);
    EXPECT_EQ(p.ColumnNames(), (QStringList{u"Id"_s, u"Name"_s, u"Mobile"_s, u"Memo"_s}));
    EXPECT_EQ(p.grid.Columns()[1].Width(), 123);
    // Mobile now sits between Name and Memo, but Name is still Columns()[1] at grid column 2 and
    // keeps its width of 123.
    EXPECT_EQ(p.grid.GetColumnWidth(2), 123);
}

TEST(DbGrid, DefaultColumnsWriteThroughToTheirFields) {
    People p;
    p.grid.SetDataSource(&p.source);
    // Moving a default column moves its field, so the field order and the column order stay the
    // same.
    p.grid.Columns()[2].SetIndex(0);  // Memo first
    EXPECT_EQ(p.ColumnNames(), (QStringList{u"Memo"_s, u"Id"_s, u"Name"_s}));
    EXPECT_EQ(p.ds.FieldByName(u"Memo").Index(), 0);
    EXPECT_EQ(p.grid.Columns()[0].DisplayText(), u"m"_s);
    p.grid.Columns()[1].SetReadOnly(true);
    EXPECT_TRUE(p.ds.FieldByName(u"Id").ReadOnly());
    p.grid.Columns()[1].SetAlignment(taCenter);
    EXPECT_EQ(p.ds.FieldByName(u"Id").Alignment(), taCenter);
    // A default column's title writes to the field's DisplayLabel rather than storing its own
    // caption, so IsAssigned stays false below.
    p.grid.Columns()[2].Title().SetCaption(u"名字"_s);
    EXPECT_EQ(p.ds.FieldByName(u"Name").DisplayLabel(), u"名字"_s);
    EXPECT_EQ(p.grid.Columns()[2].Title().Caption(), u"名字"_s);
    EXPECT_FALSE(p.grid.Columns()[2].IsAssigned(cvTitleCaption));
}

TEST(DbGrid, PersistentColumnsKeepAMissingField) {
    People p;
    // Columns added before binding are persistent and keep their order, including one whose field
    // the dataset lacks.
    for (const QString& name : {u"Name"_s, u"Missing"_s, u"Id"_s})
        p.grid.Columns().Add().SetFieldName(name);
    p.grid.SetDataSource(&p.source);
    EXPECT_EQ(p.ColumnNames(), (QStringList{u"Name"_s, u"Missing"_s, u"Id"_s}));
    TgaColumn& missing = p.grid.Columns()[1];
    EXPECT_EQ(missing.Field(), nullptr);
    EXPECT_EQ(missing.DisplayText(), u""_s);
    // The Missing column is Columns()[1], grid column 2; with no field it is no tab stop, while
    // Name at grid column 1 is one.
    EXPECT_FALSE(p.grid.TabStop(2));
    EXPECT_TRUE(p.grid.TabStop(1));
    TgaColumn& name = p.grid.Columns()[0];
    // An unassigned title caption follows the field's DisplayLabel, so the label change on the
    // next lines shows in the title.
    EXPECT_EQ(name.Title().Caption(), u"Name"_s);
    p.ds.FieldByName(u"Name").SetDisplayLabel(u"姓名"_s);
    EXPECT_EQ(name.Title().Caption(), u"姓名"_s);
}

TEST(DbGrid, OptionsMapAndRelayOnlyOnChange) {
    People p;
    p.grid.SetDataSource(&p.source);
    // dgEditing and dgAlwaysShowEditor are written together with dgRowSelect; the grid drops them
    // and keeps titles, indicator and row select.
    const TgaDBGridOptions written =
        dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgRowSelect;
    p.grid.SetOptions(written);
    EXPECT_EQ(p.grid.Options(), dgTitles | dgIndicator | dgRowSelect);
    // The grid options map onto the base grid's options: row select on, editing off.
    EXPECT_TRUE(p.grid.TgaCustomGrid::Options().testFlag(goRowSelect));
    EXPECT_FALSE(p.grid.TgaCustomGrid::Options().testFlag(goEditing));
    const int layouts = p.grid.LayoutCount();
    p.grid.SetOptions(written);
    // Writing the same set again must not trigger another layout, so LayoutCount is unchanged.
    EXPECT_EQ(p.grid.LayoutCount(), layouts) << "the same set lays nothing out";

    p.grid.SetOptions(TgaCustomDBGrid::DefaultOptions);
    // Column index 2 is grid column 3 while the indicator takes grid column 0.
    p.grid.SetSelectedIndex(2);
    EXPECT_EQ(p.grid.Col(), 3);
    // Dropping the indicator shifts the grid column to 2 but keeps the selected column index.
    p.grid.SetOptions(TgaCustomDBGrid::DefaultOptions & ~dgIndicator);
    EXPECT_EQ(p.grid.Col(), 2);
    EXPECT_EQ(p.grid.SelectedIndex(), 2);

    p.grid.SetOptions(p.grid.Options() | dgMultiSelect);
    p.ds.First();
    p.grid.SelectedRows().SetCurrentRowSelected(true);
    p.ds.Last();
    p.grid.SelectedRows().SetCurrentRowSelected(true);
    EXPECT_EQ(p.grid.SelectedRows().Count(), 2);
    // Turning multi-select off clears the selection, and turning it back on does not restore it.
    p.grid.SetOptions(p.grid.Options() & ~dgMultiSelect);
    EXPECT_EQ(p.grid.SelectedRows().Count(), 0);
    p.grid.SetOptions(p.grid.Options() | dgMultiSelect);
    EXPECT_EQ(p.grid.SelectedRows().Count(), 0);
}

TEST(DbGrid, RowsThatFitFollowTheClientArea) {
    People p;
    p.grid.SetDataSource(&p.source);
    // One title row plus one row for each of the three records.
    EXPECT_EQ(p.grid.RowCount(), 4) << "titles and three records";
    p.grid.resize(400, 60);
    // At 60 pixels at least one record row still fits, and RowCount tracks the rows shown plus the
    // title row.
    EXPECT_GE(p.grid.DbView().VisibleCount(), 1);
    EXPECT_EQ(p.grid.RowCount(), p.grid.DbView().ShownRows() + 1);
}

// The rows fit the viewport and the current row is shown whole.
void expectRowsFit(Grid& grid, const char* when) {
    // Pitch is row height plus grid line. With pitch 20, height 270 and one title row, (270 - 20)
    // / 20 gives 12 rows; the integer division drops a partial row.
    const int pitch = grid.DefaultRowHeight() + grid.GridLineWidth();
    const int height = grid.viewport()->height();
    EXPECT_EQ(grid.DbView().VisibleCount(), (height - grid.TitleRowCount() * pitch) / pitch)
        << when << ": viewport height " << height;
    EXPECT_EQ(grid.RowCount(), grid.TitleRowCount() + grid.DbView().ShownRows()) << when;
    // The current row's bottom edge, Row() * pitch + row height, must not pass the viewport, or
    // the row would be cut.
    EXPECT_LE(grid.Row() * pitch + grid.DefaultRowHeight(), height)
        << when << ": the current row is cut";
}

// As a window's page that is shown once its grid has its records: the rows are counted again
// whenever the viewport's height changes, also when a scroll bar comes with the rows, when the
// page is laid out again while it is hidden, and when a bar goes.
TEST(DbGrid, TheRowsFitTheViewportWheneverItsHeightChanges) {
    // Enough records that the vertical bar is needed at any height the page gets.
    constexpr int kRecords = 3000;
    // The second run shows a 40-pixel panel under the grid, so the grid's viewport ends up shorter
    // by that much.
    for (const bool panelShown : {false, true}) {
        SCOPED_TRACE(panelShown ? "a panel shown under the grid" : "the page as it was");
        QWidget form;
        auto* page = new QWidget(&form);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* grid = new Grid(page);
        auto* panel = new QWidget(page);
        panel->setFixedHeight(40);
        panel->hide();
        layout->addWidget(grid);
        layout->addWidget(panel);
        page->setGeometry(0, 0, 400, 300);
        form.resize(400, 300);
        // The page is hidden when the form is shown, so the grid gets its records and moves to the
        // last one while hidden.
        page->hide();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

        TClientDataSet ds;
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < kRecords; ++i)
            rows.push_back({i, u"n%1"_s.arg(i)});
        ds.SetData(packetOf({{u"Id"_s, ftInteger, 0}, {u"Name"_s, ftString, 20}}, rows));
        TDataSource source(&ds);
        grid->SetOptions(grid->Options() | dgRowSelect);
        grid->SetDataSource(&source);
        // The columns are wider than the grid.
        grid->Columns()[0].SetWidth(200);
        grid->Columns()[1].SetWidth(300);
        ds.Last();
        if (panelShown) panel->show();
        page->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(grid->verticalScrollBar()->isVisible());
        ASSERT_TRUE(grid->horizontalScrollBar()->isVisible());
        expectRowsFit(*grid, "shown");
        // After Last, TopIndex + VisibleCount reaching 3000 means the last record fills the bottom
        // row.
        EXPECT_EQ(grid->DbView().TopIndex() + grid->DbView().VisibleCount(), kRecords)
            << "the last record is the last shown row";
        EXPECT_EQ(grid->Row(), grid->RowCount() - 1);

        // The horizontal bar goes as the columns narrow.
        grid->Columns()[0].SetWidth(60);
        grid->Columns()[1].SetWidth(60);
        QCoreApplication::processEvents();
        ASSERT_FALSE(grid->horizontalScrollBar()->isVisible());
        expectRowsFit(*grid, "the horizontal bar gone");
    }
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int Paints = 0;

protected:
    // Returns false so every paint still reaches the widget; the filter only counts.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++Paints;
        return false;
    }
};

// Every delete repaints the rows, the one that empties the dataset too: its record stayed on
// screen, as the grid keeps one blank row then and so kept its row count.
TEST(DbGrid, DeletingRecordsRepaintsTheRowsDownToTheLast) {
    People p;
    p.grid.SetDataSource(&p.source);
    p.grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.grid));
    PaintCounter counter(*p.grid.viewport());
    // Deletes the three records one at a time; left is the number remaining after each delete,
    // ending with the delete that empties the dataset.
    for (int left = 2; left >= 0; --left) {
        // Pending paints are flushed before the counter is zeroed, so only paints caused by this
        // delete are counted.
        QApplication::processEvents();
        counter.Paints = 0;
        p.ds.First();
        p.ds.Delete();
        QApplication::processEvents();
        EXPECT_GT(counter.Paints, 0) << left << " records left";
    }
    // More records than rows: each delete brings the next record up.
    TClientDataSet many;
    // Fifty records exceed the rows that fit in 300 pixels, so a delete scrolls the next record
    // into view.
    many.SetData(numbered(50));
    TDataSource source(&many);
    p.grid.SetDataSource(&source);
    QApplication::processEvents();
    counter.Paints = 0;
    many.First();
    many.Delete();
    QApplication::processEvents();
    EXPECT_GT(counter.Paints, 0) << "a full page";
}

TEST(DbGrid, RecordsLoadedOntoTheLastFillTheGridAndSetItsBarOnceItHasRoom) {
    // As a window's hidden page: the grid has room for one row while its records are loaded.
    for (const int records : {3, 100}) {
        TClientDataSet ds;
        ds.SetData(numbered(records));
        TDataSource source(&ds);
        Grid grid;
        // Forty pixels leave room for one record row, as the assertion below checks, while the
        // records are loaded and Last is called.
        grid.resize(300, 40);
        grid.show();
        grid.SetDataSource(&source);
        ds.Last();
        ASSERT_EQ(grid.DbView().VisibleCount(), 1);
        grid.resize(300, 400);
        const int fit = grid.DbView().VisibleCount();
        ASSERT_GT(fit, 3);
        // Three records all fit, so TopIndex is 0, RowCount 4 and Row 3. For 100 records with fit
        // rows, TopIndex is 100 - fit and Row is fit.
        const int shown = std::min(records, fit);
        EXPECT_EQ(grid.DbView().TopIndex(), records - shown) << records;
        EXPECT_EQ(grid.RowCount(), shown + 1) << records;
        EXPECT_EQ(grid.Row(), shown) << "the last shown row is current; " << records;
        // The bar shows only while some records do not fit.
        const QScrollBar* bar = grid.verticalScrollBar();
        // The bar is forced on only when records exceed the rows that fit; otherwise it is off and
        // its range, page step and value are all 0.
        const bool scrolls = records > fit;
        const auto expectBar = [&](const char* after) {
            EXPECT_EQ(grid.verticalScrollBarPolicy(),
                      scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff)
                << records << after;
            EXPECT_EQ(bar->maximum(), scrolls ? records : 0) << records << after;
            EXPECT_EQ(bar->pageStep(), scrolls ? fit : 0) << records << after;
            EXPECT_EQ(bar->value(), scrolls ? records : 0) << records << after;
        };
        expectBar(" after growing");
        // The base grid's own bar updates leave the vertical bar as the view set it.
        grid.Columns()[0].SetWidth(grid.Columns()[0].Width() + 20);
        expectBar(" after a column width");
    }
}

TEST(DbGrid, TheCurrentCellFollowsTheRecordASortMoves) {
    People p;
    p.grid.SetDataSource(&p.source);
    p.ds.Last();
    // After Last, the third record is on grid row 3 below the title row.
    ASSERT_EQ(p.grid.Row(), 3);
    // Sorts by the first column, Id; the comment gives 2 as descending. Record 3 then moves to
    // view row 0, which is grid row 1.
    p.grid.GetDataController().SortColumn(p.grid.Columns()[0], 2);  // Id descending
    EXPECT_EQ(p.grid.DbView().CurrentRow(), 0);
    EXPECT_EQ(p.grid.Row(), 1) << "the cell is on the row of the focused record";
    EXPECT_EQ(p.grid.Columns()[0].DisplayText(), u"3"_s);
}

TEST(DbGrid, EditorOperations) {
    People p;
    p.grid.SetDataSource(&p.source);
    // Column 1 is Name, a 20-character string field, so the editor's maximum length is 20.
    p.grid.SetSelectedIndex(1);  // Name
    EXPECT_EQ(p.grid.GetEditorMaxLength(), 20);
    TgaColumn& name = p.grid.Columns()[1];
    name.SetButtonStyle(gcbsEllipsis);
    // GetEditorStyle takes grid coordinates: grid column 2 is Columns()[1], and row 1 is the first
    // record.
    EXPECT_EQ(p.grid.GetEditorStyle(2, 1), esEllipsis);
    name.SetButtonStyle(gcbsLookupList);
    name.SetPickList({u"男"_s, u"女"_s});
    EXPECT_EQ(p.grid.GetEditorStyle(2, 1), esPickList);
    // A read-only grid gives a simple editor and refuses to modify, and the dataset stays in
    // browse.
    p.grid.SetReadOnly(true);
    EXPECT_EQ(p.grid.GetEditorStyle(2, 1), esSimple);
    EXPECT_FALSE(p.grid.CanEditorModify());
    EXPECT_EQ(p.ds.State(), dsBrowse);
    p.grid.SetReadOnly(false);

    p.grid.SetSelectedIndex(0);  // Id
    // The integer Id field has no text length limit, so the maximum is 0. Asking CanEditorModify
    // on a writable grid puts the dataset into edit.
    EXPECT_EQ(p.grid.GetEditorMaxLength(), 0);
    EXPECT_TRUE(p.grid.CanEditorModify());
    EXPECT_EQ(p.ds.State(), dsEdit);
    struct Case {
        int column;
        QString text;
        QVariant stored;
    };
    // The integer column turns " 42 " into 42 and a lone "-" into 0, while the string column
    // stores its text with the spaces kept.
    const Case cases[] = {
        {0, u" 42 "_s, 42},
        {0, u"-"_s, 0},
        {1, u" 张 "_s, u" 张 "_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        p.grid.SetSelectedIndex(c.column);
        ASSERT_TRUE(p.grid.CanEditorModify());
        p.grid.SetEditorText(p.grid.Col(), p.grid.Row(), c.text);
        p.grid.PostEditor();
        EXPECT_EQ(p.ds.Field(c.column).Value(), c.stored);
    }
}

TEST(DbGrid, EditorViewAnswersForTheCurrentColumn) {
    People p;
    p.grid.SetDataSource(&p.source);
    // The grid's view is shared; cast to the data grid's view interface, it answers for the
    // selected column.
    auto view = std::dynamic_pointer_cast<IgaCustomDbGridView>(p.grid.GetView());
    ASSERT_NE(view, nullptr);
    p.grid.SetSelectedIndex(1);
    TgaColumn& name = p.grid.Columns()[1];
    name.SetDropDownRows(10);
    name.SetPickList({u"男"_s, u"女"_s});
    int clicks = 0;
    // A call for any other column would add 100, so a total of exactly 1 proves the click reached
    // the Name column.
    name.OnEditButtonClick = [&](TgaColumn& c) { clicks += &c == &name ? 1 : 100; };
    EXPECT_EQ(view->DropDownRows(), 10);
    EXPECT_EQ(view->PickList(), (QStringList{u"男"_s, u"女"_s}));
    EXPECT_FALSE(view->ReadOnly());
    ASSERT_NE(view->Field(), nullptr);
    EXPECT_EQ(view->Field()->FieldName(), u"Name"_s);
    EXPECT_TRUE(view->Field()->IsString());
    view->EditButtonClick();
    EXPECT_EQ(clicks, 1);
    // The view's ReadOnly reads the field at call time, so a later field change shows without
    // rebinding.
    p.ds.FieldByName(u"Name").SetReadOnly(true);
    EXPECT_TRUE(view->ReadOnly());
}

TEST(DbGrid, LookupColumnShowsTheResultOfItsSource) {
    TClientDataSet ds;
    ds.SetData(
        packetOf({{u"Id"_s, ftInteger, 0}, {u"Sex"_s, ftInteger, 0}}, {{1, 2}, {2, 1}, {3, 9}}));
    TDataSource source(&ds);
    auto sexes = std::make_unique<TClientDataSet>();
    sexes->SetData(packetOf({{u"Code"_s, ftInteger, 0}, {u"Text"_s, ftString, 4}},
                            {{1, u"男"_s}, {2, u"女"_s}}));
    auto sexSource = std::make_unique<TDataSource>(sexes.get());
    Grid grid;
    grid.resize(400, 300);
    grid.Columns().Add().SetFieldName(u"Id"_s);
    TgaColumn& sex = grid.Columns().Add();
    sex.SetFieldName(u"Sex"_s);
    grid.SetDataSource(&source);
    // The lookup is set after binding, with Code as the key field and Text as the shown field.
    sex.SetLookupSource(sexSource.get(), u"Code"_s, u"Text"_s);
    ASSERT_TRUE(sex.IsLookup());

    auto* controller = &grid.DbView().Controller();
    // A lookup column's controller field sorts by display text and keeps its display texts.
    EXPECT_TRUE(controller->SortByDisplayText(*sex.GetDataControllerField()));
    EXPECT_TRUE(sex.GetDataControllerField()->KeepsDisplayTexts());
    // Codes 2 and 1 show their looked-up texts; code 9 has no match and shows its own value, "9".
    const std::vector<QString> texts = {u"女"_s, u"男"_s, u"9"_s};
    for (int row = 0; row < 3; ++row) {
        grid.DbView().GoToNumber(row + 1);
        EXPECT_EQ(sex.DisplayText(), texts[static_cast<std::size_t>(row)]) << row;
    }
    grid.SetSelectedIndex(1);
    grid.DbView().First();
    sex.SetButtonStyle(gcbsLookupList);
    EXPECT_EQ(grid.GetEditorStyle(2, 1), esPickList);
    EXPECT_EQ(grid.GetEditorText(2, 1), u"女"_s);
    // A null key locates nothing.
    EXPECT_FALSE(sex.LocateLookup(VarNull()));
    // Closing the lookup set makes locating fail and turns the column back into a plain one.
    sexes->Close();
    EXPECT_FALSE(sex.LocateLookup(2));
    EXPECT_FALSE(sex.IsLookup());
    // Freeing the source clears it from the column rather than leaving a dangling pointer.
    sexSource.reset();
    EXPECT_EQ(sex.LookupSource(), nullptr) << "a freed source leaves the column";
}

TEST(DbGrid, EditingAnEmptyListAppends) {
    TClientDataSet ds;
    ds.SetData(packetOf({{u"Id"_s, ftInteger, 0}}, {}));
    TDataSource source(&ds);
    Grid grid;
    grid.resize(300, 200);
    grid.SetDataSource(&source);
    // An empty dataset still shows one blank row under the titles.
    EXPECT_EQ(grid.RowCount(), 2) << "titles and one empty row";
    grid.SetSelectedIndex(0);
    ASSERT_TRUE(grid.CanEditorModify());
    // Asking to modify on the blank row of an empty list starts an insert rather than an edit.
    EXPECT_EQ(ds.State(), dsInsert);
    grid.SetEditorText(grid.Col(), grid.Row(), u"5"_s);
    // Moving off the row finishes the edit, so the inserted 5 is posted as the only record.
    grid.DbView().GoToNumber(1);  // a move finishes the edit: the last row posts
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 1);
    EXPECT_EQ(ds.FieldByName(u"Id").AsInteger(), 5);
    // Next from the last row of an editing grid appends a new record on view row 1.
    grid.DbView().Next();  // past the last row of an editing grid: a new record
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(grid.DbView().CurrentRow(), 1);
}

TEST(DbGrid, ColumnsRebuildFromTheFieldsAndCopy) {
    People p;
    p.grid.SetDataSource(&p.source);
    // RebuildColumns builds persistent columns from every field, including the hidden Mobile. The
    // grid then counts as customized and has five grid columns, the indicator included.
    p.grid.Columns().RebuildColumns();
    EXPECT_EQ(p.ColumnNames(), (QStringList{u"Id"_s, u"Name"_s, u"Mobile"_s, u"Memo"_s}));
    EXPECT_TRUE(p.grid.Columns().Customized());
    EXPECT_EQ(p.grid.ColCount(), 5);

    Grid other;
    other.Columns().Add().SetFieldName(u"Memo"_s);
    other.Columns()[0].SetWidth(77);
    // SetColumns copies field names and widths from another grid. The copied Memo column then
    // resolves against this grid's dataset and shows "m".
    p.grid.SetColumns(other.Columns());
    EXPECT_EQ(p.ColumnNames(), (QStringList{u"Memo"_s}));
    EXPECT_EQ(p.grid.Columns()[0].Width(), 77);
    EXPECT_EQ(p.grid.Columns()[0].DisplayText(), u"m"_s);
}

TEST(DbGrid, RefusesAUnidirectionalDataset) {
    class ForwardOnly : public TClientDataSet {
    public:
        // Reports itself as forward-only, which the grid refuses to bind.
        bool IsUniDirectional() const override { return true; }
    };
    People p;
    // Multi-select is on before binding so that one selected row can show that a failed rebind
    // keeps the selection.
    p.grid.SetOptions(p.grid.Options() | dgMultiSelect);
    p.grid.SetDataSource(&p.source);
    p.grid.SelectedRows().SetCurrentRowSelected(true);
    ForwardOnly forward;
    forward.SetData(packetOf({{u"Id"_s, ftInteger, 0}}, {{1}}));
    TDataSource forwardSource(&forward);
    try {
        p.grid.SetDataSource(&forwardSource);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), SDataSetUnidirectional);
    }
    EXPECT_EQ(p.grid.DataSource(), &p.source);
    EXPECT_EQ(p.grid.RowCount(), 4);
    EXPECT_EQ(p.grid.SelectedRows().Count(), 1);
    // Binding the current source again keeps the selection as well.
    p.grid.SetDataSource(&p.source);
    EXPECT_EQ(p.grid.SelectedRows().Count(), 1);
}

TEST(DbGrid, OutlivesItsDatasetAndSource) {
    {
        auto ds = std::make_unique<TClientDataSet>();
        ds->SetData(packetOf({{u"Id"_s, ftInteger, 0}}, {{1}, {2}}));
        TDataSource source(ds.get());
        Grid grid;
        grid.SetDataSource(&source);
        // The dataset goes while its source lives; the grid falls back to one blank row and no
        // current record.
        ds.reset();
        EXPECT_EQ(grid.RowCount(), 2) << "titles and one empty row";
        EXPECT_EQ(grid.DbView().CurrentRecord(), -1);
    }
    {
        TClientDataSet ds;
        ds.SetData(packetOf({{u"Id"_s, ftInteger, 0}}, {{1}, {2}}));
        Grid grid;
        {
            TDataSource source(&ds);
            grid.SetDataSource(&source);
        }
        EXPECT_EQ(grid.DataSource(), nullptr);
        EXPECT_EQ(grid.RowCount(), 2);
    }
}

TEST(DbGrid, RecordChangeNamesTheColumnsOfTheField) {
    People p;
    // Name is bound by columns 0 and 2, so a change to Name must name both of them.
    for (const QString& name : {u"Name"_s, u"Id"_s, u"Name"_s})
        p.grid.Columns().Add().SetFieldName(name);
    p.grid.SetDataSource(&p.source);
    std::vector<std::vector<int>> calls;
    QString seen;
    p.grid.RecordChangedEvent = [&](TgaCustomDBGrid& grid, TgaDbGridColumnList& list) {
        std::vector<int> indexes;
        for (int i = 0; i < list.Count(); ++i)
            indexes.push_back(list.Items(i)->Index());
        calls.push_back(indexes);
        // Reads the field inside the handler, to show the new value is already in the field when
        // the event fires.
        seen = grid.Columns()[0].GetValueField()->AsString();
    };
    p.ds.Edit();
    p.ds.FieldByName(u"Name").SetAsString(u"新"_s);
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0], (std::vector<int>{0, 2}));
    EXPECT_EQ(seen, u"新"_s);

    // A null field stands for the whole record and names no columns.
    p.grid.RecordChanged(nullptr);
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_TRUE(calls[1].empty()) << "a change of the whole record names no column";
}

TEST(DbGrid, ScrollBarAndDeferredLayout) {
    TClientDataSet ds;
    ds.SetData(numbered(100));
    TDataSource source(&ds);
    Grid grid;
    grid.SetDataSource(&source);
    grid.resize(300, 400);
    const int fit = grid.DbView().VisibleCount();
    ASSERT_GT(fit, 1);
    EXPECT_EQ(grid.RowCount(), fit + 1);
    grid.DbView().Last();
    const QScrollBar* bar = grid.verticalScrollBar();
    // The bar counts records from 1: minimum 1, maximum 100, one page per row that fits, and the
    // value at the last record.
    EXPECT_EQ(bar->minimum(), 1);
    EXPECT_EQ(bar->maximum(), 100);
    EXPECT_EQ(bar->pageStep(), fit);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_EQ(grid.Row(), fit) << "the last shown row is current";

    const int layouts = grid.LayoutCount();
    // Two deferrals before the event loop runs queue a single layout, which runs on processEvents
    // and clears the queued flag.
    grid.DeferLayout();
    grid.DeferLayout();
    EXPECT_EQ(grid.LayoutCount(), layouts);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.LayoutCount(), layouts + 1) << "one queued layout";
    EXPECT_FALSE(grid.LayoutQueued());
}

TEST(DbGrid, LeavingCancelsAnUntouchedInsertAndPostsEdits) {
    People p;
    p.grid.SetDataSource(&p.source);
    // An appended record that nothing has touched is cancelled on leaving, so three records
    // remain.
    p.ds.Append();
    p.grid.LeaveGrid();
    EXPECT_EQ(p.ds.State(), dsBrowse);
    EXPECT_EQ(p.ds.RecordCount(), 3);

    p.grid.SetSelectedIndex(0);
    ASSERT_TRUE(p.grid.CanEditorModify());
    p.grid.SetEditorText(p.grid.Col(), p.grid.Row(), u"x"_s);
    // "x" cannot convert to the integer Id, so LeaveGrid throws and the dataset stays in edit.
    EXPECT_THROW(p.grid.LeaveGrid(), EConvertError) << "the failed post reaches the caller";
    EXPECT_EQ(p.ds.State(), dsEdit);
    p.grid.SetEditorText(p.grid.Col(), p.grid.Row(), u"8"_s);
    p.grid.LeaveGrid();
    EXPECT_EQ(p.ds.FieldByName(u"Id").AsInteger(), 8);
}

TEST(DbGrid, TitleFontFollowsTheGridFontWhileParentFont) {
    People p;
    QFont big = p.grid.font();
    big.setPointSize(big.pointSize() + 5);
    p.grid.setFont(big);
    EXPECT_EQ(p.grid.TitleFont(), big);
    QFont small = big;
    small.setPointSize(6);
    // Setting the title font directly clears ParentFont. Later grid font changes then leave the
    // title font alone.
    p.grid.SetTitleFont(small);
    EXPECT_FALSE(p.grid.ParentFont());
    p.grid.setFont(QFont());
    EXPECT_EQ(p.grid.TitleFont(), small);
}

TEST(DbGrid, ExpandingTheCurrentColumnMovesRight) {
    People p;
    p.grid.SetDataSource(&p.source);
    p.grid.SetSelectedIndex(1);
    // Expanding the current column moves the selection one column right.
    p.grid.Columns()[1].SetExpanded(true);
    EXPECT_EQ(p.grid.SelectedIndex(), 2) << "expanding moves right";
    p.grid.Columns()[1].SetExpanded(false);
    // Collapsing returns the column to the grid's default width.
    EXPECT_EQ(p.grid.Columns()[1].Width(), p.grid.DefaultColWidth());
    // Index 2 is the last column, with nothing to its right, so the selection stays.
    p.grid.Columns()[2].SetExpanded(true);
    EXPECT_EQ(p.grid.SelectedIndex(), 2) << "nothing to the right: the column stays";
}

TEST(DbGrid, ColumnOptionsWidthAndTexts) {
    TClientDataSet ds;
    ds.SetData(
        packetOf({{u"Id"_s, ftInteger, 0}, {u"Price"_s, ftFloat, 0}, {u"Note"_s, ftString, 10}},
                 {{1, 1234.5, u"x"_s}}));
    TDataSource source(&ds);
    Grid grid;
    grid.resize(400, 300);
    for (const QString& name : {u"Id"_s, u"Price"_s, u"Note"_s})
        grid.Columns().Add().SetFieldName(name);
    grid.SetDataSource(&source);

    TgaColumn& price = grid.Columns()[1];
    // Clearing every option hides the column: width -1 and no tab stop at its grid column 2.
    price.SetColumnOptions(0);
    EXPECT_EQ(price.Width(), -1);
    EXPECT_FALSE(grid.TabStop(2));
    grid.SetSelectedIndex(0);
    // Moving right from Id skips the hidden Price and lands on Note, index 2.
    grid.MoveCol(grid.Col() + 1, 1);
    EXPECT_EQ(grid.SelectedIndex(), 2) << "the hidden column is skipped";
    // Fixing the hidden column gives it the default width again.
    price.SetFixed(true);
    EXPECT_EQ(price.Width(), grid.DefaultColWidth());

    TgaColumn& id = grid.Columns()[0];
    TgaColumn& note = grid.Columns()[2];
    // Assign copies only the values assigned on the source column: Note's width is copied only
    // after it is set.
    id.Assign(note);
    EXPECT_FALSE(id.IsAssigned(cvWidth)) << "an unassigned width is not copied";
    note.SetWidth(99);
    id.Assign(note);
    EXPECT_EQ(id.Width(), 99);

    // 1234.5 through "#,##0.00" shows as "1,234.50".
    price.SetDisplayFormat(u"#,##0.00"_s);
    EXPECT_EQ(price.DisplayText(), u"1,234.50"_s);
    int handlerCalls = 0;
    grid.OnGetDisplayText = [&](TgaCustomDBGrid&, TgaColumn&, QString&) { ++handlerCalls; };
    // Hidden content shows "***" without calling OnGetDisplayText, as the zero call count
    // confirms.
    note.SetColumnOptions(note.ColumnOptions() | gcoHideContent);
    EXPECT_EQ(note.DisplayText(), u"***"_s);
    EXPECT_EQ(handlerCalls, 0);
}

// Entering a column lets the calculator recompute what the field left behind feeds.
TEST(DbGrid, EnteringAColumnRecomputesWhatTheFieldLeftFeeds) {
    TClientDataSet ds;
    TDataSource source(&ds);
    ds.SetData(
        packetOf({{u"PRICE"_s, ftFloat, 0}, {u"QTY"_s, ftFloat, 0}, {u"TOTAL"_s, ftFloat, 0}},
                 {{2.5, 4.0, VarNull()}}));
    Grid grid;
    grid.resize(400, 300);
    grid.SetDataSource(&source);
    // The definition names QTY before the colon, and TOTAL = PRICE * QTY after it. The steps below
    // show only leaving QTY triggers it.
    grid.GetDataController().GetCalculator()->Definitions().Add(u"QTY : TOTAL = PRICE * QTY"_s);
    TField& total = ds.FieldByName(u"TOTAL");
    grid.SetSelectedIndex(1);
    // Leaving QTY for PRICE records PRICE as the field being entered.
    grid.SetSelectedIndex(0);  // PRICE noted
    ds.Edit();
    ds.FieldByName(u"PRICE").SetAsFloat(3);
    // Leaving PRICE after setting it to 3 does not trigger the definition, so TOTAL stays null.
    grid.SetSelectedIndex(1);  // PRICE is no trigger
    EXPECT_TRUE(total.IsNull());
    ds.FieldByName(u"QTY").SetAsFloat(5);
    // Leaving QTY after setting it to 5 computes TOTAL = 3 * 5 = 15.
    grid.SetSelectedIndex(2);
    EXPECT_EQ(total.AsFloat(), 15.0);
}

}  // namespace
}  // namespace yb
