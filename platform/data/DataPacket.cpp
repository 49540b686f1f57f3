/*
 * Encodes and decodes data packets. A packet is an 8-byte header, then a body: field count, field
 * descriptors, row count and rows, each row being its null-mark bits followed by its non-null
 * cells, all little-endian; with the zlib flag the body follows as its plain length plus a deflate
 * stream. The writer and AssembleDataPacket build a body after reserved header bytes, and assemble
 * fills in or prepends the header. Reading runs packetBody, then readHead, then either decodes
 * every row or, in ScanDataPacket, checks each row and keeps its start so TDataPacketRows can
 * decode rows on demand.
 */
#include "platform/data/DataPacket.h"

#include "platform/win/Variants.h"

#include <QHash>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace yb {

namespace {

// Header layout, kHeaderSize bytes: these four magic bytes, a version byte, a flags byte in which
// only kFlagZlib is defined, and a 16-bit reserved word that must be zero.
constexpr char kMagic[4] = {'Y', 'B', 'D', 'P'};
constexpr quint8 kVersion = 1;
constexpr quint8 kFlagZlib = 0x01;
constexpr qsizetype kHeaderSize = 8;
// zlib can't expand its input by more than about 1032:1.
constexpr qint64 kMaxInflateRatio = 1040;
// Cap on a plain body, 1 GiB; the static_assert keeps DataPacketMaxBodySize within it, and
// ScanDataPacket clamps to it because row starts are kept as quint32.
constexpr qint64 kMaxBodySize = qint64(1) << 30;
static_assert(DataPacketMaxBodySize <= kMaxBodySize);
// Name length (2), at least one unit (2), type (1), attributes (1), size (4).
constexpr qsizetype kMinFieldBytes = 10;
// The only defined attribute bit; readHead rejects a descriptor with any other bit set.
constexpr quint8 kAttrRequired = 0x01;

// The offset is absolute (the reader's base plus its position), so the message points at the byte
// where the problem starts.
[[noreturn]] void fail(const QString& what, qsizetype offset) {
    throw EDataPacketError(
        QStringLiteral("Invalid data packet: %1 at byte %2").arg(what).arg(offset));
}

// ---------------------------------------------------------------------------------------
// Writing

void putBytes(QByteArray& out, const void* data, qsizetype size) {
    if (size == 0) return;  // an empty text may have no data at all: memcpy needs a pointer
    const qsizetype at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, static_cast<std::size_t>(size));
}

template <typename T>
void put(QByteArray& out, T value) {
    // Values are written little-endian whatever the host order; Reader::get mirrors this with
    // qFromLittleEndian.
    const T le = qToLittleEndian(value);
    putBytes(out, &le, sizeof le);
}

// A double goes as its IEEE bit pattern in a little-endian 64-bit word, the bits moved through
// memcpy.
void putDouble(QByteArray& out, double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put<quint64>(out, bits);
}

void putUtf16(QByteArray& out, QStringView text) {
    // On a little-endian host QString's UTF-16 storage already matches the wire form and is copied
    // in one block; otherwise each unit is written swapped.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        putBytes(out, text.utf16(), text.size() * 2);
    } else {
        for (const QChar c : text)
            put<quint16>(out, c.unicode());
    }
}

// A text is a 32-bit count of UTF-16 code units (not bytes) followed by the units; an empty text
// writes only the 4-byte zero count.
void putText(QByteArray& out, QStringView text) {
    put<quint32>(out, static_cast<quint32>(text.size()));
    putUtf16(out, text);
}

// Descriptor: 16-bit name length in units, the name, type byte, attributes byte and 32-bit size; a
// negative Size is written as 0. With a one-unit name this takes 10 bytes, the kMinFieldBytes that
// readHead counts on.
void putField(QByteArray& out, const TFieldDef& def) {
    put<quint16>(out, static_cast<quint16>(def.Name.size()));
    putUtf16(out, def.Name);
    put<quint8>(out, def.DataType);
    put<quint8>(out, def.Required ? kAttrRequired : 0);
    put<quint32>(out, static_cast<quint32>(std::max(def.Size, 0)));
}

void checkFields(const TFieldDefList& fields) {
    // Keeps the field count times kMinFieldBytes within 32 bits, matching the proportion check
    // readHead makes on a quint32 count.
    if (fields.size() > std::numeric_limits<quint32>::max() / kMinFieldBytes) {
        throw EDataPacketError(QStringLiteral("Too many fields for a data packet"));
    }
    QHash<QString, int> seen;
    // The same rules readHead enforces on reading: non-empty names whose length fits 16 bits,
    // known types, and no two names equal after case folding ('Code' and 'CODE' collide). A writer
    // therefore can't produce a head its own reader rejects.
    for (const TFieldDef& def : fields) {
        if (def.Name.isEmpty() || def.Name.size() > std::numeric_limits<quint16>::max()) {
            throw EDataPacketError(QStringLiteral("Invalid field name '%1'").arg(def.Name));
        }
        if (!IsKnownFieldType(def.DataType)) {
            throw EDataPacketError(QStringLiteral("Field '%1' has an unknown type").arg(def.Name));
        }
        if (seen.contains(def.Name.toCaseFolded())) {
            throw EDataPacketError(QStringLiteral("Duplicate field name '%1'").arg(def.Name));
        }
        seen.insert(def.Name.toCaseFolded(), 0);
    }
}

