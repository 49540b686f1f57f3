/*
 * Routes every detached start through a process-wide launcher slot: while a ScopedProcessLauncher
 * lives, its function gets the call; an empty slot falls through to QProcess::startDetached.
 */
#include "platform/win/ProcessLauncher.h"

#include <QProcess>

namespace yb {

namespace {
ProcessLauncher& launcherOverride() {
    static ProcessLauncher instance;
    return instance;
}
}  // namespace

bool StartDetached(const QString& program, const QStringList& arguments,
                   const QString& workingFolder) {
    if (const auto& launcher = launcherOverride())
        return launcher(program, arguments, workingFolder);
    return QProcess::startDetached(program, arguments, workingFolder);
}

ScopedProcessLauncher::ScopedProcessLauncher(ProcessLauncher launcher)
    : TScopedOverride(launcherOverride(), std::move(launcher)) {}

}  // namespace yb
