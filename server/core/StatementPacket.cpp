#include "server/core/StatementPacket.h"

#include "platform/data/DataPacket.h"
#include "platform/win/SysUtils.h"
#include "server/core/ResultPacket.h"
#include "server/sql/SqliteConnection.h"

#include <QtEndian>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#define YB_THREE_BYTE_SIMD 1
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace yb {

namespace {

template <typename T>
void store(char* at, T value) {
    const T le = qToLittleEndian(value);
    std::memcpy(at, &le, sizeof le);
}

void storeDouble(char* at, double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    store<quint64>(at, bits);
}

void storeUnit(char* at, char16_t unit) {
    store<quint16>(at, unit);
}

// Whether QString::fromUtf8 could read the code point otherwise than as itself: surrogates,
// the byte order mark, non-characters.
bool unusualCode(char32_t code) {
    return (code >= 0xd800 && code <= 0xdfff) || code == 0xfeff ||
           (code >= 0xfdd0 && code <= 0xfdef) || (code & 0xfffe) == 0xfffe;
}

#if defined(YB_THREE_BYTE_SIMD)
// Runs of three-byte sequences (Chinese text), four at a time: each group of twelve bytes
// whose four sequences are well formed and decode to U+0800..U+D7FF (code points that
// QString::fromUtf8 reads as themselves) is written as four units; anything else stops the
// run. Answers the bytes read and the end of the units written.
struct TDecoded {
    qsizetype Bytes;
    char* Out;
};
__attribute__((target("ssse3"))) TDecoded decodeThreeByteRuns(const unsigned char* in,
                                                              qsizetype bytes, char* o) {
    // Lane k holds the k-th sequence's bytes, last byte lowest: c2 | c1 << 8 | lead << 16.
    const __m128i gather = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i shapeMask = _mm_set1_epi32(0x00f0c0c0);
    const __m128i shape = _mm_set1_epi32(0x00e08080);
    const __m128i below = _mm_set1_epi32(0x800);
    const __m128i above = _mm_set1_epi32(0xd7ff);
    const __m128i lowHalves =
        _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1);
    qsizetype i = 0;
    while (bytes - i >= 12) {
        quint32 last = 0;
        std::memcpy(&last, in + i + 8, 4);
        const __m128i twelve =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i)),
                               _mm_cvtsi32_si128(static_cast<int>(last)));
        const __m128i lanes = _mm_shuffle_epi8(twelve, gather);
        const __m128i code = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(lanes, _mm_set1_epi32(0x3f)),
                         _mm_srli_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x3f00)), 2)),
            _mm_srli_epi32(_mm_and_si128(lanes, _mm_set1_epi32(0x0f0000)), 4));
        const __m128i wellFormed = _mm_cmpeq_epi32(_mm_and_si128(lanes, shapeMask), shape);
        const __m128i outOfRange =
            _mm_or_si128(_mm_cmplt_epi32(code, below), _mm_cmpgt_epi32(code, above));
        if (_mm_movemask_epi8(_mm_andnot_si128(outOfRange, wellFormed)) != 0xffff) break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(code, lowHalves));
        o += 8;
        i += 12;
    }
    return {i, o};
}

bool hasThreeByteSimd() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// Decodes well-formed UTF-8 to UTF-16LE at `out`; answers the units written, or -1 for
// anything QString::fromUtf8 might read otherwise (ill-formed bytes, a byte order mark,
// non-characters), which then takes that way. ASCII runs go sixteen or eight bytes at a time,
// and the three-byte sequences of Chinese text have a path of their own.
qsizetype decodeUtf8(const unsigned char* in, qsizetype bytes, char* out) {
    char* o = out;
    qsizetype i = 0;
    while (i < bytes) {
#if defined(__SSE2__)
        // Sixteen bytes at a time: the ASCII ones up to the first other byte are widened (all
        // sixteen are stored; `out` has two bytes for every input byte, and no more units
        // than bytes have been written so far).
        while (bytes - i >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const int high = _mm_movemask_epi8(chunk);
            const __m128i zero = _mm_setzero_si128();
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(chunk, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_unpackhi_epi8(chunk, zero));
            const int ascii = high == 0 ? 16 : std::countr_zero(static_cast<unsigned>(high));
            o += 2 * ascii;
            i += ascii;
            if (ascii < 16) break;
        }
        if (bytes - i >= 8) {
            // Eight at a time, the same way.
            const __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i));
            const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(chunk)) | 0x100U;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                             _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
            const int ascii = std::countr_zero(high);
            o += 2 * ascii;
            i += ascii;
        } else if (i >= 8 - (bytes - i) && i < bytes) {
            // Fewer than eight left: the last eight bytes, overlapping those done, when all are
            // ASCII (each byte done before is then one unit just before `o`).
            const qsizetype left = bytes - i;
            const __m128i chunk = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + bytes - 8));
            if (_mm_movemask_epi8(chunk) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o - 2 * (8 - left)),
                                 _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
                o += 2 * left;
                break;
            }
        }
