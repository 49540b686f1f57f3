#pragma once

#include "lib/mivra/mvLog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/GbkCodec.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QString>

namespace yb::test {

// Everything the exception hook touches, pointed at fresh folders: settings store, log base
// folder, runtime folder (the debug viewer's socket) and message boxes.
struct LogEnvironment {
    ScopedSettingsRoot settings;
    TempDir base;
    TempDir runtime;
    ScopedEnv runtimeEnv{"YB_RUNTIME_DIR", QFile::encodeName(runtime.path())};
    ScopedLogBaseFolder logBase{base.path()};
    TRecordedMessageBoxes boxes;

    QString logFile() const { return base.filePath(QStringLiteral("logs/mivra.elf")); }
    QString logText() const { return fromGbk(readFile(logFile())); }
};

}  // namespace yb::test
