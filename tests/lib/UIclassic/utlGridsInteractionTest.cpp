/*
 * Drives a grid with real Qt key, mouse, wheel, timer and focus events and checks where the
 * current cell, the anchor, the scroll position and the grid state end up. Each test works on the
 * fixture's grid_ and a second widget, other_, sends input through helpers such as Home, Mouse and
 * Drag, and reads results back through the grid's accessors and its recording members
 * (WidthChanges, MovedColumns, MovedRows, Written) and callback hooks. Options are switched on and
 * off inside a test, so each later step depends on the options and position left by the steps
 * before it.
 */
#include "GridTestFixture.h"

#include "platform/ui/Screen.h"

#include <QTest>
#include <QTimerEvent>
#include <QWheelEvent>

namespace yb::test {
namespace {

// Each check after Home expects the same starting cell, so the keys can be tried one at a time.
TEST_F(GridInteractionTest, KeysMoveTheCurrentCell) {
    // Takes a plain int so the lambda can default the modifiers, then casts it to Qt::Key for
    // QTest.
    auto key = [&](int k, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(grid_, static_cast<Qt::Key>(k), modifiers);
    };
    key(Qt::Key_Down);
    EXPECT_EQ(grid_->Row(), 2);
    Home();
    // Up from row 1 leaves the row at 1: the current cell does not move up into row 0.
    key(Qt::Key_Up);
    EXPECT_EQ(grid_->Row(), 1);
    // End goes to the last column, 9, and scrolls so that it is fully visible, which leaves column
    // 7 as the left column.
    key(Qt::Key_End);
    EXPECT_EQ(grid_->Col(), 9);
    EXPECT_EQ(grid_->LeftCol(), 7);
    Home();
    // Ctrl+PageDown moves to the bottom of the visible page, row 9, without scrolling, since
    // TopRow stays 1.
    key(Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ((TgaCoord{grid_->Col(), grid_->Row()}), (TgaCoord{1, 9}));
    EXPECT_EQ(grid_->TopRow(), 1);
    Home();
    // Ctrl+Right moves a page to the right and scrolls that column to the left edge.
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(grid_->Col(), 3);
    EXPECT_EQ(grid_->LeftCol(), 3);
    Home();
    // Shift extends the selection: the current row moves while the anchor stays at the start cell.
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid_->Row(), 2);
    EXPECT_EQ(grid_->Anchor(), (TgaCoord{1, 1}));
    Home();
    // Keys listed in RefusedKeys are dropped, so Down leaves the row alone; the list is emptied
    // again so that later keys work.
    grid_->RefusedKeys = {Qt::Key_Down};
    key(Qt::Key_Down);
    EXPECT_EQ(grid_->Row(), 1);
    grid_->RefusedKeys.clear();

    // With goRowSelect a whole row is current, so Right steps down a row (5 to 6) and the anchor
    // sits in the last column, 9.
    grid_->SetOptions(grid_->Options() | goRowSelect);
    grid_->FocusCell(1, 5, true);
    key(Qt::Key_Right);
    EXPECT_EQ(grid_->Row(), 6);
    EXPECT_EQ(grid_->Anchor().X, 9);
    key(Qt::Key_Home);
    EXPECT_EQ(grid_->Row(), 1);
    key(Qt::Key_End);
    // End under row selection goes to the last row, 99, and scrolls so that row 91 is at the top.
    EXPECT_EQ(grid_->Row(), 99);
    EXPECT_EQ(grid_->TopRow(), 91);

    grid_->SetOptions(grid_->Options() & ~TgaGridOptions(goRowSelect));
    // Under right-to-left reading the arrows swap, so Left moves from column 3 to 4.
    grid_->setLayoutDirection(Qt::RightToLeft);
    grid_->FocusCell(3, 1, true);
    key(Qt::Key_Left);
    EXPECT_EQ(grid_->Col(), 4);
}

// Tab at the last column, 9, wraps to column 1 of the next row. At the last cell, (9, 99), it
// wraps to (1, 1) and scrolls back to the top-left.
TEST_F(GridInteractionTest, TabMovesBetweenCellsOnlyWithTabs) {
    grid_->SetOptions(grid_->Options() | goTabs);
    grid_->FocusCell(9, 1, true);
    QTest::keyClick(grid_, Qt::Key_Tab);
    EXPECT_EQ((TgaCoord{grid_->Col(), grid_->Row()}), (TgaCoord{1, 2}));
    grid_->FocusCell(9, 99, true);
    QTest::keyClick(grid_, Qt::Key_Tab);
    EXPECT_EQ((TgaCoord{grid_->Col(), grid_->Row()}), (TgaCoord{1, 1}));
    EXPECT_EQ((TgaCoord{grid_->LeftCol(), grid_->TopRow()}), (TgaCoord{1, 1}));
    // Column 5 is taken out of the tab order, so Tab from 4 jumps to 6 and Backtab from 6 returns
    // to 4. The grid keeps the focus throughout.
    grid_->SetTabStop(5, false);
    grid_->FocusCell(4, 1, true);
    QTest::keyClick(grid_, Qt::Key_Tab);
    EXPECT_EQ(grid_->Col(), 6);
    EXPECT_EQ(grid_->LeftCol(), 4);
    QTest::keyClick(grid_, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid_->Col(), 4);
    EXPECT_TRUE(grid_->hasFocus());

    // Without goTabs, Tab leaves the grid: the current column stays at 4 and the focus passes to
    // other_.
    grid_->SetOptions(grid_->Options() & ~TgaGridOptions(goTabs));
    QTest::keyClick(grid_, Qt::Key_Tab);
    EXPECT_EQ(grid_->Col(), 4);
    EXPECT_TRUE(other_->hasFocus());
}

// Enter is the dialog's unless the grid edits.
TEST_F(GridInteractionTest, EnterReachesTheGridOnlyWithEditing) {
    // The event is left unaccepted, so the key stays free for the dialog. With goEditing the same
    // key is accepted and opens the editor.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(grid_, &enter);
    EXPECT_FALSE(enter.isAccepted());
    grid_->SetOptions(grid_->Options() | goEditing);
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(grid_, &again);
    EXPECT_TRUE(again.isAccepted());
    EXPECT_TRUE(grid_->EditorMode());
}

// Records every mouse callback as a (kind, x, y) tuple, and counts clicks and double-clicks
// separately.
TEST_F(GridInteractionTest, SelectingWithTheMouse) {
    int clicks = 0, doubleClicks = 0;
    std::vector<std::tuple<char, int, int>> mouse;
    grid_->OnClick = [&](TgaCustomGrid&) { ++clicks; };
    grid_->OnDblClick = [&](TgaCustomGrid&) { ++doubleClicks; };
    grid_->OnMouseDown = [&](TgaCustomGrid&, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        mouse.emplace_back('d', x, y);
    };
    grid_->OnMouseMove = [&](TgaCustomGrid&, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        mouse.emplace_back('m', x, y);
    };
    grid_->OnMouseUp = [&](TgaCustomGrid&, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
        mouse.emplace_back('u', x, y);
    };
    Drag({70, 25}, {200, 60});
    // The release handles a last move to where the button came up.
    EXPECT_EQ(mouse, (std::vector<std::tuple<char, int, int>>{
                         {'d', 70, 25}, {'m', 200, 60}, {'m', 200, 60}, {'u', 200, 60}}));
    // The hooks are cleared so that the later presses are not recorded.
    grid_->OnMouseDown = grid_->OnMouseMove = grid_->OnMouseUp = nullptr;
    // A drag selects a range: the current cell stays where the press was, (1, 1), the anchor
    // follows the pointer to (3, 3), and one click fires.
    EXPECT_EQ((TgaCoord{grid_->Col(), grid_->Row()}), (TgaCoord{1, 1}));
    EXPECT_EQ(grid_->Anchor(), (TgaCoord{3, 3}));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(grid_->GridState(), gsNormal);
    EXPECT_EQ(grid_->MouseTimerId(), 0);  // the timer runs only while selecting

    // A click followed by a Shift-click at the drag's end point gives the same range as the drag.
    Mouse(QEvent::MouseButtonPress, {70, 25});
    Mouse(QEvent::MouseButtonRelease, {70, 25});
    Mouse(QEvent::MouseButtonPress, {200, 60}, Qt::ShiftModifier);
    Mouse(QEvent::MouseButtonRelease, {200, 60}, Qt::ShiftModifier);
    EXPECT_EQ(grid_->Anchor(), (TgaCoord{3, 3}));
    EXPECT_EQ((TgaCoord{grid_->Col(), grid_->Row()}), (TgaCoord{1, 1}));

    // The timer scrolls the anchor on while the mouse is below the page.
    Mouse(QEvent::MouseButtonPress, {150, 195});
    // A press near the bottom sets the anchor at (2, 10) and starts the scrolling timer.
    EXPECT_EQ(grid_->Anchor(), (TgaCoord{2, 10}));
    EXPECT_NE(grid_->MouseTimerId(), 0);
    {
        // The tick reads the pointer through the override, pinned to the same viewport point in
        // global coordinates, so the mouse counts as still being below the page.
        const ScopedCursorPosOverride pointer(
            [this] { return grid_->viewport()->mapToGlobal(QPoint(150, 195)); });
        QTimerEvent tick(grid_->MouseTimerId());
        grid_->timerEvent(&tick);
    }
    // One tick moves the anchor down a row, to 11, and scrolls just far enough to show it, which
    // puts row 3 at the top.
    EXPECT_EQ(grid_->Anchor(), (TgaCoord{2, 11}));
    EXPECT_EQ(grid_->TopRow(), 3);
    Mouse(QEvent::MouseButtonRelease, {150, 100});

    clicks = 0;
    // A double-click fires OnDblClick and does not count as a click.
    Mouse(QEvent::MouseButtonDblClick, {70, 25});
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_EQ(clicks, 0);
}

// Losing the focus or the front in the middle of a gesture ends it.
TEST_F(GridInteractionTest, CancelModeEndsTheGesture) {
    // A press starts gsSelecting. Moving the focus to other_ returns the grid to gsNormal and
    // stops the timer.
    Mouse(QEvent::MouseButtonPress, {70, 25});
    EXPECT_EQ(grid_->GridState(), gsSelecting);
    other_->setFocus();
    EXPECT_EQ(grid_->GridState(), gsNormal);
    EXPECT_EQ(grid_->MouseTimerId(), 0);

    grid_->SetOptions(grid_->Options() | goColSizing);
    grid_->setFocus();
    // A press at x 131 in the title row is on the border of column 1, so it starts column sizing.
    Mouse(QEvent::MouseButtonPress, {131, 5});
    EXPECT_EQ(grid_->GridState(), gsColSizing);
    QWidget elsewhere;
    elsewhere.show();
    // Activating another window cancels the sizing. The release that follows changes no width.
    QApplication::setActiveWindow(&elsewhere);
    EXPECT_EQ(grid_->GridState(), gsNormal);
    Mouse(QEvent::MouseButtonRelease, {101, 5});
    EXPECT_EQ(grid_->WidthChanges, 0);
}

TEST_F(GridInteractionTest, SizingColumnsAndTheCursor) {
    grid_->SetOptions(grid_->Options() | goColSizing);
    // Moves with no button pressed only set the cursor: near a column border in the title row it
    // is the split cursor, and in a data row it is the arrow.
    Mouse(QEvent::MouseMove, {129, 5}, {}, 0, Qt::NoButton);
    EXPECT_EQ(grid_->viewport()->cursor().shape(), Qt::SplitHCursor);
    Mouse(QEvent::MouseMove, {129, 25}, {}, 0, Qt::NoButton);
    EXPECT_EQ(grid_->viewport()->cursor().shape(), Qt::ArrowCursor);

    // The press is 2 pixels right of the border at 129, so releasing at 66 would put the border at
    // 64, before column 1 begins at 65. The width stays 64 and no change is reported.
    Drag({131, 5}, {66, 5});
    EXPECT_EQ(grid_->GetColumnWidth(1), 64);
    EXPECT_EQ(grid_->WidthChanges, 0);
    // Releasing at 101 puts the border at 99, and column 1, which starts at 65, becomes 34 wide,
    // giving one WidthChanges.
    Drag({131, 5}, {101, 5});
    EXPECT_EQ(grid_->GetColumnWidth(1), 34);
    EXPECT_EQ(grid_->WidthChanges, 1);
    EXPECT_EQ(grid_->GridState(), gsNormal);

    grid_->SetOptions(grid_->Options() | goRowSizing);
    // At y 37 the pointer is on a row border in the fixed column, so with goRowSizing the cursor
    // is the vertical split.
    Mouse(QEvent::MouseMove, {30, 37}, {}, 0, Qt::NoButton);
    EXPECT_EQ(grid_->viewport()->cursor().shape(), Qt::SplitVCursor);
}

TEST_F(GridInteractionTest, MovingColumnsAndRows) {
    grid_->SetOptions(grid_->Options() | goColMoving | goRowMoving);
    grid_->SetCol(2);
    // Dragging the title of column 2 onto column 3 reports the move (2, 3), the current column
    // follows it to 3, and the timer is stopped afterwards.
    Drag({150, 5}, {220, 5});
    EXPECT_EQ(grid_->MovedColumns, (std::vector<std::pair<int, int>>{{2, 3}}));
    EXPECT_EQ(grid_->Col(), 3);
    EXPECT_EQ(grid_->MouseTimerId(), 0);

    // When EndMoveResult is false the move is refused: nothing new is recorded and the current
    // column stays.
    grid_->EndMoveResult = false;
    Drag({150, 5}, {220, 5});
    EXPECT_EQ(grid_->MovedColumns.size(), 1U);
    EXPECT_EQ(grid_->Col(), 3);

    // A press in the fixed column at row 3, released over row 5, moves row 3 to 5.
    Mouse(QEvent::MouseButtonPress, {30, 60});
    Mouse(QEvent::MouseButtonRelease, {30, 100});
    EXPECT_EQ(grid_->MovedRows, (std::vector<std::pair<int, int>>{{3, 5}}));
}

// The editor that stays shown takes the focus again when a title is pressed; the move goes on.
TEST_F(GridInteractionTest, MovingAColumnUnderAnAlwaysShownEditor) {
    // goAlwaysShowEditor keeps the editor open, so it holds the focus from the moment column 2 is
    // made current.
    grid_->SetOptions(grid_->Options() | goColMoving | goEditing | goAlwaysShowEditor);
    grid_->SetCol(2);
    ASSERT_TRUE(grid_->Editor()->hasFocus());
    Mouse(QEvent::MouseButtonPress, {150, 5});
    EXPECT_TRUE(grid_->Editor()->hasFocus());
    Mouse(QEvent::MouseMove, {220, 5});
    Mouse(QEvent::MouseButtonRelease, {220, 5});
    EXPECT_EQ(grid_->MovedColumns, (std::vector<std::pair<int, int>>{{2, 3}}));
}

// The move line is painted over the cells while a column is dragged and gone afterwards.
TEST_F(GridInteractionTest, TheMoveLineIsAnOverlay) {
    grid_->SetOptions(grid_->Options() | goColMoving);
    // Grabs the viewport. The strip samples the pixels at x 257 to 261 and y 100 to 101.
    auto image = [&] { return grid_->viewport()->grab().toImage(); };
    auto strip = [&](const QImage& picture) {  // around the far edge of column 3
        std::vector<QRgb> pixels;
        for (int x = 257; x <= 261; ++x)
            for (int y = 100; y <= 101; ++y)
                pixels.push_back(picture.pixel(x, y));
        return pixels;
    };
    Mouse(QEvent::MouseButtonPress, {150, 5});
    const auto before = strip(image());
    Mouse(QEvent::MouseMove, {220, 5});
    // While the title of column 2 is dragged, the strip changes. After a refused release it is
    // back to what it was before the drag.
    EXPECT_NE(strip(image()), before);
    grid_->EndMoveResult = false;
    Mouse(QEvent::MouseButtonRelease, {220, 5});
    EXPECT_EQ(strip(image()), before);
}

TEST_F(GridInteractionTest, WheelMovesTheCurrentRow) {
    auto wheel = [&](int delta) {
        // A vertical angle delta of 120 is one notch: negative deltas move down, positive ones
        // move up.
        QWheelEvent event(QPointF(100, 100),
                          QPointF(grid_->viewport()->mapToGlobal(QPoint(100, 100))), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event is ignored before it is sent, so isAccepted reports only what the grid's
        // handler did with it.
        event.ignore();
        QApplication::sendEvent(grid_->viewport(), &event);
        return event.isAccepted();
    };
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(grid_->Row(), 2);
    Home();
    EXPECT_TRUE(wheel(120));
    EXPECT_EQ(grid_->Row(), 1);
    // At row 1 a notch up keeps the row and leaves the vertical bar at 0.
    EXPECT_EQ(grid_->verticalScrollBar()->value(), 0);
    // Small steps add up to one notch.
    wheel(-60);
    EXPECT_EQ(grid_->Row(), 1);
    wheel(-60);
    EXPECT_EQ(grid_->Row(), 2);
    grid_->SetRow(99);
    // At the last row a notch down is still accepted, even though the row cannot move.
    EXPECT_TRUE(wheel(-120));
    EXPECT_EQ(grid_->Row(), 99);
}

// Keys released in the editor reach the grid's key-up event.
TEST_F(GridInteractionTest, KeyUpReachesTheGridFromItsEditor) {
    std::vector<int> released;
    // Records the key from each key-up event in order.
    grid_->OnKeyUp = [&](TgaCustomGrid&, int& key, Qt::KeyboardModifiers) {
        released.push_back(key);
    };
    grid_->SetOptions(grid_->Options() | goEditing);
    // The release on the grid, the F2 that opens the editor, and the release inside the editor all
    // reach OnKeyUp.
    QTest::keyRelease(grid_, Qt::Key_A);
    QTest::keyClick(grid_, Qt::Key_F2);
    ASSERT_TRUE(grid_->Editor()->hasFocus());
    QTest::keyRelease(grid_->Editor(), Qt::Key_B);
    EXPECT_EQ(released, (std::vector<int>{Qt::Key_A, Qt::Key_F2, Qt::Key_B}));
}

TEST_F(GridInteractionTest, EnterAndExitFollowTheFocusGroup) {
    int enters = 0, exits = 0;
    grid_->OnEnter = [&](TgaCustomGrid&) { ++enters; };
    grid_->OnExit = [&](TgaCustomGrid&) { ++exits; };
    grid_->SetOptions(grid_->Options() | goEditing);
    // The editor belongs to the grid's focus group, so moving the focus into it is not an exit.
    // Only leaving for other_ is, and returning fires one enter.
    QTest::keyClick(grid_, Qt::Key_F2);  // the editor takes the focus: still the grid's
    ASSERT_TRUE(grid_->Editor()->hasFocus());
    EXPECT_EQ(exits, 0);
    other_->setFocus();
    EXPECT_EQ(exits, 1);
    grid_->setFocus();
    EXPECT_EQ(enters, 1);
}

}  // namespace
}  // namespace yb::test
