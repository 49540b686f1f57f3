/*
 * Holds the one shared application object, returned by Application(). SetOnIdle stores the idle
 * handler and connects the user-interface thread's dispatcher, once per dispatcher, so each
 * aboutToBlock runs Idle. Idle runs the handler under the guard and skips nested passes.
 */
#include "platform/ui/Application.h"

#include "platform/ui/ExceptionGuard.h"

#include <QCoreApplication>
#include <QThread>

namespace yb {

void TApplication::ProcessMessages() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void TApplication::SetOnIdle(TIdleEvent handler) {
    onIdle_ = std::move(handler);
    hookIdle();
}

void TApplication::hookIdle() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(app->thread());
    // A dispatcher that is already hooked is not connected again, so each wait runs only one pass.
    if (!dispatcher || dispatcher == idleDispatcher_) return;
    idleDispatcher_ = dispatcher;
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                     [this] { Idle(); });
}

void TApplication::Idle() {
    if (inIdle_ || !onIdle_) return;
    inIdle_ = true;
    bool done = true;
    // A copy: the handler may replace itself.
    const TIdleEvent handler = onIdle_;
    RunGuarded([&] { handler(*this, done); });
    inIdle_ = false;
    // Waking the dispatcher stops the loop from blocking, so the next aboutToBlock runs another
    // pass.
    if (!done && idleDispatcher_) idleDispatcher_->wakeUp();
}

TApplication& Application() {
    static TApplication instance;
    return instance;
}

}  // namespace yb
