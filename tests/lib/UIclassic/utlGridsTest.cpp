/*
 * Tests the grid's layout, hit testing, line counts, painting and scrolling on TRecordingGrid, a
 * TgaCustomGrid subclass that records each painted cell, counts row-height lookups, records column
 * moves and can make size changes throw. The GridTest fixture puts a 10 x 100 grid on a shown form
 * and resizes it until the viewport is exactly 300 x 200. The pixel numbers therefore rest on a
 * default width of 64, a default height of 18 and a one-pixel line after each cell: column 1 spans
 * 65 to 129. Render clears Painted before each grab, so Find sees only the last paint.
 */
#include "lib/UIclassic/utlEditer.h"
#include "lib/UIclassic/utlGrids.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// Colours as 8-bit RGB, as the rendered image holds them.
QRgb Pixel(const QImage& image, int x, int y) {
    // RGB_MASK drops the alpha byte, so pixels compare by colour alone.
    return image.pixel(x, y) & RGB_MASK;
}
QRgb Rgb(const QColor& color) {
    return color.rgb() & RGB_MASK;
}

using Edges = std::tuple<int, int, int, int>;  // left, top, right, bottom (far edges)
// Gives far edges as x + width, one past QRect::right(). An empty rectangle becomes all zeros, so
// clipped-away cells compare equal.
Edges EdgesOf(const QRect& r) {
    if (r.isEmpty()) return {0, 0, 0, 0};
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

// A grid that records what it paints and counts the heights it is asked for.
class TRecordingGrid : public TgaCustomGrid {
public:
    using TgaCustomGrid::ChangeLineCount;
    using TgaCustomGrid::GetColumnWidth;
    using TgaCustomGrid::TgaCustomGrid;
    // Runs inside const code, so the counter is mutable. The count measures how much layout work a
    // call does.
    int GetRowHeight(int index) const override {
        ++HeightCalls;
        return TgaCustomGrid::GetRowHeight(index);
    }
    using TgaCustomGrid::HitTestSizing;

    struct Cell {
        int Column, Row;
        QRect Rect;
        TgaGridDrawState State;
    };
    std::vector<Cell> Painted;
    std::vector<std::pair<int, int>> MovedColumns;
    bool FailSizeChange = false;
    bool InvalidateWhilePainting = false;
    int Paints = 0;
    mutable long long HeightCalls = 0;

    // Returns the first record of that cell, or null when the last paint did not reach it.
    const Cell* Find(int column, int row) const {
        for (const Cell& c : Painted)
            if (c.Column == column && c.Row == row) return &c;
        return nullptr;
    }

protected:
    std::unique_ptr<TgaInplaceEdit> CreateInplaceEditor() override { return nullptr; }
    void PaintCell(int column, int row, const QRect& rect, TgaGridDrawState state) override {
        Painted.push_back({column, row, rect, state});
        // Asks for a repaint from inside the paint, so the grid must drop the request.
        if (InvalidateWhilePainting) InvalidateGrid();
    }
    void paintEvent(QPaintEvent* event) override {
        ++Paints;
        TgaCustomGrid::paintEvent(event);
    }
    void ColumnMoved(int from, int to) override { MovedColumns.emplace_back(from, to); }
    void SizeChanged(int, int) override {
        // Throwing here lets the tests check that a refused size change leaves the counts, widths
        // and heights as they were.
        if (FailSizeChange) throw EgaInvalidGridOperation(u"size refused"_s);
    }
};

// Fixture G: 10 x 100 cells, one fixed column and row, defaults, client 300 x 200, on a
// shown form.
class GridTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<QWidget>();
        // The form owns the grid, so destroying form_ deletes it; grid_ is never deleted directly.
        grid_ = new TRecordingGrid(form_.get());  // owned by the form
        grid_->SetColCount(10);
        grid_->SetRowCount(100);
        form_->resize(800, 600);
        form_->show();
        // On a display server a window paints only once it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
        SetClient(300, 200);
    }

    // Showing or hiding the scroll bars changes the viewport, so the grid is resized by the
    // shortfall and checked again, up to four times. For example, a 290-wide viewport when 300 is
    // wanted widens the grid by 10.
    void SetClient(int width, int height) {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();  // the bars show and hide through the queue
            const QSize port = grid_->viewport()->size();
            if (port == QSize(width, height)) break;
            grid_->resize(grid_->width() + width - port.width(),
                          grid_->height() + height - port.height());
        }
        ASSERT_EQ(grid_->viewport()->size(), QSize(width, height));
    }

    // Grabbing the viewport paints it, which refills Painted with just this paint.
    QImage Render() {
        grid_->Painted.clear();
        return grid_->viewport()->grab().toImage();
    }

    // Returns the message of an EgaInvalidGridOperation, or "no error" if none is thrown. Other
    // exceptions pass through.
    std::string Error(const std::function<void()>& code) {
        try {
            code();
        } catch (const EgaInvalidGridOperation& e) {
            return e.Message().toStdString();
        }
        return "no error";
    }

    // A snapshot of counts, current cell and column widths, compared before and after a rejected
    // call.
    auto State() const {
        return std::make_tuple(grid_->ColCount(), grid_->RowCount(), grid_->FixedCols(),
                               grid_->FixedRows(), grid_->FrozenCols(), grid_->Col(), grid_->Row(),
                               grid_->WriteColWidths());
    }

    std::unique_ptr<QWidget> form_;
    TRecordingGrid* grid_ = nullptr;
};

