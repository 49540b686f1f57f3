#include "platform/ui/ModalHook.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace yb {

namespace {
ModalHook& hookOverride() {
    static ModalHook instance;
    return instance;
}
}  // namespace

int ExecModal(QDialog& dialog) {
    if (const ModalHook hook = hookOverride()) {
        QPointer<QDialog> guarded(&dialog);
        QTimer::singleShot(0, &dialog, [guarded, hook] {
            if (!guarded) return;
            hook(*guarded);
            if (guarded && guarded->isVisible()) guarded->reject();
        });
    }
    return dialog.exec();
}

ScopedModalHook::ScopedModalHook(ModalHook hook)
    : TScopedOverride(hookOverride(), std::move(hook)) {}

}  // namespace yb
