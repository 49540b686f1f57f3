/*
 * Runs programs (detached, waited on, or modally with other windows disabled), finds and kills
 * processes by scanning /proc, and maps standard folders, autostart entries, trash, serial ports
 * and spreadsheet opening onto Linux facilities. Process lookup builds a table from /proc/<pid>,
 * then matches by executable file name or by the kernel's short command name. Static slots let
 * tests replace the /proc and /sys/class/tty roots, the spreadsheet lookup and the wait limit
 * through the scoped classes at the end. The session terminator is set once through
 * SetSessionTerminator and used by UpdateAndExit.
 */
#include "lib/mivra/mvOSUtils.h"

#include "platform/ui/Application.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/ShellOpen.h"
#include "platform/win/ProcessLauncher.h"
#include "platform/win/SaveFile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <link.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

namespace yb {

namespace {

// The kernel stores command names in 15 characters, so a comm of that length may be cut and is
// matched only as a prefix.
constexpr int kCommandNameLength = 15;

QString& procRootOverride() {
    static QString instance;
    return instance;
}

QString& ttyRootOverride() {
    static QString instance;
    return instance;
}

SpreadsheetFinder& spreadsheetOverride() {
    static SpreadsheetFinder instance;
    return instance;
}

// Default limit for RunAndWait: 3,600,000 ms, one hour.
int& runAndWaitLimit() {
    static int instance = 3'600'000;
    return instance;
}

// Empty until SetSessionTerminator fills it; UpdateAndExit then just returns.
SessionTerminator& sessionTerminator() {
    static SessionTerminator instance;
    return instance;
}

// An empty override means the real /proc; the tty root works the same way.
QString procRoot() {
    const QString& root = procRootOverride();
    return root.isEmpty() ? QStringLiteral("/proc") : root;
}

QString ttyRoot() {
    const QString& root = ttyRootOverride();
    return root.isEmpty() ? QStringLiteral("/sys/class/tty") : root;
}

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Keeps a lone "/" as it is; "/tmp/" becomes "/tmp".
QString withoutTrailingSlash(const QString& folder) {
    QString result = QDir::cleanPath(folder);
    while (result.size() > 1 && result.endsWith(u'/'))
        result.chop(1);
    return result;
}

QString standardFolder(QStandardPaths::StandardLocation location) {
    return withoutTrailingSlash(QStandardPaths::writableLocation(location));
}

// A program started from its argument list; the child is reaped by `wait`.
class TChildProcess {
public:
    // Returns 0 or the error number of a program that could not start.
    int Start(const QString& commandLine) {
        // splitCommand honours quotes, so "\"/opt/my app\" -x" gives two arguments.
        const QStringList parts = QProcess::splitCommand(commandLine);
        if (parts.isEmpty()) return ENOENT;
        // The encoded bytes must outlive argv, whose pointers point into them until posix_spawnp
        // returns.
        std::vector<QByteArray> encoded;
        encoded.reserve(parts.size());
        for (const QString& part : parts)
            encoded.push_back(QFile::encodeName(part));
        std::vector<char*> argv;
        argv.reserve(encoded.size() + 1);
        for (QByteArray& arg : encoded)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        // posix_spawnp searches PATH and returns the error number itself rather than setting
        // errno. Callers copy it into errno.
        return ::posix_spawnp(&pid_, argv.front(), nullptr, nullptr, argv.data(), environ);
    }

    // Waits up to `msecs` (forever when negative) in steps of `step` ms, processing events
    // when asked. True when it ended; the exit code then holds its code.
    bool Wait(int msecs, int step, bool processEvents, int& exitCode) const {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            int status = 0;
            // WNOHANG makes this a poll; 0 means still running. The child is reaped here when it
            // ends.
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                // A signal death is reported as 128 plus the signal: SIGKILL (9) gives 137.
                exitCode = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
                return true;
            }
            // Any error but EINTR (such as no such child) ends the wait as failed.
            if (done < 0 && errno != EINTR) return false;
            // The limit is checked after the poll, so a child that ends exactly at the limit still
            // counts as done.
            if (msecs >= 0 && timer.elapsed() >= msecs) return false;
            // With events on, each pass may spend up to `step` in the event loop plus `step`
            // asleep.
            if (processEvents && QCoreApplication::instance()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, step);
            }
            QThread::msleep(static_cast<unsigned long>(step));
        }
    }

