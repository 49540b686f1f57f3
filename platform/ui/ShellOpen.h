#pragma once

#include "platform/win/ScopedOverride.h"

#include <QString>

#include <functional>

namespace yb {

// What the desktop shell is asked to open: a web address or document, or a program with a
// parameter text.
struct TShellOpenRequest {
    QString File;        // program name, document or address
    QString Parameters;  // for a program: handed over as one argument (empty: none)
};

// The URL/help opener: asks the desktop to open the request and answers whether it could.
// An address with a scheme and no parameters goes to the desktop's URL handler; anything
// else is a program found on the search path (or by its path) and started detached with
// the parameters as one argument, never through a shell.
bool ShellOpen(const TShellOpenRequest& request);

// The seam for tests: the opener sees every request and answers it.
using ShellOpener = std::function<bool(const TShellOpenRequest&)>;

class ScopedShellOpener : public TScopedOverride<ShellOpener> {
public:
    explicit ScopedShellOpener(ShellOpener opener);
};

}  // namespace yb
