/*
 * Manages the SQLite files of one data folder: the SMS database, the server store and one query
 * database per name under "erp". The SMS database is built on its own thread; the first Sms() call
 * waits for it and publishes the pointer through an atomic. Query databases open lazily and are
 * cached by lower-cased name. Each shares the engine's time limit, sign-in throttle and clock.
 * Every query-database path first waits for any handed-over build to finish, through
 * AwaitErpBuild.
 */
#include "server/sql/SqlEngine.h"

#include "server/sql/ServerSqlError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <future>

namespace yb {

namespace {

// Opens (building what it lacks) the SMS database of a data folder on a thread of its own,
// beside the store's opening and first use: each build is mostly the parsing of its schema.
std::shared_future<std::unique_ptr<SmsDatabase>> OpenSmsAside(const QString& folder) {
    // Both folders are created before the build starts, so that later calls that open files in the
    // erp folder can rely on it.
    if (!QDir().mkpath(folder) || !QDir().mkpath(QDir(folder).filePath(QStringLiteral("erp")))) {
        throw EServerSqlError(QStringLiteral("Cannot create the data folder"));
    }
    const QDir dir(folder);
    // Older servers built these files under another name first: what a stopped build left.
    for (const char* name : {"sms.db.new", "server.db.new"})
        QFile::remove(dir.filePath(QLatin1String(name)));
    // The shared_future holds either the database or the exception its constructor threw.
    return std::async(std::launch::async, [path = dir.filePath(QStringLiteral("sms.db"))] {
        return std::make_unique<SmsDatabase>(path);
    });
}

// A query database name becomes a file name: letters, digits, "_" and "-" only.
bool IsValidErpName(const QString& name) {
    // Accepts 1 to 100 characters, letters including non-ASCII ones. "sales-2" passes; "a.b" and
    // "../x" fail.
    if (name.isEmpty() || name.size() > 100) return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-') return false;
    }
    return true;
}

}  // namespace

SqlEngine::SqlEngine(const QString& dataFolder) : SqlEngine(dataFolder, OpenSmsAside(dataFolder)) {}

SqlEngine::SqlEngine(const QString& dataFolder, SmsBuild sms)
    : dataFolder_(dataFolder),
      smsBuild_(std::move(sms)),
      store_(QDir(dataFolder_).filePath(QStringLiteral("server.db"))) {}

SmsDatabase& SqlEngine::AwaitSms() {
    // A failed build raises its error again on every use.
    std::call_once(smsAwaited_, [this] {
        // If get() rethrows, call_once leaves its flag unset, so the next call runs this again and
        // rethrows again.
        SmsDatabase& sms = *smsBuild_.get();
        sms.SetTimeLimit(timeLimitMs_);
        // Released only after the time limit is set, so the lock-free path in Sms() never sees an
        // unconfigured database.
        sms_.store(&sms, std::memory_order_release);
    });
    return *sms_.load(std::memory_order_acquire);
}

void SqlEngine::DoSql(const QString& text) {
    Sms().DoSql(text);
}

SqlResultSet SqlEngine::OpenSql(const QString& text) {
    return Sms().OpenSql(text);
}

SqlResultSet SqlEngine::TrlOpenSql(const QString& erpDbName, const QString& text) {
    return Erp(erpDbName).OpenSql(text);
}

std::optional<SqlResultSet> SqlEngine::OpenSql(const QString& text,
                                               const SqlStatementReader& reader) {
    return Sms().OpenSql(text, reader);
}

std::optional<SqlResultSet> SqlEngine::TrlOpenSql(const QString& erpDbName, const QString& text,
                                                  const SqlStatementReader& reader) {
    return Erp(erpDbName).OpenSql(text, reader);
}

QString SqlEngine::ErpPath(const QString& dataFolder, const QString& name) {
    if (!IsValidErpName(name)) throw EServerSqlError(QStringLiteral("Invalid query database name"));
    return QDir(dataFolder).filePath(QStringLiteral("erp/%1.db").arg(name));
}

void SqlEngine::SetTimeLimit(int ms) {
    timeLimitMs_ = ms;
    // A database not yet built takes the stored value when AwaitSms or Erp first configures it.
    if (SmsDatabase* sms = sms_.load(std::memory_order_acquire)) sms->SetTimeLimit(ms);
    for (const auto& erp : std::as_const(erp_))
        erp->SetTimeLimit(ms);
}

void SqlEngine::AwaitErpBuild() const {
    if (!erpBuild_.valid()) return;
    // The future is moved out first, so later calls return at once. A build error is raised only
    // by the first caller.
    std::future<void> build = std::move(erpBuild_);
    build.get();
}

ErpDatabase& SqlEngine::Erp(const QString& name) {
    AwaitErpBuild();
    // ErpPath validates the name before the hash lookup, so an invalid name never leaves an empty
    // slot behind.
    const QString path = ErpPath(dataFolder_, name);
    // Names differing only in case share one entry, opened with the path spelled by the first
    // caller.
    auto& slot = erp_[name.toLower()];
    if (!slot) {
        slot = std::make_shared<ErpDatabase>(path);
        slot->SetTimeLimit(timeLimitMs_);
        slot->SetThrottle(&throttle_);
        slot->SetClock(clock_);
    }
    return *slot;
}

void SqlEngine::SetClock(const std::function<TDateTime()>& clock) {
    clock_ = clock;
    throttle_.SetClock(clock);
    for (const auto& erp : std::as_const(erp_))
        erp->SetClock(clock);
}

void SqlEngine::CreateErpDatabase(const QString& name) {
    AwaitErpBuild();
    ErpDatabase::CreateDemo(ErpPath(dataFolder_, name));
}

// Static and does not wait for any build, so it can run before an engine for this folder exists.
void SqlEngine::CreateErpDatabaseIn(const QString& dataFolder, const QString& name) {
    if (!QDir().mkpath(QDir(dataFolder).filePath(QStringLiteral("erp"))))
        throw EServerSqlError(QStringLiteral("Cannot create the data folder"));
    ErpDatabase::CreateDemo(ErpPath(dataFolder, name));
}

void SqlEngine::SetErpVersion(const QString& name, const QString& version) {
    AwaitErpBuild();
    ErpDatabase::SetVersion(ErpPath(dataFolder_, name), version);
}

QStringList SqlEngine::ErpDatabaseNames() const {
    AwaitErpBuild();
    QStringList names;
    const QDir folder(QDir(dataFolder_).filePath(QStringLiteral("erp")));
    for (const QFileInfo& file :
         folder.entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Name)) {
        // Files whose base names fail the check, such as "x.old.db", are left out.
        if (IsValidErpName(file.completeBaseName())) names.append(file.completeBaseName());
    }
    return names;
}

}  // namespace yb