// Writes one non-null cell already in the stored form of `type`.
void putCell(QByteArray& out, TFieldType type, const QVariant& value) {
    // Callers pass a value HasStoredForm accepts or one ConvertFieldValue produced, so the text
    // and blob cases take the QString or QByteArray straight from the variant's storage.
    switch (type) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo: {
            const QString* text = static_cast<const QString*>(value.constData());
            putText(out, *text);
            return;
        }
        case ftSmallint:
            put<qint16>(out, static_cast<qint16>(value.toInt()));
            return;
        case ftWord:
            put<quint16>(out, static_cast<quint16>(value.toInt()));
            return;
        case ftInteger:
        case ftAutoInc:
            put<qint32>(out, value.toInt());
            return;
        case ftLargeint:
            put<qint64>(out, value.toLongLong());
            return;
        case ftBoolean:
            put<quint8>(out, value.toBool() ? 1 : 0);
            return;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            putDouble(out, value.toDouble());
            return;
        // A date is the TDateTime Value converted to qint32 (fraction dropped), a time the
        // milliseconds of the day from SplitDateTime, a date-time the full double.
        case ftDate:
            put<qint32>(out, static_cast<qint32>(value.value<TDateTime>().Value));
            return;
        case ftTime:
            put<qint32>(out, SplitDateTime(value.value<TDateTime>()).MSecOfDay);
            return;
        case ftDateTime:
            putDouble(out, value.value<TDateTime>().Value);
            return;
        case ftBlob: {
            const QByteArray* bytes = static_cast<const QByteArray*>(value.constData());
            // A blob is its 32-bit byte length followed by the raw bytes.
            put<quint32>(out, static_cast<quint32>(bytes->size()));
            out.append(*bytes);
            return;
        }
        // ftUnknown writes nothing; scanWidths gives it width 0 and readCell reads nothing for it,
        // so such a cell takes no bytes.
        case ftUnknown:
            break;
    }
}

// Cell i of a row whose null marks start at bitmapAt.
void putValue(QByteArray& out, qsizetype bitmapAt, qsizetype i, TFieldType type,
              const QVariant& raw) {
    // A Null or Empty value only sets its bit, bit i%8 of mark byte i/8 (field 10 is bit 2 of the
    // second byte), and writes no cell bytes.
    if (VarIsNullOrEmpty(raw)) {
        out[bitmapAt + i / 8] = static_cast<char>(out[bitmapAt + i / 8] | (1 << (i % 8)));
    } else if (HasStoredForm(type, raw)) {
        putCell(out, type, raw);
    } else {
        putCell(out, type, ConvertFieldValue(type, raw));
    }
}

// The null marks of a row, all clear; answers where they are.
qsizetype putNullMarks(QByteArray& out, const TFieldDefList& fields) {
    const qsizetype bitmapAt = out.size();
    // One bit per field rounded up to whole bytes (9 fields take 2), zeroed so that every field
    // starts out non-null.
    out.append((static_cast<qsizetype>(fields.size()) + 7) / 8, '\0');
    return bitmapAt;
}

// values must point at fields.size() variants; addRow has already compared the span's size with
// the field count.
void putRow(QByteArray& out, const TFieldDefList& fields, const QVariant* values) {
    const qsizetype bitmapAt = putNullMarks(out, fields);
    for (std::size_t i = 0; i < fields.size(); ++i)
        putValue(out, bitmapAt, qsizetype(i), fields[i].DataType, values[i]);
}

// The bytes of a text are UTF-16LE in both packets: copied as they are.
void putRawRow(QByteArray& out, const TFieldDefList& fields, const TRawDataCell* cells) {
    const qsizetype bitmapAt = putNullMarks(out, fields);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const TRawDataCell& cell = cells[i];
        const TFieldType type = fields[i].DataType;
        // A non-text raw cell already holds a variant and goes the ordinary way.
        if (!cell.IsText) {
            putValue(out, bitmapAt, qsizetype(i), type, cell.Value);
        } else if (IsTextFieldType(type)) {
            // Length and units in one step: a copy's rows are mostly short texts.
            const qsizetype units = cell.Utf16.size() / 2;
            // units is the byte count halved, so the cell's Utf16 bytes are taken as whole UTF-16
            // units.
            const quint32 length = qToLittleEndian(static_cast<quint32>(units));
            const qsizetype at = out.size();
            // One resize makes room for the 4-byte length and the units, then both are copied into
            // the new tail.
            out.resize(at + 4 + units * 2);
            char* to = out.data() + at;
            std::memcpy(to, &length, 4);
            std::memcpy(to + 4, cell.Utf16.data(), static_cast<std::size_t>(units) * 2);
        } else {
            // A text cell under a non-text field is decoded to a QString and converted like any
            // other value.
            putValue(out, bitmapAt, qsizetype(i), type, cell.Text());
        }
    }
}

// compressBound gives the worst-case deflated size, so one compress2 call fits; the buffer is then
// cut to the size compress2 reports.
QByteArray compressBody(QByteArrayView body) {
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(body.data()),
                             static_cast<uLong>(body.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) throw EDataPacketError(QStringLiteral("Compressing the data packet failed"));
    out.resize(static_cast<qsizetype>(size));
    return out;
}

void putHeader(QByteArray& out, bool zlib) {
    putBytes(out, kMagic, 4);
    put<quint8>(out, kVersion);
    put<quint8>(out, zlib ? kFlagZlib : 0);
    put<quint16>(out, 0);
}

