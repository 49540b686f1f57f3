#pragma once

// The server's log file. main opens it and the context hands it to every relay method, test control
// and timed pass, which write to it through TServerContext::Log().

#include <QFile>
#include <QString>

#include <mutex>

namespace yb {

// The server's log file: one line per entry, "yyyy-mm-dd hh:nn:ss text", appended and
// flushed at once. Entries name methods, outcomes and exception classes and texts; callers
// never pass SQL text or passwords. Control characters of the text are written escaped
// ("\r", "\n", "\t", "\xNN", "\uNNNN"), so that a peer's text can't forge a line. At
// MaxSize the file is renamed to <name>.1 (older ones move on to .2 and .3, the oldest is
// dropped) and a new one begun. Safe to use from several threads.
class TServerLog {
public:
    static constexpr qint64 MaxSize = 10LL * 1024 * 1024;
    static constexpr int KeptFiles = 3;

    // A log that writes nowhere.
    TServerLog() = default;
    // Appends to `filePath`, creating its folder; raises EServerError when it can't open.
    // `maxSize` is the size at which the file rotates.
    explicit TServerLog(const QString& filePath, qint64 maxSize = MaxSize);

    void Write(const QString& text);
    // The text as a log line holds it.
    static QString Escaped(const QString& text);
    QString FilePath() const { return file_.fileName(); }

private:
    void Rotate();

    std::mutex mutex_;
    QFile file_;
    qint64 size_ = 0;  // of the file, kept here rather than asked for at every line
    qint64 maxSize_ = MaxSize;
};

}  // namespace yb
