#pragma once

#include "lib/mivra/mvRuntimeIntf.h"
#include "platform/win/ScopedOverride.h"

#include <functional>

namespace yb {

// Desktop services on Linux. Processes are read from the process table (/proc), serial
// ports from sysfs (/sys/class/tty), automatic start is the user's XDG autostart entry and
// the recycle bin the desktop's trash.
class TmvOSUtils final : public ImvOSUtils {
public:
    QString GetLastErrorText() override;
    bool RunProgram(const QString& commandLine, TShowMode show) override;
    void RunProgramEx(const QString& commandLine, TShowMode show) override;
    // With `wait`, False also when the process has not ended within the hour.
    bool RunAndWait(const QString& commandLine, bool wait) override;
    // The exit code is 128 + the signal when a signal ended the program.
    bool RunModal(const QString& commandLine, int& exitCode) override;
    bool RunModal(const QString& commandLine) override;
    bool ShellOpen(const QString& file, TShowMode show) override;
    bool IsProcessRunning(const QString& executable) override;
    // The executable's file name matches exactly (ignoring case); only a name the kernel cut
    // to 15 characters matches as the beginning of the given name.
    bool FindProcess(const QString& executable, QString& path, bool wantPath) override;
    bool KillProcess(const QString& executable) override;
    TModuleHandle GetProcessInstance() override;
    QString FindLoadedModule(const QString& name) override;
    int GetThreadCount() override;
    QString GetDesktopDir() override;
    QString GetCommonDesktopDir() override;
    QString GetAppDataDir() override;
    QString GetProgramsDir() override;
    QString GetCommonProgramsDir() override;
    QString GetTempDir() override;
    QString GetMyDocumentsDir() override;
    QString GetLocalAppDataDir() override;
    void RunUpdater(const QString& parameters, TShowMode show) override;
    // Starts the updater, then ends the library's session (never the host program).
    void UpdateAndExit() override;
    bool IsAutoRun(const QString& programPath) override;
    void SetAutoRun(bool enable) override;
    bool BrowseForFolder(const QString& title, QString& folder, const QString& root) override;
    // Never replaces an existing target: no dialog asks here.
    bool ShellCopyOrMove(const QString& from, const QString& to, bool move) override;
    bool ShellRecycleQuiet(const QString& path) override;
    bool ShellRecycle(const QString& path) override;
    void GetSerialPorts(QStringList& list) override;
    bool HasSerialPort(const QString& port) override;
    void ShowHtmlHelp(const QString& file) override;
    void OpenExcelFile(const QString& file, bool required) override;
    void* GetProcAddressEx(const QString& libraryName, const QString& entryName,
                           TLibHandle& library) override;
    void FreeLibraryEx(TLibHandle& library) override;
};

// Seams for tests. Each slot is empty for the real system.

// The process table's folder (default "/proc").
class ScopedProcRoot : public TScopedOverride<QString> {
public:
    explicit ScopedProcRoot(QString folder);
};

// The folder of terminal devices in sysfs (default "/sys/class/tty").
class ScopedTtyRoot : public TScopedOverride<QString> {
public:
    explicit ScopedTtyRoot(QString folder);
};

// How long `RunAndWait` waits for the program (default one hour, in ms).
class ScopedRunAndWaitLimit : public TScopedOverride<int> {
public:
    explicit ScopedRunAndWaitLimit(int msecs);
};

// The spreadsheet program: the path of the desktop's default application for
// "application/vnd.ms-excel", empty when there is none.
using SpreadsheetFinder = std::function<QString()>;

class ScopedSpreadsheetFinder : public TScopedOverride<SpreadsheetFinder> {
public:
    explicit ScopedSpreadsheetFinder(SpreadsheetFinder finder);
};

// What ends the library's session after the updater started (set by the command layer).
using SessionTerminator = std::function<void()>;
void SetSessionTerminator(SessionTerminator terminator);

}  // namespace yb
