#pragma once

#include "lib/mivra/mvXMLObject.h"

#include <QString>
#include <QVariantList>

#include <atomic>
#include <exception>
#include <mutex>

namespace yb {

// Kinds of log entries; the name is written in the file, the weight meets the level filter.
enum class TmvLogType : quint8 {
    Debug = 0,
    Info,
    Warn,
    Error,
    Exception,
    System,
    Design,
    Operate,
    Invade,
    Delete
};
QString LogTypeName(TmvLogType type);
int LogTypeWeight(TmvLogType type);

// Level thresholds, named "Debug", "Info", "Warn", "Error", "Fatal".
enum TmvLogLevel : int { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

// The runtime's log. Entries are single XML lines appended to the exception log file.
class ImvLog {
public:
    virtual ~ImvLog() = default;

    virtual void Debug(const QString& msg) = 0;
    virtual void DebugFmt(const QString& fmt, const QVariantList& args) = 0;
    virtual void Info(const QString& msg) = 0;
    virtual void InfoFmt(const QString& fmt, const QVariantList& args) = 0;
    virtual void Error(const QString& msg) = 0;
    virtual void ErrorFmt(const QString& fmt, const QVariantList& args) = 0;
    virtual void Fatal(const QString& msg) = 0;
    virtual void FatalFmt(const QString& fmt, const QVariantList& args) = 0;
    virtual void LogException(const std::exception_ptr& e) = 0;
    virtual void LogException(const QString& prefix, const std::exception_ptr& e) = 0;
    virtual void ShowException(const std::exception_ptr& e) = 0;
    virtual void ShowException(const QString& prefix, const std::exception_ptr& e) = 0;
    virtual void HandleException(const std::exception_ptr& e) = 0;
    virtual void HandleException(const QString& prefix, const std::exception_ptr& e) = 0;
    virtual int GetDefaultLevel() = 0;
    virtual void SetDefaultLevel(int level) = 0;
};

// What the log knows of an exception object.
struct TExceptionInfo {
    bool IsException = false;  // an object of the project's Exception class family
    QString ClassName;
    QString Message;
};
TExceptionInfo DescribeException(const std::exception_ptr& e);

// One exception as the catch point hands it over: the object and a short report text.
struct TExceptionRecord {
    std::exception_ptr Exception;
    QString Report;
};
// The report text that follows an entry: class and message of the object.
QString ExceptionReport(const std::exception_ptr& e);

// One log entry: rendered as <Log Time=".." ModuleName=".." ModuleVersion=".." Host=".."
// IPAddress=".." LogType=".." Log=".."/>; all but Log and LogType are computed when written.
class TmvLogItem : public TmvTreePersistent {
    YB_MV_CLASS(TmvLogItem, TmvTreePersistent)

public:
    TmvLogItem();

    QString Log;
    TmvLogType LogType = TmvLogType::Info;

    virtual QString Time() const;
    QString ModuleName() const;
    QString ModuleVersion() const;
    QString Host() const;
    QString IPAddress() const;

protected:
    QList<TmvPropInfo> PublishedProperties() const override;
};

class TmvCustomLog : public ImvLog {
public:
    void Debug(const QString& msg) override;
    void DebugFmt(const QString& fmt, const QVariantList& args) override;
    void Info(const QString& msg) override;
    void InfoFmt(const QString& fmt, const QVariantList& args) override;
    void Error(const QString& msg) override;
    void ErrorFmt(const QString& fmt, const QVariantList& args) override;
    void Fatal(const QString& msg) override;
    void FatalFmt(const QString& fmt, const QVariantList& args) override;
    void LogException(const std::exception_ptr& e) override;
    void LogException(const QString& prefix, const std::exception_ptr& e) override;
    void ShowException(const std::exception_ptr& e) override;
    void ShowException(const QString& prefix, const std::exception_ptr& e) override;
    void HandleException(const std::exception_ptr& e) override;
    void HandleException(const QString& prefix, const std::exception_ptr& e) override;
    int GetDefaultLevel() override;
    void SetDefaultLevel(int level) override;

    // The hook's work for one exception: the box (user-interface thread only, not while
    // HandleException runs) and the entry (not for a repeated message).
    void HandleExceptionAction(const TExceptionRecord& record);

    virtual bool IsOtherThread();
    virtual bool IsIgnoredException(const std::exception_ptr& e);
    // The log folder, with trailing slash.
    virtual QString GetLogDir() = 0;
    // Appends one finished line to the log file.
    virtual void DoClientLog(const QString& line) = 0;
    virtual QString GetLogFileName();

    // Writes the entry when its type passes the level filter.
    void WriteLog(const QString& msg, TmvLogType type);
    QString MakeLogLine(const QString& msg, TmvLogType type);
    QString GetLogFilePath();
    bool IsLogTypeEnabled(TmvLogType type);

private:
    std::mutex stateLock_;
    QString lastMessage_;
};

// The one log of the process: the file "mivra.elf" in the folder that LogFileDir of section
// "System" of mvServer.ini names (default "logs") below the module's folder.
class TmvLog final : public TmvCustomLog {
public:
    QString GetLogDir() override;
    void DoClientLog(const QString& line) override;

private:
    std::mutex lock_;
};

TmvCustomLog& GetLog();

// The context of an exception on the user-interface thread: the active form, the focused
// control and the exception. A control that hides its text (a password field) shows "******".
QString ExceptionContext(const TExceptionInfo& info);

// The runtime's exception hook: what the catch point calls for every exception that no
// handler took. The silent abort shows and logs nothing.
void ExceptionActionHook(const std::exception_ptr& e);
// Installs ExceptionActionHook as the catch point's hook (done when the runtime loads).
void InstallExceptionHook();

// For tests: the folder that the log folder is computed below, instead of the module's.
class ScopedLogBaseFolder {
public:
    explicit ScopedLogBaseFolder(const QString& folder);
    ~ScopedLogBaseFolder();
    ScopedLogBaseFolder(const ScopedLogBaseFolder&) = delete;
    ScopedLogBaseFolder& operator=(const ScopedLogBaseFolder&) = delete;

private:
    QString previous_;
};

}  // namespace yb
