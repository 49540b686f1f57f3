/*
 * Checks the grid against a table of the program's real grid setups. For each entry, UseForm
 * builds a shown form over a client dataset of four records and applies the entry's options, row
 * height, read-only flag and columns. The test then checks that the settings read back, and
 * checkRelied exercises only the behaviours flagged in the entry's Relies mask. A UseForm must be
 * fully built before checkRelied runs, because the record order A, B, C, D and the current record
 * A are what every check expects. Two smaller tests cover the defaults and AddColumns.
 */
#include "lib/UIclassic/utlSMSGrid.h"

#include "DbGridTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

using RecordingGrid = test::TRecordingGrid<TSMSDbGrid>;

using test::kCommon;

TEST(SMSDbGrid, StartsWithTheFormDefaults) {
    TSMSDbGrid grid;
    EXPECT_EQ(grid.DefaultRowHeight(), 18);
    EXPECT_EQ(grid.BorderStyle(), bsSingle);
    EXPECT_EQ(grid.Color(), grid.palette().color(QPalette::Active, QPalette::Base));
    EXPECT_EQ(grid.FixedColor(), grid.palette().color(QPalette::Active, QPalette::Button));
    EXPECT_EQ(grid.focusPolicy(), Qt::StrongFocus);
    EXPECT_FALSE(grid.ReadOnly());
    // StartOptions depends on the language: Chinese adds only dgEditing to kCommon, and Korean
    // also adds dgAlwaysShowEditor.
    EXPECT_EQ(grid.Options(), TSMSDbGrid::StartOptions(QLocale::system().language()));
    EXPECT_EQ(TSMSDbGrid::StartOptions(QLocale::Chinese), kCommon | dgEditing);
    EXPECT_EQ(TSMSDbGrid::CommonOptions, kCommon);
    EXPECT_EQ(TSMSDbGrid::StartOptions(QLocale::Korean), kCommon | dgEditing | dgAlwaysShowEditor);
}

// What a grid of the program's windows relies on beside its settings.
enum Relies : unsigned {
    rlNothing = 0,
    rlCellClick = 1,     // OnCellClick with the clicked row current
    rlDblClick = 2,      // OnDblClick on a data cell
    rlEnterKey = 4,      // OnKeyPress with Enter
    rlLineText = 8,      // OnGetDisplayLineText reading hidden column 2
    rlSortDown = 16,     // ClearSorting, SortColumn(column 1, descending)
    rlSelectAll = 32,    // SelectedRows by walking the dataset
    rlDefaultDraw = 64,  // OnDrawColumnCell with DefaultDrawColumnCell
};

// One grid of the program's windows: its options, row height, read-only state, columns and
// what its window relies on.
struct GridUse {
    const char* Name;
    TgaDBGridOptions Options;
    int RowHeight;
    bool ReadOnly;
    int Columns;
    unsigned Relies;
    // Defaults to false so that most entries can omit it; only the three pickers and the two
    // report lists set it, and all of them have three columns.
    bool HiddenColumn2 = false;
};

constexpr TgaDBGridOptions kMapping = dgEditing | dgTitles | dgColumnResize | dgColLines |
                                      dgRowLines | dgTabs | dgTwoColor | dgConfirmDelete |
                                      dgCancelOnExit;
constexpr TgaDBGridOptions kMulti = kCommon | dgRowSelect | dgMultiSelect;
// The three picker grids share this mask: a double click, Enter and a line-text handler that reads
// the hidden column 2.
constexpr unsigned kPicker = rlDblClick | rlEnterKey | rlLineText;