#else
        while (bytes - i >= 8) {
            quint64 word = 0;
            std::memcpy(&word, in + i, 8);
            if ((word & 0x8080808080808080ULL) != 0) break;
            for (qsizetype k = 0; k < 8; ++k)
                storeUnit(o + 2 * k, in[i + k]);
            o += 16;
            i += 8;
        }
#endif
        if (i == bytes) break;
        unsigned char lead = in[i];
        if (lead < 0x80) {
            storeUnit(o, lead);
            o += 2;
            ++i;
            continue;
        }
#if defined(YB_THREE_BYTE_SIMD)
        if ((lead & 0xf0) == 0xe0 && bytes - i >= 12 && hasThreeByteSimd()) {
            const TDecoded done = decodeThreeByteRuns(in + i, bytes - i, o);
            i += done.Bytes;
            o = done.Out;
            if (i == bytes) break;
            lead = in[i];
        }
#endif
        // Three-byte sequences in a row (Chinese text): below the surrogates, each is a code
        // point of its own that QString::fromUtf8 reads the same way.
        while ((lead & 0xf0) == 0xe0 && bytes - i > 2) {
            const unsigned char b1 = in[i + 1];
            const unsigned char b2 = in[i + 2];
            if ((b1 & 0xc0) != 0x80 || (b2 & 0xc0) != 0x80) return -1;
            const char32_t code =
                (char32_t{lead & 0x0fU} << 12) | (char32_t{b1 & 0x3fU} << 6) | char32_t{b2 & 0x3fU};
            if (code < 0x800 || (code >= 0xd800 && unusualCode(code))) return -1;
            storeUnit(o, static_cast<char16_t>(code));
            o += 2;
            i += 3;
            if (i == bytes) return (o - out) / 2;
            lead = in[i];
        }
        if (lead < 0x80) continue;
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
        if (code < least || code > 0x10ffff || unusualCode(code)) return -1;
        if (code >= 0x10000) {
            storeUnit(o, static_cast<char16_t>(0xd800 + ((code - 0x10000) >> 10)));
            storeUnit(o + 2, static_cast<char16_t>(0xdc00 + (code & 0x3ff)));
            o += 4;
        } else {
            storeUnit(o, static_cast<char16_t>(code));
            o += 2;
        }
        i += 1 + extra;
    }
    return (o - out) / 2;
}

}  // namespace

namespace {

// Room kept in front of a packet for the message that carries it (its parameter's name, type
// and length).
constexpr qsizetype kMessageRoom = 64;

// The size of the last packet this thread wrote, up to a limit: the next one starts there
// instead of growing step by step (queries of a client tend to repeat).
constexpr qsizetype kMaxSizeHint = qsizetype{8} << 20;
thread_local qsizetype sizeHint = 0;

// Rows are compressed ahead once they take this many bytes, handed on in pieces of the second.
// A smaller answer is compressed whole at the end: while a helper reads the rows just written,
// the writer slows by more than the compression takes (1,000 contacts, 150 KB: 100 us lost).
constexpr qsizetype kAheadFrom = qsizetype{256} * 1024;
constexpr qsizetype kAheadPiece = qsizetype{16} * 1024;

// ParseSqlDeclaredType of the declared types this thread has met (a few per database).
SqlDeclaredType declaredType(const char* declared) {
    if (declared == nullptr) return {};
    thread_local std::vector<std::pair<std::string, SqlDeclaredType>> known;
    for (const auto& [text, type] : known) {
        if (text == declared) return type;
    }
    const SqlDeclaredType type = ParseSqlDeclaredType(declared);
    if (known.size() < 256) known.emplace_back(declared, type);
    return type;
}

}  // namespace