TEST(GridCreationTest, DefaultsOfANewGrid) {
    TRecordingGrid grid;
    EXPECT_EQ(grid.ColCount(), 5);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.Options(), TgaGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine |
                                             goHorzLine | goRangeSelect));
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.Row(), 1);
    EXPECT_EQ(grid.Anchor(), (TgaCoord{1, 1}));
    EXPECT_EQ(grid.LeftCol(), 1);
    EXPECT_EQ(grid.TopRow(), 1);
    // A new grid is 320 x 90 with five columns and five rows, and rows default to 18 pixels.
    EXPECT_EQ(grid.size(), QSize(320, 90));
    EXPECT_EQ(grid.GetRowHeight(-1), 18);
    EXPECT_EQ(grid.FixedColor(), grid.palette().color(QPalette::Button));
    EXPECT_EQ(grid.Color(), grid.palette().color(QPalette::Base));
    EXPECT_NE(grid.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(grid.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    static_assert(goThumbTracking == 1 << 14 && goFixedVertLine == 1);
}

// Sizes never come from outside the stored widths and heights.
TEST(GridCreationTest, ExtentsOutsideTheArraysHaveDefaults) {
    TRecordingGrid grid;
    EXPECT_EQ(grid.GetColumnWidth(-1), 64);
    EXPECT_EQ(grid.GetRowHeight(-3), 18);
    // Only row 2 is given its own height. Negative and out-of-range rows keep the default.
    grid.SetRowHeight(2, 30);
    EXPECT_EQ(grid.GetRowHeight(2), 30);
    EXPECT_EQ(grid.GetRowHeight(-1), 18);
    EXPECT_EQ(grid.GetRowHeight(-2), 18);
    EXPECT_EQ(grid.GetRowHeight(5), 18);
    grid.SetColWidth(0, 10);
    EXPECT_EQ(grid.GetColumnWidth(-2), 64);
    // A new default height replaces row 2's stored 30 as well: it now reads 24.
    grid.SetDefaultRowHeight(24);
    EXPECT_EQ(grid.GetRowHeight(2), 24);
    EXPECT_EQ(grid.GetRowHeight(-1), 24);
}

TEST_F(GridTest, LayoutFollowsTheClient) {
    auto summary = [](const TgaAxisLayout& a) {
        return std::make_tuple(a.FixedBoundary, a.GridBoundary, a.LastFullVisibleCell,
                               a.FullVisBoundary);
    };
    // Columns: the fixed boundary is 65 (64 plus a line), and three columns of 65 fit fully,
    // ending at 260. Rows: the boundary is 19, and nine rows of 19 end at 190.
    EXPECT_EQ(summary(grid_->CalcColAxis()), std::make_tuple(65, 300, 3, 260));
    EXPECT_EQ(summary(grid_->CalcRowAxis()), std::make_tuple(19, 200, 9, 190));
    SetClient(400, 200);
    // At 400 wide, five columns end at 390. At 325, four end exactly at the edge, so the fourth
    // counts as fully visible.
    EXPECT_EQ(summary(grid_->CalcColAxis()), std::make_tuple(65, 400, 5, 390));
    SetClient(325, 200);
    EXPECT_EQ(summary(grid_->CalcColAxis()), std::make_tuple(65, 325, 4, 325));
    grid_->SetFixedCols(2);
    grid_->SetFrozenCols(1);
    // With two fixed columns and one frozen, the fixed area ends at 130 and the band of non-frozen
    // fixed columns ends at 65.
    EXPECT_EQ(grid_->CalcColAxis().FixedBoundary, 130);
    EXPECT_EQ(grid_->CalcColAxis().FixedBandBoundary, 65);
}

TEST_F(GridTest, PointsAndCellRectangles) {
    // The line after a cell belongs to that cell, so (64, 18) is still (0, 0). Points outside the
    // client give (-1, -1).
    EXPECT_EQ(grid_->MouseCoord(64, 18), (TgaCoord{0, 0}));
    EXPECT_EQ(grid_->MouseCoord(65, 19), (TgaCoord{1, 1}));
    EXPECT_EQ(grid_->MouseCoord(299, 199), (TgaCoord{4, 10}));
    EXPECT_EQ(grid_->MouseCoord(700, 50), (TgaCoord{-1, -1}));
    EXPECT_EQ(EdgesOf(grid_->GetCellRect(1, 1)), Edges(65, 19, 129, 37));
    // Column 4 is clipped at the client edge, 300, and column 5 is off the page, so its rectangle
    // is empty.
    EXPECT_EQ(EdgesOf(grid_->GetCellRect(4, 1)), Edges(260, 19, 300, 37));
    EXPECT_TRUE(grid_->GetCellRect(5, 1).isEmpty());
    EXPECT_EQ(EdgesOf(grid_->ScreenRect({1, 1, 9, 99}, false)), Edges(65, 19, 300, 200));

    grid_->SetTopLeft(3, 50);
    EXPECT_EQ(grid_->MouseCoord(65, 19), (TgaCoord{3, 50}));
    // After scrolling to (3, 50), y 100 lies in the fifth row band (95 to 113), which is row 54.
    EXPECT_EQ(grid_->MouseCoord(64, 100), (TgaCoord{0, 54}));
    EXPECT_TRUE(grid_->GetCellRect(1, 1).isEmpty());
    // Column 2 is scrolled off, so the range starts at 65. Columns 3 and 4 end at 194.
    EXPECT_EQ(EdgesOf(grid_->ScreenRect({2, 50, 4, 50}, false)), Edges(65, 19, 194, 37));
}

TEST_F(GridTest, SizingHitTest) {
    auto hit = [&](int x, int y) {
        const TgaSizingInfo s =
            grid_->HitTestSizing(x, y, grid_->CalcColAxis(), grid_->CalcRowAxis());
        return std::make_tuple(s.State, s.Index, s.Position, s.Offset);
    };
    using H = std::tuple<TgaGridState, int, int, int>;
    // Sizing is found only with goColSizing and only in the title row, within 3 pixels either side
    // of a border. At 126 the offset to the border at 129 is 3, at 132 it is -3, and 125 and 133
    // miss.
    EXPECT_EQ(std::get<0>(hit(126, 5)), gsNormal);  // no sizing option
    grid_->SetOptions(grid_->Options() | goColSizing);
    EXPECT_EQ(hit(126, 5), H(gsColSizing, 1, 129, 3));
    EXPECT_EQ(hit(132, 5), H(gsColSizing, 1, 129, -3));
    EXPECT_EQ(hit(125, 5), H(gsNormal, -1, 0, 0));
    EXPECT_EQ(hit(133, 5), H(gsNormal, -1, 0, 0));
    // Column 4's border is clipped to 300, so x 298 hits it with offset 2.
    EXPECT_EQ(hit(298, 5), H(gsColSizing, 4, 300, 2));
    EXPECT_EQ(hit(126, 25), H(gsNormal, -1, 0, 0));
    grid_->SetOptions(grid_->Options() | goRowSizing);
    // Row 1's border is at 37, so a point at y 36 is 1 pixel above it.
    EXPECT_EQ(hit(30, 36), H(gsRowSizing, 1, 37, 1));
}

TEST_F(GridTest, CountsAndTheirErrors) {
    grid_->SetRow(50);
    // Shrinking to 3 rows pulls the current row and the anchor from 50 to 2, the last row.
    grid_->SetRowCount(3);
    EXPECT_EQ(grid_->Row(), 2);
    EXPECT_EQ(grid_->Anchor().Y, 2);
    grid_->SetRowCount(100);

    const auto before = State();
    EXPECT_EQ(Error([&] { grid_->SetFixedCols(10); }),
              "Fixed column count must be less than column count");
    EXPECT_EQ(Error([&] { grid_->SetFixedRows(-1); }), "Grid index out of range");
    EXPECT_EQ(Error([&] { grid_->SetFixedRows(100); }),
              "Fixed row count must be less than row count");
    // Frozen columns are limited by the fixed count, so the error names fixed columns.
    EXPECT_EQ(Error([&] { grid_->SetFrozenCols(2); }),
              "Fixed column count must be less than column count");
    EXPECT_EQ(Error([&] { grid_->SetColWidth(10, 5); }), "Grid index out of range");
    EXPECT_EQ(Error([&] { grid_->MoveCurrentCell(10, 1, true, true); }), "Grid index out of range");
    // Each rejected setter throws before it changes anything.
    EXPECT_EQ(State(), before);

    grid_->SetColWidth(2, 30);
    const auto withWidths = State();
    EXPECT_EQ(Error([&] { grid_->SetColCount(MaxExtentsCount + 1); }),
              "Grid too large for operation");
    EXPECT_EQ(State(), withWidths);

    grid_->FailSizeChange = true;
    EXPECT_EQ(Error([&] { grid_->SetColCount(4); }), "size refused");
    EXPECT_EQ(State(), withWidths);
    grid_->FailSizeChange = false;

    grid_->FocusCell(3, 50, true);
    // A column count of 0 is raised to one column, fixed columns go to 0, the current and left
    // columns go to 0, and the row is kept.
    grid_->SetColCount(0);
    EXPECT_EQ(grid_->ColCount(), 1);
    EXPECT_EQ(grid_->FixedCols(), 0);
    EXPECT_EQ(grid_->Col(), 0);
    EXPECT_EQ(grid_->Row(), 50);  // the row stays
    EXPECT_EQ(grid_->LeftCol(), 0);
}

// A lower fixed count takes the frozen count down with it.
TEST_F(GridTest, FrozenColumnsFollowTheFixedCount) {
    grid_->SetFixedCols(4);
    grid_->SetFrozenCols(3);
    // Lowering the fixed count to 2 cuts the frozen count from 3 to 2. Cutting the columns to 2
    // then forces one fixed column and one frozen, and that frozen column 0 is still painted.
    grid_->SetFixedCols(2);
    EXPECT_EQ(grid_->FrozenCols(), 2);
    grid_->SetColCount(2);
    EXPECT_EQ(grid_->FixedCols(), 1);
    EXPECT_EQ(grid_->FrozenCols(), 1);
    EXPECT_EQ(grid_->CalcColAxis().FirstFrozenCell, 0);
    Render();
    EXPECT_NE(grid_->Find(0, 1), nullptr);
}

TEST_F(GridTest, LinesRemovedWithTheCurrentOneAtTheEnd) {
    grid_->SetRow(98);
    // Removing rows 97 to 99 with row 98 current leaves 97 rows, and the current row moves to the
    // new last row, 96.
    grid_->ChangeLineCount(97, -3, true);
    EXPECT_EQ(grid_->RowCount(), 97);
    EXPECT_EQ(grid_->Row(), 96);  // the new last line
    grid_->SetRow(40);
    // Inserting 5 rows at 10 shifts row 40 to 45. Removing 10 at 20 shifts it back to 35.
    grid_->ChangeLineCount(10, 5, true);
    EXPECT_EQ(grid_->Row(), 45);
    grid_->ChangeLineCount(20, -10, true);
    EXPECT_EQ(grid_->Row(), 35);
    grid_->ChangeLineCount(30, -10, true);
    EXPECT_EQ(grid_->Row(), 30);  // among the removed: the first line after them
    // Removing 30 of 82 rows from index 80 throws and leaves the count. A refused size change
    // keeps both the count and the stored height.
    EXPECT_EQ(Error([&] { grid_->ChangeLineCount(80, -30, true); }),
              "Too many rows or columns deleted");
    EXPECT_EQ(grid_->RowCount(), 82);
    grid_->SetRowHeight(5, 40);
    grid_->FailSizeChange = true;
    EXPECT_EQ(Error([&] { grid_->ChangeLineCount(3, 2, true); }), "size refused");
    EXPECT_EQ(grid_->RowCount(), 82);
    EXPECT_EQ(grid_->GetRowHeight(5), 40);
}

TEST_F(GridTest, PaintingFrozenColumnsAndRowSelection) {
    grid_->SetFixedCols(2);
    grid_->SetFrozenCols(1);
    grid_->SetOptions(grid_->Options() | goRowSelect);
    grid_->setFocus();
    QImage image = Render();
    const QPalette& pal = grid_->palette();

    const auto* title = grid_->Find(1, 0);
    ASSERT_NE(title, nullptr);
    // The title cell is drawn with the fixed state. Under goRowSelect the frozen column's cell is
    // selected but not focused.
    EXPECT_EQ(title->State, TgaGridDrawState(gddFixed));
    EXPECT_EQ(Pixel(image, 100, 9), Rgb(grid_->FixedColor()));
    const auto* frozen = grid_->Find(1, 1);
    ASSERT_NE(frozen, nullptr);
    EXPECT_EQ(frozen->State, TgaGridDrawState(gddSelected));
    EXPECT_EQ(Pixel(image, 100, 28), Rgb(pal.color(QPalette::Highlight)));
    const auto* current = grid_->Find(2, 1);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->State, TgaGridDrawState(gddSelected | gddFocused));
    // Lines at the fixed-area edges (x 64 and 129) are black, while the line after column 2 at x
    // 194 is light grey.
    EXPECT_EQ(Pixel(image, 129, 100), Rgb(QColor(Qt::black)));
    EXPECT_EQ(Pixel(image, 194, 100), Rgb(QColor(192, 192, 192)));
    EXPECT_EQ(Pixel(image, 64, 100), Rgb(QColor(Qt::black)));
    // 3-D edges of a title cell: light left and top, dark right and bottom.
    EXPECT_EQ(Pixel(image, 65, 9), Rgb(pal.color(QPalette::Light)));
    EXPECT_EQ(Pixel(image, 128, 9), Rgb(pal.color(QPalette::Dark)));
    EXPECT_EQ(Pixel(image, 100, 17), Rgb(pal.color(QPalette::Dark)));

    grid_->SetColor(QColor(192, 192, 192));
    image = Render();
    // When the grid colour equals the line grey, the line is drawn darker so that it stays
    // visible.
    EXPECT_EQ(Pixel(image, 194, 100), Rgb(QColor(128, 128, 128)));

    grid_->SetOptions(grid_->Options() & ~TgaGridOptions(goVertLine));
    image = Render();
    // Without goVertLine the line's pixel shows the grid colour, but column 3 still starts at 195.
    EXPECT_EQ(Pixel(image, 194, 100), Rgb(grid_->Color()));
    ASSERT_NE(grid_->Find(3, 5), nullptr);
    EXPECT_EQ(grid_->Find(3, 5)->Rect.x(), 195);

    grid_->SetOptions(grid_->Options() | goVertLine);
    grid_->SetColor(Qt::white);
    // A zero-width column is neither painted nor given a line, so column 4 starts at 196.
    grid_->SetColWidth(3, 0);
    image = Render();
    EXPECT_EQ(grid_->Find(3, 5), nullptr);
    EXPECT_EQ(Pixel(image, 194, 100), Rgb(QColor(192, 192, 192)));
    EXPECT_EQ(Pixel(image, 195, 100), Rgb(QColor(Qt::white)));  // no line for column 3
    EXPECT_EQ(grid_->Find(4, 5)->Rect.x(), 196);

    // Without default drawing the cells start in the grid colour, titles too.
    grid_->SetDefaultDrawing(false);
    grid_->SetColor(Qt::red);
    image = Render();
    EXPECT_EQ(Pixel(image, 100, 9), Rgb(Qt::red));
    EXPECT_EQ(Pixel(image, 250, 100), Rgb(Qt::red));
    EXPECT_EQ(Pixel(image, 194, 100), Rgb(QColor(192, 192, 192)));
}