// The test asserts exactly 18 entries, so adding or removing a grid here means updating that count
// too.
const GridUse kGrids[] = {
    {"dbGrdOrigin", kCommon | dgRowSelect, 18, true, 10, rlNothing},
    {"dgGrdSetting", kMapping, 18, false, 2, rlDefaultDraw | rlEnterKey},
    {"dbgResult", kMulti, 24, true, 3, rlSelectAll},
    {"ChargeInfo.Grid", kCommon, 22, false, 3, rlNothing},
    {"grdResult", kCommon, 24, false, 2, rlSortDown},
    {"grdEmployee", kCommon | dgRowSelect, 21, true, 3, kPicker, true},
    {"grdPartners", kCommon | dgRowSelect, 21, true, 3, kPicker, true},
    {"grdGoods", kCommon | dgRowSelect, 21, true, 3, kPicker, true},
    {"ChildAccount.Grid", kCommon | dgEditing, 24, true, 3, rlDblClick},
    {"grdReportList.Goods", kMulti, 24, true, 3, rlCellClick, true},
    {"grdReportList.Work", kMulti, 24, true, 3, rlCellClick, true},
    {"grdAlertList.Sale", kMulti, 24, true, 3, rlCellClick},
    {"grdAlertList.Store", kMulti, 24, true, 3, rlCellClick},
    {"grdAlertList.ReceiveFee", kMulti, 24, true, 3, rlCellClick},
    {"grdAlertList.Stock", kMulti, 24, true, 3, rlCellClick},
    {"grdInvestigate", kCommon, 24, false, 3, rlNothing},
    {"grdSign", kCommon, 24, false, 1, rlNothing},
    {"grdTemplates", kMulti, 24, true, 1, rlNothing},
};

// A shown form with the grid of one use over F0 (text), F1 (integer), F2 (Boolean) and more
// texts; the records A 3, B 7, C 3, D 1 are appended in this order.
struct UseForm {
    QWidget form;
    TClientDataSet ds;
    TDataSource source{&ds};
    RecordingGrid* grid = new RecordingGrid(&form);

    explicit UseForm(const GridUse& use) {
        TFieldDefList defs{
            {u"F0"_s, ftString, 10}, {u"F1"_s, ftInteger, 0}, {u"F2"_s, ftBoolean, 0}};
        // Columns beyond the first three get extra text fields F3, F4 and so on, so every grid
        // column has a field; with one or two columns no field is added, but F0 to F2 still exist.
        for (int i = 3; i < use.Columns; ++i)
            defs.push_back({u"F%1"_s.arg(i), ftString, 10});
        ds.SetData(test::PacketOf(defs, {}));
        grid->SetOptions(use.Options);
        grid->SetDefaultRowHeight(use.RowHeight);
        grid->SetReadOnly(use.ReadOnly);
        for (int i = 0; i < use.Columns; ++i) {
            TgaColumn& column = grid->Columns().Add();
            column.SetFieldName(u"F%1"_s.arg(i));
            column.SetWidth(60);
        }
        // Only the column is hidden; field F2 stays in the dataset, so OnGetDisplayLineText can
        // still read its Boolean.
        if (use.HiddenColumn2) grid->Columns()[2].SetVisible(false);
        grid->resize(700, 300);
        form.resize(720, 320);
        form.show();
        QApplication::setActiveWindow(&form);
        grid->SetDataSource(&source);
        for (const auto& [name, votes] : {std::pair{u"A"_s, 3}, std::pair{u"B"_s, 7},
                                          std::pair{u"C"_s, 3}, std::pair{u"D"_s, 1}}) {
            ds.Append();
            ds.FieldByName(u"F0").SetAsString(name);
            ds.FieldByName(u"F1").SetAsInteger(votes);
            // Only record A has F2 true, which the line-text check later turns into the text
            // "1..".
            ds.FieldByName(u"F2").SetAsBoolean(name == u"A");
            ds.Post();
        }
        // Going back to the first record makes A current; processEvents lets the show and the
        // focus change take effect before any check runs.
        ds.First();
        grid->setFocus();
        QCoreApplication::processEvents();
    }
    // Converts a data column to a grid column; when the indicator offset is 1, data column 1 is
    // grid column 2.
    int Col(int dataCol) const { return dataCol + grid->IndicatorOffset(); }
    QPoint Cell(int dataCol, int dataRow) const {
        // Title rows are skipped the same way, so data row 2 under one title row is grid row 3.
        return grid->GetCellRect(Col(dataCol), dataRow + grid->TitleRowCount()).center();
    }
};

