/*
 * Exercises the grid's pure decision functions with table-driven cases. GridKeyMove turns a key,
 * its modifiers and the grid's scroll state into a new current cell, a new top-left cell and an
 * anchor flag. TimerDirections, TimerStep and MoveTrackerStep decide pointer-driven scrolling from
 * axis layouts that CalcAxisLayout builds. RouteEditorKey, the drop-down and button geometry
 * helpers and the list search decide what an in-place editor does. Every case builds its input
 * fresh through Keys or Axis, so cases share no state, except for the one TgaListSearch object
 * that a single test feeds across calls on purpose.
 */
#include "lib/UIclassic/core/utlGridGeometry.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// The grid of the key tables: 10 columns x 100 rows, one fixed column and row, client
// 300 x 200: columns 1..3 and rows 1..9 fully visible from (1, 1), the largest first
// scrolling cell (7, 91).
TgaKeyInput Keys(int key, TgaCoord current, TgaShift shift = {}) {
    // Only Key, Shift and Current change from case to case. TopLeft (1, 1), LastFullVisible (3, 9)
    // and MaxTopLeft (7, 91) are fixed here and must agree with the layout described above.
    // Changing one of them without the others makes the paging and clamping expectations in the
    // tables inconsistent.
    TgaKeyInput in;
    in.Key = key;
    in.Shift = shift;
    in.Current = current;
    in.TopLeft = {1, 1};
    in.ColCount = 10;
    in.RowCount = 100;
    in.FixedCols = 1;
    in.FixedRows = 1;
    in.LastFullVisible = {3, 9};
    in.MaxTopLeft = {7, 91};
    return in;
}

// TgaShift is aggregate-initialised in the order shift, ctrl, alt, as the alt+tab cases spell out
// with {false, false, true}.
constexpr TgaShift kCtrl{false, true, false};
constexpr TgaShift kShift{true, false, false};

// Each row gives the key and its modifiers, the cell the move starts from, and the expected
// current cell, top-left cell and MoveAnchor. Worked numbers: plain Page Down from row 3 moves 8
// rows to row 11 and scrolls the top-left row from 1 to 9. Ctrl+Page Down from row 1 lands on row
// 9 and does not scroll. Ctrl+Down scrolls the view by one row and leaves the current cell where
// it was.
TEST(GridKeysTest, TablesWithAndWithoutCtrl) {
    struct Case {
        int key;
        TgaShift shift;
        TgaCoord from, current, topLeft;
        bool moveAnchor;
        std::string what;
    };
    const Case cases[] = {
        {Qt::Key_Down, {}, {1, 1}, {1, 2}, {1, 1}, true, "down"},
        {Qt::Key_Up, {}, {1, 1}, {1, 1}, {1, 1}, true, "up stays on the first non-fixed row"},
        {Qt::Key_End, {}, {1, 1}, {9, 1}, {1, 1}, true, "end: last column"},
        {Qt::Key_Home, {}, {5, 4}, {1, 4}, {1, 1}, true, "home: first non-fixed column"},
        {Qt::Key_Left, {}, {3, 4}, {2, 4}, {1, 1}, true, "left"},
        {Qt::Key_Right, {}, {9, 4}, {9, 4}, {1, 1}, true, "right stays on the last column"},
        {Qt::Key_PageDown, {}, {1, 3}, {1, 11}, {1, 9}, true, "page down by 8"},
        {Qt::Key_PageUp, {}, {1, 3}, {1, 1}, {1, 1}, true, "page up clamps"},
        {Qt::Key_PageDown, kCtrl, {1, 1}, {1, 9}, {1, 1}, true, "ctrl+page down"},
        {Qt::Key_PageUp, kCtrl, {1, 5}, {1, 1}, {1, 1}, true, "ctrl+page up"},
        {Qt::Key_Right, kCtrl, {1, 1}, {3, 1}, {3, 1}, true, "ctrl+right: a column page"},
        {Qt::Key_Left, kCtrl, {1, 1}, {1, 1}, {1, 1}, true, "ctrl+left clamps"},
        {Qt::Key_Down, kCtrl, {1, 1}, {1, 1}, {1, 2}, true, "ctrl+down scrolls only"},
        {Qt::Key_Up, kCtrl, {1, 1}, {1, 1}, {1, 1}, true, "ctrl+up clamps"},
        {Qt::Key_End, kCtrl, {1, 1}, {9, 99}, {1, 1}, true, "ctrl+end"},
        {Qt::Key_Home, kCtrl, {5, 50}, {1, 1}, {1, 1}, true, "ctrl+home"},
        {Qt::Key_Down, kShift, {1, 1}, {1, 2}, {1, 1}, false, "shift keeps the anchor"},
        {Qt::Key_Tab, {}, {9, 1}, {1, 2}, {1, 1}, true, "tab wraps into the next row"},
        {Qt::Key_Tab, {}, {9, 99}, {1, 1}, {1, 1}, true, "tab wraps to the first row"},
        {Qt::Key_Tab, kShift, {1, 2}, {9, 1}, {1, 1}, true, "shift+tab moves the anchor"},
        {Qt::Key_Tab, kShift, {1, 1}, {9, 99}, {1, 1}, true, "shift+tab wraps to the last row"},
        {Qt::Key_Tab, {false, false, true}, {2, 2}, {2, 2}, {1, 1}, true, "alt+tab: nothing"},
    };
    // Each case gets a fresh input from Keys, so the order of the table does not matter, and the
    // what text labels any failure.
    for (const Case& c : cases) {
        const TgaKeyResult r = GridKeyMove(Keys(c.key, c.from, c.shift));
        EXPECT_EQ(r.Current, c.current) << c.what;
        EXPECT_EQ(r.TopLeft, c.topLeft) << c.what;
        EXPECT_EQ(r.MoveAnchor, c.moveAnchor) << c.what;
    }
    // F2 asks for the editor; a plain Down does not.
    EXPECT_TRUE(GridKeyMove(Keys(Qt::Key_F2, {1, 1})).EditorMode);
    EXPECT_FALSE(GridKeyMove(Keys(Qt::Key_Down, {1, 1})).EditorMode);
}

