#include "platform/ui/Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace yb {

namespace {
std::function<QPoint()>& cursorPosOverride() {
    static std::function<QPoint()> instance;
    return instance;
}
}  // namespace

QCursor TScreen::shapeOf(int cursor) const {
    if (const auto it = registered_.constFind(cursor); it != registered_.constEnd()) return *it;
    switch (cursor) {
        case crHourGlass:
            return QCursor(Qt::WaitCursor);
        case crSQLWait:
        case crAppStart:
            return QCursor(Qt::BusyCursor);
        case crHandPoint:
            return QCursor(Qt::PointingHandCursor);
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

void TScreen::SetCursor(int cursor) {
    if (cursor == cursor_) return;
    cursor_ = cursor;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (cursor == crDefault) {
        if (overriding_) QGuiApplication::restoreOverrideCursor();
        overriding_ = false;
    } else if (overriding_) {
        QGuiApplication::changeOverrideCursor(shapeOf(cursor));
    } else {
        QGuiApplication::setOverrideCursor(shapeOf(cursor));
        overriding_ = true;
    }
}

QPoint TScreen::CursorPos() const {
    if (const auto& position = cursorPosOverride()) return position();
    return QCursor::pos();
}

ScopedCursorPosOverride::ScopedCursorPosOverride(std::function<QPoint()> position)
    : TScopedOverride(cursorPosOverride(), std::move(position)) {}

TScreen& Screen() {
    static TScreen instance;
    return instance;
}

void CentreOnScreen(QWidget& window) {
    const QScreen* desktop = window.screen();
    if (desktop == nullptr) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(desktop->availableGeometry().center());
    window.move(frame.topLeft());
}

}  // namespace yb
