#pragma once

// Turns the mouse wheel over a control as a mouse on the display does: the event reaches the
// control's window, which hands it to the widget under the mouse, and it goes on from there to
// the parents until one takes it.

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace yb::test {

// One notch (120) down by default; `at` is in the control's coordinates, its middle by default.
inline void TurnWheelOver(QWidget& control, int delta = -120, QPoint at = QPoint(-1, -1)) {
    if (at == QPoint(-1, -1)) at = control.rect().center();
    QWidget* window = control.window();
    QWindow* handle = window->windowHandle();
    ASSERT_NE(handle, nullptr) << "the control's window is not shown";
    QWheelEvent wheel(QPointF(control.mapTo(window, at)), QPointF(control.mapToGlobal(at)),
                      QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    // Events from the display server are spontaneous; only those go on to the parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(handle, &wheel);
}

}  // namespace yb::test
