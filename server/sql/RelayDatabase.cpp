#include "server/sql/RelayDatabase.h"

#include "platform/win/Finally.h"
#include "platform/win/SysUtils.h"
#include "platform/win/Variants.h"
#include "server/sql/ServerSqlError.h"

#include <QHash>

#include <algorithm>
#include <charconv>

namespace yb {

namespace {

// Doubles each inner quote, so a"b becomes "a""b" as an SQLite identifier.
QString QuoteName(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// Converts a value to a variable's declared type, as an assignment on the server would.
QVariant ToVariableType(const QVariant& value, const SqlScriptVariable& variable) {
    // Null or empty input stays null whatever the type; text is cut to a declared size, so size 3
    // turns "abcdef" into "abc".
    if (VarIsNullOrEmpty(value)) return VarNull();
    switch (variable.Type) {
        case SqlFieldType::Boolean:
            return VarToBool(value);
        case SqlFieldType::Integer:
            return QVariant::fromValue<qint64>(VarToInt64(value));
        case SqlFieldType::Float:
            return VarToFloat(value);
        case SqlFieldType::DateTime:
            return QVariant::fromValue(VarToDateTime(value));
        case SqlFieldType::Text:
        default: {
            QString text = VarToStr(value);
            if (variable.Size > 0) text.truncate(variable.Size);
            return text;
        }
    }
}

// Columns are named Column1, Column2… by position. A variable gives its declared type, a text
// variable its size or 8000 without one; a literal's type follows its QVariant type, other
// literals being text at least one character wide.
SqlColumn ColumnFor(const SqlScriptValue& value, const QHash<QString, SqlScriptVariable>& variables,
                    int index) {
    SqlColumn column;
    column.Name = QStringLiteral("Column%1").arg(index + 1);
    if (value.IsVariable) {
        // An undeclared variable reads as a default SqlScriptVariable.
        const SqlScriptVariable& variable = variables[value.Variable];
        column.Type = variable.Type;
        column.Size =
            variable.Type == SqlFieldType::Text ? (variable.Size > 0 ? variable.Size : 8000) : 0;
    } else {
        switch (value.Literal.typeId()) {
            case QMetaType::LongLong:
                column.Type = SqlFieldType::Integer;
                break;
            case QMetaType::Double:
                column.Type = SqlFieldType::Float;
                break;
            default:
                column.Type = SqlFieldType::Text;
                column.Size = std::max<int>(1, static_cast<int>(VarToStr(value.Literal).size()));
                break;
        }
    }
    return column;
}

}  // namespace

RelayDatabase::RelayDatabase(const QString& path, const QStringList& tables, bool writable,
                             const ProcedureRegistry& procedures, RelayConnectionRole role)
    : db_(OpenSqlite(path, writable ? SqliteOpenMode::ReadWrite : SqliteOpenMode::ReadOnly)),
      reader_(role == RelayConnectionRole::Reader),
      procedures_(procedures) {
    // Table names are stored lower-cased; TableName and Shape look them up the same way.
    for (const auto& table : tables)
        policy_.Tables.insert(table.toLower());
    policy_.Writable = writable;
    if (reader_) {
        // Should a writing statement ever get past the check in RunPlain, SQLite refuses it.
        ExecSqlite(db_.get(), "PRAGMA query_only=ON");
    } else if (writable) {
        SyncAtCheckpoints(db_.get());
    }
    // Table pages are read through a mapping of the file instead of being copied into SQLite's
    // own cache: a fresh server's first large query would otherwise fault in a fresh page of
    // memory for every page of the table.
    ExecSqlite(db_.get(), "PRAGMA mmap_size=268435456");
    InstallRelayPolicy(db_.get(), &policy_);
}

void RelayDatabase::Execute(const QString& text) {
    RunBatches(text, nullptr);
}

SqlResultSet RelayDatabase::Query(const QString& text) {
    // Without a reader the result is only ever assigned, never reset, so the optional always holds
    // a value here.
    return *RunBatches(text, nullptr);
}

std::optional<SqlResultSet> RelayDatabase::Query(const QString& text,
                                                 const SqlStatementReader& reader) {
    // Answers nullopt when the reader consumed the rows of the last statement that had columns.
    return RunBatches(text, &reader);
}

std::optional<SqlResultSet> RelayDatabase::RunBatches(const QString& text,
                                                      const SqlStatementReader* reader) {
    const QList<SqlBatch> batches = SplitSqlBatches(text);
    std::optional<SqlResultSet> result = SqlResultSet{};
    // An empty text answers an empty result set and touches the database not at all.
    if (batches.isEmpty()) return result;
    // Plan every batch first, so that an unsupported shape changes nothing.
    QList<SqlBatchPlan> plans;
    plans.reserve(batches.size());
    for (const auto& batch : batches)
        plans.append(PlanSqlBatch(batch));

    // One snapshot for a reading text: it sees each write transaction whole or not at all. A
    // text of one statement reads one snapshot without it (RunPlain begins one should the
    // text turn out to hold more).
    const bool reading = reader_ || !policy_.Writable;
    // Each text starts with no read of its own open; BeginRead sets the flag again.
    readOpen_ = false;
    if (reading && !(plans.size() == 1 && std::holds_alternative<SqlPlainBatch>(plans.front())))
        BeginRead();
    std::optional<SqliteTransaction> transaction;
    // A writable writer runs the whole text in one transaction, committed only after every batch
    // succeeded.
    if (!reading) transaction.emplace(db_.get());
    // One deadline covers all batches of the text together.
    const SqliteDeadline deadline(db_.get(), timeLimitMs_);
    const auto rollBack = [this] {
        // Only an explicit read is rolled back here; the writer's transaction is not touched by
        // this lambda.
        if (readOpen_) sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        readOpen_ = false;
    };
    try {
        int number = 0;
        for (const auto& plan : plans) {
            // Batch numbers start at 1 and name the failing batch in error texts.
            ++number;
            if (const auto* plain = std::get_if<SqlPlainBatch>(&plan)) {
                RunPlain(plain->SqliteText, number, result, reader);
            } else if (const auto* test = std::get_if<SqlProcedureExistsTest>(&plan)) {
                // The result becomes one Integer column, Column1, with one row: 1 when the
                // procedure is registered and enabled, else 0.
                result = SqlResultSet{};
                result->Columns.append({QStringLiteral("Column1"), SqlFieldType::Integer, 0});
                result->Rows.append(
                    {QVariant::fromValue<qint64>(procedures_.Exists(test->Procedure) ? 1 : 0)});
            } else {
                // A reader connection refuses a procedure script before any procedure runs.
                if (reader_)
                    throw ERelayNeedsWriter(QStringLiteral("A procedure needs the writer"));
                SqlResultSet answer = RunProcedureScript(std::get<SqlProcedureScript>(plan));
                // A procedure answering no columns keeps the earlier result, so a text answers the
                // last result set that had columns.
                if (!answer.Columns.isEmpty()) result = std::move(answer);
            }
        }
    } catch (const EServerSqlError&) {
        rollBack();
        // An SQLite error that came because the deadline passed is reported as a timeout instead.
        if (deadline.TimedOut()) throw EServerSqlError(QStringLiteral("SQL执行超时"));
        throw;
    } catch (...) {
        rollBack();
        throw;
    }
    // The write is committed, or the read snapshot ended, only when no batch threw.
    if (transaction) {
        transaction->Commit();
    } else if (readOpen_) {
        readOpen_ = false;
        ExecSqlite(db_.get(), "COMMIT");
    }
    return result;
}

void RelayDatabase::BeginRead() {
    // Later statements of a text join a read already begun.
    if (readOpen_) return;
    ExecSqlite(db_.get(), "BEGIN");
    readOpen_ = true;
}

namespace {

QString StatementContext(int batchNumber) {
    return Format(u"The statement in batch %d failed", {batchNumber});
}

// Nothing but blanks and semicolons: no statement follows.
bool OnlyBlanks(const char* cursor, const char* end) {
    // A comment after the last statement counts as more text, so such a statement is neither sole
    // nor kept prepared.
    return std::all_of(cursor, end, [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ';';
    });
}

}  // namespace

void RelayDatabase::RunPlain(const QString& sqliteText, int batchNumber,
                             std::optional<SqlResultSet>& result,
                             const SqlStatementReader* reader) {
    const auto context = [batchNumber] { return StatementContext(batchNumber); };
    // SQLite ends a text at a NUL without moving on: what follows would never be read.
    if (sqliteText.contains(QChar(u'\0')))
        throw EServerSqlError(context() + QStringLiteral(": the text holds a NUL character"));
    // A reading text of one statement comes again and again (a window's query): its statement
    // is kept prepared while the schema stays as it is. (SQLite would prepare it again at its
    // first step, but its columns are read before that.)
    const bool keep = reader_ || !policy_.Writable;
    if (keep) {
        const qint64 version = SchemaVersion();
        if (version != readsVersion_ || version < 0) {
            reads_.Clear();
            readsVersion_ = version;
            // A statement prepared now would still answer the columns of the schema this
            // connection read last; a statement that reads a table checks the schema when
            // it runs and makes the connection read it again.
            ExecSqlite(db_.get(), "SELECT 1 FROM sqlite_schema LIMIT 0");
        }
    }
    RelayPolicyScope scope(policy_);
    if (keep) {
        // A text prepared before under the same policy runs without preparing again.
        if (sqlite3_stmt* kept = reads_.Find(policy_, sqliteText)) {
            RunStatement(kept, batchNumber, result, reader);
            return;
        }
    }
    // Preparation walks the UTF-8 text one statement at a time, each tail giving the next start.
    const QByteArray utf8 = sqliteText.toUtf8();
    const char* cursor = utf8.constData();
    const char* end = cursor + utf8.size();
    bool first = true;
    while (cursor < end) {
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int rc =
            sqlite3_prepare_v2(db_.get(), cursor, static_cast<int>(end - cursor), &raw, &tail);
        SqliteStatement statement(raw);
        if (rc != SQLITE_OK) ThrowSqliteError(db_.get(), rc, context());
        if (tail == nullptr || tail <= cursor) break;  // nothing more SQLite can read
        cursor = tail;
        if (!statement) continue;  // only blanks or comments were left
        const bool readOnly = sqlite3_stmt_readonly(statement.get()) != 0;
        // Earlier statements of the text have already run inside the read, which RunBatches rolls
        // back on this exception.
        if (reader_ && !readOnly)
            throw ERelayNeedsWriter(QStringLiteral("The text changes the database"));
        // "SELECT 1;  " is sole; "SELECT 1; SELECT 2" is not, and its first statement begins the
        // shared read.
        const bool sole = first && OnlyBlanks(cursor, end);
        first = false;
        // Statements after the first read the first one's snapshot.
        if (!sole && (reader_ || !policy_.Writable)) BeginRead();
        // Only a sole read-only statement on a keeping connection is cached; reads_ takes the
        // statement over.
        if (keep && sole && readOnly) {
            RunStatement(reads_.Keep(policy_, sqliteText, std::move(statement)), batchNumber,
                         result, reader);
            return;
        }
        // Each statement with columns replaces result, so the text answers the last one's rows.
        RunStatement(statement.get(), batchNumber, result, reader);
    }
}

void RelayDatabase::RunStatement(sqlite3_stmt* statement, int batchNumber,
                                 std::optional<SqlResultSet>& result,
                                 const SqlStatementReader* reader) {
    // A kept statement leaves reset (ending its read) and without bound values.
    const Finally release([statement] {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    });
    try {
        // With a reader the rows go straight to it and result becomes nullopt; without one they
        // are read into a result set; a statement without columns is stepped to its end.
        if (sqlite3_column_count(statement) > 0 && reader) {
            (*reader)(statement);
            result.reset();
        } else if (sqlite3_column_count(statement) > 0) {
            result = ReadSqliteResult(statement);
        } else {
            while (StepSqlite(statement)) {
            }
        }
    } catch (const EServerSqlError&) {
        // Any EServerSqlError raised while running is raised again with SQLite's current error
        // code and the batch number.
        ThrowSqliteError(db_.get(), sqlite3_errcode(db_.get()), StatementContext(batchNumber));
    }
}

SqlResultSet RelayDatabase::RunProcedureScript(const SqlProcedureScript& script) {
    // Every declared variable starts NULL; assignments run in order, each converted to its
    // target's declared type.
    QHash<QString, SqlScriptVariable> declarations;
    QHash<QString, QVariant> values;
    for (const auto& variable : script.Variables) {
        declarations.insert(variable.Name, variable);
        values.insert(variable.Name, VarNull());
    }
    const auto valueOf = [&](const SqlScriptValue& value) {
        // An undeclared variable reads as a default QVariant.
        return value.IsVariable ? values.value(value.Variable) : value.Literal;
    };
    for (const auto& [name, value] : script.Assignments) {
        // Assigning an undeclared name inserts a default declaration for it.
        values[name] = ToVariableType(valueOf(value), declarations[name]);
    }
    QVariantList arguments;
    for (const auto& argument : script.Arguments)
        arguments.append(valueOf(argument.Value));
    ProcedureCall call(std::move(arguments));
    std::optional<SqlResultSet> rows = procedures_.Call(script.Procedure, call);
    // Output arguments copy back, by position, what the procedure left in the call, converted to
    // their variable's type; one it did not set keeps the value passed in.
    for (qsizetype i = 0; i < script.Arguments.size(); ++i) {
        const SqlScriptArgument& argument = script.Arguments[i];
        if (!argument.Output) continue;
        values[argument.Value.Variable] =
            ToVariableType(call.Argument(i), declarations[argument.Value.Variable]);
    }
    // Without a SELECT the script answers the procedure's rows, or a set with no columns when it
    // gave none, which RunBatches then ignores.
    if (script.Select.isEmpty()) return rows.value_or(SqlResultSet{});
    SqlResultSet result;
    QVariantList row;
    for (qsizetype i = 0; i < script.Select.size(); ++i) {
        const SqlScriptValue& value = script.Select[i];
        SqlColumn column = ColumnFor(value, declarations, static_cast<int>(i));
        const QVariant cell = valueOf(value);
        if (column.Type == SqlFieldType::Text) {
            // Text columns widen to the cell selected: a literal "abc" gets 3, a variable without
            // a size keeps 8000 unless its value is longer.
            column.Size = std::max<int>(column.Size, static_cast<int>(VarToStr(cell).size()));
        }
        result.Columns.append(std::move(column));
        row.append(cell);
    }
    // A script SELECT answers exactly one row.
    result.Rows.append(std::move(row));
    return result;
}

QString RelayDatabase::TableName(const QString& table) {
    // Only tables in the policy may be named, in any case.
    if (!policy_.Tables.contains(table.toLower())) {
        throw EServerSqlError(QStringLiteral("The table cannot be written by this call"));
    }
    // The lookup without case answers the name as the schema spells it, for quoting in generated
    // SQL.
    const SqlResultSet found = QuerySqlite(
        db_.get(),
        QStringLiteral(
            "SELECT name FROM sqlite_schema WHERE type='table' AND lower(name)=lower(?)"),
        {table});
    if (found.Rows.isEmpty()) throw EServerSqlError(QStringLiteral("The table does not exist"));
    return found.Rows[0][0].toString();
}

qint64 RelayDatabase::SchemaVersion() {
    // Prepared once and reused; the resets before and after leave it holding no read open.
    if (!schemaVersion_)
        schemaVersion_ = PrepareSqlite(db_.get(), QStringLiteral("PRAGMA schema_version"));
    sqlite3_reset(schemaVersion_.get());
    const qint64 version =
        StepSqlite(schemaVersion_.get()) ? sqlite3_column_int64(schemaVersion_.get(), 0) : -1;
    sqlite3_reset(schemaVersion_.get());
    return version;
}

RelayDatabase::TableShape RelayDatabase::Shape(const QString& table) {
    // The policy is asked at every call; only what the schema says is kept.
    const QString key = table.toLower();
    if (!policy_.Tables.contains(key)) {
        throw EServerSqlError(QStringLiteral("The table cannot be written by this call"));
    }
    const qint64 version = SchemaVersion();
    // A schema change drops the shapes and the prepared inserts built on them together.
    if (version != shapesVersion_ || version < 0) {
        shapes_.clear();
        inserts_.Clear();
        shapesVersion_ = version;
    }
    const auto found = shapes_.constFind(key);
    if (found != shapes_.constEnd()) return *found;
    TableShape shape;
    shape.Name = TableName(table);
    const SqlResultSet info = QuerySqlite(
        db_.get(), QStringLiteral("SELECT name, pk, type FROM pragma_table_info(?)"), {shape.Name});
    int keyColumns = 0;
    for (const auto& row : info.Rows) {
        shape.Columns.insert(row[0].toString().toLower(), row[0].toString());
        if (row[1].toLongLong() > 0) {
            ++keyColumns;
            if (row[2].toString().compare(u"INTEGER", Qt::CaseInsensitive) == 0) {
                shape.Identity = row[0].toString();
            }
        }
    }
    // Identity is an INTEGER column that is the sole primary key, which SQLite makes the rowid; a
    // key over (a INTEGER, b) leaves none.
    if (keyColumns != 1) shape.Identity.clear();
    shapes_.insert(key, shape);
    return shape;
}

sqlite3_stmt* RelayDatabase::InsertStatement(const QString& text) {
    // Cached by text and policy; the cache is cleared with the shapes when the schema changes.
    if (sqlite3_stmt* kept = inserts_.Find(policy_, text)) return kept;
    return inserts_.Keep(policy_, text, PrepareSqlite(db_.get(), text));
}

QString RelayDatabase::InsertRows(const QString& table, const QString& idField,
                                  const QStringList& fields, qsizetype rowCount,
                                  const RowBinder& bindRow) {
    // A read-only connection refuses before any lookup.
    if (!policy_.Writable) throw EServerSqlError(QStringLiteral("The database is read-only"));
    const TableShape shape = Shape(table);
    const QString& name = shape.Name;
    const QHash<QString, QString>& columns = shape.Columns;
    const QString& identity = shape.Identity;

    QStringList targets;
    for (const auto& field : fields) {
        // Fields match columns without case; each must name an existing column, none twice and not
        // the identity.
        const QString column = columns.value(field.toLower());
        if (column.isEmpty()) {
            throw EServerSqlError(Format(u"The table has no column \"%s\"", {field}));
        }
        if (targets.contains(column)) {
            throw EServerSqlError(Format(u"The column \"%s\" is given twice", {field}));
        }
        if (!identity.isEmpty() && column == identity) {
            throw EServerSqlError(QStringLiteral("An identity column cannot take a value"));
        }
        targets.append(column);
    }
    QString idColumn;
    // An empty idField asks for no ids, so the answer is an empty text.
    if (!idField.isEmpty()) {
        idColumn = columns.value(idField.toLower());
        if (idColumn.isEmpty()) throw EServerSqlError(QStringLiteral("Unknown identity field"));
    }

    QStringList quoted;
    QStringList markers;
    for (const auto& column : targets) {
        quoted.append(QuoteName(column));
        markers.append(QStringLiteral("?"));
    }
    // With no fields each row takes only defaults: INSERT INTO "T" DEFAULT VALUES.
    const QString insertText =
        targets.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteName(name))
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QuoteName(name), quoted.join(u','), markers.join(u','));

