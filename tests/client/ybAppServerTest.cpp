/*
 * Tests the app server helpers inside TAppServerEnvironment, which isolates the ini file beside
 * the library folder and the registry roots, and records program launches. The port comes from
 * AppServerPort in the ini's [System] section, defaults to 81, and is replaced by the user
 * registry value when one is set. The machine port is read separately. Named mutexes mark which
 * servers are running. StartAppServer may write a new user port when the port would clash with the
 * machine server, then launches the server at most once. SetROClientHost creates the relay client
 * or points it at a new host.
 */
#include "client/shell/ybAppServer.h"

#include "ClientTestSupport.h"
#include "client/service/uSmsCom.h"
#include "platform/win/NamedMutex.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

using test::TAppServerEnvironment;

// ---- The port ----

struct PortCase {
    const char* name;
    QByteArray ini;  // empty: no file
    std::optional<int> userPort;
    int expected;
};
// Makes gtest print the case name instead of the raw bytes of the struct.
void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}

class AppServerPortTest : public ::testing::TestWithParam<PortCase> {};

TEST_P(AppServerPortTest, ReadsIniThenUserPort) {
    const PortCase& c = GetParam();
    TAppServerEnvironment env;
    if (!c.ini.isEmpty()) env.WriteIni(c.ini);
    if (c.userPort)
        TAppServerEnvironment::WritePort(TRegistryRoot::CurrentUser, "AppServerPort2", *c.userPort);
    EXPECT_EQ(GetAppServerPort(env.LibraryFolder()), c.expected);
}

// A missing file, a value that is not a number, and a key in the wrong section all fall back to
// 81.
INSTANTIATE_TEST_SUITE_P(
    Cases, AppServerPortTest,
    ::testing::Values(
        PortCase{"NoIni", "", {}, 81},
        PortCase{"IniPort", "[System]\r\nAppServerPort=8000\r\n", {}, 8000},
        PortCase{"IniPortNotANumber", "[System]\r\nAppServerPort=eighty\r\n", {}, 81},
        PortCase{"IniPortInOtherSection", "[Server]\r\nAppServerPort=8000\r\n", {}, 81},
        PortCase{"UserPortReplacesIni", "[System]\r\nAppServerPort=8000\r\n", 8100, 8100},
        PortCase{"UserPortWithoutIni", "", 82, 82}),
    [](const auto& p) { return std::string(p.param.name); });

// Reading must not create keys, so the settings bytes stay identical. An absent machine port reads
// as 0.
TEST(AppServerPort, OnlyReadsTheSettingsStore) {
    TAppServerEnvironment env;
    env.WriteIniPort(8000);
    const QByteArray before = TAppServerEnvironment::SettingsBytes();
    EXPECT_EQ(GetAppServerPort(env.LibraryFolder()), 8000);
    EXPECT_EQ(GetMachineAppServerPort(), 0);
    EXPECT_EQ(TAppServerEnvironment::SettingsBytes(), before);  // no key was created
}

TEST(AppServerPort, SettingsTheUserCannotWriteAreStillRead) {
    TAppServerEnvironment env;
    TAppServerEnvironment::WritePort(TRegistryRoot::CurrentUser, "AppServerPort2", 8100);
    TAppServerEnvironment::WritePort(TRegistryRoot::LocalMachine, "AppServerPort", 8000);
    // Both roots are made read-only, and reading them must still work.
    test::MakeReadableOnly(TRegistry::RootFile(TRegistryRoot::CurrentUser));
    test::MakeReadableOnly(TRegistry::RootFile(TRegistryRoot::LocalMachine));

    int userPort = 0;
    int machinePort = 0;
    {
        const test::TScopedReader reader;
        ASSERT_TRUE(reader.Ready());
        ASSERT_FALSE(QFileInfo(TRegistry::RootFile(TRegistryRoot::CurrentUser)).isWritable());
        userPort = GetAppServerPort(env.LibraryFolder());
        machinePort = GetMachineAppServerPort();
    }
    EXPECT_EQ(userPort, 8100);
    EXPECT_EQ(machinePort, 8000);
}

