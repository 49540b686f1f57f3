/*
 * Runs a window in a local event loop that quits when the window is destroyed; WA_DeleteOnClose
 * turns a close into that destruction, and a QPointer tracks the window once the unique_ptr lets
 * go. A set hook runs on the loop's first pass, then the window is closed.
 */
#include "platform/ui/MainWindowLoop.h"

#include "platform/ui/ExceptionGuard.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace yb {

namespace {

MainWindowHook& hookOverride() {
    static MainWindowHook instance;
    return instance;
}

}  // namespace

void ExecMainWindow(std::unique_ptr<QWidget> window) {
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> guarded(window.release());
    QEventLoop loop;
    QObject::connect(guarded.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    if (const MainWindowHook hook = hookOverride()) {
        // A zero delay runs the hook once exec() is spinning and the window has been shown.
        QTimer::singleShot(0, guarded.data(), [guarded, hook] {
            if (!guarded) return;
            RunGuarded([&] { hook(*guarded); });
            if (guarded) guarded->close();
        });
    }
    guarded->show();
    loop.exec();
    // A window that refused to close goes with the loop.
    delete guarded.data();
}

ScopedMainWindowHook::ScopedMainWindowHook(MainWindowHook hook)
    : TScopedOverride(hookOverride(), std::move(hook)) {}

}  // namespace yb
