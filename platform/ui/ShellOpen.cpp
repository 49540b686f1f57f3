#include "platform/ui/ShellOpen.h"

#include "platform/win/ProcessLauncher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace yb {

namespace {

ShellOpener& openerOverride() {
    static ShellOpener instance;
    return instance;
}

bool isAddress(const QString& file) {
    const QUrl url(file, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1;  // "C:\..." is a path, not a scheme
}

}  // namespace

bool ShellOpen(const TShellOpenRequest& request) {
    if (const auto& opener = openerOverride()) return opener(request);
    if (request.File.isEmpty()) return false;
    if (request.Parameters.isEmpty() && isAddress(request.File))
        return QDesktopServices::openUrl(QUrl(request.File));

    // A relative name is looked for on PATH only: a program of that name that happens to lie
    // in the current folder (a download folder, an unpacked archive) is never run.
    QString program = QStandardPaths::findExecutable(request.File);
    if (program.isEmpty()) {
        const QFileInfo info(request.File);
        if (info.isRelative() || !info.isFile() || !info.isExecutable()) return false;
        program = info.absoluteFilePath();
    }
    QStringList arguments;
    if (!request.Parameters.isEmpty()) arguments << request.Parameters;
    return StartDetached(program, arguments);
}

ScopedShellOpener::ScopedShellOpener(ShellOpener opener)
    : TScopedOverride(openerOverride(), std::move(opener)) {}

}  // namespace yb
