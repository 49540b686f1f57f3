#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace yb {

namespace {
ModalHook& hookOverride() {
    static ModalHook instance;
    return instance;
}

QPointer<QWidget>& windowUnderLastModal() {
    static QPointer<QWidget> window;
    return window;
}
}  // namespace

QWidget* WindowUnderLastModal() {
    QWidget* window = windowUnderLastModal();
    return window != nullptr && window->isVisible() ? window : nullptr;
}

int ExecModal(QDialog& dialog) {
    if (const ModalHook hook = hookOverride()) {
        QPointer<QDialog> guarded(&dialog);
        QTimer::singleShot(0, &dialog, [guarded, hook] {
            if (!guarded) return;
            hook(*guarded);
            if (guarded && guarded->isVisible()) guarded->reject();
        });
    }
    const QPointer<QWidget> owner =
        dialog.parentWidget() ? dialog.parentWidget()->window() : nullptr;
    // The window the user worked in gets the focus back, as after a classic modal form: the
    // window manager would activate the dialog's owner, which may be another window.
    const QPointer<QWidget> active = QApplication::activeWindow();
    const int result = dialog.exec();
    windowUnderLastModal() = owner;
    if (active && active->isVisible() && !active->isActiveWindow()) active->activateWindow();
    return result;
}

ScopedModalHook::ScopedModalHook(ModalHook hook)
    : TScopedOverride(hookOverride(), std::move(hook)) {}

}  // namespace yb