TEST_F(GridTest, PaintingTheFocusedCellAndARange) {
    grid_->setFocus();
    grid_->SetColor(Qt::white);
    const QColor highlight = grid_->palette().color(QPalette::Highlight);
    QImage image = Render();
    EXPECT_EQ(grid_->Find(1, 1)->State, TgaGridDrawState(gddSelected | gddFocused));
    // Without goDrawFocusSelected the focused cell keeps the grid colour instead of the highlight.
    EXPECT_EQ(Pixel(image, 100, 28), Rgb(QColor(Qt::white)));
    // The dotted focus frame inverts every other pixel of the cell's edge.
    EXPECT_NE(Pixel(image, 65, 19), Pixel(image, 66, 19));
    // The two neighbouring edge pixels XOR to white, so one is the inverse of the other.
    EXPECT_EQ(Pixel(image, 65, 19) ^ Pixel(image, 66, 19), Rgb(Qt::white));
    EXPECT_NE(Pixel(image, 128, 27), Pixel(image, 128, 28));

    grid_->MoveAnchorCell({3, 3});
    image = Render();
    // With the anchor at (3, 3), the range from (1, 1) is highlighted except the focused cell.
    // Column 4 is outside it.
    EXPECT_EQ(Pixel(image, 180, 60), Rgb(highlight));  // (2, 3)
    EXPECT_EQ(Pixel(image, 100, 28), Rgb(QColor(Qt::white)));
    EXPECT_EQ(grid_->Find(3, 3)->State, TgaGridDrawState(gddSelected));
    EXPECT_EQ(grid_->Find(4, 3)->State, TgaGridDrawState());

    grid_->SetOptions(grid_->Options() | goDrawFocusSelected);
    image = Render();
    EXPECT_EQ(Pixel(image, 100, 28), Rgb(highlight));

    grid_->SetOptions(grid_->Options() | goEditing);
    // In editor mode the current cell is left unpainted.
    grid_->SetEditorMode(true);
    Render();
    EXPECT_EQ(grid_->Find(1, 1), nullptr);
    EXPECT_NE(grid_->Find(2, 1), nullptr);
}

