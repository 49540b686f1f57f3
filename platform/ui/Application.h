#pragma once

#include <QAbstractEventDispatcher>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace yb {

class TApplication;

// The application's idle handler, run each time the event loop is about to wait for
// events. Leaving done false asks for one more pass before the loop waits.
using TIdleEvent = std::function<void(TApplication& sender, bool& done)>;

// The library's application object: the title that boxes fall back to, and the host's
// window that owns the library's windows.
class TApplication {
public:
    const QString& Title() const { return title_; }
    void SetTitle(QString title) { title_ = std::move(title); }
    // Lets the application handle its pending events.
    void ProcessMessages();

    // The application window: the host's main window when it is a window of this process,
    // else null (also once the host has destroyed it). Windows use it as their owner.
    QWidget* Window() const { return window_.data(); }
    void SetWindow(QWidget* window) { window_ = window; }

    const TIdleEvent& OnIdle() const { return onIdle_; }
    // Also ties the idle pass to the event loop of the user-interface thread (once an
    // application object exists).
    void SetOnIdle(TIdleEvent handler);
    // One idle pass: the idle handler under the guard. A pass started from inside a pass
    // (a nested event loop) does nothing.
    void Idle();

private:
    void hookIdle();

    QString title_;
    QPointer<QWidget> window_;
    TIdleEvent onIdle_;
    QPointer<QAbstractEventDispatcher> idleDispatcher_;
    bool inIdle_ = false;
};

TApplication& Application();

}  // namespace yb
