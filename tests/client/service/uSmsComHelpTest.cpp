/*
 * Tests finding the server install folder in the registry and opening help pages through it.
 * writeInstallDir creates the Products key under the given root and writes the folder there.
 * GetServerInstallDir prefers the current user's value over the local machine's and returns it
 * ending in a backslash. Help requests go through TOpenerLog, which replaces the shell opener
 * while it lives, records each request and answers with a chosen result, while
 * TRecordedMessageBoxes catches any error box. The last test drives the real opener with a
 * replaced process launcher.
 */
#include "client/service/uSmsCom.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/ShellOpen.h"
#include "platform/win/ProcessLauncher.h"
#include "platform/win/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace yb {
namespace {

void writeInstallDir(TRegistryRoot root, const QString& folder) {
    TRegistry registry(root);
    ASSERT_TRUE(registry.OpenKey(u"SOFTWARE\\Trelm\\Mivra\\Products", true));
    registry.WriteString(u"MivraServerInstallDir", folder);
}

TEST(ServerInstallDir, CurrentUserThenLocalMachine) {
    test::ScopedSettingsRoot settings;
    EXPECT_EQ(ReadServerInstallDir(TRegistryRoot::CurrentUser), QString());
    // With no value in either root the folder is empty, and the added separator still makes it
    // "\\".
    EXPECT_EQ(GetServerInstallDir(), QStringLiteral("\\"));

    writeInstallDir(TRegistryRoot::LocalMachine, QStringLiteral("D:\\Mivra"));
    EXPECT_EQ(GetServerInstallDir(), QStringLiteral("D:\\Mivra\\"));
    // A folder that already ends in a backslash is kept as written, not doubled. The current-user
    // value now wins over the local-machine one written above.
    writeInstallDir(TRegistryRoot::CurrentUser, QStringLiteral("C:\\Trelm\\Server\\"));
    EXPECT_EQ(ReadServerInstallDir(TRegistryRoot::CurrentUser),
              QStringLiteral("C:\\Trelm\\Server\\"));
    EXPECT_EQ(GetServerInstallDir(), QStringLiteral("C:\\Trelm\\Server\\"));
}

TEST(BlankText, OnlyBlanks) {
    EXPECT_TRUE(IsBlankText(QString()));
    EXPECT_TRUE(IsBlankText(QStringLiteral("   ")));
    EXPECT_FALSE(IsBlankText(QStringLiteral(" a ")));
    EXPECT_FALSE(IsBlankText(QStringLiteral("\t")));
}

struct TOpenerLog {
    std::vector<TShellOpenRequest> requests;
    bool answer = true;
    // The scope is declared last, so it is installed after requests and answer exist and is
    // removed first when the log is destroyed.
    ScopedShellOpener scope{[this](const TShellOpenRequest& r) {
        requests.push_back(r);
        return answer;
    }};
};

TEST(Help, TopicAddresses) {
    test::ScopedSettingsRoot settings;
    TOpenerLog opener;
    TRecordedMessageBoxes boxes;
    writeInstallDir(TRegistryRoot::CurrentUser, QStringLiteral("C:\\Mivra"));

    // A blank topic falls back to the overview page, the same address that ShowHelp opens.
    ShowHelpTopic(QStringLiteral("   "));
    ShowHelp();
    ShowHelpTopic(QStringLiteral("发送短信"));
    ASSERT_EQ(opener.requests.size(), 3u);
    for (const auto& r : opener.requests)
        EXPECT_EQ(r.File, QStringLiteral("hh.exe"));
    // The install folder gains its trailing backslash and the address adds one more before the
    // file name, hence the doubled separator after C:\Mivra.
    const QString overview =
        QStringLiteral("mk:@MSITStore:C:\\Mivra\\\\短信帮助.chm::/Quillet简明帮助.htm");
    EXPECT_EQ(opener.requests[0].Parameters, overview);
    EXPECT_EQ(opener.requests[1].Parameters, overview);
    EXPECT_EQ(opener.requests[2].Parameters,
              QStringLiteral("mk:@MSITStore:C:\\Mivra\\\\短信帮助.chm::/发送短信.htm"));
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(Help, NoFolderAndAFailingOpenerShowTheErrorBox) {
    test::ScopedSettingsRoot settings;
    TOpenerLog opener;
    opener.answer = false;
    TRecordedMessageBoxes boxes;
    ShowHelp();
    ASSERT_EQ(opener.requests.size(), 1u);
    EXPECT_EQ(opener.requests[0].Parameters,
              QStringLiteral("mk:@MSITStore:\\\\短信帮助.chm::/Quillet简明帮助.htm"));
    ASSERT_EQ(boxes.Count(), 1u);
    // The false answer from the opener produces one error box with an empty caption.
    EXPECT_EQ(boxes.Last().Caption, QString());
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("帮助文件不能使用！"));
    EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Error);
}

TEST(Help, OnlineHelpPageIsNotChecked) {
    TOpenerLog opener;
    opener.answer = false;
    TRecordedMessageBoxes boxes;
    OpenOnlineHelp();
    ASSERT_EQ(opener.requests.size(), 1u);
    // The online page is passed as the file itself, with empty parameters, and a false answer from
    // the opener shows no box.
    EXPECT_TRUE(opener.requests[0].File.endsWith(QStringLiteral("/sms2/help.htm")));
    EXPECT_EQ(opener.requests[0].File, OnlineHelpUrl());
    EXPECT_TRUE(opener.requests[0].Parameters.isEmpty());
    EXPECT_EQ(boxes.Count(), 0u);
}

// The real opener: no help viewer here, and programs start from an argument list.
TEST(ShellOpener, ProgramsStartWithOneArgument) {
    // The real opener must report failure for the help viewer rather than raise.
    EXPECT_FALSE(ShellOpen({QStringLiteral("hh.exe"), QStringLiteral("mk:@MSITStore:x")}));

    QString program;
    QStringList arguments;
    ScopedProcessLauncher launcher([&](const QString& p, const QStringList& a, const QString&) {
        program = p;
        arguments = a;
        return true;
    });
    // The parameters reach the program as one argument, with spaces and shell characters kept, and
    // the program name is resolved to a path ending in /sh.
    EXPECT_TRUE(ShellOpen({QStringLiteral("sh"), QStringLiteral("a b; rm -rf x")}));
    EXPECT_TRUE(program.endsWith(QStringLiteral("/sh"))) << program.toStdString();
    EXPECT_EQ(arguments, QStringList{QStringLiteral("a b; rm -rf x")});
    // An empty file name is refused.
    EXPECT_FALSE(ShellOpen({QString(), QString()}));
}

}  // namespace
}  // namespace yb
