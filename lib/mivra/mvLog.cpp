/*
 * Builds log entries as single XML lines, appends them to the process's log file, and routes
 * exceptions to a message box and the log. A message goes through WriteLog, which weighs its type
 * against a level read from the registry or the default level. WriteLog then renders a TmvLogItem
 * as XML and hands the line to DoClientLog, which appends it under a process mutex and a file
 * lock. Exceptions arrive through ExceptionActionHook or HandleException, and both end in
 * HandleExceptionAction. Thread-local state marks a running HandleException call so that its box
 * is not shown twice. The module and computer facts are read once and then shared by all entries.
 */
#include "lib/mivra/mvLog.h"

#include "lib/mivra/mvModuleUtils.h"
#include "lib/mivra/mvRuntimeIntf.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/win/Clock.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/IniFile.h"
#include "platform/win/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QWidget>

#include <cxxabi.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <array>
#include <cerrno>

namespace yb {

namespace {

struct LogTypeInfo {
    const char16_t* name;
    int weight;
};

// The row index is the TmvLogType value, so the rows must follow the enum's order. Every type
// after Exception weighs 1, so those types pass the filter exactly when Info does.
constexpr std::array<LogTypeInfo, 10> logTypes = {{{u"调试", 0},
                                                   {u"信息", 1},
                                                   {u"警告", 2},
                                                   {u"错误", 3},
                                                   {u"异常", 4},
                                                   {u"系统", 1},
                                                   {u"设计", 1},
                                                   {u"操作", 1},
                                                   {u"入侵", 1},
                                                   {u"删除", 1}}};

// The index is the TmvLogLevel value; IsLogTypeEnabled matches registry names against these
// without regard to case.
constexpr std::array<const char16_t*, 5> levelNames = {u"Debug", u"Info", u"Warn", u"Error",
                                                       u"Fatal"};

// Atomic, so the level can be read and set from any thread without taking the other locks.
std::atomic<int> defaultLevel{llInfo};

// The state of the HandleException call running on this thread.
thread_local bool inReport = false;
// Holds the prefix only while HandleException(prefix, e) runs, and HandleExceptionAction puts it
// before the message; it is empty otherwise.
thread_local QString reportPrefix;

// Function-local statics, so the lock and the folder exist on first use whatever the order of
// static initialization.
std::mutex& baseFolderLock() {
    static std::mutex lock;
    return lock;
}
QString& baseFolderOverride() {
    static QString folder;
    return folder;
}

// The facts about this module and computer that every entry carries, read once.
struct EntryFacts {
    std::mutex lock;
    QString moduleName;
    QString moduleVersion;
    QString host;
    QString ipAddress;
};
EntryFacts& facts() {
    static EntryFacts instance;
    return instance;
}

// Returns the stored field, or else calls read outside the lock and stores its result. An empty
// result or a throw leaves the field empty, so the next entry reads again. Two threads may both
// read, and the later store wins.
template <class Reader>
QString cached(QString EntryFacts::*field, Reader read) {
    EntryFacts& f = facts();
    {
        const std::lock_guard guard(f.lock);
        if (!(f.*field).isEmpty()) return f.*field;
    }
    QString value;
    try {
        value = read();
    } catch (...) {
        return {};  // read again at the next entry
    }
    const std::lock_guard guard(f.lock);
    f.*field = value;
    return value;
}

bool hasNonAscii(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) return true;
    }
    return false;
}

// A message made only of ASCII characters is replaced by the generic "操作失败！"; only a message with
// a character above 0x7F is shown as it is.
void ShowExceptionBox(const QString& msg) {
    GetUIUtils()->ShowError(hasNonAscii(msg) ? msg : QStringLiteral("操作失败！"));
}

// The text a control shows, as its text getter would read it; a control that hides its
// text gives "******" so that no password reaches a log or the debug viewer.
QString controlText(const QWidget& control) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(&control)) {
        if (edit->echoMode() != QLineEdit::Normal) return QStringLiteral("******");
        return edit->text();
    }
    // The property names are tried in this order and the first one the control has is used; a
    // control with none of them gives an empty text.
    for (const char* name : {"text", "plainText", "currentText"}) {
        const QVariant value = control.property(name);
        if (value.isValid()) return value.toString();
    }
    return {};
}