// A body written after kHeaderSize reserved bytes, made the packet: the header goes into the
// reserved bytes (no copy of the body) or in front of the compressed body.
QByteArray assemble(QByteArray headed, TPacketCompression compression) {
    // headed is kHeaderSize placeholder bytes followed by the body; the size cap applies to the
    // plain body, before any compression.
    const QByteArrayView body = QByteArrayView(headed).sliced(kHeaderSize);
    if (body.size() > kMaxBodySize) {
        throw EDataPacketError(QStringLiteral("The data packet is too large"));
    }
    // Uncompressed: the header overwrites the placeholder in place and the same buffer is the
    // packet.
    if (compression != TPacketCompression::Zlib) {
        QByteArray header;
        putHeader(header, false);
        std::memcpy(headed.data(), header.constData(), kHeaderSize);
        return headed;
    }
    // Compressed: the header with the zlib flag, the plain body's length as 32 bits (which
    // inflateBody checks), then the deflate stream; the placeholder bytes are not carried over.
    const QByteArray deflated = compressBody(body);
    QByteArray out;
    out.reserve(kHeaderSize + 4 + deflated.size());
    putHeader(out, true);
    put<quint32>(out, static_cast<quint32>(body.size()));
    out.append(deflated);
    return out;
}

// ---------------------------------------------------------------------------------------
// Reading

class Reader {
public:
    // base is the absolute offset of data within the packet or the inflated body, so offset()
    // reports positions there even when only one row's range is read.
    Reader(const char* data, qsizetype size, qsizetype base)
        : begin_(data), p_(data), end_(data + size), base_(base) {}

    qsizetype left() const { return end_ - p_; }
    qsizetype offset() const { return base_ + (p_ - begin_); }
    bool atEnd() const { return p_ == end_; }

    // Refuses a negative size as well as one past the end, so a length taken from the packet can't
    // move the reader backwards.
    void need(qsizetype bytes, const char* what) const {
        if (bytes < 0 || bytes > left())
            fail(QStringLiteral("%1 runs past the end").arg(QLatin1String(what)), offset());
    }

    template <typename T>
    T get(const char* what) {
        need(sizeof(T), what);
        T value;
        std::memcpy(&value, p_, sizeof(T));
        p_ += sizeof(T);
        return qFromLittleEndian(value);
    }

    double getDouble(const char* what) {
        const quint64 bits = get<quint64>(what);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    QString getUtf16(qsizetype units, const char* what) {
        QString text;
        getUtf16Into(text, units, what);
        return text;
    }
    // Into `text`, in its own storage while that is not shared and has the room.
    void getUtf16Into(QString& text, qsizetype units, const char* what) {
        // The length is checked before resize, so a bad length fails before any allocation.
        need(units * 2, what);
        text.resize(units);
        if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
            std::memcpy(text.data(), p_, static_cast<std::size_t>(units) * 2);
        } else {
            qFromLittleEndian<quint16>(p_, units, text.data());
        }
        p_ += units * 2;
    }

    QByteArray getBytes(qsizetype size, const char* what) {
        need(size, what);
        // The blob gets its own copy of the bytes, apart from the body buffer.
        QByteArray bytes(p_, size);
        p_ += size;
        return bytes;
    }

    // Where the reader is, to come back to it.
    const char* position() const { return p_; }
    // Callers pass only positions inside this reader's range, taken from position() or from
    // scanRow's bounds-checked pointer.
    void rewind(const char* at) { p_ = at; }

    // Returns a pointer into the data, not a copy, once size bytes are known to remain; used for
    // the magic, the null marks and cells that are only passed over.
    const char* take(qsizetype size, const char* what) {
        need(size, what);
        const char* at = p_;
        p_ += size;
        return at;
    }

private:
    const char* begin_;
    const char* p_;
    const char* end_;
    qsizetype base_;
};

// A cell read: appended to a vector, constructed in place, or put into one variant.
template <class... A>
void putRead(std::vector<QVariant>* cells, A&&... value) {
    // A null cells pointer means the cell is only being checked, so the value is dropped.
    if (cells != nullptr) cells->emplace_back(std::forward<A>(value)...);
}
template <class... A>
void putRead(QVariant* cell, A&&... value) {
    if (cell != nullptr) *cell = QVariant(std::forward<A>(value)...);
}
// The value of type T that `cell` holds, to write over in place, as QVariant::data() gives
// it. Such a value lives inside the variant and is never shared, so data()'s detach check
// (a call into Qt for every cell) is not needed.
template <class T>
T& heldValue(QVariant& cell) {
    // The static_assert admits only types stored inside the variant itself rather than in shared
    // storage, which is what lets the detach be skipped.
    static_assert(QVariant::Private::CanUseInternalSpace<T>);
    QVariant::Private& held = cell.data_ptr();
    held.is_null = false;  // what data() does too: the caller writes a value
    return *reinterpret_cast<T*>(&held.data.data);
}

// An integer into a variant that holds one already is set in place.
void putRead(QVariant* cell, int value) {
    if (cell == nullptr) return;
    // The variant's int slot is reused when the previous row left an int there; anything else is
    // replaced by a new variant.
    if (VarTypeId(*cell) == QMetaType::Int)
        heldValue<int>(*cell) = value;
    else
        *cell = QVariant(value);
}