void checkRelied(const GridUse& use, UseForm& f) {
    RecordingGrid& grid = *f.grid;
    if ((use.Relies & rlSortDown) != 0) {
        grid.GetDataController().ClearSorting();
        // The 2 asks for a descending sort on F1. Votes 3, 7, 3, 1 give B 7, A 3, C 3, D 1, so A
        // before C shows that the tie keeps append order.
        grid.GetDataController().SortColumn(grid.Columns()[1], 2);
        grid.Render();
        EXPECT_EQ(grid.TextsIn(f.Col(0)), (QStringList{u"B"_s, u"A"_s, u"C"_s, u"D"_s}));
        // Grid column 0 is expected to number the displayed rows 1 to 4 after the sort.
        EXPECT_EQ(grid.TextsIn(0), (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}));
    }
    if ((use.Relies & rlSelectAll) != 0) {
        // Walks every record and marks or unmarks it, with the controls disabled so the moving
        // current record does not refresh the grid at each step.
        const auto selectAll = [&f](bool on) {
            f.ds.DisableControls();
            for (f.ds.First(); !f.ds.Eof(); f.ds.Next())
                f.grid->SelectedRows().SetCurrentRowSelected(on);
            f.ds.EnableControls();
        };
        selectAll(true);
        // Asserted rather than expected, so the bookmark loop below never runs on a wrong count.
        ASSERT_EQ(grid.SelectedRows().Count(), f.ds.RecordCount());
        QStringList chosen;
        for (int i = 0; i < grid.SelectedRows().Count(); ++i) {
            // Each stored bookmark is revisited; reading A to D back shows that the selection
            // keeps the order of the walk.
            f.ds.GotoBookmark(grid.SelectedRows().Items(i));
            chosen << f.ds.FieldByName(u"F0").AsString();
        }
        EXPECT_EQ(chosen, (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
        selectAll(false);
        EXPECT_EQ(grid.SelectedRows().Count(), 0);
    }
    if ((use.Relies & rlLineText) != 0) {
        grid.OnGetDisplayLineText = [g = &grid](TgaCustomDBGrid&, QString& t) {
            // Reads the value field of the hidden column 2 for the row being drawn; only A is
            // true, so only the first line gets "..".
            if (g->Columns()[2].GetValueField()->AsBoolean()) t += u".."_s;
        };
        grid.Render();
        EXPECT_EQ(grid.TextsIn(0), (QStringList{u"1.."_s, u"2"_s, u"3"_s, u"4"_s}));
    }
    if ((use.Relies & rlDefaultDraw) != 0) {
        grid.OnDrawColumnCell = [](TgaCustomDBGrid& g, const QRect& rect, int dataCol,
                                   TgaColumn& column, TgaGridDrawState state) {
            // The brush is set before DefaultDrawColumnCell, so the default drawing must keep a
            // brush already on the canvas. The pixel inside the F1 cell of data row 2 and the last
            // recorded text both come out yellow.
            g.Canvas().setBrush(QColor(Qt::yellow));
            g.DefaultDrawColumnCell(rect, dataCol, column, state);
        };
        const QImage image = grid.Render();
        const QRect cell = grid.GetCellRect(f.Col(1), grid.TitleRowCount() + 2);
        EXPECT_EQ(image.pixelColor(cell.left() + 1, cell.bottom() - 1), QColor(Qt::yellow));
        EXPECT_EQ(grid.Texts.back().Brush, QColor(Qt::yellow));
    }
    if ((use.Relies & rlCellClick) != 0) {
        QString seen;
        TgaColumn* column = nullptr;
        grid.OnCellClick = [&](TgaColumn& c) {
            seen = f.ds.FieldByName(u"F0").AsString();
            column = &c;
        };
        // Clicks data column 1 on data row 2, which holds record C. The handler must see C already
        // current and get the column object at index 1.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, f.Cell(1, 2));
        EXPECT_EQ(seen, u"C"_s);
        EXPECT_EQ(column, &grid.Columns()[1]);
    }
    if ((use.Relies & rlDblClick) != 0) {
        int doubleClicks = 0;
        grid.OnDblClick = [&](TgaCustomGrid&) { ++doubleClicks; };
        // As the platform delivers it: press, release, double click, release.
        const QPoint at = f.Cell(0, 1);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, QPointF(at), QPointF(grid.viewport()->mapToGlobal(at)),
                          Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
            QApplication::sendEvent(grid.viewport(), &e);
        }
        // The full sequence must raise OnDblClick exactly once, and record B on data row 1 must
        // end up current.
        EXPECT_EQ(doubleClicks, 1);
        EXPECT_EQ(f.ds.FieldByName(u"F0").AsString(), u"B"_s);
    }
    if ((use.Relies & rlEnterKey) != 0) {
        std::vector<QChar> keys;
        grid.OnKeyPress = [&](TgaCustomGrid&, QChar& key) { keys.push_back(key); };
        QTest::keyClick(&grid, Qt::Key_Return);
        // Return reaches OnKeyPress as the carriage-return character.
        EXPECT_EQ(keys, std::vector<QChar>{QChar(u'\r')});
    }
}

