/*
 * Tests GetAppServerPort. It reads AppServerPort from the [System] section of mvServer.ini in the
 * given folder, and falls back to 81 when the file, the key or a number is missing. An integer
 * AppServerPort2 under the user's AppServer settings key takes precedence over the file. A text
 * value there raises ERegistryException, and reading must not create the key. Every case gets its
 * own temporary folder and settings root.
 */
#include "platform/win/AppServerPort.h"

#include "platform/win/GbkCodec.h"
#include "platform/win/Registry.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

namespace yb {
namespace {

struct PortCase {
    const char* Name;
    const char* Ini;  // nullptr: no file
    std::optional<int> UserPort;
    const char* UserText;  // a text value under the port's name
    int Expected;
};

TEST(AppServerPort, IniPortReplacedByTheUsersPort) {
    const PortCase cases[] = {
        {"no file, no setting", nullptr, std::nullopt, nullptr, 81},
        {"file without the key", "[System]\r\nLogFileDir=logs\r\n", std::nullopt, nullptr, 81},
        {"port of the file", "[System]\r\nAppServerPort=8081\r\n", std::nullopt, nullptr, 8081},
        {"not a number", "[System]\r\nAppServerPort=eighty\r\n", std::nullopt, nullptr, 81},
        {"other section", "[Client]\r\nAppServerPort=8081\r\n", std::nullopt, nullptr, 81},
        {"user's port wins", "[System]\r\nAppServerPort=8081\r\n", 8082, nullptr, 8082},
        {"user's port without file", nullptr, 9000, nullptr, 9000},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh folder and settings root for each iteration keep one case's file or value from
        // being seen by the next.
        test::TempDir folder;
        test::ScopedSettingsRoot settings;
        // The file is written GBK-encoded.
        if (c.Ini) folder.write(QStringLiteral("mvServer.ini"), toGbk(QString::fromUtf8(c.Ini)));
        if (c.UserPort || c.UserText) {
            TRegistry registry;
            // The settings root starts empty, so the key must be opened with creation allowed.
            ASSERT_TRUE(registry.OpenKey(u"Software\\Trelm\\Mivra\\AppServer", true));
            if (c.UserPort) registry.WriteInteger(u"AppServerPort2", *c.UserPort);
            if (c.UserText) registry.WriteString(u"AppServerPort2", QString::fromUtf8(c.UserText));
        }
        EXPECT_EQ(GetAppServerPort(folder.path()), c.Expected);
    }
}

TEST(AppServerPort, TextValueIsRefused) {
    test::TempDir folder;
    test::ScopedSettingsRoot settings;
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(u"Software\\Trelm\\Mivra\\AppServer", true));
    registry.WriteString(u"AppServerPort2", QStringLiteral("82"));
    EXPECT_THROW(GetAppServerPort(folder.path()), ERegistryException);
}

TEST(AppServerPort, ReadingCreatesNoSettingsKey) {
    test::TempDir folder;
    test::ScopedSettingsRoot settings;
    // With no file and no setting, the default comes back, and the check below confirms the read
    // left no key behind.
    EXPECT_EQ(GetAppServerPort(folder.path()), DefaultAppServerPort);
    TRegistry registry;
    EXPECT_FALSE(registry.KeyExists(u"Software\\Trelm\\Mivra\\AppServer"));
}

}  // namespace
}  // namespace yb