private:
    pid_t pid_ = 0;
};

// Disables the process's other visible top-level windows while a modal step runs, keeps
// the application window enabled, and puts everything back on every way out.
class TWindowsDisabler {
public:
    // The application window is enabled first, so it stays usable even if it was disabled before.
    // Only windows visible and enabled now are disabled, so the destructor re-enables just those.
    TWindowsDisabler() {
        QWidget* appWindow = Application().Window();
        if (appWindow) appWindow->setEnabled(true);
        active_ = QApplication::activeWindow();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w == appWindow || !w->isVisible() || !w->isEnabled()) continue;
            w->setEnabled(false);
            disabled_.emplace_back(w);
        }
    }
    ~TWindowsDisabler() {
        // QPointer goes null when a window is deleted during the step; such windows are skipped.
        for (const QPointer<QWidget>& w : disabled_) {
            if (w) w->setEnabled(true);
        }
        if (active_) {
            active_->show();
            active_->activateWindow();
        }
    }
    TWindowsDisabler(const TWindowsDisabler&) = delete;
    TWindowsDisabler& operator=(const TWindowsDisabler&) = delete;

private:
    std::vector<QPointer<QWidget>> disabled_;
    QPointer<QWidget> active_;
};

struct TProcessEntry {
    int Pid = 0;
    QString Name;      // the executable's file name, or the kernel's command name
    QString Path;      // the executable's path, empty when it cannot be read
    bool Cut = false;  // the name is a command name the kernel cut short
};

// A missing stat file means the process ended meanwhile. The state letter is two characters after
// the last ')', because the command name in parentheses may itself hold ')'. For "12 (a) b) S 1",
// the letter is 'S'; 'Z' and 'X' count as ended.
bool isZombie(const QString& folder) {
    QFile stat(folder + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly)) return true;  // gone meanwhile
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'Z' ||
           line.at(close + 2) == 'X';
}

// The running processes in pid order; zombies count as ended.
std::vector<TProcessEntry> processTable() {
    // entryList sorts names as text ("10" before "9"), hence the sort by pid at the end.
    const QString root = procRoot();
    std::vector<TProcessEntry> entries;
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (!ok || pid <= 0) continue;
        const QString folder = root + u'/' + name;
        TProcessEntry entry;
        entry.Pid = pid;
        // The exe link is unreadable for other users' processes and for kernel threads. Those fall
        // back to comm, which may be cut, and they have no Path.
        const QString exe = QFile::symLinkTarget(folder + QStringLiteral("/exe"));
        if (!exe.isEmpty()) {
            entry.Path = exe;
            entry.Name = QFileInfo(exe).fileName();
        } else {
            QFile comm(folder + QStringLiteral("/comm"));
            // A process whose comm cannot be opened is left out.
            if (!comm.open(QIODevice::ReadOnly)) continue;
            entry.Name = QString::fromLocal8Bit(comm.readAll()).trimmed();
            entry.Cut = entry.Name.size() >= kCommandNameLength;
        }
        if (entry.Name.isEmpty() || isZombie(folder)) continue;
        entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end(),
              [](const TProcessEntry& a, const TProcessEntry& b) { return a.Pid < b.Pid; });
    return entries;
}

// A cut name matches by prefix: comm "averylongprogra" (15 characters) matches
// "averylongprogram.bin".
bool matches(const TProcessEntry& entry, const QString& fileName) {
    if (entry.Name.compare(fileName, Qt::CaseInsensitive) == 0) return true;
    return entry.Cut && fileName.startsWith(entry.Name, Qt::CaseInsensitive);
}

// Only the file name counts, so "/usr/bin/foo" and "foo" find the same process: the lowest pid
// whose name matches. The pointer points into `table`, which the caller must keep alive.
const TProcessEntry* findEntry(const std::vector<TProcessEntry>& table, const QString& exe) {
    const QString fileName = QFileInfo(exe).fileName();
    if (fileName.isEmpty()) return nullptr;
    for (const TProcessEntry& entry : table) {
        if (matches(entry, fileName)) return &entry;
    }
    return nullptr;
}

