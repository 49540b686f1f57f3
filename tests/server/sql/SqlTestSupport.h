#pragma once

#include "server/core/ResultPacket.h"
#include "server/core/StatementPacket.h"
#include "server/sql/ServerSqlError.h"
#include "server/sql/SqlEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <functional>
#include <memory>

namespace yb::test {

// The packet that `make` answers, or the text of what it raises.
inline QByteArray PacketOrError(const std::function<QByteArray()>& make) {
    try {
        return make();
    } catch (const Exception& error) {
        return "raised: " + error.Message().toUtf8();
    }
}

// A fresh data folder with an engine and the demo query database "demo".
//
// Open and Trl read every statement that returns rows both ways: in one pass to a packet, as
// the server answers, and the general way to a result set; the two packets must be equal
// byte for byte. (A statement that changes data is read the general way only: it can't run
// twice, and the one-pass reader reads it the general way too.)
struct EngineFixture {
    TempDir Folder;
    std::unique_ptr<SqlEngine> Engine;
    int OnePassReads = 0;  // statements the one-pass reader wrote in one pass

    EngineFixture() : Engine(std::make_unique<SqlEngine>(Folder.path())) {
        Engine->CreateErpDatabase(QStringLiteral("demo"));
    }
    SqlResultSet Open(const QString& sql) {
        return BothWays(
            sql, [&](const SqlStatementReader& reader) { return Engine->OpenSql(sql, reader); });
    }
    SqlResultSet Trl(const QString& sql) {
        return BothWays(sql, [&](const SqlStatementReader& reader) {
            return Engine->TrlOpenSql(QStringLiteral("demo"), sql, reader);
        });
    }
    // The single value of a one-row, one-column query.
    QVariant Scalar(const QString& sql) {
        const SqlResultSet result = Open(sql);
        return result.Rows.isEmpty() ? QVariant() : result.Rows[0].value(0);
    }
    qint64 Count(const QString& table) {
        return Scalar(QStringLiteral("SELECT count(*) FROM ") + table).toLongLong();
    }

    template <typename Run>
    SqlResultSet BothWays(const QString& sql, Run&& run) {
        SqlResultSet last;
        const std::optional<SqlResultSet> answer = run([&](sqlite3_stmt* statement) {
            if (!sqlite3_stmt_readonly(statement)) {
                last = ReadSqliteResult(statement);
                return;
            }
            TStatementPacket onePass;
            onePass.Read(statement);
            if (onePass.OnePass()) ++OnePassReads;
            sqlite3_reset(statement);
            last = ReadSqliteResult(statement);
            EXPECT_EQ(PacketOrError([&] { return onePass.Finish(); }),
                      PacketOrError([&] { return ResultSetToPacket(last); }))
                << sql.toStdString();
        });
        return answer ? *answer : last;
    }
};

// DatasetInsertIdentity of rows of values, each bound as the server binds a value; rows that do
// not all have fields.size() values are passed on as a row count the engine refuses.
inline QString InsertValueRows(SqlEngine& engine, const QString& table, const QString& idField,
                               const QStringList& fields, const QList<QVariantList>& rows) {
    const bool fit = std::ranges::all_of(
        rows, [&](const QVariantList& row) { return row.size() == fields.size(); });
    SqliteRowBinder binder;
    return engine.DatasetInsertIdentity(table, idField, fields, fit ? rows.size() : -1,
                                        [&](sqlite3_stmt* insert, qsizetype row) {
                                            const QVariantList& values = rows[row];
                                            for (qsizetype i = 0; i < values.size(); ++i)
                                                binder.Bind(insert, int(i) + 1, values[i]);
                                        });
}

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