// A text value for the user port raises ERegistryException instead of falling back to the ini or
// the default.
TEST(AppServerPort, TextUserPortRaises) {
    TAppServerEnvironment env;
    TAppServerEnvironment::WriteText(TRegistryRoot::CurrentUser, "AppServerPort2", "8001");
    EXPECT_THROW(GetAppServerPort(env.LibraryFolder()), ERegistryException);
}

TEST(AppServerPort, MachinePortAndUserPortWrite) {
    TAppServerEnvironment env;
    TAppServerEnvironment::WritePort(TRegistryRoot::LocalMachine, "AppServerPort", 8000);
    EXPECT_EQ(GetMachineAppServerPort(), 8000);
    // The written user port then wins over the machine port when the port is resolved.
    SetUserAppServerPort(8001);
    EXPECT_EQ(TAppServerEnvironment::UserPort(), 8001);
    EXPECT_EQ(GetAppServerPort(env.LibraryFolder()), 8001);
}

// Each check looks only at its own mutex name. Holding the second name does not make
// IsAppServerRunning true.
TEST(AppServerPort, MutexTests) {
    TAppServerEnvironment env;
    EXPECT_FALSE(IsAppServer2Running());
    EXPECT_FALSE(IsAppServerRunning());
    const TNamedMutex server2(QStringLiteral("MivraAppServer2"));
    ASSERT_TRUE(server2.Acquired());
    EXPECT_TRUE(IsAppServer2Running());
    EXPECT_FALSE(IsAppServerRunning());
    const TNamedMutex server(QStringLiteral("MivraAppServer"));
    EXPECT_TRUE(IsAppServerRunning());
    EXPECT_TRUE(IsMutexPresent(QStringLiteral("MivraAppServer")));
}

// ---- Starting the server ----

struct StartCase {
    const char* name;
    bool machineServerRunning;
    std::optional<int> machinePort;
    std::optional<int> iniPort;
    std::optional<int> userPort;
    std::optional<int> expectedUserPort;
};
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class StartAppServerTest : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartAppServerTest, MovesThePortOffTheMachineServerAndStarts) {
    const StartCase& c = GetParam();
    TAppServerEnvironment env;
    std::optional<TNamedMutex> machineServer;
    if (c.machineServerRunning) machineServer.emplace(QStringLiteral("MivraAppServer"));
    if (c.machinePort)
        TAppServerEnvironment::WritePort(TRegistryRoot::LocalMachine, "AppServerPort",
                                         *c.machinePort);
    if (c.iniPort) env.WriteIniPort(*c.iniPort);
    if (c.userPort)
        TAppServerEnvironment::WritePort(TRegistryRoot::CurrentUser, "AppServerPort2", *c.userPort);
    const QByteArray before = TAppServerEnvironment::SettingsBytes();

    StartAppServer(env.LibraryFolder());

    // When the expected user port equals the one already stored, the settings must be unchanged
    // byte for byte. Every case launches the program beside the library exactly once, with no
    // arguments.
    EXPECT_EQ(TAppServerEnvironment::UserPort(), c.expectedUserPort);
    if (c.expectedUserPort == c.userPort) {
        EXPECT_EQ(TAppServerEnvironment::SettingsBytes(), before);
    }
    ASSERT_EQ(env.Launches.size(), 1u);
    EXPECT_EQ(env.Launches[0].Program, env.LibraryFolder() + "mvServer");
    EXPECT_TRUE(env.Launches[0].Arguments.isEmpty());
}