// With RowSelect set, Left and Right step through rows instead of columns, and Home and End jump
// to the first and last non-fixed rows. RightToLeft swaps Left and Right. In that mode Ctrl+End
// asks for a full repaint, which the same key does not do without it.
TEST(GridKeysTest, RowSelectAndRightToLeft) {
    auto rowSelect = [](int key, TgaCoord from) {
        TgaKeyInput in = Keys(key, from);
        in.RowSelect = true;
        return GridKeyMove(in).Current;
    };
    EXPECT_EQ(rowSelect(Qt::Key_Right, {1, 5}), (TgaCoord{1, 6}));
    EXPECT_EQ(rowSelect(Qt::Key_Left, {1, 5}), (TgaCoord{1, 4}));
    EXPECT_EQ(rowSelect(Qt::Key_Home, {1, 5}), (TgaCoord{1, 1}));
    EXPECT_EQ(rowSelect(Qt::Key_End, {1, 5}), (TgaCoord{1, 99}));
    TgaKeyInput ctrl = Keys(Qt::Key_Right, {1, 5}, kCtrl);
    ctrl.RowSelect = true;
    EXPECT_EQ(GridKeyMove(ctrl).Current, (TgaCoord{1, 5}));  // no column paging

    TgaKeyInput rtl = Keys(Qt::Key_Left, {3, 1});
    rtl.RightToLeft = true;
    // Mirrored: Left from column 3 goes to column 4.
    EXPECT_EQ(GridKeyMove(rtl).Current, (TgaCoord{4, 1}));
    rtl.Key = Qt::Key_Right;
    EXPECT_EQ(GridKeyMove(rtl).Current, (TgaCoord{2, 1}));
    rtl.Key = Qt::Key_End;
    rtl.Shift = kCtrl;
    EXPECT_TRUE(GridKeyMove(rtl).RepaintAll);
    rtl.RightToLeft = false;
    EXPECT_FALSE(GridKeyMove(rtl).RepaintAll);
}

