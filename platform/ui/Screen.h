#pragma once

#include "platform/win/ScopedOverride.h"

#include <QCursor>
#include <QHash>
#include <QPoint>
#include <QSize>

#include <functional>

class QWidget;

namespace yb {

// Cursor numbers as the class library counts them; positive numbers are cursors that the
// program registers itself.
enum TCursor : int {
    crDefault = 0,
    crArrow = -2,
    crHourGlass = -11,
    crSQLWait = -17,
    crAppStart = -19,
    crHandPoint = -21
};

// The screen's cursor: one application-wide shape shown over every window of the program,
// kept as one override cursor of the application.
class TScreen {
public:
    int Cursor() const { return cursor_; }
    void SetCursor(int cursor);
    void RegisterCursor(int index, const QCursor& cursor) { registered_.insert(index, cursor); }
    bool HasCursor(int index) const { return registered_.contains(index); }
    // The mouse position in screen coordinates.
    QPoint CursorPos() const;

private:
    QCursor shapeOf(int cursor) const;

    int cursor_ = crDefault;
    bool overriding_ = false;
    QHash<int, QCursor> registered_;
};

TScreen& Screen();

// Shows another screen cursor for as long as it lives, then the one shown before.
class TScreenCursorScope {
public:
    explicit TScreenCursorScope(int cursor) : previous_(Screen().Cursor()) {
        Screen().SetCursor(cursor);
    }
    ~TScreenCursorScope() { Screen().SetCursor(previous_); }
    TScreenCursorScope(const TScreenCursorScope&) = delete;
    TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;

private:
    int previous_;
};

// Moves a window, frame included, to the middle of the screen it is on.
void CentreOnScreen(QWidget& window);

// Keeps a window at the size it has when it is shown: the window manager then offers neither
// resizing nor maximizing. ResizeWindow changes the kept size.
void KeepSizeOnceShown(QWidget& window);

// Resizes a window; one that keeps its size keeps the new one.
void ResizeWindow(QWidget& window, QSize size);

// The largest size of a window whose frame still fits the available area of the screen it
// shows on (its owner's screen while it is not shown yet).
QSize RoomOnScreen(const QWidget& window);

// Places the mouse for Screen().CursorPos() until the guard is destroyed.
class ScopedCursorPosOverride : public TScopedOverride<std::function<QPoint()>> {
public:
    explicit ScopedCursorPosOverride(std::function<QPoint()> position);
};

}  // namespace yb
