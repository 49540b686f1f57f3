/*
 * Wraps the SQLite C API for the server. OpenSqlite sets up hardened connections that carry the
 * name collation and the yb_left function. BuildSqliteFile and UseWriteAheadLog create databases
 * and switch their journal mode. Statements run as PrepareSqlite, then BindSqliteValues or
 * SqliteRowBinder, then StepSqlite; ReadSqliteResult gathers raw cells and then gives each column
 * a type through ParseSqlDeclaredType, InferType and ConvertSqliteValue. Every failure is raised
 * as EServerSqlError by ThrowSqliteError. For relay SQL, the Authorize callback reads a
 * SqliteRelayPolicy that the caller owns, and a SqliteStatementCache keeps prepared statements
 * only while that policy is unchanged.
 */
#include "server/sql/SqliteConnection.h"

#include "platform/win/SysUtils.h"
#include "platform/win/Variants.h"
#include "server/sql/ServerSqlError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace yb {

namespace {

// Only U+0020 is removed, not tabs or other spaces; "ab  " becomes "ab".
QString TrimTrailingBlanks(QString text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    text.truncate(end);
    return text;
}

// SQLite calls this for the registered collation with UTF-8 byte spans that are not
// NUL-terminated, so the lengths must be used. For example, "Abc " and "abc" compare equal (0),
// and the first argument is never read.
int CompareNames(void* /*unused*/, int length1, const void* data1, int length2, const void* data2) {
    const QString left =
        TrimTrailingBlanks(QString::fromUtf8(static_cast<const char*>(data1), length1));
    const QString right =
        TrimTrailingBlanks(QString::fromUtf8(static_cast<const char*>(data2), length2));
    const int result = QString::compare(left, right, Qt::CaseInsensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

QString ColumnText(sqlite3_value* value) {
    // sqlite3_value_text is called before sqlite3_value_bytes so that the byte count is the length
    // of the text just produced; numbers arrive here already turned into text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

// Left(text, n): the first n characters; NULL stays NULL.
void LeftFunction(sqlite3_context* context, int /*argc*/, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // QString::left returns the whole string for a negative count, so counts are clamped to 0 and
    // Left('abc', -1) gives ''. Counts are in UTF-16 units.
    const qint64 count = std::max<qint64>(0, sqlite3_value_int64(argv[1]));
    const QByteArray utf8 = ColumnText(argv[0]).left(count).toUtf8();
    // utf8 is destroyed on return, so SQLite must copy it.
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

// SQLite asks this at prepare time for each action, passing the policy given to
// InstallRelayPolicy; a SQLITE_DENY makes the prepare fail. While the policy is inactive, the
// server's own statements pass unchecked.
int Authorize(void* data, int action, const char* name1, const char* name2, const char* database,
              const char* /*trigger*/) {
    const auto* policy = static_cast<const SqliteRelayPolicy*>(data);
    if (!policy->Active) return SQLITE_OK;
    // For read, insert, update and delete actions, name1 holds the table name; it is lower-cased
    // because Tables holds lower-case names.
    const auto listed = [&] {
        return name1 != nullptr && policy->Tables.contains(QString::fromUtf8(name1).toLower());
    };
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_RECURSIVE:
            return SQLITE_OK;
        case SQLITE_FUNCTION:
            // For a function call SQLite passes the name in name2, so COUNT and count both match
            // the lower-case set.
            return name2 != nullptr &&
                           SqliteRelayFunctions().contains(QString::fromUtf8(name2).toLower())
                       ? SQLITE_OK
                       : SQLITE_DENY;
        case SQLITE_READ:
            // A common table expression has no database; what it reads is checked itself.
            return database == nullptr || listed() ? SQLITE_OK : SQLITE_DENY;
        case SQLITE_INSERT:
        case SQLITE_UPDATE:
        case SQLITE_DELETE:
            return policy->Writable && listed() ? SQLITE_OK : SQLITE_DENY;
        default:
            return SQLITE_DENY;
    }
}

}  // namespace

namespace {

// The digits after the first "(" that is followed by blanks and digits ("VARCHAR( 50)": 50);
// 0 when there are none. (A regular expression did this; compiling it took a good part of
// the first query's time.)
int DeclaredSize(QStringView text) {
    // Tries each "(" in turn: "NUMERIC(10,2)" gives 10, and "X(A)(5)" skips the first "(" and
    // gives 5. A digit run too long for int gives 0, because toInt fails.
    for (qsizetype open = text.indexOf(u'('); open >= 0; open = text.indexOf(u'(', open + 1)) {
        qsizetype first = open + 1;
        while (first < text.size() && text[first].isSpace())
            ++first;
        qsizetype end = first;
        while (end < text.size() && text[end].isDigit())
            ++end;
        if (end > first) return text.sliced(first, end - first).toInt();
    }
    return 0;
}

}  // namespace

SqlDeclaredType ParseSqlDeclaredType(const char* declared) {
    if (declared == nullptr) return {};
    // Trimmed and upper-cased first, so the tests below need no case handling.
    const QString text = QString::fromUtf8(declared).trimmed().toUpper();
    SqlDeclaredType result;
    result.Size = DeclaredSize(text);
    // The order of the tests decides overlapping names: "BIGINT" is Integer, "DATETIME" is
    // DateTime, "NVARCHAR(50)" is Text with Size 50, and "DECIMAL(10,2)" is Float with Size 10. An
    // unknown type leaves Type empty but may still set Size.
    if (text.startsWith(u"BIT") || text.startsWith(u"BOOL")) {
        result.Type = SqlFieldType::Boolean;
    } else if (text.contains(u"INT")) {
        result.Type = SqlFieldType::Integer;
    } else if (text.startsWith(u"DATE") || text.startsWith(u"TIMESTAMP")) {
        result.Type = SqlFieldType::DateTime;
    } else if (text.contains(u"CHAR") || text.contains(u"TEXT") || text.contains(u"CLOB")) {
        result.Type = SqlFieldType::Text;
    } else if (text.contains(u"BLOB") || text.contains(u"BINARY")) {
        result.Type = SqlFieldType::Blob;
    } else if (text.contains(u"REAL") || text.contains(u"FLOA") || text.contains(u"DOUB") ||
               text.contains(u"NUM") || text.contains(u"DEC") || text.contains(u"MONEY")) {
        result.Type = SqlFieldType::Float;
    }
    return result;
}

// Follows each cell's own storage class, not the declared type, and must be called after a step
// has returned a row. Integers become qint64 so that InferType counts them as LongLong.
QVariant SqliteRawValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT:
            return QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                              sqlite3_column_bytes(statement, column));
        default:
            return VarNull();
    }
}

