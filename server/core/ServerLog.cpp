/*
 * Appends timestamped, escaped lines to a log file under a mutex and rotates the file by size.
 * Write formats a line outside the lock, calls Rotate when the line would pass the limit, then
 * writes and flushes. size_ tracks the bytes written so far, so no file size is queried for each
 * line.
 */
#include "server/core/ServerLog.h"

#include "server/core/ServerError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace yb {

TServerLog::TServerLog(const QString& filePath, qint64 maxSize)
    : file_(filePath), maxSize_(maxSize) {
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    if (!file_.open(QIODevice::Append | QIODevice::Text)) {
        throw EServerError(QStringLiteral("Cannot open the log file %1").arg(filePath));
    }
    size_ = file_.size();
}

namespace {

// "yyyy-MM-dd HH:mm:ss " of now, formatted once a second per thread.
QString timeStamp() {
    // Cached per thread for the current second, so lines written within one second reuse the
    // formatted text.
    thread_local qint64 second = -1;
    thread_local QString stamp;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (now != second) {
        stamp = QDateTime::fromSecsSinceEpoch(now).toString(u"yyyy-MM-dd HH:mm:ss ");
        second = now;
    }
    return stamp;
}

}  // namespace

QString TServerLog::Escaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
            case u'\\':
                out += QStringLiteral("\\\\");
                continue;
            case u'\r':
                out += QStringLiteral("\\r");
                continue;
            case u'\n':
                out += QStringLiteral("\\n");
                continue;
            case u'\t':
                out += QStringLiteral("\\t");
                continue;
            default:
                break;
        }
        // The remaining controls become \x with two hex digits: character 0x01 is written as \x01.
        if (u < 0x20 || u == 0x7f) {
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        } else if ((u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029 || u == 0xfeff) {
            // C1 controls and the Unicode line and paragraph separators
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

void TServerLog::Write(const QString& text) {
    // Formatted before the lock: callers on other threads wait only for the write.
    const QByteArray line = (timeStamp() + Escaped(text) + u'\n').toUtf8();
    std::lock_guard lock(mutex_);
    if (!file_.isOpen()) return;
    // An empty file is never rotated, so a single line longer than the limit still gets written.
    // Rotate may fail to reopen the file, hence the second check.
    if (size_ > 0 && size_ + line.size() > maxSize_) Rotate();
    if (!file_.isOpen()) return;
    // size_ grows only by a write that took bytes.
    if (file_.write(line) > 0) size_ += line.size();
    file_.flush();
}

void TServerLog::Rotate() {
    const QString path = file_.fileName();
    file_.close();
    const auto numbered = [&path](int n) { return path + u'.' + QString::number(n); };
    // With KeptFiles 3, .3 is removed, .2 becomes .3, .1 becomes .2, and the current file becomes
    // .1 before a new file opens under the old name.
    QFile::remove(numbered(KeptFiles));
    for (int n = KeptFiles - 1; n >= 1; --n)
        QFile::rename(numbered(n), numbered(n + 1));
    QFile::rename(path, numbered(1));
    file_.setFileName(path);
    // When it can't be opened again, the log writes nowhere rather than failing calls.
    (void)file_.open(QIODevice::Append | QIODevice::Text);
    size_ = file_.isOpen() ? file_.size() : 0;
}

}  // namespace yb