QString currentExceptionTypeName() {
    // __cxa_current_exception_type gives the type of the exception being handled; it is null
    // outside a handler, hence "unknown".
    const std::type_info* type = abi::__cxa_current_exception_type();
    return type ? ClassNameOf(*type) : QStringLiteral("unknown");
}

QString nameAndClass(const QWidget& widget) {
    return u'(' + widget.objectName() + u':' + ClassNameOf(widget) + u')';
}

// Loops because write may take fewer bytes than asked. An interrupted call is retried, and an
// error or a zero-byte write throws with the errno text.
void writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw Exception(qt_error_string(errno));
        done += n;
    }
}

// Owns one descriptor and closes it on destruction; a negative value from a failed open is never
// closed.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

QString LogTypeName(TmvLogType type) {
    // at() throws std::out_of_range for a value outside the table instead of reading past its end.
    return QString::fromUtf16(logTypes.at(static_cast<std::size_t>(type)).name);
}

int LogTypeWeight(TmvLogType type) {
    return logTypes.at(static_cast<std::size_t>(type)).weight;
}

TExceptionInfo DescribeException(const std::exception_ptr& e) {
    TExceptionInfo info;
    // A null pointer gives the empty info: IsException false, with empty class name and message.
    if (!e) return info;
    try {
        std::rethrow_exception(e);
    } catch (const Exception& ex) {
        info.IsException = true;
        info.ClassName = QString::fromLatin1(ex.ClassName());
        info.Message = ex.Message();
    } catch (const std::exception& ex) {
        info.ClassName = ClassNameOf(ex);
        info.Message = QString::fromUtf8(ex.what());
    } catch (...) {
        // An object that is neither an Exception nor a std::exception yields only its type name;
        // the message stays empty.
        info.ClassName = currentExceptionTypeName();
    }
    return info;
}

QString ExceptionReport(const std::exception_ptr& e) {
    const TExceptionInfo info = DescribeException(e);
    QString report = QStringLiteral("异常类：") + info.ClassName;
    // The message line is left out when the message is empty, so for such an object the report is
    // "异常类：" and the class name alone.
    if (!info.Message.isEmpty()) report += QStringLiteral("\r\n异常信息：") + info.Message;
    return report;
}

// ---------------------------------------------------------------------------------------
// TmvLogItem

TmvLogItem::TmvLogItem() {
    SetNodeName(QStringLiteral("Log"));
}

QString TmvLogItem::Time() const {
    return DateTimeToStr(Now());
}

QString TmvLogItem::ModuleName() const {
    return cached(&EntryFacts::moduleName,
                  [] { return GetModuleUtils()->GetModuleName(HInstance()); });
}

QString TmvLogItem::ModuleVersion() const {
    return cached(&EntryFacts::moduleVersion,
                  [] { return GetModuleUtils()->GetModuleVersion(HInstance()); });
}

QString TmvLogItem::Host() const {
    return cached(&EntryFacts::host, [] { return GetNetUtils()->GetComputerName(); });
}

QString TmvLogItem::IPAddress() const {
    return cached(&EntryFacts::ipAddress, [] { return GetNetUtils()->GetLocalIPAddress(); });
}

QList<TmvPropInfo> TmvLogItem::PublishedProperties() const {
    QList<TmvPropInfo> list = TmvTreePersistent::PublishedProperties();
    // Each property is a getter run when the item is rendered, so the time is the time of writing,
    // and the cached facts are fetched at that point.
    list.append({QStringLiteral("Time"), [this] { return QVariant(Time()); }});
    list.append({QStringLiteral("ModuleName"), [this] { return QVariant(ModuleName()); }});
    list.append({QStringLiteral("ModuleVersion"), [this] { return QVariant(ModuleVersion()); }});
    list.append({QStringLiteral("Host"), [this] { return QVariant(Host()); }});
    list.append({QStringLiteral("IPAddress"), [this] { return QVariant(IPAddress()); }});
    list.append({QStringLiteral("LogType"), [this] { return QVariant(LogTypeName(LogType)); }});
    list.append({QStringLiteral("Log"), [this] { return QVariant(Log); }});
    return list;
}

