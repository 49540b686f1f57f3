/*
 * Checks StartDetached, which starts a program with an argument list and does not wait for it.
 * Also checks ScopedProcessLauncher, which routes calls to a fake launcher while the object lives.
 * The first test runs a real program and then polls for its effect, since the detached child runs
 * on its own schedule.
 */
#include "platform/win/ProcessLauncher.h"

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(ProcessLauncher, ArgumentsReachTheProgramVerbatim) {
    test::TempDir dir;
    // A shell would split this name and run the command inside it.
    const QString name = dir.filePath(QStringLiteral("a b; touch $(echo pwned) 'c'"));
    ASSERT_TRUE(StartDetached(QStringLiteral("/usr/bin/touch"), {name}, dir.path()));
    // Polls every 10 ms, for up to ten seconds, until the detached touch has created the file.
    QDeadlineTimer deadline(10'000);
    while (!QFileInfo::exists(name) && !deadline.hasExpired())
        QThread::msleep(10);
    EXPECT_TRUE(QFileInfo::exists(name));
    // No file named pwned shows that the command text inside the name was never run.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("pwned"))));
}

TEST(ProcessLauncher, MissingProgramReportsFailure) {
    // A program that can't be started makes StartDetached return false instead of throwing.
    EXPECT_FALSE(StartDetached(QStringLiteral("/nonexistent/program"), {}));
}

TEST(ProcessLauncher, SeamReplacesTheLauncher) {
    QStringList seen;
    {
        // While fake lives, StartDetached hands its program and arguments to the lambda, and no
        // process is started.
        const ScopedProcessLauncher fake(
            [&](const QString& program, const QStringList& args, const QString&) {
                seen = QStringList{program} + args;
                return true;
            });
        EXPECT_TRUE(StartDetached(QStringLiteral("mvServer"), {QStringLiteral("--port")}));
    }
    // The fake received the program name followed by each argument, in order.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("mvServer"), QStringLiteral("--port")}));
}

}  // namespace
}  // namespace yb