// Mirroring under right-to-left reading moves the rectangles; the painter is not mirrored.
TEST_F(GridTest, RightToLeftMirrorsRectangles) {
    grid_->setLayoutDirection(Qt::RightToLeft);
    // Each x becomes 300 minus x, so column 1 spans 171 to 235 and the fixed column sits at the
    // right.
    EXPECT_EQ(EdgesOf(grid_->GetCellRect(1, 1)), Edges(300 - 129, 19, 300 - 65, 37));
    EXPECT_EQ(grid_->MouseCoord(299, 100), (TgaCoord{0, 5}));
    EXPECT_EQ(grid_->MouseCoord(300 - 70, 100), (TgaCoord{1, 5}));
    const QImage image = Render();
    EXPECT_EQ(grid_->Find(1, 5)->Rect, grid_->GetCellRect(1, 5));
    EXPECT_EQ(Pixel(image, 270, 100), Rgb(grid_->FixedColor()));
    EXPECT_EQ(Pixel(image, 300 - 65, 100), Rgb(QColor(Qt::black)));  // fixed column's line
}

// Asking for a repaint while painting would paint for ever; such asks are dropped.
TEST_F(GridTest, InvalidationWhilePaintingIsDropped) {
    // Pending paints are flushed first, so Paints counts only what the invalidation causes.
    QCoreApplication::processEvents();
    grid_->InvalidateWhilePainting = true;
    grid_->Paints = 0;
    grid_->InvalidateGrid();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(grid_->Paints, 1);
    grid_->InvalidateWhilePainting = false;
}

