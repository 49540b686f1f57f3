#pragma once

#include "server/sql/ServerSqlError.h"
#include "server/sql/SqlEngine.h"
#include "support/TestSupport.h"

#include <QString>

#include <memory>

namespace yb::test {

// A fresh data folder with an engine and the demo query database "demo".
struct EngineFixture {
    TempDir Folder;
    std::unique_ptr<SqlEngine> Engine;

    EngineFixture() : Engine(std::make_unique<SqlEngine>(Folder.path())) {
        Engine->CreateErpDatabase(QStringLiteral("demo"));
    }
    SqlResultSet Open(const QString& sql) { return Engine->OpenSql(sql); }
    SqlResultSet Trl(const QString& sql) { return Engine->TrlOpenSql(QStringLiteral("demo"), sql); }
    // The single value of a one-row, one-column query.
    QVariant Scalar(const QString& sql) {
        const SqlResultSet result = Open(sql);
        return result.Rows.isEmpty() ? QVariant() : result.Rows[0].value(0);
    }
    qint64 Count(const QString& table) {
        return Scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }
};

// The text of the EServerSqlError that the call raises; empty when it raises none.
template <typename Call>
QString SqlErrorOf(Call&& call) {
    try {
        call();
    } catch (const EServerSqlError& error) {
        return error.Message().isEmpty() ? QStringLiteral("(empty)") : error.Message();
    }
    return {};
}

}  // namespace yb::test