// TabStop is a callback asked about each column. Columns it refuses are passed over in the
// direction of the tab, both forward and with Shift.
TEST(GridKeysTest, TabPassesOverColumnsThatAreNoTabStop) {
    std::set<int> noStop{5};
    TgaKeyInput in = Keys(Qt::Key_Tab, {4, 1});
    // The lambda captures noStop by reference, so reassigning the set further down changes what
    // the same callback answers without installing it again.
    in.TabStop = [&](int column) { return !noStop.contains(column); };
    EXPECT_EQ(GridKeyMove(in).Current, (TgaCoord{6, 1}));
    in.Current = {6, 1};
    in.Shift = kShift;
    EXPECT_EQ(GridKeyMove(in).Current, (TgaCoord{4, 1}));  // the same direction throughout
    // No column stops: the walk ends on the column it started from, one row on.
    noStop = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    in.Current = {4, 1};
    in.Shift = {};
    EXPECT_EQ(GridKeyMove(in).Current, (TgaCoord{4, 2}));
}

// Layouts of the table grid for the pointer decisions.
TgaAxisLayout Axis(int fixed, int first, int count, int extent, int cell) {
    return CalcAxisLayout({1, fixed, 0, first, count, extent, [cell](int) { return cell; }});
}

// Columns are 64 wide on a 300 client and rows 18 high on a 200 client, matching the key tables.
// Points near an edge give the direction to scroll while dragging, and points inside give none.
// The true flag in the last TimerDirections call turns the left-edge result into sdRight.
// TimerStep moves one cell per direction given and clamps to the non-fixed range, so corner cells
// stay put when stepping outward.
TEST(GridPointerTest, TimerDirectionsAndStep) {
    const TgaAxisLayout cols = Axis(1, 1, 10, 300, 64);
    const TgaAxisLayout rows = Axis(1, 1, 100, 200, 18);
    struct Case {
        int x, y;
        TgaScrollDirections d;
    };
    const Case cases[] = {{150, 100, {}},    {150, 195, sdDown},           {150, 5, sdUp},
                          {20, 100, sdLeft}, {280, 195, sdRight | sdDown}, {260, 190, {}}};
    for (const Case& c : cases)
        EXPECT_EQ(TimerDirections(cols, rows, c.x, c.y, false, 300), c.d) << c.x << "," << c.y;
    EXPECT_EQ(TimerDirections(cols, rows, 20, 100, true, 300), TgaScrollDirections(sdRight));

    EXPECT_EQ(TimerStep({2, 10}, sdDown, 1, 1, 10, 100), (TgaCoord{2, 11}));
    EXPECT_EQ(TimerStep({1, 1}, sdLeft | sdUp, 1, 1, 10, 100), (TgaCoord{1, 1}));
    EXPECT_EQ(TimerStep({9, 99}, sdRight | sdDown, 1, 1, 10, 100), (TgaCoord{9, 99}));
}

// Each case gives one column axis starting at a given first scrolling cell, the tracked position,
// the mouse coordinate and the cell under the mouse (-1 for none, 0 for the fixed title). The
// result names the cell to move to and a scroll of -1, 0 or 1. For example, at the first scrolling
// cell 4 with the mouse over the titles, the step targets that cell and scrolls back by one.
TEST(GridPointerTest, MoveTracker) {
    using S = TgaMoveStep;
    struct Case {
        int first, position, mouse, mouseCell;
        S::TTarget target;
        int scroll;
        std::string what;
    };
    const Case cases[] = {
        {1, 2, 220, 3, S::MouseCell, 0, "to the cell under the mouse"},
        {1, 3, 220, 3, S::None, 0, "already there"},
        {1, 1, 30, 0, S::None, 0, "first non-fixed, mouse over the titles"},
        {4, 4, 30, 0, S::FirstScrolling, -1, "scrolls back from the first scrolling cell"},
        {4, 5, 30, 0, S::FirstScrolling, 0, "to the first scrolling cell"},
        {1, 3, 280, 4, S::LastFullVisible, 1, "scrolls on from the last fully visible"},
        {1, 2, 280, 4, S::LastFullVisible, 0, "to the last fully visible"},
        {7, 9, 310, -1, S::None, 0, "last cell, mouse beyond the grid"},
        {1, 3, 150, -1, S::None, 0, "no cell under the mouse: the position stays"},
    };
    for (const Case& c : cases) {
        const S s =
            MoveTrackerStep(Axis(1, c.first, 10, 300, 64), c.position, c.mouse, c.mouseCell);
        EXPECT_EQ(s.Target, c.target) << c.what;
        EXPECT_EQ(s.Scroll, c.scroll) << c.what;
    }
    // SizingSize gives the difference 99 - 65 = 34 and 67 - 65 = 2, but 0 for 66 and 64, which lie
    // within one of 65.
    EXPECT_EQ(SizingSize(99, 65), 34);
    EXPECT_EQ(SizingSize(66, 65), 0);
    EXPECT_EQ(SizingSize(67, 65), 2);
    EXPECT_EQ(SizingSize(64, 65), 0);
}

