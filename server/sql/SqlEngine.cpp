#include "server/sql/SqlEngine.h"

#include "server/sql/ServerSqlError.h"

#include <QDir>
#include <QFileInfo>

#include <future>

namespace yb {

namespace {

// The folder with the two databases of a new data folder built side by side: each build is
// mostly its schema's parsing and one sync, neither needs the other.
QString PrepareFolder(const QString& folder) {
    if (!QDir().mkpath(folder) || !QDir().mkpath(QDir(folder).filePath(QStringLiteral("erp")))) {
        throw EServerSqlError(QStringLiteral("Cannot create the data folder"));
    }
    const QDir dir(folder);
    auto store = std::async(std::launch::async, ServerStore::BuildFile,
                            dir.filePath(QStringLiteral("server.db")));
    SmsDatabase::BuildFile(dir.filePath(QStringLiteral("sms.db")));
    store.get();
    return folder;
}

// A query database name becomes a file name: letters, digits, "_" and "-" only.
bool IsValidErpName(const QString& name) {
    if (name.isEmpty() || name.size() > 100) return false;
    for (const QChar c : name) {
        if (!c.isLetterOrNumber() && c != u'_' && c != u'-') return false;
    }
    return true;
}

}  // namespace

SqlEngine::SqlEngine(const QString& dataFolder)
    : dataFolder_(PrepareFolder(dataFolder)),
      sms_(QDir(dataFolder_).filePath(QStringLiteral("sms.db"))),
      store_(QDir(dataFolder_).filePath(QStringLiteral("server.db"))) {}

void SqlEngine::DoSql(const QString& text) {
    sms_.DoSql(text);
}

SqlResultSet SqlEngine::OpenSql(const QString& text) {
    return sms_.OpenSql(text);
}

SqlResultSet SqlEngine::TrlOpenSql(const QString& erpDbName, const QString& text) {
    return Erp(erpDbName).OpenSql(text);
}

std::optional<SqlResultSet> SqlEngine::OpenSql(const QString& text,
                                               const SqlStatementReader& reader) {
    return sms_.OpenSql(text, reader);
}

std::optional<SqlResultSet> SqlEngine::TrlOpenSql(const QString& erpDbName, const QString& text,
                                                  const SqlStatementReader& reader) {
    return Erp(erpDbName).OpenSql(text, reader);
}

QString SqlEngine::DatasetInsertIdentity(const QString& table, const QString& idField,
                                         const QStringList& fields,
                                         const QList<QVariantList>& rows) {
    return sms_.DatasetInsertIdentity(table, idField, fields, rows);
}

QString SqlEngine::ErpPath(const QString& dataFolder, const QString& name) {
    if (!IsValidErpName(name)) throw EServerSqlError(QStringLiteral("Invalid query database name"));
    return QDir(dataFolder).filePath(QStringLiteral("erp/%1.db").arg(name));
}

void SqlEngine::SetTimeLimit(int ms) {
    timeLimitMs_ = ms;
    sms_.SetTimeLimit(ms);
    for (const auto& erp : std::as_const(erp_))
        erp->SetTimeLimit(ms);
}

ErpDatabase& SqlEngine::Erp(const QString& name) {
    const QString path = ErpPath(dataFolder_, name);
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
    ErpDatabase::CreateDemo(ErpPath(dataFolder_, name));
}

void SqlEngine::CreateErpDatabaseIn(const QString& dataFolder, const QString& name) {
    if (!QDir().mkpath(QDir(dataFolder).filePath(QStringLiteral("erp"))))
        throw EServerSqlError(QStringLiteral("Cannot create the data folder"));
    ErpDatabase::CreateDemo(ErpPath(dataFolder, name));
}

void SqlEngine::SetErpVersion(const QString& name, const QString& version) {
    ErpDatabase::SetVersion(ErpPath(dataFolder_, name), version);
}

QStringList SqlEngine::ErpDatabaseNames() const {
    QStringList names;
    const QDir folder(QDir(dataFolder_).filePath(QStringLiteral("erp")));
    for (const QFileInfo& file :
         folder.entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Name)) {
        if (IsValidErpName(file.completeBaseName())) names.append(file.completeBaseName());
    }
    return names;
}

}  // namespace yb