TEST_F(GridTest, RowSelectMovesTheAnchorToTheLastColumn) {
    grid_->SetOptions(grid_->Options() | goRowSelect);
    // Under row selection the anchor sits in the last column, and the selection spans columns 1 to
    // 9 of the current row.
    EXPECT_EQ(grid_->Anchor(), (TgaCoord{9, 1}));
    EXPECT_EQ(grid_->Selection(), (TgaCellRange{1, 1, 9, 1}));
    grid_->SetRow(4);
    EXPECT_EQ(grid_->Anchor(), (TgaCoord{9, 4}));
}

TEST_F(GridTest, VerticalBar) {
    QScrollBar* bar = grid_->verticalScrollBar();
    // Top rows 1 to 91 map onto 0 to 127. For example, row 47 gives 46 x 127 / 90 = 64.9, rounded
    // to 65.
    EXPECT_EQ(bar->maximum(), 127);
    grid_->SetTopLeft(1, 47);
    EXPECT_EQ(bar->value(), 65);
    grid_->SetTopLeft(1, 91);
    EXPECT_EQ(bar->value(), 127);
    // At the last top row, a single step down changes nothing.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid_->TopRow(), 91);
    EXPECT_EQ(bar->value(), 127);

    bar->setSliderPosition(0);
    bar->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(grid_->TopRow(), 1);
    bar->setSliderPosition(127);
    bar->triggerAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(grid_->TopRow(), 91);

    grid_->SetTopLeft(1, 1);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page step moves the top from 1 to 9, so the old last full row, 9, becomes the top.
    EXPECT_EQ(grid_->TopRow(), 9);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(grid_->TopRow(), 8);
    EXPECT_EQ(bar->value(), 10);  // 7 x 127 / 90 = 9.9

    grid_->SetTopLeft(1, 1);
    grid_->ScrollIntoView({9, 99});
    EXPECT_EQ(grid_->LeftCol(), 7);
    EXPECT_EQ(grid_->TopRow(), 91);

    grid_->SetRowCount(5);
    // With everything fitting on the page the range collapses to 0, and the bar hides once events
    // are processed.
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar->isVisible());
}

