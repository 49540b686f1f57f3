#pragma once

// Entry point of the runtime library: its service interfaces and their getters.
//
// Date and time formats: the runtime's texts use the fixed formats "yyyy-mm-dd" and
// "hh:nn:ss" (see platform/win/SysUtils.h); a date-time reads "2008-05-17 09:03:07" and a
// date alone "2008-05-17". Nothing here reads or changes a locale of the system, the user
// or the process. Null variants convert leniently (platform/win/Variants.h).

#include "platform/win/DateTime.h"
#include "platform/win/SysUtils.h"

#include <QFlags>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QIODevice;
class QObject;

#include <memory>

namespace yb {

// A notice, not an error: the exception hook treats it specially.
YB_DECLARE_EXCEPTION(ENotification, Exception);

enum class TShiftStateKey { Shift = 0x1, Alt = 0x2, Ctrl = 0x4 };
Q_DECLARE_FLAGS(TShiftState, TShiftStateKey)
Q_DECLARE_OPERATORS_FOR_FLAGS(TShiftState)

// The user-interface service: boxes with the runtime's caption rule, questions, notices,
// the hourglass and the busy cursor.
class ImvUIUtils {
public:
    virtual ~ImvUIUtils() = default;

    virtual int ShowInfo(const QString& msg) = 0;
    virtual int ShowInfoFmt(const QString& fmt, const QVariantList& args) = 0;
    virtual int ShowError(const QString& msg) = 0;
    virtual int ShowErrorFmt(const QString& fmt, const QVariantList& args) = 0;
    [[noreturn]] virtual void ShowInfoAndAbort(const QString& msg) = 0;
    [[noreturn]] virtual void ShowInfoFmtAndAbort(const QString& fmt, const QVariantList& args) = 0;
    [[noreturn]] virtual void RaiseNotification(const QString& msg) = 0;
    [[noreturn]] virtual void RaiseNotificationFmt(const QString& fmt,
                                                   const QVariantList& args) = 0;
    virtual bool Confirm(const QString& caption, const QString& msg) = 0;
    virtual bool Confirm(const QString& msg) = 0;
    virtual bool ConfirmFmt(const QString& fmt, const QVariantList& args) = 0;
    virtual bool ConfirmFmt(const QString& caption, const QString& fmt,
                            const QVariantList& args) = 0;
    virtual int AskYesNoCancel(const QString& caption, const QString& msg) = 0;
    virtual int AskYesNoCancel(const QString& msg) = 0;
    virtual bool AskOkCancel(const QString& caption, const QString& msg) = 0;
    virtual bool AskOkCancel(const QString& msg) = 0;
    virtual void HourglassOn() = 0;
    virtual void HourglassOff() = 0;
    virtual void BusyCursorOn() = 0;
    virtual void BusyCursorOff() = 0;
    virtual void ProcessMessages() = 0;
    virtual bool IsShiftStateDown(TShiftState shift) = 0;
    virtual QString StripAccelerator(const QString& text) = 0;
};

// Base of the runtime's small service objects.
class TmvInjectableObject {
public:
    virtual ~TmvInjectableObject() = default;
};

class ImvTextCipher {
public:
    virtual ~ImvTextCipher() = default;
    virtual QString Encrypt(const QString& text) = 0;
    virtual QString Decrypt(const QString& text) = 0;
};

class ImvCipher {
public:
    virtual ~ImvCipher() = default;
    virtual QString GetKey() const = 0;
    virtual void SetKey(const QString& key) = 0;
    virtual QString Encrypt(const QString& text) = 0;
    virtual QString Decrypt(const QString& text) = 0;
};

// Typed values of one settings key below a root path, in the manner of an INI file:
// sections are sub-keys of the root, identifiers are values.
class ImvRegistry {
public:
    virtual ~ImvRegistry() = default;