namespace {

// The column type from the values when nothing was declared, or when a value does not fit
// the declared type (SQLite keeps text that does not look like a number as text).
SqlFieldType InferType(std::optional<SqlFieldType> declared, const QList<QVariantList>& rows,
                       int column) {
    bool anyText = false;
    bool anyBlob = false;
    bool anyFloat = false;
    bool anyInteger = false;
    // One pass over all rows sets the flags; NULL cells set none of them.
    for (const auto& row : rows) {
        switch (row[column].typeId()) {
            case QMetaType::QString:
                anyText = true;
                break;
            case QMetaType::QByteArray:
                anyBlob = true;
                break;
            case QMetaType::Double:
                anyFloat = true;
                break;
            case QMetaType::LongLong:
                anyInteger = true;
                break;
            default:
                break;
        }
    }
    // A declared type is kept unless a value does not fit it. An Integer column holding 1 and 2.5
    // becomes Float; one holding 'abc' becomes Text; any blob makes it Blob. A Boolean column
    // holding floats stays Boolean.
    if (declared) {
        switch (*declared) {
            case SqlFieldType::Integer:
            case SqlFieldType::Boolean:
                if (anyText || anyBlob) return anyBlob ? SqlFieldType::Blob : SqlFieldType::Text;
                if (anyFloat && *declared == SqlFieldType::Integer) return SqlFieldType::Float;
                return *declared;
            case SqlFieldType::Float:
                return anyText || anyBlob ? SqlFieldType::Text : *declared;
            case SqlFieldType::DateTime: {
                // Row order decides: an unparsable string before a blob gives Text, and a blob
                // first gives Blob. Numbers keep the column DateTime.
                for (const auto& row : rows) {
                    TDateTime parsed;
                    const QVariant& value = row[column];
                    if (value.typeId() == QMetaType::QString &&
                        !TryStrToDateTime(value.toString(), parsed)) {
                        return SqlFieldType::Text;
                    }
                    if (value.typeId() == QMetaType::QByteArray) return SqlFieldType::Blob;
                }
                return *declared;
            }
            // Text and Blob declarations are kept even when the cells hold numbers;
            // ConvertSqliteValue then turns those numbers into text or UTF-8 bytes.
            default:
                return *declared;
        }
    }
    // With nothing declared, the widest kind found wins, in the order Blob, Text, Float, Integer;
    // a column with no rows or only NULLs is Text.
    if (anyBlob) return SqlFieldType::Blob;
    if (anyText) return SqlFieldType::Text;
    if (anyFloat) return SqlFieldType::Float;
    if (anyInteger) return SqlFieldType::Integer;
    return SqlFieldType::Text;
}

}  // namespace