// The entry is named after the program's complete base name: "mvApp.bin.x" gives
// "mvApp.bin.desktop" in the autostart subfolder of the config folder.
QString autostartFile(const QString& program) {
    return standardFolder(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/") +
           QFileInfo(program).completeBaseName() + QStringLiteral(".desktop");
}

// The Exec value: the path in double quotes, with the characters that the quoting and the
// entry's own escaping reserve escaped.
QString quotedExec(const QString& path) {
    // Backslash-escapes the four characters that are special inside a double-quoted Exec argument.
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    // Then doubles every backslash for the entry's string escaping: the path /a\b gives /a\\b
    // inside quotes and is stored as "/a\\\\b".
    return quoted.replace(u'\\', QStringLiteral("\\\\"));
}

// Undoes quotedExec: halves doubled backslashes, drops the quotes, and drops each escaping
// backslash. The stored "/a\\\\b" becomes /a\b again. A backslash just before the closing quote
// stays literal because of the i + 2 check.
QString unquotedExec(QString value) {
    value.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"')) return value;
    QString path;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        if (value[i] == u'\\' && i + 2 < value.size()) ++i;
        path += value[i];
    }
    return path;
}

// Returns the value after the first "Exec=" line in any group, unchanged; empty when the file
// cannot be read or has none.
QString execOf(const QString& desktopFile) {
    QFile file(desktopFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("Exec="))) return line.mid(5);
    }
    return {};
}

// The program of a desktop entry: the first word of its Exec line, found on the path.
QString programOfDesktopEntry(const QString& id) {
    // xdg-mime ends its answer with a newline, hence the trim. The id is looked up in the
    // application folders.
    const QString entry =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id.trimmed());
    if (entry.isEmpty()) return {};
    const QStringList words = QProcess::splitCommand(execOf(entry));
    if (words.isEmpty()) return {};
    // "Exec=calc --view %U" gives the PATH location of "calc", or empty when it is not found.
    return QStandardPaths::findExecutable(words.front());
}

QString defaultSpreadsheetProgram() {
    if (const SpreadsheetFinder& finder = spreadsheetOverride()) return finder();
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty()) return {};
    QProcess query;
    query.start(xdgMime, {QStringLiteral("query"), QStringLiteral("default"),
                          QStringLiteral("application/vnd.ms-excel")});
    // Gives up after 5 seconds or on a non-zero exit, and the result is then empty.
    if (!query.waitForFinished(5000) || query.exitCode() != 0) return {};
    return programOfDesktopEntry(QString::fromUtf8(query.readAllStandardOutput()));
}

bool isInside(const QString& path, const QString& folder) {
    const QString p = withoutTrailingSlash(QDir(path).absolutePath());
    const QString f = withoutTrailingSlash(QDir(folder).absolutePath());
    // Appending '/' keeps "/data2" from counting as inside "/data"; a root of "/" holds every
    // path. Paths are made absolute, but links are not followed.
    return p == f || f == u'/' || p.startsWith(f + u'/');
}

int modulesCallback(dl_phdr_info* info, size_t /*size*/, void* data) {
    // Copies each record and returns 0 so that dl_iterate_phdr visits every loaded object.
    static_cast<std::vector<dl_phdr_info>*>(data)->push_back(*info);
    return 0;
}

// dl_iterate_phdr reports the main program first, which GetProcessInstance and FindLoadedModule
// rely on.
std::vector<dl_phdr_info> loadedModules() {
    std::vector<dl_phdr_info> modules;
    ::dl_iterate_phdr(&modulesCallback, &modules);
    return modules;
}

}  // namespace

// Reads errno, so it must be called right after the failing call, before anything else changes
// errno.
QString TmvOSUtils::GetLastErrorText() {
    return errorText(errno);
}