TEST_F(GridTest, ThumbDraggingScrollsOnlyWithTracking) {
    QScrollBar* bar = grid_->verticalScrollBar();
    // Without goThumbTracking, dragging the thumb does not scroll until the slider is released.
    // With it, the thumb moves the top row at once.
    bar->setSliderDown(true);
    bar->setSliderPosition(127);
    EXPECT_EQ(grid_->TopRow(), 1);
    bar->setSliderDown(false);  // released
    EXPECT_EQ(grid_->TopRow(), 91);

    grid_->SetOptions(grid_->Options() | goThumbTracking);
    bar->setSliderDown(true);
    bar->setSliderPosition(0);
    EXPECT_EQ(grid_->TopRow(), 1);
    bar->setSliderDown(false);
}

TEST_F(GridTest, OneColumnScrollsByPixels) {
    // A single column 500 wide in a 300-wide client scrolls by pixels, from 0 to 200. A single
    // step is the width of the font's '0', and cells are painted shifted left by the offset.
    grid_->SetColCount(1);
    grid_->SetColWidth(0, 500);
    SetClient(300, 200);
    QScrollBar* bar = grid_->horizontalScrollBar();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 200);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(grid_->ColOffset(), 200);
    EXPECT_EQ(bar->value(), 200);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(grid_->ColOffset(), 0);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(grid_->ColOffset(), 200);
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(grid_->ColOffset(), QFontMetrics(grid_->font()).horizontalAdvance(u'0'));
    EXPECT_EQ(bar->singleStep(), grid_->ColOffset());
    Render();
    EXPECT_EQ(grid_->Find(0, 1)->Rect.x(), -grid_->ColOffset());
}