    virtual QString GetSection() const = 0;
    virtual void SetSection(const QString& section) = 0;
    virtual QString ReadString(const QString& ident, const QString& defaultValue) = 0;
    virtual void WriteString(const QString& ident, const QString& value) = 0;
    virtual int ReadInteger(const QString& ident, int defaultValue) = 0;
    virtual void WriteInteger(const QString& ident, int value) = 0;
    virtual bool ReadBool(const QString& ident, bool defaultValue) = 0;
    virtual void WriteBool(const QString& ident, bool value) = 0;
    virtual double ReadFloat(const QString& ident, double defaultValue) = 0;
    virtual void WriteFloat(const QString& ident, double value) = 0;
    virtual TDateTime ReadDate(const QString& ident, TDateTime defaultValue) = 0;
    virtual void WriteDate(const QString& ident, TDateTime value) = 0;
    virtual TDateTime ReadTime(const QString& ident, TDateTime defaultValue) = 0;
    virtual void WriteTime(const QString& ident, TDateTime value) = 0;
    virtual TDateTime ReadDateTime(const QString& ident, TDateTime defaultValue) = 0;
    virtual void WriteDateTime(const QString& ident, TDateTime value) = 0;
    virtual QString ReadEncrypted(const QString& ident, const QString& defaultValue) = 0;
    virtual void WriteEncrypted(const QString& ident, const QString& value) = 0;
    virtual int ReadEncryptedInteger(const QString& ident, int defaultValue) = 0;
    virtual void WriteEncryptedInteger(const QString& ident, int value) = 0;
    virtual QStringList ReadSection() = 0;
    virtual QStringList ReadSectionValues() = 0;
    virtual void EraseSection() = 0;
    virtual void DeleteKey(const QString& ident) = 0;
    virtual bool ValueExists(const QString& ident) = 0;
    virtual QStringList ReadSubSections() = 0;
    virtual bool SectionExists(const QString& section) = 0;
};

// Diagnostic texts for the debug viewer.
class ImvDebugUtils {
public:
    virtual ~ImvDebugUtils() = default;

    virtual void DebugFmt(const QString& fmt, const QVariantList& args) = 0;
    virtual void Debug(const QString& text) = 0;
    virtual void DebugInt(int value) = 0;
    virtual void DebugFloat(double value) = 0;
    virtual void DebugBool(bool value) = 0;
    virtual void DebugVariant(const QVariant& value) = 0;
    virtual void DebugObject(const QObject* object) = 0;
    virtual void DebugStream(QIODevice& stream) = 0;
    virtual void MemoryTraceStart(const QString& title) = 0;
    virtual void MemoryTraceStep(const QString& text) = 0;
    virtual void MemoryTraceEnd(const QString& title) = 0;
};

// A loaded module, named by an address inside it.
using TModuleHandle = const void*;
// A library loaded by name at run time.
using TLibHandle = void*;

// Executable and module files, versions and run-time loading.
class ImvModuleUtils {
public:
    virtual ~ImvModuleUtils() = default;

    virtual QString GetExeFileName() = 0;
    virtual QString GetExeName() = 0;
    virtual QString GetExeDir() = 0;
    virtual QString GetModuleFileName(TModuleHandle module) = 0;
    virtual QString GetModuleName(TModuleHandle module) = 0;
    virtual QString GetModuleDir(TModuleHandle module) = 0;
    virtual QString GetFileVersion(const QString& fileName) = 0;
    virtual QString GetModuleVersion(TModuleHandle module) = 0;
    virtual int CompareVersion(const QString& version1, const QString& version2) = 0;
    virtual void* GetProcAddressEx(const QString& libraryName, const QString& entryName,
                                   TLibHandle& library) = 0;
    virtual void FreeLibraryEx(TLibHandle& library) = 0;
    virtual void GetFileVersionNumbers(const QString& fileName, int& major, int& minor,
                                       int& release, int& build) = 0;
};

// File and folder operations that fail with Chinese messages.
class ImvFileUtils {
public:
    virtual ~ImvFileUtils() = default;

    virtual qint64 GetFileSize(const QString& path) = 0;
    virtual QString ExpandAppPath(const QString& path) = 0;
    virtual void CheckFileName(const QString& name) = 0;
    virtual QString RemoveExtension(const QString& name) = 0;
    virtual TDateTime GetFileDate(const QString& path) = 0;
    virtual void SetFileDate(const QString& file, TDateTime date) = 0;
    virtual void CheckFileExists(const QString& file, bool mustExist) = 0;
    virtual void DeleteFileEx(const QString& file) = 0;
    virtual bool DeleteIfExists(const QString& file) = 0;
    virtual void RenameFileEx(const QString& oldName, const QString& newName) = 0;
    virtual bool CopyFileEx(const QString& source, const QString& target, bool failIfExists,
                            bool raiseOnError) = 0;
    virtual bool MoveFileEx(const QString& source, const QString& target, bool replace,
                            bool raiseOnError) = 0;
    virtual QString IncludeTrailingSlash(const QString& path) = 0;
    virtual bool ForceDirectory(const QString& folder) = 0;
    virtual void ListFiles(const QString& folder, QStringList& list, const QString& mask) = 0;
    virtual void CopyDirectory(const QString& source, const QString& target, bool recursive) = 0;
    virtual void DeleteDirectory(const QString& folder) = 0;
    virtual void DeleteFiles(const QString& folder, const QString& mask) = 0;
};

// Network questions about this computer.
class ImvNetUtils {
public:
    virtual ~ImvNetUtils() = default;

