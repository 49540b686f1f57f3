#pragma once

// The rewrites of the client's SQL dialect into SQLite statements, and the procedure scripts it
// recognises. The relay database runs what it gives; the dialect tests and fuzzer check it.

#include "server/sql/SqlBatchSplitter.h"
#include "server/sql/SqlResultSet.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <variant>

namespace yb {

// A statement SQLite can run after the dialect's rewrites.
struct SqlPlainBatch {
    QString SqliteText;
};

// IF EXISTS (select * from dbo.sysobjects where id = object_id(N'[dbo].[Name]') and
// OBJECTPROPERTY(id, N'IsProcedure') = 1) select 1 else select 0
struct SqlProcedureExistsTest {
    QString Procedure;  // without schema and brackets
};

// A literal or a variable of a procedure script.
struct SqlScriptValue {
    bool IsVariable = false;
    QString Variable;  // lower-case, with its "@"
    QVariant Literal;  // VarNull(), qint64, double or QString
};

struct SqlScriptVariable {
    QString Name;  // lower-case, with its "@"
    SqlFieldType Type = SqlFieldType::Text;
    int Size = 0;  // declared length of a character type, 0 for none
};

struct SqlScriptArgument {
    SqlScriptValue Value;
    bool Output = false;
};

// [DECLARE @v type ...] [SELECT @v = value ...] EXEC proc [arg, ... [@v OUTPUT]]
// [SELECT value, ...]
struct SqlProcedureScript {
    QList<SqlScriptVariable> Variables;
    QList<std::pair<QString, SqlScriptValue>> Assignments;
    QString Procedure;  // without schema and brackets
    QList<SqlScriptArgument> Arguments;
    QList<SqlScriptValue> Select;  // empty without a closing SELECT
};

using SqlBatchPlan = std::variant<SqlPlainBatch, SqlProcedureExistsTest, SqlProcedureScript>;

// Recognizes the shape of one batch and rewrites plain statements for SQLite:
// N'..' -> '..', SELECT TOP n ... -> SELECT ... LIMIT n, Left(x, n) -> yb_left(x, n),
// + next to a string literal -> ||. Variables outside a procedure script, and scripts of an
// unknown shape, raise EServerSqlError.
SqlBatchPlan PlanSqlBatch(const SqlBatch& batch);

// The rewrite of a plain statement alone.
QString TranslateToSqlite(const SqlBatch& batch);

}  // namespace yb