TEST_F(GridTest, MovingAColumnMovesItsWidthAndTheCurrentColumn) {
    grid_->SetColCount(5);
    grid_->ReadColWidths({64, 10, 20, 30, 40});
    grid_->SetCol(3);
    grid_->MoveColumn(1, 4);
    // The width travels with the column. Moving column 1 past column 3 makes the current column 2.
    EXPECT_EQ(grid_->WriteColWidths(), (QList<int>{64, 20, 30, 40, 10}));
    EXPECT_EQ(grid_->Col(), 2);
    EXPECT_EQ(grid_->MovedColumns, (std::vector<std::pair<int, int>>{{1, 4}}));
    // No row heights were stored, so there are none to write. Turning off SetSaveExtents
    // suppresses the widths too.
    EXPECT_EQ(grid_->WriteRowHeights(), std::nullopt);
    grid_->SetSaveExtents(false);
    EXPECT_EQ(grid_->WriteColWidths(), std::nullopt);
}

TEST_F(GridTest, FocusCellFiresTheClickEvent) {
    int clicks = 0;
    grid_->OnClick = [&](TgaCustomGrid&) { ++clicks; };
    // FocusCell fires OnClick and scrolls so that row 60 is the last full row, with rows 52 to 60
    // visible. Setting the same column again fires nothing.
    grid_->FocusCell(3, 60, true);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(grid_->TopRow(), 52);
    grid_->SetCol(3);  // unchanged: no event
    EXPECT_EQ(clicks, 1);
}