// The string a text cell is read into: a new one at the end of `cells`, or the one `cell`
// holds already (its storage reused row after row).
QString& putText(std::vector<QVariant>* cells) {
    // Constructs a default QString variant at the end of the vector and hands back its string to
    // be filled.
    return *static_cast<QString*>(cells->emplace_back(QMetaType::fromType<QString>()).data());
}
QString& putText(QVariant* cell) {
    // A cell holding anything but a QString is first made an empty QString; heldValue then hands
    // out the string without the detach check.
    if (VarTypeId(*cell) != QMetaType::QString) *cell = QVariant(QMetaType::fromType<QString>());
    return heldValue<QString>(*cell);
}

// Reads one non-null cell into `cells` (see putRead); with no `cells` the cell is only
// checked and passed over.
template <class Out>
void readCell(Reader& in, TFieldType type, Out* cells) {
    switch (type) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo: {
            const quint32 units = in.get<quint32>("text length");
            // Compared in 64 bits before units*2 is formed, so a length of 0xFFFFFFFF fails here;
            // with 10 bytes left at most 5 units pass.
            if (units > static_cast<quint64>(in.left()) / 2) {
                fail(QStringLiteral("text runs past the end"), in.offset());
            }
            // With no output only the bounds are checked and the text's bytes are skipped.
            if (cells == nullptr) {
                in.take(static_cast<qsizetype>(units) * 2, "text");
            } else {
                in.getUtf16Into(putText(cells), static_cast<qsizetype>(units), "text");
            }
            return;
        }
        case ftSmallint: {
            const qint16 n = in.get<qint16>("small integer");
            putRead(cells, int(n));
            return;
        }
        case ftWord: {
            const quint16 n = in.get<quint16>("word");
            putRead(cells, int(n));
            return;
        }
        case ftInteger:
        case ftAutoInc: {
            const qint32 n = in.get<qint32>("integer");
            putRead(cells, int(n));
            return;
        }
        case ftLargeint: {
            const qint64 n = in.get<qint64>("large integer");
            putRead(cells, qlonglong(n));
            return;
        }
        case ftBoolean: {
            const quint8 b = in.get<quint8>("boolean");
            // Only 0 and 1 are valid; the offset points back at the byte just read.
            if (b > 1) fail(QStringLiteral("boolean value %1").arg(b), in.offset() - 1);
            putRead(cells, b == 1);
            return;
        }
        case ftFloat:
        case ftCurrency:
        case ftBCD: {
            const double d = in.getDouble("float");
            putRead(cells, d);
            return;
        }
        case ftDate: {
            // A date or date-time that IsValidDateTime refuses raises; a time must lie in [0,
            // MSecsPerDay) and is held as a TDateTime on day 0.
            const TDateTime date(in.get<qint32>("date"));
            if (!IsValidDateTime(date))
                fail(QStringLiteral("无效的日期时间 %1").arg(date.Value), in.offset() - 4);
            putRead(cells, QVariant::fromValue(date));
            return;
        }
        case ftTime: {
            const qint32 ms = in.get<qint32>("time");
            if (ms < 0 || ms >= MSecsPerDay) {
                fail(QStringLiteral("time of day %1").arg(ms), in.offset() - 4);
            }
            putRead(cells, QVariant::fromValue(JoinDateTime(0, ms)));
            return;
        }
        case ftDateTime: {
            const double days = in.getDouble("date-time");
            if (!IsValidDateTime(TDateTime(days)))
                fail(QStringLiteral("无效的日期时间 %1").arg(days), in.offset() - 8);
            putRead(cells, QVariant::fromValue(TDateTime(days)));
            return;
        }
        case ftBlob: {
            const quint32 size = in.get<quint32>("blob length");
            // Compared in 64 bits against the bytes left, before the length is used to copy or
            // skip.
            if (size > static_cast<quint64>(in.left())) {
                fail(QStringLiteral("blob runs past the end"), in.offset());
            }
            if (cells == nullptr) {
                in.take(static_cast<qsizetype>(size), "blob");
            } else {
                putRead(cells, in.getBytes(static_cast<qsizetype>(size), "blob"));
            }
            return;
        }
        case ftUnknown:
            break;
    }
    // ftUnknown reads no bytes but still puts an empty value, so a row keeps one cell per field.
    putRead(cells);
}

// One row: its null marks, then its cells (see readCell).
void readRow(Reader& in, const std::vector<TFieldType>& types, std::vector<QVariant>* cells) {
    const auto fieldCount = static_cast<quint32>(types.size());
    const qsizetype bitmapBytes = (qsizetype(fieldCount) + 7) / 8;
    const auto* nulls = reinterpret_cast<const quint8*>(in.take(bitmapBytes, "null marks"));
    // Padding bits above the last field must be zero: with 10 fields the last byte may use bits 0
    // and 1 only, so nulls[1] >> 2 must be 0.
    if (fieldCount % 8 != 0 && (nulls[bitmapBytes - 1] >> (fieldCount % 8)) != 0) {
        fail(QStringLiteral("null mark of a field that doesn't exist"), in.offset() - 1);
    }
    for (quint32 i = 0; i < fieldCount; ++i) {
        if (nulls[i / 8] & (1u << (i % 8))) {
            // A null cell is an invalid QVariant, and it takes no bytes after the marks.
            if (cells != nullptr) cells->emplace_back();  // invalid: Null
        } else {
            readCell(in, types[i], cells);
        }
    }
}