QVariant ConvertSqliteValue(const QVariant& raw, SqlFieldType type) {
    // NULL passes through unchanged whatever the target type.
    if (VarIsNull(raw)) return raw;
    switch (type) {
        case SqlFieldType::Integer:
            return QVariant::fromValue<qint64>(raw.toLongLong());
        case SqlFieldType::Float:
            return raw.toDouble();
        case SqlFieldType::Boolean:
            // Any nonzero number is true; the text '1' also gives true through toLongLong.
            return raw.toLongLong() != 0;
        case SqlFieldType::DateTime: {
            // When called from ReadSqliteResult, a DateTime column has already passed InferType's
            // check that each of its strings parses, so the result of TryStrToDateTime is not
            // looked at here.
            if (raw.typeId() == QMetaType::QString) {
                TDateTime parsed;
                TryStrToDateTime(raw.toString(), parsed);
                return QVariant::fromValue(parsed);
            }
            return QVariant::fromValue(TDateTime(raw.toDouble()));
        }
        case SqlFieldType::Blob:
            // A value that is not a blob becomes its text's UTF-8 bytes, so 12 becomes "12".
            return raw.typeId() == QMetaType::QByteArray ? raw : QVariant(raw.toString().toUtf8());
        case SqlFieldType::Text:
        default:
            return raw.toString();
    }
}

