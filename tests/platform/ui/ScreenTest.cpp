#include "platform/ui/Screen.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(Screen, OneOverrideCursorFollowsTheScreenCursor) {
    Screen().SetCursor(crHourGlass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    Screen().RegisterCursor(7, QCursor(Qt::BusyCursor));
    Screen().SetCursor(7);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    Screen().SetCursor(crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(Screen().Cursor(), crDefault);
}

}  // namespace
}  // namespace yb