// How a row scan passes over a cell of each field: text and blobs by their length, cells of
// a fixed width by that width; the others (with values to check) are read by readCell.
constexpr qint8 kScanText = -1;
// Negative entries mark the kinds without a fixed width; zero or more is the byte count to skip.
constexpr qint8 kScanBlob = -2;
constexpr qint8 kScanChecked = -3;

// One entry per field, in field order, worked out once per scan so scanRow can look up each cell's
// width.
std::vector<qint8> scanWidths(const std::vector<TFieldType>& types) {
    std::vector<qint8> widths;
    widths.reserve(types.size());
    for (const TFieldType type : types) {
        switch (type) {
            case ftString:
            case ftWideString:
            case ftMemo:
            case ftWideMemo:
                widths.push_back(kScanText);
                break;
            case ftBlob:
                widths.push_back(kScanBlob);
                break;
            case ftSmallint:
            case ftWord:
                widths.push_back(2);
                break;
            case ftInteger:
            case ftAutoInc:
                widths.push_back(4);
                break;
            case ftLargeint:
            case ftFloat:
            case ftCurrency:
            case ftBCD:
                widths.push_back(8);
                break;
            case ftUnknown:
                // An unknown field's cell takes no bytes.
                widths.push_back(0);
                break;
            // The remaining types, such as booleans and the date and time types, have values to
            // check, so readCell reads them.
            default:
                widths.push_back(kScanChecked);
                break;
        }
    }
    return widths;
}

// Passes over one row as readRow(in, types, nullptr) does; false (the reader anywhere in the
// row) where that would raise, so that readRow can raise it with its own words.
bool scanRow(Reader& in, const std::vector<TFieldType>& types, const std::vector<qint8>& widths) {
    const auto fieldCount = static_cast<quint32>(types.size());
    const qsizetype bitmapBytes = (qsizetype(fieldCount) + 7) / 8;
    // The marks are bounds-checked before they are dereferenced.
    if (in.left() < bitmapBytes) return false;
    const auto* nulls = reinterpret_cast<const quint8*>(in.position());
    if (fieldCount % 8 != 0 && (nulls[bitmapBytes - 1] >> (fieldCount % 8)) != 0) return false;
    // The scan moves a raw pointer bounded by end instead of the reader, syncing the reader only
    // around readCell and at the end.
    const char* p = in.position() + bitmapBytes;
    const char* const end = p + (in.left() - bitmapBytes);
    for (quint32 i = 0; i < fieldCount; ++i) {
        if (nulls[i / 8] & (1u << (i % 8))) continue;
        const qint8 width = widths[i];
        if (width >= 0) {
            // A fixed-width cell is passed over only when the bytes before end hold it whole.
            if (end - p < width) return false;
            p += width;
            continue;
        }
        if (width == kScanChecked) {
            // A cell that fails its check raises from readCell itself, with readCell's own
            // message.
            in.rewind(p);
            readCell<QVariant>(in, types[i], nullptr);
            p = in.position();
            continue;
        }
        if (end - p < 4) return false;
        const quint32 length = qFromLittleEndian<quint32>(p);
        p += 4;
        // A text takes 2 bytes a unit, computed in 64 bits so a huge length can't wrap: a 3-unit
        // text needs 6 bytes after its 4-byte length.
        const quint64 bytes = width == kScanText ? quint64{length} * 2 : quint64{length};
        if (bytes > static_cast<quint64>(end - p)) return false;
        p += bytes;
    }
    in.rewind(p);
    return true;
}

// The rows of a body checked and passed over; answers where each starts.
std::vector<quint32> scanRows(Reader& in, const std::vector<TFieldType>& types, quint32 count) {
    const std::vector<qint8> widths = scanWidths(types);
    std::vector<quint32> starts;
    starts.reserve(count);
    // Each row's absolute start is saved before it is passed over; if the fast scan refuses the
    // row, readRow reruns it from its start to raise the precise error.
    for (quint32 row = 0; row < count; ++row) {
        starts.push_back(static_cast<quint32>(in.offset()));
        const char* const rowAt = in.position();
        if (!scanRow(in, types, widths)) {
            in.rewind(rowAt);
            readRow(in, types, nullptr);
        }
    }
    return starts;
}

QByteArray inflateBody(Reader& in, qint64 maxBodySize) {
    // The plain length must be within the cap and at most kMaxInflateRatio times the compressed
    // bytes: 100 compressed bytes allow at most 104000, so a small packet can't claim a huge
    // buffer.
    const quint32 size = in.get<quint32>("body length");
    const qsizetype deflatedSize = in.left();
    if (size > maxBodySize || qint64(size) > deflatedSize * kMaxInflateRatio) {
        fail(QStringLiteral("body length %1 out of proportion").arg(size), in.offset() - 4);
    }
    const char* deflated = in.take(deflatedSize, "compressed body");
    // The output buffer is exactly the declared plain size.
    QByteArray body(static_cast<qsizetype>(size), Qt::Uninitialized);

    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) throw EDataPacketError(QStringLiteral("Inflating failed"));
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated));
    zs.avail_in = static_cast<uInt>(deflatedSize);
    zs.next_out = reinterpret_cast<Bytef*>(body.data());
    zs.avail_out = static_cast<uInt>(size);
    // A single Z_FINISH call into the exact-size buffer; the body is accepted only when the stream
    // ends, fills the buffer exactly and uses all its input, so a shorter or longer stream or
    // trailing bytes fail.
    const int rc = inflate(&zs, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && zs.avail_out == 0 && zs.avail_in == 0;
    // Releases zlib's state before the result is judged, so fail's throw leaves nothing allocated.
    inflateEnd(&zs);
    if (!whole)
        fail(QStringLiteral("compressed body does not inflate to %1 bytes").arg(size),
             kHeaderSize + 4);
    return body;
}