// Each case gives the caret, the text length and the selected length, then the moves and modify
// flags. Right goes to the grid only at the end of the text or with all of it selected, and only
// while moves is set. Ctrl+Right always goes to the grid. Shift+Insert and Delete come back
// Cleared when modify is false, while Ctrl+Insert stays with the editor. A character key never
// routes to the grid, whatever the caret.
TEST(GridEditorDecisionTest, KeyRouting) {
    using R = TgaEditorKeyRoute;
    struct Case {
        int key;
        TgaShift shift;
        int caret, length, selected;
        bool moves, modify;
        R route;
        std::string what;
    };
    const Case cases[] = {
        {Qt::Key_Right, {}, 3, 3, 0, true, true, R::Grid, "right at the end"},
        {Qt::Key_Right, {}, 1, 3, 0, true, true, R::Edit, "right inside"},
        {Qt::Key_Right, kCtrl, 1, 3, 0, true, true, R::Grid, "ctrl+right"},
        {Qt::Key_Right, {}, 3, 3, 3, true, true, R::Grid, "right, all selected"},
        {Qt::Key_End, {}, 3, 3, 1, true, true, R::Edit, "end with part selected"},
        {Qt::Key_Right, {}, 3, 3, 0, false, true, R::Edit, "editor does not move"},
        {Qt::Key_Left, {}, 0, 3, 0, true, true, R::Grid, "left at the start"},
        {Qt::Key_Home, {}, 2, 3, 0, true, true, R::Edit, "home inside"},
        {Qt::Key_Tab, {}, 1, 3, 0, false, true, R::Grid, "tab"},
        {Qt::Key_Tab, {false, false, true}, 1, 3, 0, false, true, R::Edit, "alt+tab"},
        {Qt::Key_Escape, {}, 1, 3, 0, false, true, R::Grid, "esc"},
        {Qt::Key_Down, {}, 1, 3, 0, false, true, R::Grid, "down"},
        {Qt::Key_PageUp, {}, 1, 3, 0, false, true, R::Grid, "page up"},
        {Qt::Key_Insert, {}, 1, 3, 0, false, true, R::Grid, "insert"},
        {Qt::Key_Insert, kShift, 1, 3, 0, false, false, R::Cleared, "shift+insert, read only"},
        {Qt::Key_Insert, kShift, 1, 3, 0, false, true, R::Edit, "shift+insert"},
        {Qt::Key_Insert, kCtrl, 1, 3, 0, false, false, R::Edit, "ctrl+insert copies"},
        {Qt::Key_Delete, kCtrl, 1, 3, 0, false, true, R::Grid, "ctrl+delete"},
        {Qt::Key_Delete, {}, 1, 3, 0, false, false, R::Cleared, "delete, read only"},
        {Qt::Key_Delete, {}, 1, 3, 0, false, true, R::Edit, "delete"},
        {Qt::Key_A, {}, 1, 3, 0, true, false, R::Edit, "characters are not keys"},
    };
    for (const Case& c : cases) {
        const TgaEditorKeyInput in{c.key,      c.shift, c.caret, c.length,
                                   c.selected, c.moves, c.modify};
        EXPECT_EQ(RouteEditorKey(in), c.route) << c.what;
    }
}

