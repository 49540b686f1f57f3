#pragma once

// Runs a main window with its own event loop, the way a program runs its main form: the
// call returns once the window has closed. Every main window of the system goes through
// here so that tests can act while it runs.

#include "platform/win/ScopedOverride.h"

#include <functional>
#include <memory>

class QWidget;

namespace yb {

// Shows the window and runs a local loop until it closes; the window is deleted when it
// closes. The host's own loop is not ended.
void ExecMainWindow(std::unique_ptr<QWidget> window);

// The seam for tests: the hook runs inside the loop once the window is shown. A window that
// the hook leaves open is closed afterwards, so a test never waits on it.
using MainWindowHook = std::function<void(QWidget&)>;

class ScopedMainWindowHook : public TScopedOverride<MainWindowHook> {
public:
    explicit ScopedMainWindowHook(MainWindowHook hook);
};

}  // namespace yb
