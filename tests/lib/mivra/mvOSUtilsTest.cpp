/*
 * Tests the operating-system helper TmvOSUtils and the shared instance returned by GetOSUtils. The
 * tests cover folders derived from HOME and the XDG variables, process lookup in a fake or real
 * process table, starting and waiting for programs, autostart entries and the trash, serial ports
 * from a fake sysfs tree, opening spreadsheets and help, folder dialogs, and copy or move. Scoped
 * overrides swap in a temporary home, process and tty roots, a process launcher, a shell opener
 * and a spreadsheet finder, and recorded dialogs and message boxes, each for one test. kHelper is
 * a helper program that the tests start with --sleep, --exit and --raise options.
 */
#include "lib/mivra/mvOSUtils.h"

#include "platform/ui/Application.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ShellOpen.h"
#include "platform/win/ProcessLauncher.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

namespace yb {
namespace {

// The path comes from the MIVRA_OS_HELPER compile definition.
const QString kHelper = QStringLiteral(MIVRA_OS_HELPER);

// HOME and the XDG folders inside a test folder.
struct ScopedHome {
    test::TempDir dir;
    // Members are built in declaration order, so dir already exists when HOME and TMPDIR take its
    // path. The XDG variables are set empty, so the folders under HOME are used.
    test::ScopedEnv home{"HOME", QFile::encodeName(dir.path())};
    test::ScopedEnv config{"XDG_CONFIG_HOME", QByteArray()};
    test::ScopedEnv data{"XDG_DATA_HOME", QByteArray()};
    test::ScopedEnv tmp{"TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("tmp")))};
};

TEST(mvOSUtilsTest, SharedObjectAndFolders) {
    // Two calls return the same shared object.
    EXPECT_EQ(GetOSUtils().get(), GetOSUtils().get());
    const ScopedHome home;
    const auto os = GetOSUtils();
    ASSERT_TRUE(QDir(home.dir.path()).mkpath(QStringLiteral("tmp")));
    // The tmp folder is created first because TMPDIR points there. With no Desktop folder yet, the
    // desktop falls back to the home folder.
    EXPECT_EQ(os->GetDesktopDir(), home.dir.path()) << "no desktop folder: the home";
    ASSERT_TRUE(QDir(home.dir.path()).mkpath(QStringLiteral("Desktop")));
    EXPECT_EQ(os->GetDesktopDir(), home.dir.filePath(QStringLiteral("Desktop")));
    EXPECT_EQ(os->GetCommonDesktopDir(), os->GetDesktopDir());
    EXPECT_EQ(os->GetTempDir(), home.dir.filePath(QStringLiteral("tmp")));
    // With empty XDG variables, the expected folders are .config and .local/share under HOME.
    EXPECT_EQ(os->GetAppDataDir(), home.dir.filePath(QStringLiteral(".config")));
    EXPECT_EQ(os->GetLocalAppDataDir(), home.dir.filePath(QStringLiteral(".local/share")));
    for (const QString& folder : {os->GetDesktopDir(), os->GetTempDir(), os->GetAppDataDir(),
                                  os->GetProgramsDir(), os->GetMyDocumentsDir()}) {
        EXPECT_FALSE(folder.endsWith(u'/')) << folder.toStdString();
    }
    EXPECT_GE(os->GetThreadCount(), 1);
    EXPECT_FALSE(GetModuleUtils()->GetModuleFileName(os->GetProcessInstance()).isEmpty());
    EXPECT_EQ(GetModuleUtils()->GetModuleFileName(os->GetProcessInstance()),
              GetModuleUtils()->GetExeFileName());
    // The search ignores case, and the result is the path of the loaded module.
    EXPECT_TRUE(os->FindLoadedModule(QStringLiteral("LIBC")).contains(u"libc"));
    EXPECT_EQ(os->FindLoadedModule(QStringLiteral("no-such-module")), QString());
}

// A fake process table: folders named by pid with the kernel's command name and state.
void addProcess(const test::TempDir& proc, int pid, const QByteArray& comm, char state = 'S') {
    // The comm file ends in a newline, as the kernel writes it. In the stat line the state letter
    // follows the parenthesised name, so 'Z' marks a zombie.
    const QString folder = QString::number(pid);
    proc.write(folder + QStringLiteral("/comm"), comm + '\n');
    proc.write(folder + QStringLiteral("/stat"),
               QByteArray::number(pid) + " (" + comm + ") " + state + " 1 1 1");
}

TEST(mvOSUtilsTest, ProcessNamesMatchExactlyOrAsACutCommandName) {
    const test::TempDir proc;
    addProcess(proc, 10, "sh");
    // This name is exactly 15 characters, the length at which the kernel cuts command names.
    addProcess(proc, 20, "yb-helper-proce");
    addProcess(proc, 30, "zombie", 'Z');
    const ScopedProcRoot root(proc.path());
    TmvOSUtils os;
    // "sh" is not a match for a longer name that only starts with it; only a name cut to 15
    // characters matches a longer request.
    EXPECT_FALSE(os.IsProcessRunning(QStringLiteral("shutdown-helper")));
    EXPECT_TRUE(os.IsProcessRunning(QStringLiteral("SH")));
    // The request's first 15 characters equal the cut command name, so it matches. A shorter
    // request such as "yb-helper-pro" does not match.
    EXPECT_TRUE(os.IsProcessRunning(QStringLiteral("yb-helper-process-long")));
    // A path is reduced to its last part before comparing, and case is ignored, as "SH" shows.
    EXPECT_TRUE(os.IsProcessRunning(QStringLiteral("/opt/bin/yb-helper-proce")));
    EXPECT_FALSE(os.IsProcessRunning(QStringLiteral("yb-helper-pro")));
    EXPECT_FALSE(os.IsProcessRunning(QStringLiteral("zombie"))) << "a zombie has ended";
    QString path = QStringLiteral("unchanged");
    // The process is found, but the path is emptied because the fake table has no executable link.
    EXPECT_TRUE(os.FindProcess(QStringLiteral("sh"), path, true));
    EXPECT_EQ(path, QString()) << "no executable link to read";
}

TEST(mvOSUtilsTest, FindsAndKillsARealProcess) {
    const test::TempDir dir;
    // Longer than a command name (15 characters) and this process's own in its first 15, so that
    // a second run of the suite beside this one neither answers nor loses its helper here.
    const QString name = QStringLiteral("yb%1-helper-long").arg(::getpid());
    // Copying the helper under the new name gives the spawned process that command name.
    const QString program = dir.filePath(name);
    ASSERT_TRUE(QFile::copy(kHelper, program));
    const QByteArray path = QFile::encodeName(program);
    const char* argv[] = {path.constData(), "--sleep", "60000", nullptr};
    pid_t pid = 0;
    ASSERT_EQ(
        ::posix_spawn(&pid, path.constData(), nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    TmvOSUtils os;
    QString found;
    EXPECT_TRUE(os.FindProcess(name, found, true));
    // The reported path is the canonical path of the running executable.
    EXPECT_EQ(found, QFileInfo(program).canonicalFilePath());
    // Unlike the fake table, a request that only agrees in its first 15 characters is expected not
    // to match here, where the executable can be read.
    EXPECT_FALSE(os.IsProcessRunning(name + QStringLiteral("-x")));
    EXPECT_TRUE(os.KillProcess(name));
    EXPECT_FALSE(os.IsProcessRunning(name));
    EXPECT_FALSE(os.KillProcess(QStringLiteral("no-such-process")));
    // Killing and reaping the child after the checks ensures neither a zombie nor a stray helper
    // outlives the test, whatever KillProcess did.
    int status = 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
}

// While the program runs, windows other than the application window are disabled. They are enabled
// again once it ends.
TEST(mvOSUtilsTest, RunModalDisablesOtherWindowsUntilTheProgramEnds) {
    QWidget appWindow;
    QWidget other;
    appWindow.show();
    other.show();
    QWidget* const savedWindow = Application().Window();
    Application().SetWindow(&appWindow);
    bool otherEnabledMeanwhile = true;
    bool appEnabledMeanwhile = false;
    // The timer fires during RunModal's wait, so it samples the window states while the helper is
    // still sleeping.
    QTimer::singleShot(50, [&] {
        otherEnabledMeanwhile = other.isEnabled();
        appEnabledMeanwhile = appWindow.isEnabled();
    });
    TmvOSUtils os;
    int code = -1;
    // The helper sleeps 500 ms and then exits with code 3, which RunModal returns through code.
    EXPECT_TRUE(os.RunModal(QStringLiteral("\"%1\" --sleep 500 --exit 3").arg(kHelper), code));
    EXPECT_EQ(code, 3);
    EXPECT_FALSE(otherEnabledMeanwhile);
    EXPECT_TRUE(appEnabledMeanwhile);
    EXPECT_TRUE(other.isEnabled());

    EXPECT_TRUE(os.RunModal(QStringLiteral("\"%1\" --raise 15").arg(kHelper), code));
    // A helper ended by signal 15 reports 128 + 15 = 143.
    EXPECT_EQ(code, 128 + SIGTERM) << "ended by a signal";
    EXPECT_FALSE(os.RunModal(QStringLiteral("/no/such/program")));
    EXPECT_TRUE(other.isEnabled()) << "enabled again when the program cannot start";
    // Restores the application window saved above, since appWindow dies with the test.
    Application().SetWindow(savedWindow);
}

TEST(mvOSUtilsTest, ProgramsStartFromArgumentLists) {
    TmvOSUtils os;
    EXPECT_TRUE(os.RunAndWait(QStringLiteral("\"%1\" --exit 0").arg(kHelper), true));
    EXPECT_FALSE(os.RunAndWait(QStringLiteral("/no/such/program"), true));
    {
        // A program still running when the wait is over is no success.
        const ScopedRunAndWaitLimit limit(100);
        EXPECT_FALSE(os.RunAndWait(QStringLiteral("\"%1\" --sleep 1000").arg(kHelper), true));
    }
    // A shell line is one program name here, never run by a shell.
    EXPECT_FALSE(os.RunProgram(QStringLiteral("true; false"), 1));
    try {
        // RunProgramEx throws where RunProgram would return false. The message starts with the
        // quoted program name.
        os.RunProgramEx(QStringLiteral("/no/such/program"), 1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith(u"执行“/no/such/program”失败："))
            << e.Message().toStdString();
    }
}

TEST(mvOSUtilsTest, UpdateAndExitEndsOnlyTheSession) {
    std::vector<QString> started;
    const ScopedProcessLauncher launcher(
        [&](const QString& program, const QStringList&, const QString&) {
            started.push_back(program);
            return true;
        });
    int ended = 0;
    SetSessionTerminator([&] { ++ended; });
    TmvOSUtils os;
    os.UpdateAndExit();
    // Clears the terminator before the test returns, because the lambda refers to the local ended.
    SetSessionTerminator({});
    // The session is expected to end exactly once, and with no updater found nothing is launched.
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(started.empty()) << "no updater beside the program";
}

TEST(mvOSUtilsTest, AutoStartEntryAndTrash) {
    const ScopedHome home;
    // These overrides are declared after home, so they are undone before home restores the empty
    // XDG values it set.
    const test::ScopedEnv config("XDG_CONFIG_HOME",
                                 QFile::encodeName(home.dir.filePath(QStringLiteral("config"))));
    const test::ScopedEnv data("XDG_DATA_HOME",
                               QFile::encodeName(home.dir.filePath(QStringLiteral("data"))));
    TmvOSUtils os;
    const QString exe = GetModuleUtils()->GetExeFileName();
    // The entry is named after the executable's base name, under the autostart folder of
    // XDG_CONFIG_HOME.
    const QString entry = home.dir.filePath(
        QStringLiteral("config/autostart/%1.desktop").arg(QFileInfo(exe).completeBaseName()));
    // An empty argument checks the running executable, while /usr/bin/other is checked against the
    // same entry and does not match.
    EXPECT_FALSE(os.IsAutoRun(QString()));
    os.SetAutoRun(true);
    EXPECT_TRUE(test::readFile(entry).contains("\nExec=\"" + QFile::encodeName(exe) + "\"\n"));
    EXPECT_TRUE(os.IsAutoRun(QString()));
    EXPECT_FALSE(os.IsAutoRun(QStringLiteral("/usr/bin/other")));
    os.SetAutoRun(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
    // Disabling again with no entry present is expected to leave things as they are.
    os.SetAutoRun(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(os.IsAutoRun(QString()));

    const QString file = home.dir.write(QStringLiteral("old.txt"), "x");
    EXPECT_TRUE(os.ShellRecycleQuiet(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    // The trash is the Trash/files folder under XDG_DATA_HOME.
    EXPECT_TRUE(QFileInfo::exists(home.dir.filePath(QStringLiteral("data/Trash/files/old.txt"))));
}

TEST(mvOSUtilsTest, SerialPortsFromSysfs) {
    const test::TempDir sys;
    const test::TempDir devices;
    // Creates a sysfs-like port folder with an optional type file and an optional device link.
    const auto port = [&](const QString& name, const QByteArray& type, bool device) {
        QDir(sys.path()).mkpath(name);
        if (!type.isEmpty()) sys.write(name + QStringLiteral("/type"), type + '\n');
        if (device) QFile::link(devices.path(), sys.filePath(name + QStringLiteral("/device")));
    };
    port(QStringLiteral("ttyS0"), "0", true);
    port(QStringLiteral("ttyS1"), "4", true);
    port(QStringLiteral("ttyUSB0"), {}, true);
    port(QStringLiteral("tty0"), {}, false);
    const ScopedTtyRoot root(sys.path());
    TmvOSUtils os;
    QStringList ports;
    os.GetSerialPorts(ports);
    // ttyS0 with type 0 and tty0 without a device link are left out. ttyUSB0, which has no type
    // file, is kept.
    EXPECT_EQ(ports, (QStringList{QStringLiteral("/dev/ttyS1"), QStringLiteral("/dev/ttyUSB0")}));
    // The full device path is matched without regard to case.
    EXPECT_TRUE(os.HasSerialPort(QStringLiteral("/DEV/TTYUSB0")));
    EXPECT_FALSE(os.HasSerialPort(QStringLiteral("/dev/ttyS0")));
}

TEST(mvOSUtilsTest, OpenExcelFileWithoutSpreadsheetProgram) {
    const ScopedSpreadsheetFinder none([] { return QString(); });
    QStringList opened;
    bool openerAnswer = true;
    const ScopedShellOpener opener([&](const TShellOpenRequest& request) {
        opened.append(request.File);
        return openerAnswer;
    });
    TmvOSUtils os;
    {
        TRecordedMessageBoxes boxes;
        // With the second argument true, a missing spreadsheet program only shows a message box
        // and opens nothing.
        os.OpenExcelFile(QStringLiteral("/data/a.xls"), true);
        ASSERT_EQ(boxes.Count(), 1U);
        EXPECT_EQ(boxes.Last().Text,
                  u"打开Excel文件失败：在系统注册表中找不到Excel，可能是因为没有安装Office软件");
        EXPECT_TRUE(opened.isEmpty());
    }
    {
        TRecordedMessageBoxes boxes;
        // With false, the file is handed to the shell opener instead and no box appears.
        os.OpenExcelFile(QStringLiteral("/data/a.xls"), false);
        EXPECT_EQ(boxes.Count(), 0U);
        EXPECT_EQ(opened, QStringList{QStringLiteral("/data/a.xls")});
    }
    {
        openerAnswer = false;
        TRecordedMessageBoxes boxes;
        // When the shell opener also fails, a message box reports that the other way failed too.
        os.OpenExcelFile(QStringLiteral("/data/a.xls"), false);
        ASSERT_EQ(boxes.Count(), 1U);
        EXPECT_TRUE(boxes.Last().Text.startsWith(u"打开Excel文件失败：使用另一种方式打开也失败，"));
    }
    try {
        os.ShowHtmlHelp(QStringLiteral("/data/help.html"));
        FAIL();
    } catch (const Exception& e) {
        // Help is expected to throw this fixed message.
        EXPECT_EQ(e.Message(), u"帮助系统没有安装!\r HTML格式的帮助不能显示!");
    }
}

TEST(mvOSUtilsTest, OpenExcelFileStartsTheSpreadsheetProgram) {
    const ScopedSpreadsheetFinder finder([] { return kHelper; });
    std::vector<QStringList> started;
    const ScopedProcessLauncher launcher(
        [&](const QString& program, const QStringList& arguments, const QString&) {
            started.push_back(QStringList{program} + arguments);
            return true;
        });
    TRecordedMessageBoxes boxes;
    TmvOSUtils os;
    os.OpenExcelFile(QStringLiteral("/data/a b.xls"), true);
    EXPECT_EQ(boxes.Count(), 0U);
    ASSERT_EQ(started.size(), 1U);
    // The path with a space reaches the program as one argument, not split at the space.
    EXPECT_EQ(started.front(), (QStringList{kHelper, QStringLiteral("/data/a b.xls")}));
}

TEST(mvOSUtilsTest, BrowseForFolderWithinTheRoot) {
    const test::TempDir dir;
    const QString root = dir.filePath(QStringLiteral("root"));
    const QString inside = root + QStringLiteral("/inside");
    const QString outside = dir.filePath(QStringLiteral("outside"));
    QDir().mkpath(inside);
    QDir().mkpath(outside);
    TmvOSUtils os;
    TRecordedFileDialogs dialogs;
    // The queued answers are: a folder inside the root with a trailing slash, a folder outside the
    // root, and then a cancel.
    dialogs.Answer(inside + u'/');
    dialogs.Answer(outside);
    dialogs.Cancel();
    QString folder = dir.filePath(QStringLiteral("missing"));
    // A missing starting folder is offered to the dialog as an empty name. The chosen folder comes
    // back without its trailing slash.
    EXPECT_TRUE(os.BrowseForFolder(QStringLiteral("选择"), folder, root));
    EXPECT_EQ(folder, inside);
    ASSERT_EQ(dialogs.Requests().size(), 1U);
    EXPECT_EQ(dialogs.Requests()[0].Kind, TFileDialogKind::Folder);
    EXPECT_EQ(dialogs.Requests()[0].FileName, QString()) << "a missing folder is cleared";
    EXPECT_EQ(dialogs.Requests()[0].Root, root);
    EXPECT_EQ(dialogs.Requests()[0].Caption, u"选择");
    // An answer outside the root returns false and leaves folder as it was.
    EXPECT_FALSE(os.BrowseForFolder(QStringLiteral("选择"), folder, root)) << "outside the root";
    EXPECT_EQ(folder, inside);
    // With no root, the cancel returns false, and the dialog is offered the current folder.
    EXPECT_FALSE(os.BrowseForFolder(QStringLiteral("选择"), folder, QString()));
    EXPECT_EQ(dialogs.Requests().back().FileName, inside);
}

TEST(mvOSUtilsTest, CopyOrMoveNeverReplaces) {
    const test::TempDir dir;
    const QString file = dir.write(QStringLiteral("a.txt"), "new");
    dir.write(QStringLiteral("tree/sub/b.txt"), "b");
    const QString target = dir.filePath(QStringLiteral("target"));
    QDir().mkpath(target);
    TmvOSUtils os;
    // Copying into a folder keeps the file's own name.
    EXPECT_TRUE(os.ShellCopyOrMove(file, target, false));
    EXPECT_EQ(test::readFile(target + QStringLiteral("/a.txt")), "new");
    dir.write(QStringLiteral("target/a.txt"), "old");
    EXPECT_FALSE(os.ShellCopyOrMove(file, target, false)) << "an existing target stays";
    // Neither a copy into the folder nor a move to the exact file path replaces the existing
    // target, and the source file stays.
    EXPECT_FALSE(os.ShellCopyOrMove(file, target + QStringLiteral("/a.txt"), true));
    EXPECT_EQ(test::readFile(target + QStringLiteral("/a.txt")), "old");
    EXPECT_TRUE(QFileInfo::exists(file));
    // Moving a folder into a target moves the whole tree and removes the source.
    EXPECT_TRUE(os.ShellCopyOrMove(dir.filePath(QStringLiteral("tree")), target, true));
    EXPECT_EQ(test::readFile(target + QStringLiteral("/tree/sub/b.txt")), "b");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("tree"))));
    EXPECT_TRUE(os.ShellCopyOrMove(file, dir.filePath(QStringLiteral("c.txt")), true));
    EXPECT_FALSE(QFileInfo::exists(file));
}

}  // namespace
}  // namespace yb