// DropDownHeight shows the smaller of the item count and the limit in rows, plus 4, and a limit of
// 0 shows every item. DropDownTop keeps the list below the cell: from 560, a height of 84 would
// reach 644, past 600, so the list opens above, at 540 - 84.
TEST(GridEditorDecisionTest, DropDownAndButton) {
    EXPECT_EQ(DropDownHeight(12, 8, 16), 8 * 16 + 4);
    EXPECT_EQ(DropDownHeight(5, 8, 16), 5 * 16 + 4);
    EXPECT_EQ(DropDownHeight(8, 8, 16), 8 * 16 + 4);
    EXPECT_EQ(DropDownHeight(5, 0, 16), 5 * 16 + 4);
    EXPECT_EQ(DropDownTop(100, 120, 84, 600), 120);
    EXPECT_EQ(DropDownTop(540, 560, 84, 600), 540 - 84);

    // For a 100 x 20 editor, style 1 gives a button as wide as the editor is high (80..100), and
    // style 2 gives one 17 wide (83..100). The third flag insets the rect by 4 at the right and
    // bottom, so a 24-high editor gets 76..96 by 0..20. The second flag moves the button to the
    // left edge. The first flag, or style 0, gives an empty rect.
    EXPECT_EQ(EditButtonRect(100, 20, 1, false, false, false, 17), (TgaRect{80, 0, 100, 20}));
    EXPECT_EQ(EditButtonRect(100, 20, 2, false, false, false, 17), (TgaRect{83, 0, 100, 20}));
    EXPECT_EQ(EditButtonRect(100, 24, 1, false, false, true, 17), (TgaRect{76, 0, 96, 20}));
    EXPECT_EQ(EditButtonRect(100, 20, 2, false, true, false, 17), (TgaRect{0, 0, 17, 20}));
    EXPECT_TRUE(EditButtonRect(100, 20, 1, true, false, false, 17).IsEmpty());
    EXPECT_TRUE(EditButtonRect(100, 20, 0, false, false, false, 17).IsEmpty());
}

// The search text grows while keys arrive close together and restarts after a long gap. 'b' 1000
// ms after 'a' makes "ab" and finds abacus, but 'b' 3000 ms later starts over and finds banana.
// 'E' 500 ms on makes "be" and finds Berry, so matching ignores case. Escape clears the text and
// returns -1, and repeated keys never push the text past ListSearchMaxLength. NextPickItem returns
// the index after the current text, wraps to 0 at the end or when the text is not in the list, and
// gives -1 for an empty list.
TEST(GridEditorDecisionTest, ListSearchAndPickCycling) {
    const QStringList items{u"apple"_s, u"abacus"_s, u"banana"_s, u"Berry"_s};
    TgaListSearch search;
    EXPECT_EQ(ListSearchKey(search, u'a', 10'000, items), 0);
    EXPECT_EQ(ListSearchKey(search, u'b', 11'000, items), 1);  // "ab"
    EXPECT_EQ(search.Text, u"ab"_s);
    EXPECT_EQ(ListSearchKey(search, u'b', 14'000, items), 2);  // 3 s later: "b"
    EXPECT_EQ(ListSearchKey(search, u'E', 14'500, items), 3);  // case does not matter
    EXPECT_EQ(ListSearchKey(search, QChar(0x1B), 14'600, items), -1);
    EXPECT_TRUE(search.Text.isEmpty());
    EXPECT_EQ(ListSearchKey(search, u'z', 14'700, items), -1);
    for (int i = 0; i < 40; ++i)
        ListSearchKey(search, u'x', 15'000, items);
    EXPECT_EQ(search.Text.size(), ListSearchMaxLength);

    EXPECT_EQ(NextPickItem(items, u"apple"_s), 1);
    EXPECT_EQ(NextPickItem(items, u"Berry"_s), 0);
    EXPECT_EQ(NextPickItem(items, u"kiwi"_s), 0);
    EXPECT_EQ(NextPickItem({}, u"kiwi"_s), -1);
}

}  // namespace
}  // namespace yb
