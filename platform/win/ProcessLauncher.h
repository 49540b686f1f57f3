#pragma once

#include "platform/win/ScopedOverride.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace yb {

// Starts a program detached from this process, from an argument list (never through a
// shell). Returns whether the program could be started.
bool StartDetached(const QString& program, const QStringList& arguments,
                   const QString& workingFolder = {});

// The launcher seam: tests replace the launcher until the guard is destroyed.
using ProcessLauncher = std::function<bool(const QString& program, const QStringList& arguments,
                                           const QString& folder)>;

class ScopedProcessLauncher : public TScopedOverride<ProcessLauncher> {
public:
    explicit ScopedProcessLauncher(ProcessLauncher launcher);
};

}  // namespace yb
