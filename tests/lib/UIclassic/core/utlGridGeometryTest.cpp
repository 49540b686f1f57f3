/*
 * Checks the pure grid geometry functions against one table grid. The Grid helper builds column
 * and row axis layouts from counts, fixed and frozen bands, the first visible cell and per-cell
 * sizes. Each test feeds those layouts to the functions for hit testing, rectangles, sizing zones
 * and scroll targets. The extents tests cover resizing, inserting, deleting, moving and the size
 * limit, and compare grid errors by their message. A layout is computed once from the current
 * TopLeft, so it must be rebuilt after scrolling.
 */
#include "lib/UIclassic/core/utlGridGeometry.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// The grid of the layout tables: 10 columns x 100 rows, one fixed column and row, default
// sizes (64 x 18) and lines of 1 pixel, client 300 x 200.
struct Grid {
    int Cols = 10, Rows = 100, FixedCols = 1, FixedRows = 1, FrozenCols = 0;
    int Width = 300, Height = 200, LineWidth = 1;
    TgaCoord TopLeft{1, 1};
    std::map<int, int> Widths, Heights;  // overrides of the default sizes
    // Counts every height lookup so the last test can compare work across row counts; it is
    // mutable because RowAxis is const.
    mutable long long HeightCalls = 0;

    TgaAxisLayout ColAxis() const {
        return CalcAxisLayout(
            {LineWidth, FixedCols, FrozenCols, TopLeft.X, Cols, Width, [this](int i) {
                 const auto it = Widths.find(i);
                 return it == Widths.end() ? 64 : it->second;
             }});
    }
    TgaAxisLayout RowAxis() const {
        // Rows have no frozen band, so 0 is passed for the frozen count.
        return CalcAxisLayout({LineWidth, FixedRows, 0, TopLeft.Y, Rows, Height, [this](int i) {
                                   ++HeightCalls;
                                   const auto it = Heights.find(i);
                                   return it == Heights.end() ? 18 : it->second;
                               }});
    }
};

using Layout = std::tuple<int, int, int, int>;  // fixed, grid boundary, last full, full vis
Layout Summary(const TgaAxisLayout& a) {
    return {a.FixedBoundary, a.GridBoundary, a.LastFullVisibleCell, a.FullVisBoundary};
}

// Returns the grid error's message, or "no error" if nothing is thrown; other exceptions propagate
// and fail the test.
std::string Message(const std::function<void()>& code) {
    try {
        code();
    } catch (const EgaInvalidGridOperation& e) {
        return e.Message().toStdString();
    }
    return "no error";
}

TEST(GridExtentsTest, NoneUntilCreatedThenDefaultsMovesAndLimits) {
    TgaExtents e;
    EXPECT_FALSE(e.Present());
    e.Resize(3, 64);  // nothing to resize without an array
    EXPECT_FALSE(e.Present());
    e.Create(3, 64);
    e.Set(1, 10);
    // Growing from 3 to 5 fills the new tail with the given default, 24; existing entries keep
    // their values.
    e.Resize(5, 24);
    EXPECT_EQ(e.Values(), (std::vector<int>{64, 10, 64, 24, 24}));
    // Modify(index, amount, default): a negative amount deletes that many entries from index, here
    // two starting at 1; a positive amount inserts that many entries with the default.
    e.Modify(1, -2, 0);
    EXPECT_EQ(e.Values(), (std::vector<int>{64, 24, 24}));
    e.Modify(0, 1, 7);
    EXPECT_EQ(e.Values(), (std::vector<int>{7, 64, 24, 24}));
    // Move takes an entry out and reinserts it at the target, shifting the entries in between:
    // moving index 0 to 2 turns {7, 64, 24, 24} into {64, 24, 7, 24}.
    e.Move(0, 2);
    EXPECT_EQ(e.Values(), (std::vector<int>{64, 24, 7, 24}));
    e.Move(3, 0);
    EXPECT_EQ(e.Values(), (std::vector<int>{24, 64, 24, 7}));

    struct Case {
        int index, amount;
        std::string text;
    };
    // Index 4 on a count of 4 is the append position, so 5 is out of range. Deleting past the end
    // fails, and so does growing past MaxExtentsCount. After each failure the array must be
    // unchanged.
    const Case cases[] = {{-1, 1, "Grid index out of range"},
                          {5, 1, "Grid index out of range"},
                          {0, -5, "Too many rows or columns deleted"},
                          {3, -2, "Too many rows or columns deleted"},
                          {4, MaxExtentsCount - 3, "Grid too large for operation"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Message([&] { e.Modify(c.index, c.amount, 0); }), c.text) << c.index;
        EXPECT_EQ(e.Values(), (std::vector<int>{24, 64, 24, 7})) << "unchanged after " << c.index;
    }
    // The limit itself, checked without filling an array of that size.
    const struct {
        int oldCount, index, amount;
        std::string text;
    } limits[] = {{4, 4, MaxExtentsCount - 4, "no error"},
                  {MaxExtentsCount, MaxExtentsCount, 0, "no error"},
                  {MaxExtentsCount, 0, -MaxExtentsCount, "no error"},
                  {MaxExtentsCount, MaxExtentsCount, 1, "Grid too large for operation"},
                  {0, 0, MaxExtentsCount + 1, "Grid too large for operation"}};
    for (const auto& l : limits)
        EXPECT_EQ(Message([&] { CheckExtentsChange(l.oldCount, l.index, l.amount); }), l.text)
            << l.oldCount << " " << l.index << " " << l.amount;
    e.Clear();
    EXPECT_FALSE(e.Present());
}