SqliteConnection OpenSqlite(const QString& path, SqliteOpenMode mode) {
    // Before the library's first use: without its allocation statistics, allocations take no
    // process-wide lock, and connections on different threads no longer wait for each other
    // in every prepare and step. Nothing here reads those statistics.
    static const int noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)noMemoryStatistics;
    // In multi-thread mode a connection must not be used by two threads at once.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
        case SqliteOpenMode::Create:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
        case SqliteOpenMode::ReadWrite:
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case SqliteOpenMode::ReadOnly:
            flags |= SQLITE_OPEN_READONLY;
            break;
    }
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    // sqlite3_open_v2 can return a handle even when it fails, so it is wrapped before the throw
    // and closed during unwinding.
    SqliteConnection db(raw);
    if (rc != SQLITE_OK) {
        throw EServerSqlError(Format(u"Cannot open a database: %s", {QString(sqlite3_errstr(rc))}));
    }
    // Extended codes let ThrowSqliteError recognise SQLITE_CONSTRAINT_TRIGGER.
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), 5000);
    // ATTACH then fails on this connection whatever the authorizer allows.
    sqlite3_limit(db.get(), SQLITE_LIMIT_ATTACHED, 0);
    // Huge values (printf widths, randomblob, zeroblob, repeated concatenation) fail early
    // instead of taking the server's memory.
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, SqliteMaxLength);
    sqlite3_limit(db.get(), SQLITE_LIMIT_SQL_LENGTH, SqliteMaxLength);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    // With an untrusted schema, views and triggers may call only functions marked innocuous, which
    // is why yb_left is registered as SQLITE_INNOCUOUS.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    // "name" is always a name, as on the original server; never a string.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_create_collation_v2(db.get(), SqliteNameCollation, SQLITE_UTF8, nullptr, CompareNames,
                                nullptr);
    // yb_left takes two arguments and is deterministic and innocuous; it is also listed in
    // SqliteRelayFunctions, so relay SQL may call it.
    sqlite3_create_function_v2(db.get(), "yb_left", 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               LeftFunction, nullptr, nullptr, nullptr);
    // Set explicitly on writable connections rather than left to the library's compiled default.
    if (mode != SqliteOpenMode::ReadOnly) ExecSqlite(db.get(), "PRAGMA foreign_keys=OFF");
    return db;
}

void UseWriteAheadLog(sqlite3* db) {
    SyncAtCheckpoints(db);
    ExecSqlite(db, "PRAGMA journal_mode=WAL");
}

void SyncAtCheckpoints(sqlite3* db) {
    ExecSqlite(db, "PRAGMA synchronous=NORMAL");
}

// user_version starts at 0 in a new file, so build runs on a fresh file only when version is above
// 0.
void UseWriteAheadLog(sqlite3* db, int version, const std::function<void(sqlite3*)>& build) {
    const SqlResultSet mark = QuerySqlite(db, QStringLiteral("PRAGMA user_version"));
    if (!mark.Rows.isEmpty() && mark.Rows[0][0].toLongLong() >= version) {
        UseWriteAheadLog(db);
        return;
    }
    // Syncs off: a new log would otherwise sync itself and the folder, and the switch to the
    // log the file. Nothing is checkpointed meanwhile: a checkpoint without syncs could leave
    // a damaged file after a power cut.
    ExecSqlite(db, "PRAGMA synchronous=OFF");
    ExecSqlite(db, "PRAGMA journal_mode=WAL");
    sqlite3_wal_autocheckpoint(db, 0);
    {
        // The tables and the mark are committed together: if build throws, the transaction's
        // destructor rolls back and the mark stays unset.
        SqliteTransaction transaction(db);
        build(db);
        ExecSqlite(db, QStringLiteral("PRAGMA user_version=%1").arg(version).toUtf8().constData());
        transaction.Commit();
    }
    // Automatic checkpoints resume, and the pages written by the build are synced at the first
    // one.
    sqlite3_wal_autocheckpoint(db, 1000);  // SQLite's default
    SyncAtCheckpoints(db);
}

