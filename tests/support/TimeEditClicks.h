#pragma once

// Clicks into a date-time edit at a character position and types, as a user does.

#include <QApplication>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace yb::test {

// A point of the edit's text field whose cursor position is `position`.
inline QPoint PointAtCursorPosition(QLineEdit& field, int position) {
    const int y = field.height() / 2;
    for (int x = 0; x < field.width(); ++x)
        if (field.cursorPositionAt(QPoint(x, y)) == position) return {x, y};
    ADD_FAILURE() << "no point of the field has the cursor position " << position;
    return {0, y};
}

// Shows the edit's window, clicks where the cursor goes to `position` and types `keys`.
inline void ClickAndType(QDateTimeEdit& edit, int position, const QString& keys) {
    edit.window()->show();
    edit.window()->activateWindow();
    // On a display server the activation arrives later; a click into an inactive window
    // leaves the focus where it was.
    ASSERT_TRUE(QTest::qWaitForWindowActive(edit.window())) << "the edit's window is not active";
    QApplication::processEvents();
    auto* field = edit.findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    QTest::mouseClick(field, Qt::LeftButton, {}, PointAtCursorPosition(*field, position));
    ASSERT_TRUE(edit.hasFocus()) << "the click gives the edit the focus";
    QTest::keyClicks(&edit, keys);
}

}  // namespace yb::test