TEST(GridLayoutTest, AxesOfTheTableGrid) {
    struct Case {
        int width, fixedCols, frozenCols;
        Layout cols;
        int bandBoundary;
    };
    // Each column is 64 plus a 1-pixel line, so it takes 65 pixels. With one fixed column, columns
    // 1 to 3 end at 260, and column 4 is clipped at 300, so 3 is the last full one. A client of
    // 325 fits column 4 exactly. With two fixed columns, one of them frozen, the fixed band
    // boundary stays at 65 and the fixed boundary moves to 130.
    const Case cases[] = {{300, 1, 0, {65, 300, 3, 260}, 65},
                          {400, 1, 0, {65, 400, 5, 390}, 65},
                          {325, 1, 0, {65, 325, 4, 325}, 65},
                          {300, 2, 1, {130, 300, 3, 325 - 65}, 65}};
    for (const Case& c : cases) {
        Grid g;
        g.Width = c.width;
        g.FixedCols = c.fixedCols;
        g.FrozenCols = c.frozenCols;
        g.TopLeft = {c.fixedCols, 1};
        const TgaAxisLayout cols = g.ColAxis();
        EXPECT_EQ(Summary(cols), c.cols) << c.width << "/" << c.fixedCols;
        EXPECT_EQ(cols.FixedBandBoundary, c.bandBoundary) << c.width << "/" << c.fixedCols;
        // Rows take 19 pixels each: the fixed row ends at 19, and rows 1 to 9 end at 190 within
        // the 200 client.
        EXPECT_EQ(Summary(g.RowAxis()), (Layout{19, 200, 9, 190}));
    }
    Grid none;
    none.LineWidth = 0;
    // Without lines the column step is 64, so three full columns end at 256.
    EXPECT_EQ(Summary(none.ColAxis()), (Layout{64, 300, 3, 256}));
}

TEST(GridLayoutTest, PointToCell) {
    struct Case {
        TgaCoord topLeft;
        int x, y;
        TgaCoord cell;
    };
    // A line pixel belongs to the cell before it: x 64 is still column 0 and x 65 starts column 1.
    // Example: y 100 with row 50 first gives 50 + (100 - 19) / 19 = 54. A point beyond the grid or
    // above it yields {-1, -1}.
    const Case cases[] = {{{1, 1}, 64, 18, {0, 0}},    {{1, 1}, 65, 19, {1, 1}},
                          {{1, 1}, 299, 199, {4, 10}}, {{1, 1}, 700, 50, {-1, -1}},
                          {{3, 50}, 65, 19, {3, 50}},  {{3, 50}, 64, 100, {0, 54}},
                          {{1, 1}, 50, -1, {-1, -1}}};
    for (const Case& c : cases) {
        Grid g;
        g.TopLeft = c.topLeft;
        EXPECT_EQ(CellAtPoint(g.ColAxis(), g.RowAxis(), c.x, c.y, false, 300), c.cell)
            << c.x << "," << c.y;
    }
    Grid g;  // right to left: x counts from the right edge
    // Right to left, x is mirrored as 299 - x: x 235 maps to 64, still column 0, and x 234 maps to
    // 65, column 1.
    EXPECT_EQ(CellAtPoint(g.ColAxis(), g.RowAxis(), 299, 5, true, 300), (TgaCoord{0, 0}));
    EXPECT_EQ(CellAtPoint(g.ColAxis(), g.RowAxis(), 235, 5, true, 300), (TgaCoord{0, 0}));
    EXPECT_EQ(CellAtPoint(g.ColAxis(), g.RowAxis(), 234, 5, true, 300), (TgaCoord{1, 0}));
}

