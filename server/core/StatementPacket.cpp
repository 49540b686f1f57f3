#include "server/core/StatementPacket.h"

#include "platform/data/DataPacket.h"
#include "platform/win/SysUtils.h"
#include "server/core/ResultPacket.h"
#include "server/sql/SqliteConnection.h"

#include <QtEndian>

#include <cstring>
#include <limits>

namespace yb {

namespace {

template <typename T>
void put(QByteArray& out, T value) {
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void putDouble(QByteArray& out, double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put<quint64>(out, bits);
}

void putUnit(char* at, char16_t unit) {
    at[0] = static_cast<char>(unit & 0xff);
    at[1] = static_cast<char>(unit >> 8);
}

// Decodes well-formed UTF-8 to UTF-16LE at `out`; answers the units written, or -1 for
// anything QString::fromUtf8 might read otherwise (ill-formed bytes, a byte order mark,
// non-characters), which then takes that way.
qsizetype decodeUtf8(const unsigned char* in, qsizetype bytes, char* out) {
    qsizetype units = 0;
    for (qsizetype i = 0; i < bytes;) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            putUnit(out + 2 * units++, lead);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((lead & 0xe0) == 0xc0) {
            extra = 1, code = lead & 0x1f, least = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2, code = lead & 0x0f, least = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return -1;
        }
        if (bytes - i <= extra) return -1;
        for (int k = 1; k <= extra; ++k) {
            if ((in[i + k] & 0xc0) != 0x80) return -1;
            code = (code << 6) | (in[i + k] & 0x3f);
        }
        if (code < least || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff) ||
            code == 0xfeff || (code >= 0xfdd0 && code <= 0xfdef) || (code & 0xfffe) == 0xfffe)
            return -1;
        if (code >= 0x10000) {
            putUnit(out + 2 * units++, static_cast<char16_t>(0xd800 + ((code - 0x10000) >> 10)));
            putUnit(out + 2 * units++, static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
        } else {
            putUnit(out + 2 * units++, static_cast<char16_t>(code));
        }
        i += 1 + extra;
    }
    return units;
}

qsizetype putText(QByteArray& out, QStringView text) {
    put<quint32>(out, static_cast<quint32>(text.size()));
    for (const QChar c : text)
        put<quint16>(out, c.unicode());
    return text.size();
}

// A text cell straight from SQLite's UTF-8; answers its length in UTF-16 units.
qsizetype putUtf8Text(QByteArray& out, const unsigned char* utf8, int bytes) {
    const qsizetype at = out.size();
    // UTF-16 never takes more units than UTF-8 takes bytes.
    out.resize(at + 4 + 2 * qsizetype{bytes});
    const qsizetype units = decodeUtf8(utf8, bytes, out.data() + at + 4);
    if (units < 0) {
        out.truncate(at);
        return putText(out, QString::fromUtf8(reinterpret_cast<const char*>(utf8), bytes));
    }
    const quint32 length = qToLittleEndian(static_cast<quint32>(units));
    std::memcpy(out.data() + at, &length, sizeof length);
    out.truncate(at + 4 + 2 * units);
    return units;
}

}  // namespace

void TStatementPacket::Read(sqlite3_stmt* statement) {
    columns_.clear();
    rows_.clear();
    rowCount_ = 0;
    general_.reset();
    if (sqlite3_stmt_readonly(statement) && ReadOnePass(statement)) return;
    // Nothing was changed by the rows read so far: start again the general way.
    sqlite3_reset(statement);
    rows_.clear();
    rowCount_ = 0;
    general_ = ReadSqliteResult(statement);
}

bool TStatementPacket::ReadOnePass(sqlite3_stmt* statement) {
    const int count = sqlite3_column_count(statement);
    columns_.reserve(count);
    for (int i = 0; i < count; ++i) {
        const SqlDeclaredType declared =
            ParseSqlDeclaredType(sqlite3_column_decltype(statement, i));
        if (!declared.Type) return false;
        SqlColumn column{QString::fromUtf8(sqlite3_column_name(statement, i)), *declared.Type, 0};
        if (column.Type == SqlFieldType::Text)
            column.Size = declared.Size > 0 ? declared.Size : SqlDefaultTextSize;
        columns_.append(std::move(column));
    }
    const qsizetype marks = (count + 7) / 8;
    while (StepSqlite(statement)) {
        const qsizetype rowAt = rows_.size();
        rows_.append(marks, '\0');
        for (int i = 0; i < count; ++i) {
            const int storage = sqlite3_column_type(statement, i);
            if (storage == SQLITE_NULL) {
                rows_.data()[rowAt + i / 8] |= static_cast<char>(1 << (i % 8));
            } else if (!AppendCell(statement, i, storage, columns_[i])) {
                return false;
            }
        }
        ++rowCount_;
    }
    return true;
}

// False when the value would change its column's type the general way.
bool TStatementPacket::AppendCell(sqlite3_stmt* statement, int index, int storage,
                                  SqlColumn& column) {
    const auto general = [&](TFieldType type) {
        AppendDataPacketCell(rows_, type,
                             ConvertSqliteValue(SqliteRawValue(statement, index), column.Type));
    };
    switch (column.Type) {
        case SqlFieldType::Integer: {
            if (storage != SQLITE_INTEGER) return false;
            const qint64 value = sqlite3_column_int64(statement, index);
            if (value < std::numeric_limits<qint32>::min() ||
                value > std::numeric_limits<qint32>::max())
                return false;
            put<qint32>(rows_, static_cast<qint32>(value));
            return true;
        }
        case SqlFieldType::Boolean:
            if (storage == SQLITE_INTEGER) {
                put<quint8>(rows_, sqlite3_column_int64(statement, index) != 0 ? 1 : 0);
            } else if (storage == SQLITE_FLOAT) {
                general(ftBoolean);
            } else {
                return false;
            }
            return true;
        case SqlFieldType::Float:
            if (storage != SQLITE_INTEGER && storage != SQLITE_FLOAT) return false;
            putDouble(rows_, sqlite3_column_double(statement, index));
            return true;
        case SqlFieldType::DateTime:
            if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
                putDouble(rows_, sqlite3_column_double(statement, index));
            } else if (storage == SQLITE_TEXT) {
                TDateTime parsed;
                if (!TryStrToDateTime(SqliteRawValue(statement, index).toString(), parsed))
                    return false;
                putDouble(rows_, parsed.Value);
            } else {
                return false;
            }
            return true;
        case SqlFieldType::Text: {
            qsizetype units = 0;
            if (storage == SQLITE_TEXT) {
                const unsigned char* text = sqlite3_column_text(statement, index);
                units = putUtf8Text(rows_, text, sqlite3_column_bytes(statement, index));
            } else {
                units = putText(
                    rows_, ConvertSqliteValue(SqliteRawValue(statement, index), SqlFieldType::Text)
                               .toString());
            }
            column.Size = std::max(column.Size, static_cast<int>(units));
            return true;
        }
        case SqlFieldType::Blob:
            if (storage == SQLITE_BLOB) {
                const int bytes = sqlite3_column_bytes(statement, index);
                put<quint32>(rows_, static_cast<quint32>(bytes));
                rows_.append(static_cast<const char*>(sqlite3_column_blob(statement, index)),
                             bytes);
            } else {
                general(ftBlob);
            }
            return true;
    }
    return false;
}

QByteArray TStatementPacket::Finish() const {
    if (general_) return ResultSetToPacket(*general_);
    TFieldDefList fields;
    fields.reserve(static_cast<std::size_t>(columns_.size()));
    for (const SqlColumn& column : columns_)
        fields.push_back(ResultFieldOf(column, false));
    return AssembleDataPacket(fields, rowCount_, rows_);
}

QByteArray RelayQueryPacket(
    const std::function<std::optional<SqlResultSet>(const SqlStatementReader&)>& run) {
    TStatementPacket packet;
    const std::optional<SqlResultSet> answer =
        run([&packet](sqlite3_stmt* statement) { packet.Read(statement); });
    return answer ? ResultSetToPacket(*answer) : packet.Finish();
}

}  // namespace yb
