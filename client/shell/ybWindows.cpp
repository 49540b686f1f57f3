/*
 * Lists the registry's slot names by expanding the window table once per slot, and keeps the
 * process's single table in a function-local static that is built on first use.
 */
#include "client/shell/ybWindows.h"

namespace yb {

QStringList TybWindows::Wired() const {
    QStringList names;
#define YB_WINDOW_WIRED(Name, Signature) \
    if (Name) names.append(QStringLiteral(#Name));
    YB_WINDOWS(YB_WINDOW_WIRED)
#undef YB_WINDOW_WIRED
    return names;
}

QStringList TybWindows::Names() {
    QStringList names;
#define YB_WINDOW_NAME(Name, Signature) names.append(QStringLiteral(#Name));
    YB_WINDOWS(YB_WINDOW_NAME)
#undef YB_WINDOW_NAME
    return names;
}

TybWindows& Windows() {
    static TybWindows windows;
    return windows;
}

}  // namespace yb