bool TmvOSUtils::RunProgram(const QString& commandLine, TShowMode /*show*/) {
    QStringList arguments = QProcess::splitCommand(commandLine);
    if (arguments.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    const QString program = arguments.takeFirst();
    // The program must be found on PATH or be an executable file. Otherwise errno is set to ENOENT
    // for GetLastErrorText.
    if (QStandardPaths::findExecutable(program).isEmpty() && !QFileInfo(program).isExecutable()) {
        errno = ENOENT;
        return false;
    }
    return StartDetached(program, arguments);
}

void TmvOSUtils::RunProgramEx(const QString& commandLine, TShowMode show) {
    if (!RunProgram(commandLine, show)) {
        throw Exception(Format(u"执行“%s”失败：%s", {commandLine, GetLastErrorText()}));
    }
}

bool TmvOSUtils::RunAndWait(const QString& commandLine, bool wait) {
    // Without waiting, it is a plain detached start. With waiting, it polls every 100 ms without
    // processing events, discards the exit code, and on time-out returns false while the child
    // keeps running.
    if (!wait) return RunProgram(commandLine, 1);
    TChildProcess child;
    if (const int error = child.Start(commandLine)) {
        errno = error;
        return false;
    }
    int exitCode = 0;
    return child.Wait(runAndWaitLimit(), 100, false, exitCode);
}

bool TmvOSUtils::RunModal(const QString& commandLine, int& exitCode) {
    // Declared first so that windows are disabled before the start and restored on every return,
    // including a failed start.
    const TWindowsDisabler disabled;
    TChildProcess child;
    if (const int error = child.Start(commandLine)) {
        errno = error;
        return false;
    }
    // Waits with no limit, processing events every 100 ms so the disabled windows still repaint.
    return child.Wait(-1, 100, true, exitCode);
}

bool TmvOSUtils::RunModal(const QString& commandLine) {
    int exitCode = 0;
    return RunModal(commandLine, exitCode);
}

bool TmvOSUtils::ShellOpen(const QString& file, TShowMode /*show*/) {
    return ::yb::ShellOpen(TShellOpenRequest{file, {}});
}

bool TmvOSUtils::IsProcessRunning(const QString& executable) {
    QString path;
    return FindProcess(executable, path, false);
}

bool TmvOSUtils::FindProcess(const QString& executable, QString& path, bool wantPath) {
    const std::vector<TProcessEntry> table = processTable();
    const TProcessEntry* entry = findEntry(table, executable);
    if (!entry) return false;
    // `path` is touched only when asked for, and it may be empty for a process found by its comm
    // name.
    if (wantPath) path = entry->Path;
    return true;
}

bool TmvOSUtils::KillProcess(const QString& executable) {
    const std::vector<TProcessEntry> table = processTable();
    const TProcessEntry* entry = findEntry(table, executable);
    // Only the first matching process, lowest pid, is sent SIGKILL.
    if (!entry || ::kill(entry->Pid, SIGKILL) != 0) return false;
    QElapsedTimer timer;
    timer.start();
    // Polls by name for up to 2 s. If another process with the same name runs, the check stays
    // true and the result is false.
    while (timer.elapsed() < 2000) {
        if (!IsProcessRunning(executable)) return true;
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return !IsProcessRunning(executable);
}

TModuleHandle TmvOSUtils::GetProcessInstance() {
    const std::vector<dl_phdr_info> modules = loadedModules();
    if (modules.empty()) return nullptr;
    const dl_phdr_info& main = modules.front();
    // The first PT_LOAD segment gives the load address: the load bias plus that segment's virtual
    // address.
    for (int i = 0; i < main.dlpi_phnum; ++i) {
        if (main.dlpi_phdr[i].p_type == PT_LOAD) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the program's load address
            return reinterpret_cast<TModuleHandle>(main.dlpi_addr + main.dlpi_phdr[i].p_vaddr);
        }
    }
    return nullptr;
}

QString TmvOSUtils::FindLoadedModule(const QString& name) {
    const std::vector<dl_phdr_info> modules = loadedModules();
    // Index 0, the main program, is skipped. The first object whose path contains `name`
    // case-insensitively wins.
    for (std::size_t i = 1; i < modules.size(); ++i) {
        QString path = QFile::decodeName(modules[i].dlpi_name);
        if (path.contains(name, Qt::CaseInsensitive)) return path;
    }
    return {};
}

int TmvOSUtils::GetThreadCount() {
    // Counts the entries under /proc/self/task, one per thread. It ignores the /proc override that
    // tests set.
    return static_cast<int>(QDir(QStringLiteral("/proc/self/task"))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                                .size());
}

QString TmvOSUtils::GetDesktopDir() {
    QString desktop = standardFolder(QStandardPaths::DesktopLocation);
    // Falls back to the home folder when no desktop folder exists.
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) return desktop;
    return withoutTrailingSlash(QDir::homePath());
}

// There is no desktop for all users: the user's desktop, as when the system has none.
QString TmvOSUtils::GetCommonDesktopDir() {
    return GetDesktopDir();
}

