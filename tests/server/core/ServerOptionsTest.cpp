/*
 * Checks that ParseServerOptions reads the SQL time limit, in milliseconds, from SqlTimeLimit
 * under [System] in mvServer.ini in the program folder. It uses 10 000 when there is no such file
 * or the value is negative.
 */
#include "server/core/ServerOptions.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(ServerOptions, SqlTimeLimitComesFromTheIniWithTenSecondsByDefault) {
    test::TempDir program;
    const QStringList arguments{QStringLiteral("--port"), QStringLiteral("0"),
                                QStringLiteral("--data"), program.filePath(QStringLiteral("d"))};
    EXPECT_EQ(ParseServerOptions(arguments, program.path()).SqlTimeLimitMs, 10'000);
    program.write(QStringLiteral("mvServer.ini"), "[System]\r\nSqlTimeLimit=300\r\n");
    EXPECT_EQ(ParseServerOptions(arguments, program.path()).SqlTimeLimitMs, 300);
    program.write(QStringLiteral("mvServer.ini"), "[System]\r\nSqlTimeLimit=-5\r\n");
    EXPECT_EQ(ParseServerOptions(arguments, program.path()).SqlTimeLimitMs, 10'000);
}

}  // namespace
}  // namespace yb
