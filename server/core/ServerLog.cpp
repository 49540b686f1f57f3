#include "server/core/ServerLog.h"

#include "server/core/ServerError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace yb {

TServerLog::TServerLog(const QString& filePath) : file_(filePath) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    if (!file_.open(QIODevice::Append | QIODevice::Text)) {
        throw EServerError(QStringLiteral("Cannot open the log file %1").arg(filePath));
    }
}

void TServerLog::Write(const QString& text) {
    std::lock_guard lock(mutex_);
    if (!file_.isOpen()) return;
    const QString line =
        QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss ") + text + u'\n';
    file_.write(line.toUtf8());
    file_.flush();
}

}  // namespace yb
