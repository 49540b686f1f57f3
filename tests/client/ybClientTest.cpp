/*
 * Tests the exported entry points around the shared session in GetClientAppInfo. YBInit and
 * YBSetTrelmInfo fill the session. Any change of init texts, mode, host or ERP credentials signs
 * the user out but keeps the login mobile. The first init starts the server. YBShowMainForm
 * behaves according to the mode. Docked menus are built through the host's menu interface. The
 * tests also cover window registry wiring and taking the application window from a handle. The
 * ExportsTest fixture resets the session, isolates settings, records boxes and launches, and sends
 * the exception log to a temporary folder.
 */
#include "client/ybClient.h"

#include "ClientTestSupport.h"
#include "client/shell/ybAppServer.h"
#include "client/shell/ybWindows.h"
#include "lib/mivra/mvLog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/NamedMutex.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace yb {
namespace {

using test::TAppServerEnvironment;
using test::TRecordingMenuItem;

// Fixes the window handle at 0 and the second and third texts, so tests vary only text1, host and
// mode.
void Init(const char* text1, const char* host, std::uint8_t mode) {
    YBInit(0, text1, "two", "three", host, mode);
}

// The exports with a fresh session, isolated settings, recorded launches and boxes, and
// the exception log in a fresh folder.
class ExportsTest : public ::testing::Test {
protected:
    // The session is global, so every test starts from a default one. logBase_ reads logFolder_'s
    // path, which depends on logFolder_ being declared first.
    ExportsTest() : logFolder_(), logBase_(logFolder_.path()) {
        GetClientAppInfo() = TybClientAppInfo();
    }

    // A signed-in user as the sign-in leaves it.
    static void SignIn() {
        // Fills every field SignedIn checks, plus the login mobile, which sign-out is expected to
        // keep.
        TybClientAppInfo& info = GetClientAppInfo();
        info.FSmsAccount = QStringLiteral("13900000000");
        info.FSmsPassword = QStringLiteral("secret");
        info.SetOperatorAccount(QStringLiteral("op1"));
        info.FOperatorPassword = QStringLiteral("oppass");
        info.FOperatorId = QStringLiteral("7");
        info.FLoginMobile = QStringLiteral("13911112222");
    }

    // Returns true only when every session field is set. A mix of set and cleared fields fails the
    // test, so a sign-out must clear all of them.
    static bool SignedIn() {
        const TybClientAppInfo& info = GetClientAppInfo();
        const bool all = !info.FSmsAccount.isEmpty() && !info.FSmsPassword.isEmpty() &&
                         info.HasOperator() && !info.FOperatorPassword.isEmpty() &&
                         !info.FOperatorId.isEmpty();
        const bool none = info.FSmsAccount.isEmpty() && info.FSmsPassword.isEmpty() &&
                          !info.HasOperator() && info.FOperatorPassword.isEmpty() &&
                          info.FOperatorId.isEmpty();
        EXPECT_TRUE(all || none) << "partly cleared session";
        return all;
    }

    QByteArray LogText() const {
        const QString file = QDir(logFolder_.path()).filePath(QStringLiteral("logs/mivra.elf"));
        // A missing log file reads as empty bytes.
        return QFile::exists(file) ? test::readFile(file) : QByteArray();
    }