    // Zero rows insert nothing and answer an empty text.
    if (rowCount < 0) {
        throw EServerSqlError(QStringLiteral("A row does not match the fields"));
    }
    // The new ids joined by commas, written as they come: a number text per row through
    // QString::number and a join cost more than the insert's bookkeeping.
    QString ids;
    auto addId = [&ids, first = true](const auto& id) mutable {
        if (!first) ids += u',';
        first = false;
        ids += id;
    };
    // All rows go into one transaction, committed only after the last row is in.
    SqliteTransaction transaction(db_.get());
    {
        RelayPolicyScope scope(policy_);
        sqlite3_stmt* const insert = InsertStatement(insertText);
        // Kept for the next call: it leaves this one reset and without the values it bound
        // (their texts live in the caller's buffers).
        const Finally release([insert] {
            sqlite3_reset(insert);
            sqlite3_clear_bindings(insert);
        });
        SqliteStatement readId;
        // The identity column is the rowid itself: its value needs no query per row.
        const bool idIsRowid = !idColumn.isEmpty() && idColumn == identity;
        if (!idColumn.isEmpty() && !idIsRowid) {
            // Any other id column is read back by the new row's rowid, one query per row.
            readId = PrepareSqlite(db_.get(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid=?")
                                                  .arg(QuoteName(idColumn), QuoteName(name)));
        }
        for (qsizetype row = 0; row < rowCount; ++row) {
            // The reset lets the same prepared insert take the next row.
            sqlite3_reset(insert);
            bindRow(insert, row);
            while (StepSqlite(insert)) {
            }
            if (idIsRowid) {
                char digits[24];
                const auto end = std::to_chars(std::begin(digits), std::end(digits),
                                               sqlite3_last_insert_rowid(db_.get()))
                                     .ptr;
                addId(QLatin1StringView(digits, end - digits));
            } else if (readId) {
                sqlite3_reset(readId.get());
                BindSqliteValue(readId.get(), 1,
                                QVariant::fromValue<qint64>(sqlite3_last_insert_rowid(db_.get())));
                const SqlResultSet value = ReadSqliteResult(readId.get());
                // A row not found adds an empty id, still separated by a comma.
                addId(value.Rows.isEmpty() ? QString() : VarToStr(value.Rows[0][0]));
            }
        }
    }
    transaction.Commit();
    return ids;
}

}  // namespace yb