// Returns a reference to its own argument, so the caller must keep path alive while using the
// result. Any existing file at path is accepted without being opened.
const QString& BuildSqliteFile(const QString& path, int fileMode, bool writeAheadLog,
                               const std::function<void(sqlite3*)>& build) {
    if (QFileInfo::exists(path)) return path;
    // "data.db" is built as "data.db.new".
    const QString building = path + QStringLiteral(".new");
    const QByteArray native = QFile::encodeName(building);
    ::unlink(native.constData());  // what a stopped build left
    // O_EXCL and O_NOFOLLOW make creation fail if anything, including a symlink, is at that name.
    // The file gets fileMode (after the umask) here rather than the mode SQLite would choose when
    // creating it.
    const int created =
        ::open(native.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW,
               static_cast<mode_t>(fileMode));
    if (created < 0) throw EServerSqlError(QStringLiteral("Cannot create a database"));
    ::close(created);
    try {
        {
            // The connection is closed at the end of this block, before the sync and the rename.
            // When the last connection closes, SQLite checkpoints a WAL file into the database, so
            // the synced file holds everything.
            const SqliteConnection db = OpenSqlite(building, SqliteOpenMode::Create);
            ExecSqlite(db.get(), "PRAGMA journal_mode=MEMORY");
            ExecSqlite(db.get(), "PRAGMA synchronous=OFF");
            build(db.get());
            if (writeAheadLog) ExecSqlite(db.get(), "PRAGMA journal_mode=WAL");
        }
        // The build ran with synchronous OFF, so the finished file is synced once here.
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        const bool synced = fd >= 0 && ::fdatasync(fd) == 0;
        if (fd >= 0) ::close(fd);
        // Within one directory the rename replaces the name in one step, so path either does not
        // exist or names a complete database.
        if (!synced || std::rename(native.constData(), QFile::encodeName(path).constData()) != 0)
            throw EServerSqlError(QStringLiteral("Cannot create a database"));
    } catch (...) {
        ::unlink(native.constData());
        // The original exception is raised again after the half-built file is removed.
        throw;
    }
    return path;
}

void ThrowSqliteError(sqlite3* db, int code, const QString& context) {
    // The connection's last error is read right after the failing call; without a connection, the
    // given code is used.
    const int extended = db != nullptr ? sqlite3_extended_errcode(db) : code;
    // A refusal of the schema's own triggers (callers can't make triggers) says why in its
    // words; other messages may quote the caller's SQL and stay inside.
    if (extended == SQLITE_CONSTRAINT_TRIGGER) {
        throw EServerSqlError(Format(u"%s: %s", {context, QString::fromUtf8(sqlite3_errmsg(db))}));
    }
    throw EServerSqlError(Format(u"%s: %s", {context, QString(sqlite3_errstr(extended))}));
}

void ExecSqlite(sqlite3* db, const char* sql) {
    // sqlite3_exec runs every statement in sql. No error-message pointer is passed, so nothing
    // needs freeing.
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) ThrowSqliteError(db, rc, QStringLiteral("Database statement failed"));
}

SqliteStatement PrepareSqlite(sqlite3* db, const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    // The length is passed in bytes. Only the first statement is compiled; any text after it is
    // not run.
    const int rc =
        sqlite3_prepare_v2(db, utf8.constData(), static_cast<int>(utf8.size()), &raw, nullptr);
    // Wrapped before the check: on failure raw is null, and finalizing null does nothing.
    SqliteStatement statement(raw);
    if (rc != SQLITE_OK) ThrowSqliteError(db, rc, QStringLiteral("Database statement failed"));
    return statement;
}

