#pragma once

#include "platform/win/ScopedOverride.h"

#include <functional>

class QDialog;
class QWidget;

namespace yb {

// Runs a dialog modally and returns its result. Every modal dialog of the system goes
// through here so that tests can act inside exec().
int ExecModal(QDialog& dialog);

// The window that the last modal dialog belonged to, while it is shown: the window the user is
// back in once the dialog closed, also before the display server has made it active again.
QWidget* WindowUnderLastModal();

// The seam for tests: the hook runs inside exec() once the dialog is shown. A dialog that
// the hook leaves open is rejected afterwards, so a test never waits on it.
using ModalHook = std::function<void(QDialog&)>;

class ScopedModalHook : public TScopedOverride<ModalHook> {
public:
    explicit ScopedModalHook(ModalHook hook);
};

}  // namespace yb