// The fields and the row count of a body; every count checked against the bytes left.
struct TBodyHead {
    TFieldDefList Fields;
    // The field types in order, kept apart for readRow and scanWidths.
    std::vector<TFieldType> Types;
    quint32 RowCount = 0;
};

TBodyHead readHead(Reader& in) {
    TBodyHead head;
    const quint32 fieldCount = in.get<quint32>("field count");
    // Each descriptor takes at least kMinFieldBytes, so with 95 bytes left at most 9 fields can
    // pass; this also bounds the reserve below.
    if (fieldCount > static_cast<quint64>(in.left()) / kMinFieldBytes) {
        fail(QStringLiteral("field count %1 out of proportion").arg(fieldCount), in.offset() - 4);
    }
    head.Fields.reserve(fieldCount);
    QHash<QString, int> seen;
    for (quint32 i = 0; i < fieldCount; ++i) {
        // The descriptor's start, reported by both the empty-name and the duplicate-name errors.
        const qsizetype at = in.offset();
        const quint16 nameUnits = in.get<quint16>("field name length");
        if (nameUnits == 0) fail(QStringLiteral("empty field name"), at);
        TFieldDef def;
        def.Name = in.getUtf16(nameUnits, "field name");
        const quint8 type = in.get<quint8>("field type");
        if (!IsKnownFieldType(type))
            fail(QStringLiteral("unknown field type %1").arg(type), in.offset() - 1);
        def.DataType = static_cast<TFieldType>(type);
        const quint8 attributes = in.get<quint8>("field attributes");
        if ((attributes & ~kAttrRequired) != 0)
            fail(QStringLiteral("unknown field attributes"), in.offset() - 1);
        def.Required = (attributes & kAttrRequired) != 0;
        const quint32 size = in.get<quint32>("field size");
        // TFieldDef::Size is an int, so larger sizes are refused.
        if (size > quint32(std::numeric_limits<int>::max()))
            fail(QStringLiteral("field size %1").arg(size), in.offset() - 4);
        def.Size = static_cast<int>(size);
        // Names are compared case-folded, as checkFields does when writing.
        const QString key = def.Name.toCaseFolded();
        if (seen.contains(key)) fail(QStringLiteral("duplicate field name '%1'").arg(def.Name), at);
        seen.insert(key, 0);
        head.Fields.push_back(std::move(def));
    }

    const quint32 rowCount = in.get<quint32>("row count");
    // bitmapBytes is the least a row takes: 12 fields give 2 bytes, so 100 bytes left allow at
    // most 50 rows; rows without fields would take no bytes at all and are refused.
    const qsizetype bitmapBytes = (qsizetype(fieldCount) + 7) / 8;
    // Every row takes its null marks, so every cell at least one bit; and no packet holds
    // more cells than the cap, whatever its bytes.
    if (rowCount > 0 && (fieldCount == 0 || rowCount > quint64(in.left()) / bitmapBytes ||
                         quint64(rowCount) * fieldCount > DataPacketMaxCells)) {
        fail(QStringLiteral("row count %1 out of proportion").arg(rowCount), in.offset() - 4);
    }
    head.RowCount = rowCount;
    head.Types.reserve(fieldCount);
    for (const TFieldDef& def : head.Fields)
        head.Types.push_back(def.DataType);
    return head;
}

void checkEnd(const Reader& in) {
    if (!in.atEnd())
        fail(QStringLiteral("%1 bytes after the last row").arg(in.left()), in.offset());
}

// Decodes every row into one flat, row-major vector of RowCount times the field count cells; the
// reserve is bounded by readHead's checks.
TDataPacketTable decodeBody(Reader& in) {
    TBodyHead head = readHead(in);
    TDataPacketTable table;
    table.RowCount = head.RowCount;
    table.Cells.reserve(static_cast<std::size_t>(head.RowCount) * head.Types.size());
    for (quint32 row = 0; row < head.RowCount; ++row)
        readRow(in, head.Types, &table.Cells);
    // Bytes left after the declared rows make the packet invalid.
    checkEnd(in);
    table.Fields = std::move(head.Fields);
    return table;
}

// The plain body of a packet (the header checked): the packet's own bytes after the header
// when it is not compressed.
QByteArray packetBody(const QByteArray& packet, qint64 maxBodySize, qsizetype& bodyAt) {
    Reader header(packet.constData(), packet.size(), 0);
    const char* magic = header.take(4, "magic");
    if (std::memcmp(magic, kMagic, 4) != 0) fail(QStringLiteral("wrong magic"), 0);
    const quint8 version = header.get<quint8>("version");
    if (version != kVersion) fail(QStringLiteral("unsupported version %1").arg(version), 4);
    const quint8 flags = header.get<quint8>("flags");
    if ((flags & ~kFlagZlib) != 0) fail(QStringLiteral("unknown flags"), 5);
    // The header fields sit at fixed offsets: version at 4, flags at 5, reserved word at 6.
    if (header.get<quint16>("reserved") != 0) fail(QStringLiteral("reserved bytes not zero"), 6);
    // Uncompressed: the body is the packet itself from bodyAt = kHeaderSize, with no copy; the cap
    // is checked against the bytes after the header.
    if ((flags & kFlagZlib) == 0) {
        if (header.left() > maxBodySize) fail(QStringLiteral("body too large"), kHeaderSize);
        bodyAt = kHeaderSize;
        return packet;
    }
    // Compressed: a new buffer that starts with the body, so bodyAt is 0 and later offsets are
    // relative to the inflated body; its limit is no more than kMaxBodySize.
    bodyAt = 0;
    return inflateBody(header, std::min(maxBodySize, kMaxBodySize));
}

}  // namespace

