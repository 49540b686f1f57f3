/*
 * Holds the program's single screen-cursor state and some window helpers. TScreen maps a cursor
 * number to a shape, registered shapes first and then a few built-in ones, and pushes at most one
 * application override cursor through its own calls. CursorPos asks a process-wide hook, set by
 * ScopedCursorPosOverride, before the real mouse. A window keeps its size while a TSizeKeeper
 * child is attached: keepsItsSize finds that child, and ResizeWindow then changes the fixed size
 * instead of resizing. RoomOnScreen takes the expected frame off the screen's available area.
 */
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace yb {

namespace {
// A function-local static, so the hook exists on first use; an empty function means no override.
std::function<QPoint()>& cursorPosOverride() {
    static std::function<QPoint()> instance;
    return instance;
}

// Fixes its window's size whenever the window is shown.
class TSizeKeeper : public QObject {
public:
    // Parented to the window, so it is deleted with it; it filters the window's own events.
    explicit TSizeKeeper(QWidget& window) : QObject(&window) {
        setObjectName(QStringLiteral("SizeKeeper"));
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only the watched window itself, and only when it is top-level, is fixed; returning false
        // lets the show go on as usual.
        if (e->type() == QEvent::Show && watched == parent() && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow()) window->setFixedSize(window->size());
        }
        return false;
    }
};

// A TSizeKeeper among the direct children marks the window; KeepSizeOnceShown uses this to add no
// second keeper, and ResizeWindow uses it to choose a fixed size.
bool keepsItsSize(const QWidget& window) {
    const QObjectList& children = window.children();
    return std::any_of(children.begin(), children.end(), [](const QObject* child) {
        return dynamic_cast<const TSizeKeeper*>(child) != nullptr;
    });
}

// Each side's distance between frame and client area; null until the window manager has framed the
// window. Frame (0,0)-(807,629) around inner (4,30)-(803,625) gives 4,30,4,4.
QMargins frameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect inner = window.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// The frame a window has, or will have: its own once the window manager framed it, else that
// of another framed window of the program, else a common title bar and border.
QMargins expectedFrame(const QWidget& window) {
    if (window.isVisible()) {
        if (const QMargins own = frameMargins(window); !own.isNull()) return own;
    }
    // Only visible plain windows and dialogs serve as a model; other window types are skipped.
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible()) continue;
        const Qt::WindowType type = other->windowType();
        if (type != Qt::Window && type != Qt::Dialog) continue;
        if (const QMargins theirs = frameMargins(*other); !theirs.isNull()) return theirs;
    }
    return {4, 30, 4, 4};
}

}  // namespace

QCursor TScreen::shapeOf(int cursor) const {
    // A registered shape wins over a built-in one of the same number.
    if (const auto it = registered_.constFind(cursor); it != registered_.constEnd()) return *it;
    switch (cursor) {
        case crHourGlass:
            return QCursor(Qt::WaitCursor);
        case crSQLWait:
        case crAppStart:
            return QCursor(Qt::BusyCursor);
        case crHandPoint:
            return QCursor(Qt::PointingHandCursor);
        // crArrow and every unregistered number show the arrow.
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

void TScreen::SetCursor(int cursor) {
    // Setting the same number again does nothing, so no second override is pushed.
    if (cursor == cursor_) return;
    cursor_ = cursor;
    // Without a GUI application only the number is recorded; the override-cursor calls need one.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    if (cursor == crDefault) {
        // crDefault pops the single override; changeOverrideCursor swaps the shape in place, so
        // the stack stays one deep.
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

// The frame rectangle is centred, so the title bar counts; a window with no screen stays where it
// is.
void CentreOnScreen(QWidget& window) {
    const QScreen* desktop = window.screen();
    if (desktop == nullptr) return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(desktop->availableGeometry().center());
    window.move(frame.topLeft());
}

void KeepSizeOnceShown(QWidget& window) {
    // A window already visible has had its Show event, so its size is fixed at once.
    if (!keepsItsSize(window)) new TSizeKeeper(window);
    if (window.isVisible()) window.setFixedSize(window.size());
}

void ResizeWindow(QWidget& window, QSize size) {
    if (keepsItsSize(window)) {
        // As a plain resize would, never below what the window's layout needs.
        window.setFixedSize(size.expandedTo(window.minimumSizeHint()));
    } else {
        window.resize(size);
    }
}

QSize RoomOnScreen(const QWidget& window) {
    const QWidget* owner = window.parentWidget();
    // A hidden window with an owner is measured on the screen of the owner's top-level window.
    const QScreen* screen =
        !window.isVisible() && owner != nullptr ? owner->window()->screen() : window.screen();
    // With no screen, the size is unbounded in both directions.
    if (screen == nullptr) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    // An available 1920x1040 less the fallback frame 4,30,4,4 gives 1912x1006.
    return screen->availableGeometry().marginsRemoved(expectedFrame(window)).size();
}

}  // namespace yb