TEST(GridLayoutTest, CellRangeToRectangle) {
    struct Case {
        TgaCoord topLeft;
        TgaCellRange range;
        TgaRect rect;
    };
    // Rectangles exclude the trailing line: column 1 spans 65 to 129. Cells that are scrolled off
    // or past the client give an empty rectangle, a partly shown range is clipped to the client,
    // and a range running from fixed to hidden columns keeps only the fixed part.
    const Case cases[] = {
        {{1, 1}, {1, 1, 1, 1}, {65, 19, 129, 37}},
        {{1, 1}, {4, 1, 4, 1}, {260, 19, 300, 37}},
        {{1, 1}, {5, 1, 5, 1}, {}},
        {{3, 1}, {1, 1, 1, 1}, {}},
        {{3, 1}, {2, 1, 4, 1}, {65, 19, 194, 37}},
        {{1, 1}, {1, 1, 9, 99}, {65, 19, 300, 200}},
        {{1, 1}, {0, 0, 0, 0}, {0, 0, 64, 18}},
        {{5, 1}, {0, 1, 3, 1}, {0, 19, 64, 37}},  // fixed to hidden: only the fixed part
        {{1, 1}, {2, 1, 1, 1}, {}},               // empty range
    };
    for (const Case& c : cases) {
        Grid g;
        g.TopLeft = c.topLeft;
        EXPECT_EQ(CellRangeRect(g.ColAxis(), g.RowAxis(), c.range, false, false, 300), c.rect)
            << c.range.Left << ".." << c.range.Right;
    }
    Grid g;
    // The first flag adds the line to the rectangle, and the second mirrors it for right-to-left
    // within the 300 client.
    EXPECT_EQ(CellRangeRect(g.ColAxis(), g.RowAxis(), {1, 1, 1, 1}, true, false, 300),
              (TgaRect{65, 19, 130, 38}));
    EXPECT_EQ(CellRangeRect(g.ColAxis(), g.RowAxis(), {1, 1, 1, 1}, false, true, 300),
              (TgaRect{300 - 129, 19, 300 - 65, 37}));
}

TEST(GridSizingTest, ZonesAroundLinesAndBeforeTheEdge) {
    using H = TgaSizingHit;
    struct Case {
        int lineWidth, x, y;
        H hit;
    };
    // Column 1's line is at 129. A hit within 3 pixels on either side of it reports the line and
    // the distance line minus x. Column 4's edge is clipped to the client edge at 300. Column
    // sizing works in the fixed row and row sizing in the fixed column. With 8-pixel lines, only
    // the line's own pixels, 136 to 143, count as the zone.
    const Case cases[] = {
        {1, 126, 5, {H::Columns, 1, 129, 3}},
        {1, 132, 5, {H::Columns, 1, 129, -3}},
        {1, 125, 5, {}},
        {1, 133, 5, {}},
        {1, 298, 5, {H::Columns, 4, 300, 2}},
        {1, 126, 25, {}},
        {1, 30, 36, {H::Rows, 1, 37, 1}},
        {8, 135, 5, {}},  // wide lines: the line itself
        {8, 136, 5, {H::Columns, 1, 136, 0}},
        {8, 143, 5, {H::Columns, 1, 136, -7}},
        {8, 144, 5, {}},
    };
    for (const Case& c : cases) {
        Grid g;
        g.LineWidth = c.lineWidth;
        EXPECT_EQ(HitTestSizingAt(g.ColAxis(), g.RowAxis(), c.x, c.y, true, true), c.hit)
            << c.lineWidth << ": " << c.x << "," << c.y;
    }
    Grid g;
    EXPECT_EQ(HitTestSizingAt(g.ColAxis(), g.RowAxis(), 126, 5, false, false), H{});
    // Clearing the second flag alone is enough to lose this column hit.
    EXPECT_EQ(HitTestSizingAt(g.ColAxis(), g.RowAxis(), 126, 5, true, false), H{});
}