TEST(SMSDbGrid, TheProgramsGridsReadTheirSettingsBackAndDoWhatTheirWindowsRelyOn) {
    ASSERT_EQ(std::size(kGrids), 18U);
    for (const GridUse& use : kGrids) {
        SCOPED_TRACE(use.Name);
        UseForm f(use);
        RecordingGrid& grid = *f.grid;
        // Row-select grids drop dgEditing and dgAlwaysShowEditor, so the expected value removes
        // them; every other option must read back as set.
        const TgaDBGridOptions expected =
            (use.Options & dgRowSelect) != 0
                ? static_cast<TgaDBGridOptions>(use.Options & ~(dgEditing | dgAlwaysShowEditor))
                : use.Options;
        EXPECT_EQ(grid.Options(), expected);
        EXPECT_EQ(grid.DefaultRowHeight(), use.RowHeight);
        EXPECT_EQ(grid.ReadOnly(), use.ReadOnly);
        EXPECT_EQ(grid.Columns().Count(), use.Columns);
        // The grid has one fixed column exactly when dgIndicator is in the entry's options.
        EXPECT_EQ(grid.FixedCols(), (use.Options & dgIndicator) != 0 ? 1 : 0);
        // The pickers switch multi-selection off before they are shown.
        grid.SetOptions(grid.Options() - dgMultiSelect);
        EXPECT_EQ(grid.Options() & dgMultiSelect, 0);
        // The options are restored before rendering, so the later checks run with the entry's own
        // settings.
        grid.SetOptions(expected);
        grid.Render();
        // Unsorted, the first data column shows the records in append order.
        EXPECT_EQ(grid.TextsIn(f.Col(0)), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
        checkRelied(use, f);
    }
}

TEST(SMSDbGrid, ColumnsComeFromTheirSetups) {
    TSMSDbGrid grid;
    grid.Columns().Add().SetFieldName(u"Plain"_s);
    // Each setup gives a field name, a caption and an optional width. Money omits the width, so it
    // must get the same default width as the Plain column.
    grid.AddColumns({{u"Card", u"卡号", 101}, {u"Money", u"金额"}});
    ASSERT_EQ(grid.Columns().Count(), 3);
    EXPECT_EQ(grid.Columns()[1].FieldName(), u"Card"_s);
    EXPECT_EQ(grid.Columns()[1].Title().Caption(), u"卡号"_s);
    EXPECT_EQ(grid.Columns()[1].Width(), 101);
    EXPECT_EQ(grid.Columns()[2].Title().Caption(), u"金额"_s);
    EXPECT_EQ(grid.Columns()[2].Width(), grid.Columns()[0].Width());
}

}  // namespace
}  // namespace yb
