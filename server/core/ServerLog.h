#pragma once

#include <QFile>
#include <QString>

#include <mutex>

namespace yb {

// The server's log file: one line per entry, "yyyy-mm-dd hh:nn:ss text", appended and
// flushed at once. Entries name methods, outcomes and exception classes and texts; callers
// never pass SQL text or passwords. Safe to use from several threads.
class TServerLog {
public:
    // A log that writes nowhere.
    TServerLog() = default;
    // Appends to `filePath`, creating its folder; raises EServerError when it can't open.
    explicit TServerLog(const QString& filePath);

    void Write(const QString& text);
    QString FilePath() const { return file_.fileName(); }

private:
    std::mutex mutex_;
    QFile file_;
};

}  // namespace yb