// ---------------------------------------------------------------------------------------
// TmvCustomLog

void TmvCustomLog::Debug(const QString& msg) {
    WriteLog(msg, TmvLogType::Debug);
    // The debug viewer gets the message even when the level filter drops the entry.
    GetDebugUtils()->Debug(msg);
}

void TmvCustomLog::DebugFmt(const QString& fmt, const QVariantList& args) {
    Debug(Format(fmt, args));
}

void TmvCustomLog::Info(const QString& msg) {
    WriteLog(msg, TmvLogType::Info);
}

void TmvCustomLog::InfoFmt(const QString& fmt, const QVariantList& args) {
    Info(Format(fmt, args));
}

void TmvCustomLog::Error(const QString& msg) {
    WriteLog(msg, TmvLogType::Error);
}

void TmvCustomLog::ErrorFmt(const QString& fmt, const QVariantList& args) {
    Error(Format(fmt, args));
}

void TmvCustomLog::Fatal(const QString& msg) {
    // Fatal entries carry the Exception type, weight 4, so they pass every level.
    WriteLog(msg, TmvLogType::Exception);
}

void TmvCustomLog::FatalFmt(const QString& fmt, const QVariantList& args) {
    Fatal(Format(fmt, args));
}

void TmvCustomLog::LogException(const std::exception_ptr& e) {
    LogException(QString(), e);
}

void TmvCustomLog::LogException(const QString& prefix, const std::exception_ptr& e) {
    const TExceptionInfo info = DescribeException(e);
    // ExceptionContext reads the active form and the focused widget, so it is built only on the
    // user-interface thread; other threads log the bare message.
    const QString text = IsOtherThread() ? info.Message : ExceptionContext(info);
    WriteLog(prefix + text, TmvLogType::Exception);
}

void TmvCustomLog::ShowException(const std::exception_ptr& e) {
    ShowException(QString(), e);
}

void TmvCustomLog::ShowException(const QString& prefix, const std::exception_ptr& e) {
    const QString msg = DescribeException(e).Message;
    // In the box the prefix and the message are joined by a lone carriage return.
    ShowExceptionBox(prefix.isEmpty() ? msg : prefix + u'\r' + msg);
    // HandleException runs after the box with inReport set, so HandleExceptionAction logs the
    // exception but shows no second box.
    HandleException(prefix, e);
}

void TmvCustomLog::HandleException(const std::exception_ptr& e) {
    // The catch point is always present: the exception goes through the hook's work, where
    // inReport keeps it from showing a second box.
    struct InReport {
        // The guard resets inReport on every exit, a throw from HandleExceptionAction included.
        InReport() { inReport = true; }
        ~InReport() { inReport = false; }
    } scope;
    HandleExceptionAction({e, ExceptionReport(e)});
}

void TmvCustomLog::HandleException(const QString& prefix, const std::exception_ptr& e) {
    struct Prefix {
        // The prefix is in place only while the inner HandleException runs, and is cleared on
        // every exit.
        explicit Prefix(const QString& text) { reportPrefix = text; }
        ~Prefix() { reportPrefix.clear(); }
    } scope(prefix);
    HandleException(e);
}

int TmvCustomLog::GetDefaultLevel() {
    return defaultLevel.load();
}

void TmvCustomLog::SetDefaultLevel(int level) {
    defaultLevel.store(level);
}

void TmvCustomLog::HandleExceptionAction(const TExceptionRecord& record) {
    bool log = true;
    QString text;
    const TExceptionInfo info = DescribeException(record.Exception);
    // Only objects of the Exception family get a text, a duplicate check or a box. For any other
    // object log stays true, and the entry is the report alone.
    if (info.IsException) {
        const QString& msg = info.Message;
        // The prefix is dropped when it equals the message without regard to case: prefix "Failed"
        // with message "failed" gives "failed", not "Failedfailed".
        text = reportPrefix.compare(msg, Qt::CaseInsensitive) == 0 ? msg : reportPrefix + msg;
        {
            const std::lock_guard guard(stateLock_);
            // Only the last message is remembered, so A, A logs once but A, B, A logs three times.
            // An ignored exception does not replace the remembered message.
            if (IsIgnoredException(record.Exception) || msg == lastMessage_) {
                log = false;
            } else {
                lastMessage_ = msg;
            }
        }
        if (IsOtherThread()) {
            // On other threads ENotification objects are never logged, no context is built and no
            // box is shown.
            log = log && info.ClassName != u"ENotification";
            if (log) text += QStringLiteral("\r\n\r\n");
        } else {
            // On the user-interface thread the context replaces the prefixed text, so the prefix
            // does not reach the entry here.
            if (log) text = ExceptionContext(info) + QStringLiteral("\r\n\r\n");
            // The box also appears for a repeated message; only inReport holds it back.
            if (!inReport) ShowExceptionBox(msg);
        }
    }
    if (log) WriteLog(text + record.Report, TmvLogType::Error);
}