void TStatementPacket::Grow(qsizetype bytes) {
    ahead_.Rebase([&] {
        rows_.resize(std::max({2 * rows_.size(), used_ + bytes + 4096, sizeHint}));
        data_ = rows_.data();
        capacity_ = rows_.size();
        return data_;
    });
}

void TStatementPacket::PutText(QStringView text) {
    char* at = Room(4 + 2 * text.size());
    store<quint32>(at, static_cast<quint32>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i)
        storeUnit(at + 4 + 2 * i, text[i].unicode());
}

qsizetype TStatementPacket::PutUtf8Text(const unsigned char* utf8, int bytes) {
    // UTF-16 never takes more units than UTF-8 takes bytes.
    const qsizetype at = used_;
    char* room = Room(4 + 2 * qsizetype{bytes});
    const qsizetype units = decodeUtf8(utf8, bytes, room + 4);
    if (units < 0) {
        used_ = at;
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(utf8), bytes);
        PutText(text);
        return text.size();
    }
    store<quint32>(room, static_cast<quint32>(units));
    used_ = at + 4 + 2 * units;
    return units;
}

void TStatementPacket::Read(sqlite3_stmt* statement) {
    columns_.clear();
    used_ = 0;
    rowCount_ = 0;
    general_.reset();
    ahead_.Cancel();
    if (sqlite3_stmt_readonly(statement) && ReadOnePass(statement)) return;
    // Nothing was changed by the rows read so far: start again the general way.
    ahead_.Cancel();
    sqlite3_reset(statement);
    rows_.clear();
    data_ = nullptr;
    capacity_ = 0;
    used_ = 0;
    rowCount_ = 0;
    general_ = ReadSqliteResult(statement);
}

bool TStatementPacket::ReadOnePass(sqlite3_stmt* statement) {
    const int count = sqlite3_column_count(statement);
    columns_.reserve(count);
    for (int i = 0; i < count; ++i) {
        const SqlDeclaredType declared = declaredType(sqlite3_column_decltype(statement, i));
        if (!declared.Type) return false;
        SqlColumn column{QString::fromUtf8(sqlite3_column_name(statement, i)), *declared.Type, 0};
        if (column.Type == SqlFieldType::Text)
            column.Size = declared.Size > 0 ? declared.Size : SqlDefaultTextSize;
        columns_.append(std::move(column));
    }
    // The packet's head goes in front of the rows, and the answer's own bytes in front of it.
    Room(kMessageRoom + DataPacketHeadSize(Fields()));
    const qsizetype marks = (count + 7) / 8;
    SqlColumn* columns = columns_.data();
    const qsizetype rowsAt = used_;
    const bool compressAhead = TDeflateAhead::Wanted();
    qsizetype handedOn = rowsAt;
    bool helperAsked = false;
    while (StepSqlite(statement)) {
        const qsizetype rowAt = used_;
        std::memset(Room(marks), 0, static_cast<std::size_t>(marks));
        for (int i = 0; i < count; ++i) {
            // One look-up of the column per cell; the connection is this thread's alone.
            sqlite3_value* value = sqlite3_column_value(statement, i);
            const int storage = sqlite3_value_type(value);
            SqlColumn& column = columns[i];
            if (storage == SQLITE_NULL) {
                char& nullMarks = data_[rowAt + i / 8];
                nullMarks = static_cast<char>(nullMarks | (1 << (i % 8)));
            } else if (storage == SQLITE_TEXT && column.Type == SqlFieldType::Text) {
                // Most cells of a query are text: written here, without the call of the
                // general cell below.
                const unsigned char* text = sqlite3_value_text(value);
                const qsizetype units = PutUtf8Text(text, sqlite3_value_bytes(value));
                if (units > column.Size) column.Size = static_cast<int>(units);
            } else if (!AppendCell(statement, i, value, storage, column)) {
                return false;
            }
        }
        ++rowCount_;
        // Whole rows only: the helper may read them while the next ones are written.
        if (compressAhead && used_ - handedOn >= kAheadPiece) {
            if (ahead_.Active()) {
                ahead_.Publish(used_);
            } else if (!helperAsked && used_ - rowsAt >= kAheadFrom) {
                helperAsked = true;
                ahead_.Start(data_, rowsAt, used_);
            }
            handedOn = used_;
        }
    }
    return true;
}