// Writes the body's head at once with a zero row count and remembers where that count sits so that
// Finish can set it; rows are appended after it.
TDataPacketWriter::TDataPacketWriter(TFieldDefList fields) : fields_(std::move(fields)) {
    checkFields(fields_);
    // The reserved bytes let assemble write the header in place when the packet is not compressed.
    body_.fill('\0', kHeaderSize);  // the header's place
    put<quint32>(body_, static_cast<quint32>(fields_.size()));
    for (const TFieldDef& def : fields_)
        putField(body_, def);
    rowCountOffset_ = body_.size();
    put<quint32>(body_, 0);
}

template <class Put>
void TDataPacketWriter::addRow(std::size_t cellCount, Put&& putCells) {
    // Every check comes before any byte of the row is written.
    if (finished_) throw EDataPacketError(QStringLiteral("The data packet is already finished"));
    if (cellCount != fields_.size()) {
        throw EDataPacketError(
            QStringLiteral("A row of %1 values for %2 fields").arg(cellCount).arg(fields_.size()));
    }
    // A row with no fields would have no marks and no bytes, which readHead refuses on reading, so
    // it is refused here too.
    if (fields_.empty()) throw EDataPacketError(QStringLiteral("A row without fields"));
    if (rowCount_ == std::numeric_limits<quint32>::max()) {
        throw EDataPacketError(QStringLiteral("Too many rows for a data packet"));
    }
    const qsizetype mark = body_.size();
    try {
        putCells();
    } catch (...) {
        body_.truncate(mark);  // a failed row leaves nothing behind
        throw;
    }
    ++rowCount_;
}

void TDataPacketWriter::AddRow(std::span<const QVariant> values) {
    addRow(values.size(), [&] { putRow(body_, fields_, values.data()); });
}