TEST(GridScrollTest, BarPositionsBothWays) {
    // The bar spans 0 to 127 over first cells 1 to 91: (47 - 1) * 127 / 90 = 64.9, which rounds to
    // 65.
    EXPECT_EQ(ScrollBarPosition(47, 1, 91), 65);  // 64.9
    EXPECT_EQ(ScrollBarPosition(91, 1, 91), 127);
    EXPECT_EQ(ScrollBarPosition(1, 1, 91), 0);
    EXPECT_EQ(ScrollBarPosition(1, 1, 1), 0);  // nothing to scroll: no division by zero
    EXPECT_EQ(FirstCellFromBar(127, 1, 91), 91);
    EXPECT_EQ(FirstCellFromBar(0, 1, 91), 1);
    // The reverse mapping: 64 * 90 / 127 = 45.35, which truncates to 45, plus 1.
    EXPECT_EQ(FirstCellFromBar(64, 1, 91), 46);  // 45.35 + 1
    EXPECT_EQ(MulDivRound(1, 3, 2), 2);          // halves away from zero
    EXPECT_EQ(MulDivRound(-1, 3, 2), -2);
    EXPECT_EQ(MulDivRound(5, 1, 4), 1);
    EXPECT_EQ(MulDivRound(10'000'000, 127, 10'000'000), 127);  // no 32-bit overflow
}

TEST(GridScrollTest, TargetsOfTheBarCodes) {
    struct Case {
        int first;
        TgaScrollCode code;
        int position;
        bool tracking;
        int target;
    };
    // The last first cell is 91, because 9 rows of 19 fit below the fixed row. A page moves by 8,
    // so the last full row becomes the first, and every target is clamped to 1 to 91. scTrack
    // moves only while tracking, and scEndScroll keeps the current position.
    const Case cases[] = {
        {91, scLineDown, 0, false, 91},  {1, scLineUp, 0, false, 1},
        {5, scLineDown, 0, false, 6},    {1, scPageDown, 0, false, 9},
        {50, scPageUp, 0, false, 42},    {3, scPageUp, 0, false, 1},
        {1, scPosition, 127, false, 91}, {40, scPosition, 0, false, 1},
        {40, scTrack, 0, false, 40},     {40, scTrack, 0, true, 1},
        {40, scTop, 0, false, 1},        {40, scBottom, 0, false, 91},
        {40, scEndScroll, 0, false, 40}, {88, scPageDown, 0, false, 91},
    };
    for (const Case& c : cases) {
        Grid g;
        g.TopLeft = {1, c.first};
        const TgaAxisLayout rows = g.RowAxis();
        EXPECT_EQ(LargestFirstCell(rows), 91);
        EXPECT_EQ(ScrollTarget(rows, c.code, c.position, 91, c.tracking), c.target)
            << c.first << " code " << c.code;
    }
    // Rows without height are stepped over.
    Grid g;
    g.TopLeft = {1, 5};
    // Zero-height rows are skipped: a line down from 5 passes rows 6 and 7 and lands on 8, and a
    // line up passes rows 4 and 3 and lands on 2.
    g.Heights = {{6, 0}, {7, 0}, {4, 0}, {3, 0}};
    EXPECT_EQ(ScrollTarget(g.RowAxis(), scLineDown, 0, 91, false), 8);
    EXPECT_EQ(ScrollTarget(g.RowAxis(), scLineUp, 0, 91, false), 2);
}