// The same work on the page whatever the row count.
TEST_F(GridTest, WorkDoesNotGrowWithTheRowCount) {
    // Runs layout, hit tests, a range rectangle, scrolling to the last row, a thumb drag to the
    // end and a paint, then returns how many row heights were read.
    auto calls = [&](int rows) {
        grid_->SetRowCount(rows);
        grid_->SetTopLeft(1, 1);
        grid_->HeightCalls = 0;
        grid_->CalcColAxis();
        grid_->CalcRowAxis();
        for (int i = 0; i < 10; ++i)
            grid_->MouseCoord(30 * i, 20 * i);
        grid_->ScreenRect({1, 1, 1, rows - 1}, false);
        grid_->ScrollIntoView({1, rows - 1});
        EXPECT_EQ(grid_->TopRow(), rows - 9);
        grid_->SetTopLeft(1, 1);
        QScrollBar* bar = grid_->verticalScrollBar();
        bar->setSliderPosition(127);
        bar->triggerAction(QAbstractSlider::SliderMove);
        EXPECT_EQ(grid_->TopRow(), rows - 9);
        Render();
        return grid_->HeightCalls;
    };
    const long long small = calls(1000);
    // The count for 10,000,000 rows must equal the count for 1,000, so none of these steps may
    // walk the rows.
    EXPECT_EQ(calls(10'000'000), small);
}

}  // namespace
}  // namespace yb
