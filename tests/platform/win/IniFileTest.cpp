/*
 * Checks TIniFile reading a GBK-encoded INI file written to a temporary folder. Section and key
 * names match without regard to case, and values are trimmed and stripped of surrounding quotes. A
 * non-numeric or missing integer yields the default passed in, and a missing file reads as empty.
 */
#include "platform/win/GbkCodec.h"
#include "platform/win/IniFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(IniFile, SectionsAndKeysIgnoreCase) {
    test::TempDir dir;
    const QString path =
        dir.write(QStringLiteral("mvServer.ini"),
                  toGbk(u"; comment\r\n[System]\r\nAppServerPort = 8081 \r\n"
                        u"LogFileDir=\"日志\\a\"\r\nBad=12x\r\n[Other]\r\nKey=1\r\n"));
    const TIniFile ini(path);
    // The blanks around 8081 are trimmed before the number is parsed.
    EXPECT_EQ(ini.ReadInteger(u"SYSTEM", u"appserverport", 81), 8081);
    // The quotes are removed, and the backslash inside them is kept as written.
    EXPECT_EQ(ini.ReadString(u"system", u"LOGFILEDIR", QStringLiteral("logs")), u"日志\\a");
    // 12x is not a whole number, so the default comes back rather than 12.
    EXPECT_EQ(ini.ReadInteger(u"System", u"Bad", 81), 81);
    EXPECT_EQ(ini.ReadInteger(u"System", u"Missing", 81), 81);
    EXPECT_TRUE(ini.SectionExists(u"other"));
    // Section names keep their file order and their spelling from the file.
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("System"), QStringLiteral("Other")}));
}

TEST(IniFile, MissingFileReadsDefaults) {
    const TIniFile ini(QStringLiteral("/nonexistent/mvServer.ini"));
    EXPECT_EQ(ini.ReadInteger(u"System", u"AppServerPort", 81), 81);
    EXPECT_FALSE(ini.SectionExists(u"System"));
}

}  // namespace
}  // namespace yb
