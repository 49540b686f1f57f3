#pragma once

// The C library's number formatting of a locale that writes a decimal comma (de_DE), as a
// user's LANG sets it in a program that calls setlocale(LC_ALL, "") (every Qt application).
// The locale is compiled once per process into a private folder, so the test does not depend
// on which locales the machine has generated.

#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <clocale>
#include <memory>
#include <string>

namespace yb::test {

class ScopedCommaLocale {
public:
    // False (with the reason) when the locale can't be made here.
    ScopedCommaLocale() {
        static const std::string failure = compile();
        reason_ = failure;
        if (!reason_.empty()) return;
        const char* previous = std::setlocale(LC_NUMERIC, nullptr);
        previous_ = previous ? previous : "C";
        if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) reason_ = "setlocale refused de_DE.UTF-8";
    }
    ~ScopedCommaLocale() {
        if (!previous_.empty()) std::setlocale(LC_NUMERIC, previous_.c_str());
    }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool Active() const { return reason_.empty(); }
    const std::string& Reason() const { return reason_; }

private:
    static std::string compile() {
        static const std::unique_ptr<TempDir> folder = std::make_unique<TempDir>();
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty()) return "localedef is not installed";
        QProcess process;
        process.start(localedef,
                      {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"),
                       QStringLiteral("UTF-8"), folder->filePath(QStringLiteral("de_DE.UTF-8"))});
        if (!process.waitForFinished(60'000) || process.exitCode() != 0)
            return "localedef failed: " + process.readAllStandardError().toStdString();
        // Read by every later setlocale() of the process.
        qputenv("LOCPATH", QFile::encodeName(folder->path()));
        return {};
    }

    std::string reason_;
    std::string previous_;
};

}  // namespace yb::test
