/*
 * Tests Screen()'s cursor and window-size helpers. Setting a screen cursor installs a single
 * override cursor of the matching shape, and this includes cursors registered by number; crDefault
 * removes the override. KeepSizeOnceShown fixes a window's minimum and maximum to its size when it
 * is shown, or at once if it is already showing. After that, only ResizeWindow changes the size,
 * and it moves both limits with it. Windows without it stay resizable. RoomOnScreen gives less
 * than the screen's available area to leave space for the frame, and uses the owner's screen for
 * an owned window.
 */
#include "platform/ui/Screen.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(Screen, OneOverrideCursorFollowsTheScreenCursor) {
    Screen().SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen().RegisterCursor(7, QCursor(Qt::BusyCursor));
    // Number 7 was registered just above, so it maps to the busy cursor.
    Screen().SetCursor(7);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    Screen().SetCursor(crDefault);
    // Going back to crDefault removes the override entirely rather than pushing an arrow, so
    // nothing is left installed.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Screen().Cursor(), crDefault);
}

TEST(Screen, AWindowThatKeepsItsSizeIsFixedOnceShown) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QWidget(&dialog));
    KeepSizeOnceShown(dialog);
    dialog.resize(300, 200);
    // Before the window is shown, the minimum and maximum still differ.
    EXPECT_NE(dialog.minimumSize(), dialog.maximumSize()) << "free until shown";
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    EXPECT_EQ(dialog.minimumSize(), QSize(300, 200));
    EXPECT_EQ(dialog.maximumSize(), QSize(300, 200));
    // A plain resize is held at 300x200 by the equal minimum and maximum.
    dialog.resize(500, 400);
    EXPECT_EQ(dialog.size(), QSize(300, 200)) << "no resizing by anyone";
    ResizeWindow(dialog, {420, 260});
    EXPECT_EQ(dialog.size(), QSize(420, 260));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    ResizeWindow(dialog, {200, 150});
    EXPECT_EQ(dialog.size(), QSize(200, 150)) << "smaller as well";
    EXPECT_EQ(dialog.maximumSize(), QSize(200, 150));
}

TEST(Screen, AWindowMadeToKeepItsSizeWhileShownIsFixedAtOnce) {
    QDialog dialog;
    dialog.resize(320, 240);
    dialog.show();
    KeepSizeOnceShown(dialog);
    // Calling it a second time changes nothing: both limits stay at the shown size.
    KeepSizeOnceShown(dialog);
    EXPECT_EQ(dialog.minimumSize(), QSize(320, 240));
    EXPECT_EQ(dialog.maximumSize(), QSize(320, 240));
}

TEST(Screen, OtherWindowsStayResizable) {
    QDialog dialog;
    ResizeWindow(dialog, {300, 200});
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    EXPECT_NE(dialog.minimumSize(), dialog.maximumSize());
    ResizeWindow(dialog, {340, 220});
    EXPECT_EQ(dialog.size(), QSize(340, 220));
    EXPECT_NE(dialog.minimumSize(), dialog.maximumSize());
}

TEST(Screen, RoomOnTheScreenLeavesSpaceForTheFrame) {
    QDialog dialog;
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    const QSize room = RoomOnScreen(dialog);
    EXPECT_LT(room.width(), available.width());
    EXPECT_LT(room.height(), available.height()) << "a title bar at least";
    // The lower bounds check that the room is not cut far below the available size.
    EXPECT_GT(room.width(), available.width() / 2);
    EXPECT_GT(room.height(), available.height() / 2);
    QDialog owned(&dialog);
    EXPECT_EQ(RoomOnScreen(owned), room) << "on its owner's screen";
}

}  // namespace
}  // namespace yb
