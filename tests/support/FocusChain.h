#pragma once

// Walks a shown window's focus chain as a keyboard user does: Tab, or Shift+Tab, pressed on
// the focused control, one press at a time.

#include "tests/support/QtPrinters.h"

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace yb::test {

// The name a focused control goes by: its object name, or for an inner part of a compound
// control (a tab widget's tab bar) the name of the nearest named ancestor.
inline QString FocusName(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        const QString name = w->objectName();
        if (!name.isEmpty() && !name.startsWith(u"qt_")) return name;
    }
    return QStringLiteral("<unnamed>");
}

// The window's controls that Tab can stop on now: shown, enabled and taking focus by Tab.
// The parts of a compound control count once, under its name; so do the exclusive buttons of
// one parent, which Tab enters once (the arrow keys move among them), under the first one's.
// Sorted.
inline QStringList TabStops(QWidget& window) {
    QStringList names;
    QList<const QObject*> exclusiveParents;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (w->window() != &window || w->focusProxy() != nullptr) continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus) continue;
        if (!w->isVisibleTo(&window) || !w->isEnabled()) continue;
        if (const auto* button = qobject_cast<QAbstractButton*>(w);
            button != nullptr && button->isCheckable() && button->autoExclusive()) {
            if (exclusiveParents.contains(w->parent())) continue;
            exclusiveParents << w->parent();
        }
        names << FocusName(w);
    }
    names.removeDuplicates();
    names.sort();
    return names;
}

// Presses Tab (forward) or Shift+Tab on the focused control until the focus is back on the
// control it started on, and gives the controls it stood on, the start first. A control made
// of parts (a date edit's sections) takes a press for each part before the focus leaves it. A
// control that keeps the focus through `parts` presses ends the walk with "<stuck>"; a walk
// that has not come back after `limit` controls ends with "<no way back>".
inline QStringList TabWalk(QWidget& window, bool forward = true, int limit = 60, int parts = 8) {
    QWidget* const start = window.focusWidget();
    if (start == nullptr) return {QStringLiteral("<nothing focused>")};
    QStringList names{FocusName(start)};
    QWidget* focused = start;
    for (int step = 0; step < limit; ++step) {
        QWidget* next = focused;
        for (int press = 0; press < parts && next == focused; ++press) {
            if (forward)
                QTest::keyClick(focused, Qt::Key_Tab);
            else
                QTest::keyClick(focused, Qt::Key_Backtab, Qt::ShiftModifier);
            next = window.focusWidget();
        }
        if (next == nullptr || next == focused) {
            names << QStringLiteral("<stuck>");
            return names;
        }
        if (next == start) return names;
        names << FocusName(next);
        focused = next;
    }
    names << QStringLiteral("<no way back>");
    return names;
}

// Checks, on the active window, that the focus stands on the first control of `order`, that
// Tab takes it through the others in their order and back to the first, that Shift+Tab (unless
// `backward` is false) takes the same way back, and that `order` holds every control Tab can
// stop on.
inline void ExpectTabOrder(QWidget& window, const QStringList& order, bool backward = true) {
    window.activateWindow();
    // On a display server the activation arrives later; until then nothing has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << "the window is not active";
    QWidget* const start = window.focusWidget();
    EXPECT_EQ(TabWalk(window, true), order) << "Tab";
    if (start != nullptr) start->setFocus(Qt::TabFocusReason);
    if (backward) {
        QStringList back;
        if (!order.isEmpty()) back << order.first();
        for (qsizetype i = order.size() - 1; i > 0; --i)
            back << order.at(i);
        EXPECT_EQ(TabWalk(window, false), back) << "Shift+Tab";
        if (start != nullptr) start->setFocus(Qt::TabFocusReason);
    }
    QStringList all = order;
    all.sort();
    EXPECT_EQ(TabStops(window), all) << "the controls Tab can stop on";
}

}  // namespace yb::test