QString TmvOSUtils::GetAppDataDir() {
    return standardFolder(QStandardPaths::GenericConfigLocation);
}

QString TmvOSUtils::GetProgramsDir() {
    return standardFolder(QStandardPaths::ApplicationsLocation);
}

QString TmvOSUtils::GetCommonProgramsDir() {
    const QString system = QStringLiteral("/usr/share/applications");
    // The system-wide applications folder if present, else the user's.
    return QFileInfo(system).isDir() ? system : GetProgramsDir();
}

QString TmvOSUtils::GetTempDir() {
    return withoutTrailingSlash(QDir::tempPath());
}

QString TmvOSUtils::GetMyDocumentsDir() {
    return standardFolder(QStandardPaths::DocumentsLocation);
}

QString TmvOSUtils::GetLocalAppDataDir() {
    return standardFolder(QStandardPaths::GenericDataLocation);
}

void TmvOSUtils::RunUpdater(const QString& parameters, TShowMode /*show*/) {
    // Appended directly, so GetExeDir must end with a separator. A missing updater is ignored
    // silently.
    const QString updater = GetModuleUtils()->GetExeDir() + QStringLiteral("mvUpdate");
    if (!QFileInfo(updater).isFile()) return;
    StartDetached(updater, QProcess::splitCommand(parameters));
}

void TmvOSUtils::UpdateAndExit() {
    // The path is quoted so that splitCommand keeps a path with blanks as one argument.
    RunUpdater(QStringLiteral("\"%1\"").arg(GetModuleUtils()->GetExeFileName()), 1);
    if (const SessionTerminator& terminate = sessionTerminator()) terminate();
}

bool TmvOSUtils::IsAutoRun(const QString& programPath) {
    const QString path = programPath.isEmpty() ? GetModuleUtils()->GetExeFileName() : programPath;
    const QString file = autostartFile(path);
    if (!QFileInfo::exists(file)) return false;
    // Only an entry whose Exec value, once unquoted, equals this path case-insensitively counts;
    // an entry for another copy of the program does not.
    return unquotedExec(execOf(file)).compare(path, Qt::CaseInsensitive) == 0;
}

void TmvOSUtils::SetAutoRun(bool enable) {
    const QString path = GetModuleUtils()->GetExeFileName();
    const QString file = autostartFile(path);
    if (!enable) {
        // Disabling removes the entry; a missing file is no error.
        QFile::remove(file);
        return;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failed
    // write leaves the old entry intact.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        throw Exception(Format(u"无法写入“%s”：%s", {file, out.errorString()}));
    }
    const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                              .arg(QFileInfo(path).completeBaseName(), quotedExec(path));
    const QByteArray bytes = entry.toUtf8();
    if (!WriteAndCommit(out, bytes)) {
        throw Exception(Format(u"无法写入“%s”：%s", {file, out.errorString()}));
    }
}

bool TmvOSUtils::BrowseForFolder(const QString& title, QString& folder, const QString& root) {
    // A start folder that does not exist is dropped, so the chooser opens at its default.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) folder.clear();
    TFileDialogRequest request;
    request.Caption = title;
    request.FileName = folder;
    request.Root = root;
    // The chooser is application-modal: the other windows take no input while it is open.
    const QString chosen = PromptForFolder(request);
    if (chosen.isEmpty()) return false;
    // A choice outside `root` is rejected, and `folder` keeps its old value.
    if (!root.isEmpty() && !isInside(chosen, root)) return false;
    folder = withoutTrailingSlash(chosen);
    return true;
}

bool TmvOSUtils::ShellCopyOrMove(const QString& from, const QString& to, bool move) {
    const QFileInfo source(from);
    if (!source.exists() || to.isEmpty()) return false;
    // A folder target receives the source under its own name; otherwise `to` is the new full path.
    const QString target =
        QFileInfo(to).isDir() ? QDir(to).filePath(source.fileName()) : withoutTrailingSlash(to);
    // isSymLink catches a dangling link, which exists() reports as absent, so nothing is ever
    // overwritten.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) return false;
    try {
        // Rename is tried first for a move; when it fails (e.g. across file systems), the code
        // copies and then deletes.
        if (move && QFile::rename(from, target)) return true;
        if (source.isDir() && !source.isSymLink()) {
            GetFileUtils()->CopyDirectory(from, target, true);
            if (move) GetFileUtils()->DeleteDirectory(from);
            return true;
        }
        if (!QFile::copy(from, target)) return false;
        // If the copy succeeds but the removal fails, the result is false although the copy
        // remains.
        return !move || QFile::remove(from);
    } catch (const Exception&) {
        return false;
    }
}

