/*
 * Tests TServerLog, which appends one line per Write and rotates its file at a size limit. The
 * first test checks that line breaks and other control characters in the text are escaped, so each
 * Write stays one line. The second checks rotation into numbered files, and that a log opened on
 * an existing file counts from the size that file already has.
 */
#include "server/core/ServerLog.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace yb {
namespace {

TEST(ServerLog, PeerTextCannotStartALineOfItsOwn) {
    test::TempDir folder;
    const QString path = folder.filePath(QStringLiteral("mvServer.log"));
    {
        TServerLog log(path);
        // CR, LF, U+2028, tab, ESC and the backslash itself are each written as escapes, so the
        // forged date cannot begin a line.
        log.Write(QStringLiteral("ybX\r\n2024-01-01 00:00:00 forged\u2028x\tz\x1b[31m\\n: ok"));
    }
    const QByteArray written = test::readFile(path);
    EXPECT_EQ(written.count('\n'), 1);
    EXPECT_TRUE(
        written.endsWith("ybX\\r\\n2024-01-01 00:00:00 forged\\u2028x\\tz\\x1b[31m\\\\n: ok\n"))
        << written.toStdString();
    // Text with none of these characters, CJK included, comes back unchanged.
    EXPECT_EQ(TServerLog::Escaped(QStringLiteral("短信 ok")), QStringLiteral("短信 ok"));
}

TEST(ServerLog, RotatesAtItsSizeKeepingThreeOldFiles) {
    test::TempDir folder;
    const QString path = folder.filePath(QStringLiteral("logs/mvServer.log"));
    // 1000-byte limit; the logs folder does not exist yet, and the log creates it.
    TServerLog log(path, 1000);
    for (int i = 0; i < 100; ++i)
        log.Write(QStringLiteral("entry %1 ").arg(i, 3, 10, QLatin1Char('0')) + QString(60, u'x'));
    const QStringList files = QDir(folder.filePath(QStringLiteral("logs"))).entryList(QDir::Files);
    EXPECT_EQ(files,
              (QStringList{QStringLiteral("mvServer.log"), QStringLiteral("mvServer.log.1"),
                           QStringLiteral("mvServer.log.2"), QStringLiteral("mvServer.log.3")}));
    for (const QString& name : files) {
        EXPECT_LE(QFile(folder.filePath(QStringLiteral("logs/") + name)).size(), 1000)
            << name.toStdString();
    }
    // The newest entries are in the current file, the ones before in .1.
    EXPECT_TRUE(test::readFile(path).contains("entry 099"));
    const QByteArray previous = test::readFile(path + QStringLiteral(".1"));
    EXPECT_FALSE(previous.isEmpty());
    EXPECT_FALSE(previous.contains("entry 099"));
    // With three old files kept, the oldest entries have been dropped.
    EXPECT_FALSE(test::readFile(path + QStringLiteral(".3")).contains("entry 000"));  // dropped

    // A log opened again on the file counts from the size it has.
    const qint64 before = QFile(path).size();
    TServerLog again(path, before + 100);
    again.Write(QString(60, u'y'));
    // 60 characters add 81 bytes, within the limit of before + 100.
    EXPECT_EQ(QFile(path).size(), before + 81);
    again.Write(QString(60, u'z'));
    EXPECT_EQ(QFile(path).size(), 81);  // rotated: the two would pass the size
}

}  // namespace
}  // namespace yb