void BindSqliteValue(sqlite3_stmt* statement, int index, const QVariant& value) {
    int rc = SQLITE_OK;
    // Null and empty values, then dates, are tested before the switch, so a date never falls to
    // the text default.
    if (VarIsNullOrEmpty(value)) {
        rc = sqlite3_bind_null(statement, index);
    } else if (VarIsDate(value)) {
        // Dates are stored as text with whole seconds, such as "2020-01-02 03:04:05", so
        // milliseconds are lost.
        const QByteArray text =
            ToQDateTime(value.value<TDateTime>()).toString(u"yyyy-MM-dd HH:mm:ss").toUtf8();
        rc = sqlite3_bind_text(statement, index, text.constData(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
    } else {
        switch (value.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(statement, index, value.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Char:
            case QMetaType::UChar:
                rc = sqlite3_bind_int64(statement, index, value.toLongLong());
                break;
            // Unsigned 64-bit values are bound as doubles so that values above the int64 range
            // keep their magnitude; above 2^53 they lose precision.
            case QMetaType::ULongLong:
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(statement, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                rc = sqlite3_bind_blob(statement, index, bytes.constData(),
                                       static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Strings and every other type are bound as their UTF-8 text.
                const QByteArray text = VarToStr(value).toUtf8();
                rc = sqlite3_bind_text(statement, index, text.constData(),
                                       static_cast<int>(text.size()), SQLITE_TRANSIENT);
                break;
            }
        }
    }
    if (rc != SQLITE_OK) {
        ThrowSqliteError(sqlite3_db_handle(statement), rc, QStringLiteral("Cannot bind a value"));
    }
}

void SqliteRowBinder::Bind(sqlite3_stmt* statement, int index, const QVariant& value) {
    if (value.typeId() != QMetaType::QString) {
        BindSqliteValue(statement, index, value);
        return;
    }
    // Reads the QString straight from the variant's storage, without making a copy.
    bindText(statement, index, *static_cast<const QString*>(value.constData()));
}

void SqliteRowBinder::BindUtf16(sqlite3_stmt* statement, int index, QByteArrayView utf16le) {
    // An odd byte count drops the last byte.
    const qsizetype units = utf16le.size() / 2;
    // Encoded straight from the bytes: a copy's texts are short and without surrogates, and a
    // QString and an encoder per cell cost more than the insert. Surrogates (pairs or lone)
    // take the QString's way, which encodes them as every other bind does.
    QByteArray& buffer = utf8Buffer(index, units);
    const auto* in = reinterpret_cast<const uchar*>(utf16le.data());
    auto* out = reinterpret_cast<uchar*>(buffer.data());
    bool surrogate = false;
    for (qsizetype i = 0; i < units; ++i) {
        // The unit is built byte by byte, so unaligned input works. For example, bytes E9 00 give
        // U+00E9, written as C3 A9.
        const auto unit = char16_t(in[2 * i] | (in[2 * i + 1] << 8));
        if (unit < 0x80) {
            *out++ = uchar(unit);
        } else if (unit < 0x800) {
            *out++ = uchar(0xC0 | (unit >> 6));
            *out++ = uchar(0x80 | (unit & 0x3F));
        } else if (QChar::isSurrogate(unit)) {
            // The partly filled buffer is abandoned; the QString path rewrites it from the start.
            surrogate = true;
            break;
        } else {
            *out++ = uchar(0xE0 | (unit >> 12));
            *out++ = uchar(0x80 | ((unit >> 6) & 0x3F));
            *out++ = uchar(0x80 | (unit & 0x3F));
        }
    }
    if (!surrogate) {
        bindUtf8(statement, index, buffer, out - reinterpret_cast<uchar*>(buffer.data()));
        return;
    }
    // units_ is resized rather than recreated, so it keeps its allocation. QString stores units in
    // host order, so big-endian hosts must swap the bytes.
    units_.resize(units);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        std::memcpy(units_.data(), utf16le.data(), static_cast<std::size_t>(units) * 2);
    } else {
        qFromLittleEndian<quint16>(utf16le.data(), units, units_.data());
    }
    bindText(statement, index, units_);
}

void SqliteRowBinder::bindText(sqlite3_stmt* statement, int index, QStringView text) {
    // Three bytes per unit also cover surrogate pairs: two units (six bytes reserved) need four
    // bytes.
    QByteArray& buffer = utf8Buffer(index, text.size());
    QStringEncoder encoder(QStringEncoder::Utf8);
    const char* end = encoder.appendToBuffer(buffer.data(), text);
    bindUtf8(statement, index, buffer, end - buffer.constData());
}

QByteArray& SqliteRowBinder::utf8Buffer(int index, qsizetype units) {
    const auto slot = static_cast<std::size_t>(index);
    // Growing the vector moves the QByteArray objects but not their heap data, so the texts
    // already bound to other parameters stay where SQLite points.
    if (buffers_.size() <= slot) buffers_.resize(slot + 1);
    QByteArray& buffer = buffers_[slot];
    // At most three bytes per UTF-16 unit.
    if (buffer.size() < units * 3) buffer.resize(units * 3);
    return buffer;
}

void SqliteRowBinder::bindUtf8(sqlite3_stmt* statement, int index, const QByteArray& buffer,
                               qsizetype length) {
    // With SQLITE_STATIC SQLite keeps the pointer without copying, so the binder must outlive
    // every step that uses these bindings.
    const int rc = sqlite3_bind_text(statement, index, buffer.constData(), static_cast<int>(length),
                                     SQLITE_STATIC);
    if (rc != SQLITE_OK) {
        ThrowSqliteError(sqlite3_db_handle(statement), rc, QStringLiteral("Cannot bind a value"));
    }
}

// values[i] binds to parameter i+1. Parameters beyond the list keep whatever they were last bound
// to, or NULL on a fresh statement.
void BindSqliteValues(sqlite3_stmt* statement, const QVariantList& values) {
    for (int i = 0; i < values.size(); ++i)
        BindSqliteValue(statement, i + 1, values[i]);
}

bool StepSqlite(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Every other code is raised, including a busy database after the timeout and SQLITE_INTERRUPT
    // from a SqliteDeadline.
    ThrowSqliteError(sqlite3_db_handle(statement), rc, QStringLiteral("Database statement failed"));
}

SqlResultSet QuerySqlite(sqlite3* db, const QString& sql, const QVariantList& values) {
    const SqliteStatement statement = PrepareSqlite(db, sql);
    BindSqliteValues(statement.get(), values);
    return ReadSqliteResult(statement.get());
}

void ExecuteSqlite(sqlite3* db, const QString& sql, const QVariantList& values) {
    const SqliteStatement statement = PrepareSqlite(db, sql);
    BindSqliteValues(statement.get(), values);
    // Steps to the end and discards any rows.
    while (StepSqlite(statement.get())) {
    }
}

// Works in two passes, because InferType needs every value of a column: first all raw rows are
// read, then each column is typed and its cells converted in place. Columns that are expressions
// have no declared type and are typed from their values alone.
SqlResultSet ReadSqliteResult(sqlite3_stmt* statement) {
    SqlResultSet result;
    const int count = sqlite3_column_count(statement);
    while (StepSqlite(statement)) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(SqliteRawValue(statement, i));
        result.Rows.append(std::move(row));
    }
    for (int i = 0; i < count; ++i) {
        // The declared types are read after SQLITE_DONE; the statement is not reset, so they are
        // still available.
        const SqlDeclaredType declared =
            ParseSqlDeclaredType(sqlite3_column_decltype(statement, i));
        SqlColumn column;
        column.Name = QString::fromUtf8(sqlite3_column_name(statement, i));
        column.Type = InferType(declared.Type, result.Rows, i);
        if (column.Type == SqlFieldType::Text) {
            int longest = 0;
            for (auto& row : result.Rows) {
                row[i] = ConvertSqliteValue(row[i], column.Type);
                if (!VarIsNull(row[i])) {
                    longest = std::max(longest, static_cast<int>(row[i].toString().size()));
                }
            }
            // VARCHAR(50) with an 80-unit value gives Size 80; no declaration and a longest value
            // of 10 gives 255.
            column.Size = std::max(declared.Size > 0 ? declared.Size : SqlDefaultTextSize, longest);
        } else {
            for (auto& row : result.Rows)
                row[i] = ConvertSqliteValue(row[i], column.Type);
        }
        result.Columns.append(std::move(column));
    }
    return result;
}

void InstallRelayPolicy(sqlite3* db, SqliteRelayPolicy* policy) {
    // SQLite keeps the pointer, so the policy must outlive the connection. Changing Active affects
    // only statements prepared afterwards.
    sqlite3_set_authorizer(db, Authorize, policy);
}

const QSet<QString>& SqliteRelayFunctions() {
    static const QSet<QString> names = {
        // aggregates
        QStringLiteral("count"),
        QStringLiteral("sum"),
        QStringLiteral("total"),
        QStringLiteral("avg"),
        QStringLiteral("min"),
        QStringLiteral("max"),
        // values and texts
        QStringLiteral("coalesce"),
        QStringLiteral("ifnull"),
        QStringLiteral("nullif"),
        QStringLiteral("iif"),
        QStringLiteral("abs"),
        QStringLiteral("round"),
        QStringLiteral("length"),
        QStringLiteral("lower"),
        QStringLiteral("upper"),
        QStringLiteral("substr"),
        QStringLiteral("substring"),
        QStringLiteral("trim"),
        QStringLiteral("ltrim"),
        QStringLiteral("rtrim"),
        QStringLiteral("replace"),
        QStringLiteral("instr"),
        QStringLiteral("like"),
        QStringLiteral("typeof"),
        QStringLiteral("yb_left"),
        // dates
        QStringLiteral("date"),
        QStringLiteral("time"),
        QStringLiteral("datetime"),
        QStringLiteral("julianday"),
        QStringLiteral("strftime"),
    };
    return names;
}

sqlite3_stmt* SqliteStatementCache::Find(const SqliteRelayPolicy& policy, const QString& sql) {
    if (statements_.empty()) return nullptr;
    // The empty check avoids comparing the two policies' table sets. Any difference, Active
    // included, finalizes every kept statement.
    if (!(policy == policy_)) {
        statements_.clear();
        return nullptr;
    }
    const auto found = statements_.find(sql);
    return found != statements_.end() ? found->second.get() : nullptr;
}

sqlite3_stmt* SqliteStatementCache::Keep(const SqliteRelayPolicy& policy, const QString& sql,
                                         SqliteStatement statement) {
    // A full cache is emptied rather than trimmed: the 33rd distinct text leaves only itself.
    // insert_or_assign finalizes any earlier statement kept for the same text.
    if (!(policy == policy_) || statements_.size() >= Capacity) {
        statements_.clear();
        policy_ = policy;
    }
    return statements_.insert_or_assign(sql, std::move(statement)).first->second.get();
}

// The deadline is fixed at construction on the steady clock, so it ignores changes to the wall
// clock.
SqliteDeadline::SqliteDeadline(sqlite3* db, int ms)
    : db_(db), deadline_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {
    // Checked every few thousand virtual machine steps: cheap, and soon enough.
    sqlite3_progress_handler(db_, 4000, &SqliteDeadline::Check, this);
}

SqliteDeadline::~SqliteDeadline() {
    // A connection has a single progress handler, so this clears whichever handler is installed at
    // the time.
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

// A nonzero return makes SQLite interrupt the running statement with SQLITE_INTERRUPT; timedOut_
// lets the caller tell that apart from other failures.
int SqliteDeadline::Check(void* self) {
    auto* deadline = static_cast<SqliteDeadline*>(self);
    if (std::chrono::steady_clock::now() < deadline->deadline_) return 0;
    deadline->timedOut_ = true;
    return 1;
}

SqliteTransaction::SqliteTransaction(sqlite3* db) : db_(db) {
    // IMMEDIATE takes the write lock at once, waiting up to the busy timeout, so later writes in
    // the transaction never fail to upgrade a lock. If this throws, no destructor runs.
    ExecSqlite(db_, "BEGIN IMMEDIATE");
}

SqliteTransaction::~SqliteTransaction() {
    // The result is ignored because a destructor must not throw.
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqliteTransaction::Commit() {
    ExecSqlite(db_, "COMMIT");
    // Set only after COMMIT succeeds; if COMMIT throws, the destructor rolls back.
    done_ = true;
}

}  // namespace yb