bool TmvOSUtils::ShellRecycleQuiet(const QString& path) {
    // The trash is made inside the data folder, which a fresh account may not have yet.
    QDir().mkpath(GetLocalAppDataDir());
    return QFile::moveToTrash(path);
}

bool TmvOSUtils::ShellRecycle(const QString& path) {
    return ShellRecycleQuiet(path);
}

void TmvOSUtils::GetSerialPorts(QStringList& list) {
    const QDir root(ttyRoot());
    if (!root.exists()) return;
    QStringList ports;
    // QDir::System is needed to list the entries, which are symbolic links. They are sorted by
    // name, so "ttyS0" gives "/dev/ttyS0" in that order.
    for (const QString& name :
         root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString folder = root.filePath(name);
        // Only entries with a device link count; a dangling link still counts. Entries whose type
        // file reads "0" are skipped.
        if (!QFileInfo(folder + QStringLiteral("/device")).exists() &&
            !QFileInfo(folder + QStringLiteral("/device")).isSymLink())
            continue;
        QFile type(folder + QStringLiteral("/type"));
        if (type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0") continue;
        ports.append(QStringLiteral("/dev/") + name);
    }
    // The list is replaced even when it is empty. If the tty root is missing, the list is left as
    // it was.
    list = ports;
}

bool TmvOSUtils::HasSerialPort(const QString& port) {
    QStringList ports;
    GetSerialPorts(ports);
    // The full device path must match, case-insensitively: "/dev/ttyS0".
    return ports.contains(port, Qt::CaseInsensitive);
}

void TmvOSUtils::ShowHtmlHelp(const QString& file) {
    if (!::yb::ShellOpen(TShellOpenRequest{file, {}})) {
        throw Exception(QStringLiteral("帮助系统没有安装!\r HTML格式的帮助不能显示!"));
    }
}

void TmvOSUtils::OpenExcelFile(const QString& file, bool required) {
    try {
        // Errors are shown to the user rather than thrown. The order is: the default spreadsheet
        // program if it is a file, else an error when one is required, else a plain shell open.
        const QString program = defaultSpreadsheetProgram();
        if (!program.isEmpty() && QFileInfo(program).isFile()) {
            if (!StartDetached(program, {file})) throw Exception(GetLastErrorText());
        } else if (required) {
            throw Exception(
                QStringLiteral("在系统注册表中找不到Excel，可能是因为没有安装Office软件"));
        } else if (!::yb::ShellOpen(TShellOpenRequest{file, {}})) {
            throw Exception(QStringLiteral("使用另一种方式打开也失败，") + GetLastErrorText());
        }
    } catch (const Exception& e) {
        GetUIUtils()->ShowError(QStringLiteral("打开Excel文件失败：") + e.Message());
    }
}

void* TmvOSUtils::GetProcAddressEx(const QString& libraryName, const QString& entryName,
                                   TLibHandle& library) {
    return GetModuleUtils()->GetProcAddressEx(libraryName, entryName, library);
}

void TmvOSUtils::FreeLibraryEx(TLibHandle& library) {
    GetModuleUtils()->FreeLibraryEx(library);
}

ScopedProcRoot::ScopedProcRoot(QString folder)
    : TScopedOverride(procRootOverride(), std::move(folder)) {}

ScopedTtyRoot::ScopedTtyRoot(QString folder)
    : TScopedOverride(ttyRootOverride(), std::move(folder)) {}

ScopedRunAndWaitLimit::ScopedRunAndWaitLimit(int msecs)
    : TScopedOverride(runAndWaitLimit(), msecs) {}

ScopedSpreadsheetFinder::ScopedSpreadsheetFinder(SpreadsheetFinder finder)
    : TScopedOverride(spreadsheetOverride(), std::move(finder)) {}

// Replaces the slot for the rest of the process; unlike the scoped seams, nothing restores it.
void SetSessionTerminator(SessionTerminator terminator) {
    sessionTerminator() = std::move(terminator);
}

}  // namespace yb
