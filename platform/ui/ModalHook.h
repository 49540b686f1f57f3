#pragma once

#include "platform/win/ScopedOverride.h"

#include <functional>

class QDialog;

namespace yb {

// Runs a dialog modally and returns its result. Every modal dialog of the system goes
// through here so that tests can act inside exec().
int ExecModal(QDialog& dialog);

// The seam for tests: the hook runs inside exec() once the dialog is shown. A dialog that
// the hook leaves open is rejected afterwards, so a test never waits on it.
using ModalHook = std::function<void(QDialog&)>;

class ScopedModalHook : public TScopedOverride<ModalHook> {
public:
    explicit ScopedModalHook(ModalHook hook);
};

}  // namespace yb