QString TRawDataCell::Text() const {
    QString text(Utf16.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(Utf16.data(), text.size(), text.data());
    return text;
}

void TDataPacketWriter::AddRow(std::span<const TRawDataCell> cells) {
    addRow(cells.size(), [&] { putRawRow(body_, fields_, cells.data()); });
}

void TDataPacketWriter::AddRow(std::initializer_list<QVariant> values) {
    AddRow(std::span<const QVariant>(values.begin(), values.size()));
}

// Finish can run once: the buffer is moved into the packet, and finished_ then makes addRow and
// Finish raise.
QByteArray TDataPacketWriter::Finish(TPacketCompression compression) {
    if (finished_) throw EDataPacketError(QStringLiteral("The data packet is already finished"));
    finished_ = true;
    // Sets the real row count at the offset saved by the constructor.
    const quint32 count = qToLittleEndian(static_cast<quint32>(rowCount_));
    std::memcpy(body_.data() + rowCountOffset_, &count, sizeof count);
    return assemble(std::move(body_), compression);
}

void AppendDataPacketCell(QByteArray& rows, TFieldType type, const QVariant& value) {
    // Appends one non-null cell's bytes, with no null mark, for callers that build their rows
    // themselves for AssembleDataPacket.
    putCell(rows, type, HasStoredForm(type, value) ? value : ConvertFieldValue(type, value));
}

namespace {

// A packet's head: the header's place, the fields and the row count, with room for `rows`
// more bytes.
QByteArray packetHead(const TFieldDefList& fields, qsizetype rowCount, qsizetype rows) {
    checkFields(fields);
    if (rowCount > 0 && fields.empty())
        throw EDataPacketError(QStringLiteral("A row without fields"));
    if (rowCount > qsizetype{std::numeric_limits<quint32>::max()})
        throw EDataPacketError(QStringLiteral("Too many rows for a data packet"));
    QByteArray body(kHeaderSize, '\0');  // the header's place
    // Reserves about 32 bytes per descriptor besides the header, the two 4-byte counts and the
    // rows' bytes.
    body.reserve(kHeaderSize + 8 + rows + static_cast<qsizetype>(fields.size()) * 32);
    put<quint32>(body, static_cast<quint32>(fields.size()));
    for (const TFieldDef& def : fields)
        putField(body, def);
    put<quint32>(body, static_cast<quint32>(rowCount));
    return body;
}

}  // namespace

QByteArray AssembleDataPacket(const TFieldDefList& fields, qsizetype rowCount,
                              QByteArrayView rows) {
    // rows must already be whole encoded rows, null marks included, matching fields and rowCount;
    // only the head is checked here.
    QByteArray body = packetHead(fields, rowCount, rows.size());
    body.append(rows);
    return assemble(std::move(body), TPacketCompression::None);
}

// Counts the bytes packetHead writes: two fields named 'Id' and 'Name' give 16 + (2+4+6) + (2+8+6)
// = 44.
qsizetype DataPacketHeadSize(const TFieldDefList& fields) {
    qsizetype size = kHeaderSize + 4 + 4;
    for (const TFieldDef& def : fields)
        size += 2 + 2 * def.Name.size() + 1 + 1 + 4;
    return size;
}

QByteArray AssembleDataPacket(const TFieldDefList& fields, qsizetype rowCount,
                              QByteArray&& headed) {
    // headed must begin with DataPacketHeadSize(fields) bytes of room before its rows; the head is
    // copied over that room, and then assemble writes the header into its first bytes.
    const QByteArray head = packetHead(fields, rowCount, 0);
    if (headed.size() < head.size())
        throw EDataPacketError(QStringLiteral("No room for the data packet's head"));
    std::memcpy(headed.data(), head.constData(), static_cast<std::size_t>(head.size()));
    return assemble(std::move(headed), TPacketCompression::None);
}

QByteArray EncodeDataPacket(const TDataPacketTable& table, TPacketCompression compression) {
    const std::size_t width = table.Fields.size();
    // Cells are row-major, RowCount rows of Fields.size() cells each; any other total is refused
    // before writing begins.
    if (table.Cells.size() != width * static_cast<std::size_t>(table.RowCount)) {
        throw EDataPacketError(QStringLiteral("The table's cells don't match its rows"));
    }
    TDataPacketWriter writer(table.Fields);
    for (qsizetype row = 0; row < table.RowCount; ++row) {
        writer.AddRow(
            std::span<const QVariant>(table.Cells.data() + row * qsizetype(width), width));
    }
    return writer.Finish(compression);
}

TDataPacketTable DecodeDataPacket(QByteArrayView packet, qint64 maxBodySize) {
    // The bytes are only read here: no copy of an uncompressed packet is made.
    const QByteArray view = QByteArray::fromRawData(packet.data(), packet.size());
    qsizetype bodyAt = 0;
    const QByteArray body = packetBody(view, maxBodySize, bodyAt);
    Reader in(body.constData() + bodyAt, body.size() - bodyAt, bodyAt);
    return decodeBody(in);
}

TDataPacketRows ScanDataPacket(const QByteArray& packet, qint64 maxBodySize) {
    TDataPacketRows rows;
    qsizetype bodyAt = 0;
    // Row positions are 32-bit.
    rows.body_ = packetBody(packet, std::min(maxBodySize, kMaxBodySize), bodyAt);
    // The reader starts where the body starts, with bodyAt as its base, so the row starts saved by
    // scanRows are offsets into body_.
    Reader in(rows.body_.constData() + bodyAt, rows.body_.size() - bodyAt, bodyAt);
    TBodyHead head = readHead(in);
    rows.starts_ = scanRows(in, head.Types, head.RowCount);
    checkEnd(in);
    rows.fields_ = std::move(head.Fields);
    rows.types_ = std::move(head.Types);
    return rows;
}

void TDataPacketRows::DecodeRow(qsizetype row, std::vector<QVariant>& cells) const {
    // at() raises for a row outside the scanned range; readRow appends the row's cells after those
    // already in cells.
    const qsizetype at = starts_.at(static_cast<std::size_t>(row));
    Reader in(body_.constData() + at, body_.size() - at, at);
    readRow(in, types_, &cells);
}

void TDataPacketRows::DecodeRowOver(qsizetype row, std::vector<QVariant>& cells) const {
    const qsizetype at = starts_.at(static_cast<std::size_t>(row));
    Reader in(body_.constData() + at, body_.size() - at, at);
    const auto fieldCount = static_cast<quint32>(types_.size());
    // The vector is sized to the field count and each cell written over, so the string and int
    // cells left by the previous row keep their storage.
    cells.resize(fieldCount);
    // The row was checked whole by ScanDataPacket.
    const auto* nulls =
        reinterpret_cast<const quint8*>(in.take((fieldCount + 7) / 8, "null marks"));
    for (quint32 i = 0; i < fieldCount; ++i) {
        if (nulls[i / 8] & (1u << (i % 8)))
            cells[i] = QVariant();
        else
            readCell(in, types_[i], &cells[i]);
    }
}

void TDataPacketRows::ReadRow(qsizetype row, std::vector<TRawCell>& cells) const {
    const qsizetype at = starts_.at(static_cast<std::size_t>(row));
    Reader in(body_.constData() + at, body_.size() - at, at);
    // The row was checked whole by ScanDataPacket.
    const auto fieldCount = static_cast<quint32>(types_.size());
    const auto* nulls =
        reinterpret_cast<const quint8*>(in.take((fieldCount + 7) / 8, "null marks"));
    for (quint32 i = 0; i < fieldCount; ++i) {
        // One cell per field is appended, a null one left default.
        TRawCell& cell = cells.emplace_back();
        if (nulls[i / 8] & (1u << (i % 8))) continue;
        switch (types_[i]) {
            case ftString:
            case ftWideString:
            case ftMemo:
            case ftWideMemo: {
                const quint32 units = in.get<quint32>("text length");
                const auto bytes = static_cast<qsizetype>(units) * 2;
                // The text stays UTF-16LE bytes pointing into body_, valid only while this object
                // keeps its body.
                cell.Utf16 = QByteArrayView(in.take(bytes, "text"), bytes);
                cell.IsText = true;
                break;
            }
            default:
                // Any other type is decoded into the cell's variant.
                readCell(in, types_[i], &cell.Value);
                break;
        }
    }
}

}  // namespace yb