    TAppServerEnvironment env_;
    TRecordedMessageBoxes boxes_;

private:
    test::TempDir logFolder_;
    ScopedLogBaseFolder logBase_;
};

// ---- Session fields and the clearing rule ----

struct InitCase {
    const char* name;
    std::function<void()> again;
    bool keeps;
};
void PrintTo(const InitCase& c, std::ostream* os) {
    *os << c.name;
}

class InitSessionTest : public ExportsTest, public ::testing::WithParamInterface<InitCase> {};

TEST_P(InitSessionTest, ChangeSignsOutAndKeepsLoginMobile) {
    Init("one", "127.0.0.1", 0);
    YBSetTrelmInfo("info", "admin", "pw");
    SignIn();

    GetParam().again();

    EXPECT_EQ(SignedIn(), GetParam().keeps);
    EXPECT_EQ(GetClientAppInfo().FLoginMobile, "13911112222");
    EXPECT_EQ(GetClientAppInfo().FServerHost, "127.0.0.1");
    EXPECT_TRUE(boxes_.Requests().empty());
}

// A nullptr text3 or ERP info counts as different from the non-empty value set before.
INSTANTIATE_TEST_SUITE_P(
    Cases, InitSessionTest,
    ::testing::Values(
        InitCase{"SameInit", [] { Init("one", "127.0.0.1", 0); }, true},
        InitCase{"SameErpUser", [] { YBSetTrelmInfo("info", "admin", "pw"); }, true},
        InitCase{"OtherText1", [] { Init("uno", "127.0.0.1", 0); }, false},
        InitCase{"OtherText2", [] { YBInit(0, "one", "2", "three", "127.0.0.1", 0); }, false},
        InitCase{"OtherText3", [] { YBInit(0, "one", "two", nullptr, "127.0.0.1", 0); }, false},
        InitCase{"OtherMode", [] { Init("one", "127.0.0.1", 2); }, false},
        InitCase{"OtherHost", [] { Init("one", "localhost", 0); }, false},
        InitCase{"OtherErpInfo", [] { YBSetTrelmInfo(nullptr, "admin", "pw"); }, false},
        InitCase{"OtherErpUser", [] { YBSetTrelmInfo("info", "guest", "pw"); }, false},
        InitCase{"OtherErpPassword", [] { YBSetTrelmInfo("info", "admin", "pw2"); }, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Repeating the same other host still signs out on each of the three calls, because the stored
// host stays 127.0.0.1.
TEST_F(ExportsTest, OtherHostSignsOutOnEveryCall) {
    for (int call = 0; call < 3; ++call) {
        SignIn();
        Init("one", "192.168.1.5", 0);
        EXPECT_FALSE(SignedIn()) << "call " << call;
        EXPECT_EQ(GetClientAppInfo().FServerHost, "127.0.0.1");
    }
}

TEST_F(ExportsTest, StoresGbkTextsAndTheMode) {
    const QByteArray text1 = toGbk(u"管家婆帐套");
    const QByteArray user = toGbk(u"系统管理员");
    // The texts arrive as GBK bytes. A nullptr text2 is stored as empty, and mode 2 maps to
    // rmDockedMenu.
    YBInit(0, text1.constData(), nullptr, "", "127.0.0.1", 2);
    const QByteArray password = toGbk(u"口令");
    YBSetTrelmInfo("", user.constData(), password.constData());
    const TybClientAppInfo& info = GetClientAppInfo();
    EXPECT_EQ(info.FInitText1, "管家婆帐套");
    EXPECT_EQ(info.FInitText2, "");
    EXPECT_EQ(info.FRunMode, rmDockedMenu);
    EXPECT_EQ(info.FErpUser, "系统管理员");
    EXPECT_EQ(info.FErpPassword, "口令");
}

TEST_F(ExportsTest, NullTextsAreEmptyTexts) {
    YBInit(0, "", "", "", "127.0.0.1", 0);
    YBSetTrelmInfo("", "", "");
    SignIn();
    // nullptr and "" count as the same text for the clearing rule, so the session survives.
    YBInit(0, nullptr, nullptr, nullptr, "127.0.0.1", 0);
    YBSetTrelmInfo(nullptr, nullptr, nullptr);
    EXPECT_TRUE(SignedIn());
}

// ---- Starting the server ----

TEST_F(ExportsTest, FirstInitStartsTheServerBesideTheLibrary) {
    std::optional<TNamedMutex> server;
    // The mutex is taken on launch, so the second Init finds the server running and does not
    // launch again.
    env_.onLaunch = [&] { server.emplace(QStringLiteral("MivraAppServer2")); };
    Init("one", "127.0.0.1", 0);
    Init("one", "127.0.0.1", 0);
    ASSERT_EQ(env_.Launches.size(), 1u);
    EXPECT_EQ(env_.Launches[0].Program, GetLibraryFolder() + "mvServer");
}

// The text user port makes the server start throw ERegistryException. Init catches it, logs the
// class name and message, and shows the generic failure box instead of throwing out of the export.
TEST_F(ExportsTest, CorruptUserPortIsLoggedAndInitReturns) {
    const TNamedMutex machineServer(QStringLiteral("MivraAppServer"));
    TAppServerEnvironment::WriteText(TRegistryRoot::CurrentUser, "AppServerPort2", "abc");

    Init("one", "127.0.0.1", 0);

    EXPECT_TRUE(env_.Launches.empty());
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Text, "操作失败！");
    const QString log = fromGbk(LogText());
    EXPECT_TRUE(log.contains("ERegistryException")) << log.toStdString();
    EXPECT_TRUE(log.contains("Invalid data type for 'AppServerPort2'")) << log.toStdString();
    // The session was filled before the server start failed.
    EXPECT_EQ(GetClientAppInfo().FInitText1, "one");
}

// ---- Showing the front end ----

TEST_F(ExportsTest, ShowMainFormInDockedModeReturnsAtOnceAndShowsNothing) {
    // In docked mode YBShowMainForm returns 1 without adding a top-level window.
    Init("one", "127.0.0.1", 2);
    const auto before = QApplication::topLevelWidgets();
    EXPECT_EQ(YBShowMainForm(), 1);
    EXPECT_EQ(QApplication::topLevelWidgets(), before);
}

TEST_F(ExportsTest, FrontEndsTargetTheRelayAtTheSessionsHost) {
    // Mode 0 opens the sign-in (cancelled here); mode 1 asks the relay, which is not there.
    QStringList opened;
    // Records the title of every modal dialog opened, so the test can check that only mode 0
    // opened one.
    const ScopedModalHook hook([&](QDialog& dialog) { opened.append(dialog.windowTitle()); });
    for (const std::uint8_t mode : {0, 1}) {
        // Each mode gets its own user port, 8100 + mode. Init passes localhost, yet the client
        // must end up on 127.0.0.1.
        TAppServerEnvironment::WritePort(TRegistryRoot::CurrentUser, "AppServerPort2", 8100 + mode);
        Init("one", "localhost", mode);
        EXPECT_EQ(YBShowMainForm(), mode == 0 ? 1 : 0);
        ASSERT_NE(GetROClient(), nullptr);
        EXPECT_EQ(GetROClient()->Host(), "127.0.0.1");
    }
    EXPECT_EQ(opened, QStringList{QStringLiteral("登录BrellowQuillet")});
}

TEST_F(ExportsTest, ShowMainFormAnswersZeroWhenTheFrontEndFails) {
    SetROClientHost(QStringLiteral("LocalHost"));  // the front end re-targets the client
    TAppServerEnvironment::WriteText(TRegistryRoot::CurrentUser, "AppServerPort2", "abc");
    Init("one", "127.0.0.1", 0);
    EXPECT_EQ(YBShowMainForm(), 0);
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Text, "操作失败！");
}

// ---- The docked menu ----

TEST_F(ExportsTest, DockingAddsNothingOutsideDockedMode) {
    // Modes 0, 1 and 3 leave the host's log empty for both docking calls.
    for (const std::uint8_t mode : {0, 1, 3}) {
        Init("one", "127.0.0.1", mode);
        TRecordingMenuItem host(QStringLiteral("root"));
        YBDockMenuBelow(host.Intf());
        YBDockMenuAfter(host.Intf());
        EXPECT_TRUE(host.Log().isEmpty()) << "mode " << int(mode);
    }
}

TEST_F(ExportsTest, DockingInDockedModeAddsTheDockedMenu) {
    Init("one", "127.0.0.1", 2);
    TRecordingMenuItem below(QStringLiteral("root"));
    TRecordingMenuItem after(QStringLiteral("root"));
    YBDockMenuBelow(below.Intf());
    YBDockMenuAfter(after.Intf());
    // Below and after produce the same calls, one top item per docked entry. A nullptr host is
    // ignored without showing a box.
    EXPECT_EQ(below.Items().size(), DockedMenu().size());
    EXPECT_EQ(below.Log(), after.Log());
    YBDockMenuBelow(nullptr);  // no item, nothing to do
    EXPECT_TRUE(boxes_.Requests().empty());
}

// Shared by the countClick commands, and reset before it is counted.
int clicks = 0;
void countClick() {
    ++clicks;
}
void failClick() {
    throw Exception(QStringLiteral("命令失败"));
}

TEST_F(ExportsTest, EntriesAreAddedInOrderWithSubmenusBelowTheirHeads) {
    const std::vector<TDockedMenuEntry> entries = {
        {QStringLiteral("申请短信帐号"), &DockedCommand<&countClick>, {}},
        {QStringLiteral("-"), nullptr, {}},
        {QStringLiteral("帐号管理"),
         nullptr,
         {{QStringLiteral("修改密码"), &DockedCommand<&countClick>, {}},
          {QStringLiteral("-"), nullptr, {}}}},
    };
    TRecordingMenuItem host(QStringLiteral("root"));

    AddDockedMenuEntries(host.Intf(), entries);

    // Each item is added, captioned, given a handler or null, then released. A submenu's children
    // are added and released before the head is released.
    const QStringList expected = {"AddItem(root)",
                                  "SetCaption(root/0, 申请短信帐号)",
                                  "SetOnClick(root/0, set)",
                                  "Release(root/0)",
                                  "AddItem(root)",
                                  "SetCaption(root/1, -)",
                                  "SetOnClick(root/1, null)",
                                  "Release(root/1)",
                                  "AddItem(root)",
                                  "SetCaption(root/2, 帐号管理)",
                                  "SetOnClick(root/2, null)",
                                  "AddItem(root/2)",
                                  "SetCaption(root/2/0, 修改密码)",
                                  "SetOnClick(root/2/0, set)",
                                  "Release(root/2/0)",
                                  "AddItem(root/2)",
                                  "SetCaption(root/2/1, -)",
                                  "SetOnClick(root/2/1, null)",
                                  "Release(root/2/1)",
                                  "Release(root/2)"};
    EXPECT_EQ(host.Log(), expected);
    // Every item ends with no references left, so every AddItem has a matching Release.
    for (const auto& item : host.Items())
        EXPECT_EQ(item->References(), 0);

    clicks = 0;
    host.Items()[0]->OnClick()();
    host.Items()[2]->Items()[0]->OnClick()();
    EXPECT_EQ(clicks, 2);
}

TEST_F(ExportsTest, CommandFailureStaysInTheLibrary) {
    TRecordingMenuItem host(QStringLiteral("root"));
    AddDockedMenuEntries(host.Intf(),
                         {{QStringLiteral("发送短信"), &DockedCommand<&failClick>, {}}});
    // DockedCommand catches the thrown Exception and shows its message in a box.
    EXPECT_NO_THROW(host.Items()[0]->OnClick()());
    ASSERT_EQ(boxes_.Count(), 1u);
    EXPECT_EQ(boxes_.Last().Text, "命令失败");
}

TEST_F(ExportsTest, HostThatCannotAddItemsIsReported) {
    TRecordingMenuItem host(QStringLiteral("root"));
    // A failure to add an item propagates out of AddDockedMenuEntries as Exception.
    host.FailAddItem = true;
    EXPECT_THROW(AddDockedMenuEntries(host.Intf(), {{QStringLiteral("发送短信"), nullptr, {}}}),
                 Exception);
}

// ---- The windows the commands open ----

// Every slot of the window registry (the commands' windows, the pickers and the group
// console's member dialog) holds its window once the exports are initialized.
TEST_F(ExportsTest, EveryWindowSlotIsWired) {
    Init("one", "127.0.0.1", 2);
    // After Init, the wired slots must equal the full list of names.
    EXPECT_EQ(Windows().Wired(), TybWindows::Names());
}

// ---- The application window ----

TEST_F(ExportsTest, HostWindowBecomesTheApplicationWindow) {
    QWidget hostWindow;
    // The native handle is passed as an integer and resolved back to the widget. Handle 0 clears
    // the application window.
    YBInit(static_cast<uintptr_t>(hostWindow.winId()), "one", "two", "three", "127.0.0.1", 2);
    EXPECT_EQ(ApplicationWindow(), &hostWindow);
    YBInit(0, "one", "two", "three", "127.0.0.1", 2);
    EXPECT_EQ(ApplicationWindow(), nullptr);
}

}  // namespace
}  // namespace yb