    virtual bool IsIP(const QString& text) = 0;
    // Raises EIdSocketError when the name cannot be resolved.
    virtual void ResolveHost(const QString& host, QString& address) = 0;
    // The average round trip in ms of the replies, -1 when none came.
    virtual int Ping(const QString& host, int count, int timeout) = 0;
    virtual QString GetComputerName() = 0;
    virtual QString GetLocalIPAddress() = 0;
    virtual QString GetMACAddress() = 0;
    virtual QString GetMachineId() = 0;
    virtual bool IsLocalHost(const QString& host, bool resolve) = 0;
    virtual bool IsSameHost(const QString& host1, const QString& host2, bool resolve) = 0;
    virtual bool IsLocalNetHost(const QString& host) = 0;
    virtual bool IsSameSubnet(const QString& address) = 0;
    virtual void ResolveHostEx(const QString& host, const QString& password, bool useService,
                               int connectTimeout, int readTimeout, QString& address) = 0;
    virtual void ResolveHostChecked(const QString& host, const QString& password, bool useService,
                                    int connectTimeout, int readTimeout, QString& address) = 0;
    virtual void SetDNSServer(const QString& host, int port) = 0;
    virtual bool TakeNetworkErrorFlag() = 0;
};

// How a started program's window is shown; it has no effect on this platform.
using TShowMode = int;

// Programs, processes, special folders, automatic start and shell file operations of the
// desktop. Programs start from their command line split into arguments (double quotes
// group), never through a shell.
class ImvOSUtils {
public:
    virtual ~ImvOSUtils() = default;

    virtual QString GetLastErrorText() = 0;
    virtual bool RunProgram(const QString& commandLine, TShowMode show) = 0;
    virtual void RunProgramEx(const QString& commandLine, TShowMode show) = 0;
    virtual bool RunAndWait(const QString& commandLine, bool wait) = 0;
    virtual bool RunModal(const QString& commandLine, int& exitCode) = 0;
    virtual bool RunModal(const QString& commandLine) = 0;
    virtual bool ShellOpen(const QString& file, TShowMode show) = 0;
    virtual bool IsProcessRunning(const QString& executable) = 0;
    virtual bool FindProcess(const QString& executable, QString& path, bool wantPath) = 0;
    virtual bool KillProcess(const QString& executable) = 0;
    virtual TModuleHandle GetProcessInstance() = 0;
    virtual QString FindLoadedModule(const QString& name) = 0;
    virtual int GetThreadCount() = 0;
    virtual QString GetDesktopDir() = 0;
    virtual QString GetCommonDesktopDir() = 0;
    virtual QString GetAppDataDir() = 0;
    virtual QString GetProgramsDir() = 0;
    virtual QString GetCommonProgramsDir() = 0;
    virtual QString GetTempDir() = 0;
    virtual QString GetMyDocumentsDir() = 0;
    virtual QString GetLocalAppDataDir() = 0;
    virtual void RunUpdater(const QString& parameters, TShowMode show) = 0;
    virtual void UpdateAndExit() = 0;
    virtual bool IsAutoRun(const QString& programPath) = 0;
    virtual void SetAutoRun(bool enable) = 0;
    virtual bool BrowseForFolder(const QString& title, QString& folder, const QString& root) = 0;
    virtual bool ShellCopyOrMove(const QString& from, const QString& to, bool move) = 0;
    virtual bool ShellRecycleQuiet(const QString& path) = 0;
    virtual bool ShellRecycle(const QString& path) = 0;
    virtual void GetSerialPorts(QStringList& list) = 0;
    virtual bool HasSerialPort(const QString& port) = 0;
    virtual void ShowHtmlHelp(const QString& file) = 0;
    virtual void OpenExcelFile(const QString& file, bool required) = 0;
    virtual void* GetProcAddressEx(const QString& libraryName, const QString& entryName,
                                   TLibHandle& library) = 0;
    virtual void FreeLibraryEx(TLibHandle& library) = 0;
};

// The shared services (one object each for the process).
std::shared_ptr<ImvDebugUtils> GetDebugUtils();
std::shared_ptr<ImvUIUtils> GetUIUtils();
std::shared_ptr<ImvModuleUtils> GetModuleUtils();
std::shared_ptr<ImvFileUtils> GetFileUtils();
std::shared_ptr<ImvNetUtils> GetNetUtils();
std::shared_ptr<ImvOSUtils> GetOSUtils();
// A new settings accessor on `section` for every call; the caller owns it.
std::shared_ptr<ImvRegistry> GetRegistry(const QString& section);

}  // namespace yb
