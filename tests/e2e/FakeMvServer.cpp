// Stands in for mvServer where only its start matters: it holds "MivraAppServer2" while it
// runs, as the server does, and appends "started" (or "busy" when the mutex was taken) to
// starts.log in its folder. It ends when a file "stop" appears in its folder, or after a
// minute so that none is left behind.

#include "platform/win/NamedMutex.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    const QDir folder(QCoreApplication::applicationDirPath());
    const yb::TNamedMutex mutex(QStringLiteral("MivraAppServer2"));
    QFile log(folder.filePath(QStringLiteral("starts.log")));
    if (log.open(QIODevice::Append)) {
        log.write(mutex.Acquired() ? "started\n" : "busy\n");
        log.close();
    }
    if (!mutex.Acquired()) return 1;
    const QDeadlineTimer deadline(60 * 1000);
    while (!folder.exists(QStringLiteral("stop")) && !deadline.hasExpired()) {
        QThread::msleep(20);
    }
    return 0;
}