bool TmvCustomLog::IsOtherThread() {
    return !IsMainThread();
}

bool TmvCustomLog::IsIgnoredException(const std::exception_ptr&) {
    return false;
}

QString TmvCustomLog::GetLogFileName() {
    return QStringLiteral("mivra.elf");
}

void TmvCustomLog::WriteLog(const QString& msg, TmvLogType type) {
    // An entry that is filtered out is never rendered, so the module and computer facts are not
    // read for it.
    if (!IsLogTypeEnabled(type)) return;
    DoClientLog(MakeLogLine(msg, type));
}

QString TmvCustomLog::MakeLogLine(const QString& msg, TmvLogType type) {
    TmvLogItem item;
    item.Log = msg;
    item.LogType = type;
    return item.AsXML();
}

QString TmvCustomLog::GetLogFilePath() {
    return GetLogDir() + GetLogFileName();
}

bool TmvCustomLog::IsLogTypeEnabled(TmvLogType type) {
    // The registry key is read for every entry, so a changed DefaultLogLevel counts from the next
    // entry on. Example: "warn" gives 2, which drops Debug (0), Info and the later types (1), and
    // keeps Warn, Error and Exception.
    int level = defaultLevel.load();
    try {
        TRegistry registry(TRegistryRoot::CurrentUser, TRegistryAccess::Read);
        if (registry.OpenKeyReadOnly(u"SOFTWARE\\Trelm\\Mivra\\System")) {
            const QString name = registry.ReadString(u"DefaultLogLevel");
            if (!name.isEmpty()) {
                // A name that matches none of levelNames falls back to llInfo, not to the default
                // level.
                level = llInfo;
                for (std::size_t i = 0; i < levelNames.size(); ++i) {
                    if (name.compare(QString::fromUtf16(levelNames[i]), Qt::CaseInsensitive) == 0) {
                        level = static_cast<int>(i);
                    }
                }
            }
        }
    } catch (...) {
        // The level stays as it was.
    }
    return LogTypeWeight(type) >= level;
}

// ---------------------------------------------------------------------------------------
// TmvLog

QString TmvLog::GetLogDir() {
    QString base;
    {
        const std::lock_guard guard(baseFolderLock());
        // The override is copied under its lock and used outside it; an empty override means the
        // module's own folder.
        base = baseFolderOverride();
    }
    const auto files = GetFileUtils();
    base = base.isEmpty() ? GetModuleUtils()->GetModuleDir(HInstance())
                          : files->IncludeTrailingSlash(base);
    const TIniFile ini(base + QStringLiteral("mvServer.ini"));
    QString folder = ini.ReadString(u"System", u"LogFileDir", QStringLiteral("logs"));
    // Backslashes become slashes: "log\\client" under the base "/opt/app/" gives
    // "/opt/app/log/client/".
    folder.replace(u'\\', u'/');
    // A full path names its folder itself (the server reads the key the same way).
    const QString dir = (QDir::isAbsolutePath(folder) ? folder : base + folder) + u'/';
    // The folder is made on every call, so a deleted folder is created again for the next entry.
    files->ForceDirectory(dir);
    return dir;
}