// False when the value would change its column's type the general way.
bool TStatementPacket::AppendCell(sqlite3_stmt* statement, int index, sqlite3_value* value,
                                  int storage, SqlColumn& column) {
    const auto general = [&](TFieldType type) {
        QByteArray cell;
        AppendDataPacketCell(cell, type,
                             ConvertSqliteValue(SqliteRawValue(statement, index), column.Type));
        std::memcpy(Room(cell.size()), cell.constData(), static_cast<std::size_t>(cell.size()));
    };
    switch (column.Type) {
        case SqlFieldType::Integer: {
            if (storage != SQLITE_INTEGER) return false;
            const qint64 number = sqlite3_value_int64(value);
            if (number < std::numeric_limits<qint32>::min() ||
                number > std::numeric_limits<qint32>::max())
                return false;
            store<qint32>(Room(4), static_cast<qint32>(number));
            return true;
        }
        case SqlFieldType::Boolean:
            if (storage == SQLITE_INTEGER) {
                store<quint8>(Room(1), sqlite3_value_int64(value) != 0 ? 1 : 0);
            } else if (storage == SQLITE_FLOAT) {
                general(ftBoolean);
            } else {
                return false;
            }
            return true;
        case SqlFieldType::Float:
            if (storage != SQLITE_INTEGER && storage != SQLITE_FLOAT) return false;
            storeDouble(Room(8), sqlite3_value_double(value));
            return true;
        case SqlFieldType::DateTime:
            if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
                storeDouble(Room(8), sqlite3_value_double(value));
            } else if (storage == SQLITE_TEXT) {
                TDateTime parsed;
                if (!TryStrToDateTime(SqliteRawValue(statement, index).toString(), parsed))
                    return false;
                storeDouble(Room(8), parsed.Value);
            } else {
                return false;
            }
            return true;
        case SqlFieldType::Text: {
            qsizetype units = 0;
            if (storage == SQLITE_TEXT) {
                const unsigned char* text = sqlite3_value_text(value);
                units = PutUtf8Text(text, sqlite3_value_bytes(value));
            } else {
                const QString text =
                    ConvertSqliteValue(SqliteRawValue(statement, index), SqlFieldType::Text)
                        .toString();
                PutText(text);
                units = text.size();
            }
            column.Size = std::max(column.Size, static_cast<int>(units));
            return true;
        }
        case SqlFieldType::Blob:
            if (storage == SQLITE_BLOB) {
                const int bytes = sqlite3_value_bytes(value);
                char* at = Room(4 + qsizetype{bytes});
                store<quint32>(at, static_cast<quint32>(bytes));
                if (bytes > 0) {
                    std::memcpy(at + 4, sqlite3_value_blob(value), static_cast<std::size_t>(bytes));
                }
            } else {
                general(ftBlob);
            }
            return true;
    }
    return false;
}

TFieldDefList TStatementPacket::Fields() const {
    TFieldDefList fields;
    fields.reserve(static_cast<std::size_t>(columns_.size()));
    for (const SqlColumn& column : columns_)
        fields.push_back(ResultFieldOf(column, false));
    return fields;
}

QByteArray TStatementPacket::Finish() {
    if (general_) return ResultSetToPacket(*general_);
    ahead_.Finish(used_);
    QByteArray headed = std::move(rows_);
    rows_ = QByteArray();
    data_ = nullptr;
    capacity_ = 0;
    headed.resize(used_);
    // With some room: a text cell asks for the most it could take, twice its UTF-8 bytes.
    sizeHint = std::min(used_ + used_ / 4 + 4096, kMaxSizeHint);
    used_ = 0;
    headed.remove(0, kMessageRoom);  // an unshared array keeps the room in front of it
    return AssembleDataPacket(Fields(), rowCount_, std::move(headed));
}

QByteArray RelayQueryPacket(
    const std::function<std::optional<SqlResultSet>(const SqlStatementReader&)>& run) {
    TStatementPacket packet;
    const std::optional<SqlResultSet> answer =
        run([&packet](sqlite3_stmt* statement) { packet.Read(statement); });
    return answer ? ResultSetToPacket(*answer) : packet.Finish();
}

}  // namespace yb