// Worked cases. With the machine server running and no ports stored, the user port becomes 82.
// When the machine and ini ports are both 8000, it becomes 8001. An existing 8001 is kept. A
// machine server on 9000 against an ini port of 8000 writes nothing. A machine port of 0 behaves
// like no port and gives 82.
INSTANTIATE_TEST_SUITE_P(
    Cases, StartAppServerTest,
    ::testing::Values(StartCase{"NoMachineServerKeepsUserPort", false, {}, {}, 90, 90},
                      StartCase{"NoMachineServerWritesNothing", false, {}, {}, {}, {}},
                      StartCase{"MachineServerOnDefaultPort", true, {}, {}, {}, 82},
                      StartCase{"MachinePortMeetsIniPort", false, 8000, 8000, {}, 8001},
                      StartCase{"UserPortAlreadyAboveMachinePort", false, 8000, 8000, 8001, 8001},
                      StartCase{"MachineServerOnOtherPort", true, 9000, 8000, {}, {}},
                      StartCase{"ZeroMachinePortMeansDefault", true, 0, {}, {}, 82}),
    [](const auto& p) { return std::string(p.param.name); });

// With both mutexes held there is neither a launch nor a settings write.
TEST(StartAppServer, RunningServerTouchesNothing) {
    TAppServerEnvironment env;
    const TNamedMutex server2(QStringLiteral("MivraAppServer2"));
    const TNamedMutex machineServer(QStringLiteral("MivraAppServer"));
    TAppServerEnvironment::WritePort(TRegistryRoot::LocalMachine, "AppServerPort", 81);
    const QByteArray before = TAppServerEnvironment::SettingsBytes();

    StartAppServer(env.LibraryFolder());

    EXPECT_TRUE(env.Launches.empty());
    EXPECT_EQ(TAppServerEnvironment::SettingsBytes(), before);
}

TEST(StartAppServer, SecondStartFindsTheServerRunning) {
    TAppServerEnvironment env;
    std::optional<TNamedMutex> server;  // what the started program holds while it runs
    // The mutex is taken when the launch happens, as the started program would take it, so the
    // second start sees the server running.
    env.onLaunch = [&] { server.emplace(QStringLiteral("MivraAppServer2")); };
    StartAppServer(env.LibraryFolder());
    StartAppServer(env.LibraryFolder());
    EXPECT_EQ(env.Launches.size(), 1u);
}

// ---- Targeting the relay client ----

TEST(SetROClientHost, OneHostMakesOneClientAndReadsThePortOnce) {
    // Asking for the same host a second time keeps the same client and the port read the first
    // time (9001), even after the stored port has changed to 9002.
    TAppServerEnvironment env;
    TAppServerEnvironment::WritePort(TRegistryRoot::CurrentUser, "AppServerPort2", 9001);
    SetROClientHost(QStringLiteral("127.0.0.1"));
    TcrROClient* client = GetROClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->Host(), "127.0.0.1");
    EXPECT_EQ(client->Port(), 9001);
    EXPECT_EQ(GetClientAppInfo().FServerHost, "127.0.0.1");
    EXPECT_EQ(GetClientAppInfo().FServerPort, 9001);

    TAppServerEnvironment::WritePort(TRegistryRoot::CurrentUser, "AppServerPort2", 9002);
    SetROClientHost(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(GetROClient(), client);
    EXPECT_EQ(client->Port(), 9001);
    EXPECT_EQ(GetClientAppInfo().FServerPort, 9001);
}

// An empty host points the client at LocalHost and reads the port again, which picks up 9002.
TEST(SetROClientHost, EmptyHostTargetsLocalHostAndReadsThePortAgain) {
    TAppServerEnvironment env;
    TAppServerEnvironment::WritePort(TRegistryRoot::CurrentUser, "AppServerPort2", 9001);
    SetROClientHost(QStringLiteral("127.0.0.1"));
    TAppServerEnvironment::WritePort(TRegistryRoot::CurrentUser, "AppServerPort2", 9002);

    SetROClientHost(QString());

    const TcrROClient* client = GetROClient();
    EXPECT_EQ(client->Host(), "LocalHost");
    EXPECT_EQ(client->Port(), 9002);
    EXPECT_EQ(GetClientAppInfo().FServerHost, "LocalHost");
    EXPECT_EQ(GetClientAppInfo().FServerPort, 9002);
}

}  // namespace
}  // namespace yb