// The file is opened for appending and never truncated; the lock on the file keeps other
// processes' entries whole, and the declaration is written only into an empty file. Entries
// hold what the user typed, so a new file is readable by its owner only.
void TmvLog::DoClientLog(const QString& line) {
    // Held for the whole entry, from the open to the write, so this object writes one entry at a
    // time.
    const std::lock_guard guard(lock_);
    QString path;
    try {
        path = GetLogFilePath();
        const FileDescriptor file(::open(QFile::encodeName(path).constData(),
                                         O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        if (file.get() < 0) {
            const QString reason = qt_error_string(errno);
            GetDebugUtils()->DebugFmt(
                QStringLiteral("TmvLog.DoClientLog 出错在打开文件: %s, %s, %s"),
                {path, reason, line});
            // A failed open goes only to the debug viewer; the entry is lost and nothing is
            // thrown.
            return;
        }
        if (::flock(file.get(), LOCK_EX) != 0) throw Exception(qt_error_string(errno));
        struct stat status {};
        if (::fstat(file.get(), &status) != 0) throw Exception(qt_error_string(errno));
        QByteArray bytes;
        // The size is read after the lock is taken, so only one of two processes that create the
        // file together writes the declaration.
        if (status.st_size == 0) {
            bytes = toGbk(u"<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<Logs>\r\n");
        }
        bytes += toGbk(line);
        // Every entry ends with CR LF, like the declaration lines.
        bytes += "\r\n";
        try {
            writeAll(file.get(), bytes);
        } catch (const std::exception&) {
            // A full disk takes only part of the entry. The part is cut off again, so that the
            // file stays readable and later entries don't follow half of one.
            [[maybe_unused]] const int cut = ::ftruncate(file.get(), status.st_size);
            throw;
        }
    } catch (const std::exception& e) {
        // Inside the handler current_exception is the caught object; when its message is empty,
        // what() is used instead.
        const QString reason = DescribeException(std::current_exception()).Message;
        GetDebugUtils()->DebugFmt(
            QStringLiteral("TmvLog.DoClientLog 出错在写文件: %s, %s, %s"),
            {path, reason.isEmpty() ? QString::fromUtf8(e.what()) : reason, line});
    }
}

TmvCustomLog& GetLog() {
    // Made on the first call; a function-local static is initialized once, even when several
    // threads call at the same time.
    static TmvLog* const log = new TmvLog;  // lives until the process ends
    return *log;
}

// ---------------------------------------------------------------------------------------
// The hook

QString ExceptionContext(const TExceptionInfo& info) {
    QString text;
    // Only a QApplication has windows; in any other application the context holds just the class
    // and the message.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (const QWidget* form = QApplication::activeWindow()) {
            text = QStringLiteral("光标在表单“") + form->windowTitle() + QStringLiteral("”") +
                   nameAndClass(*form);
        }
        if (const QWidget* control = QApplication::focusWidget()) {
            QString shown;
            try {
                // A control whose text getter throws adds an empty text, and the entry is still
                // written.
                shown = controlText(*control);
            } catch (...) {
            }
            text +=
                QStringLiteral(" 中控件“") + shown + QStringLiteral("”") + nameAndClass(*control);
        }
    }
    // Example: a form titled "Orders" with no focused control gives "光标在表单“Orders”(name:Class) 时,
    // 发生 EFoo 异常：msg".
    if (!text.isEmpty()) text += QStringLiteral(" 时, ");
    return text + QStringLiteral("发生 ") + info.ClassName + QStringLiteral(" 异常：") +
           info.Message;
}

void ExceptionActionHook(const std::exception_ptr& e) {
    if (!e) return;
    try {
        // The rethrow only tests for EAbort; every other type falls through to the log.
        std::rethrow_exception(e);
    } catch (const EAbort&) {
        return;
    } catch (...) {
    }
    // The hook runs without inReport, so on the user-interface thread HandleExceptionAction shows
    // the box itself.
    GetLog().HandleExceptionAction({e, ExceptionReport(e)});
}

void InstallExceptionHook() {
    SetExceptionHook(&ExceptionActionHook);
}

ScopedLogBaseFolder::ScopedLogBaseFolder(const QString& folder) {
    const std::lock_guard guard(baseFolderLock());
    // The previous folder is kept, so nested scopes restore their folders in reverse order.
    previous_ = std::exchange(baseFolderOverride(), folder);
}

ScopedLogBaseFolder::~ScopedLogBaseFolder() {
    const std::lock_guard guard(baseFolderLock());
    baseFolderOverride() = previous_;
}

}  // namespace yb