TEST(GridScrollTest, ScrollIntoViewAndSelection) {
    Grid g;
    // Columns 7 to 9 fit in the 300 client (65 + 3 * 65 = 260), so column 9 needs column 7 first.
    EXPECT_EQ(ScrollIntoViewTarget(g.ColAxis(), 9), 7);
    EXPECT_EQ(ScrollIntoViewTarget(g.RowAxis(), 99), 91);
    EXPECT_EQ(ScrollIntoViewTarget(g.RowAxis(), 5), 1);
    // A fixed row needs no scrolling, so the first row stays 1.
    EXPECT_EQ(ScrollIntoViewTarget(g.RowAxis(), 0), 1);
    g.TopLeft = {1, 50};
    EXPECT_EQ(ScrollIntoViewTarget(g.RowAxis(), 20), 20);
    // With 50 first, rows 50 to 58 are fully shown; 59 moves the first row by one.
    EXPECT_EQ(ScrollIntoViewTarget(g.RowAxis(), 58), 50);
    EXPECT_EQ(ScrollIntoViewTarget(g.RowAxis(), 59), 51);

    // The two corners are ordered into left, top, right and bottom. With the row flag, the left
    // edge moves to the given first column, 1.
    EXPECT_EQ(SelectionRange({3, 7}, {5, 2}, false, 1), (TgaCellRange{3, 2, 5, 7}));
    EXPECT_EQ(SelectionRange({3, 7}, {9, 7}, true, 1), (TgaCellRange{1, 7, 9, 7}));
}

TEST(GridScrollTest, OneColumnScrollsByPixels) {
    // 500 wide in a 300 client: offsets 0..200.
    EXPECT_EQ(PixelScrollTarget(scBottom, 0, 0, 200, 7, 300, false), 200);
    EXPECT_EQ(PixelScrollTarget(scTop, 0, 150, 200, 7, 300, false), 0);
    EXPECT_EQ(PixelScrollTarget(scPageDown, 0, 0, 200, 7, 300, false), 200);
    EXPECT_EQ(PixelScrollTarget(scLineDown, 0, 10, 200, 7, 300, false), 17);
    EXPECT_EQ(PixelScrollTarget(scLineUp, 0, 3, 200, 7, 300, false), 0);
    EXPECT_EQ(PixelScrollTarget(scTrack, 120, 3, 200, 7, 300, false), 3);
    EXPECT_EQ(PixelScrollTarget(scTrack, 120, 3, 200, 7, 300, true), 120);
    EXPECT_EQ(PixelScrollTarget(scPosition, 900, 3, 200, 7, 300, false), 200);
}

TEST(GridMoveTest, IndexesShiftTowardTheOrigin) {
    struct Case {
        int from, to;
        std::vector<int> after;  // new index of 0..5
    };
    // The moved index goes to the target, and the indexes in between shift one step toward the
    // vacated slot. Example: moving 1 to 4 sends 2, 3 and 4 down to 1, 2 and 3.
    const Case cases[] = {
        {1, 4, {0, 4, 1, 2, 3, 5}}, {4, 1, {0, 2, 3, 4, 1, 5}}, {2, 2, {0, 1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        std::vector<int> after;
        for (int i = 0; i < 6; ++i)
            after.push_back(ShiftMovedIndex(i, c.from, c.to));
        EXPECT_EQ(after, c.after) << c.from << "->" << c.to;
    }
}

// Every lookup over the page asks for the same number of heights, whatever the row count.
TEST(GridLayoutTest, WorkStaysWithinThePage) {
    // Each step looks up cells, spans, the last page and scroll distances on the row axis. If any
    // of them walked all the rows, the height calls for a thousand rows and ten million rows would
    // differ.
    auto calls = [](int rows) {
        Grid g;
        g.Rows = rows;
        g.HeightCalls = 0;
        TgaAxisLayout axis = g.RowAxis();
        AxisCellAt(axis, 150);
        AxisCellAt(axis, 1000);
        int lo = 0, hi = 0;
        AxisSpan(axis, 1, rows - 1, false, lo, hi);
        const int last = LargestFirstCell(axis);
        // Bar position 127 scrolls to the last page.
        g.TopLeft.Y = ScrollTarget(axis, scPosition, 127, last, false);
        ScrollDistance(axis, 1, g.TopLeft.Y, 181);
        axis = g.RowAxis();
        AxisSpan(axis, 1, rows - 1, false, lo, hi);
        // That page starts 9 rows from the end, since 9 rows of 19 fit in the 181 pixels below the
        // fixed row.
        EXPECT_EQ(g.TopLeft.Y, rows - 9);
        EXPECT_EQ(ScrollDistance(axis, 1, g.TopLeft.Y, 181), 182);
        return g.HeightCalls;
    };
    EXPECT_EQ(calls(1000), calls(10'000'000));
}

}  // namespace
}  // namespace yb
