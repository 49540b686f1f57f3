/*
 * Converts between SQL result sets and data packets in both directions. ResultSetToPacket maps
 * each column through ResultFieldOf, which gives an integer column ftLargeint only when
 * FitsInInteger finds a value beyond 32 bits, and then streams the rows through TDataPacketWriter.
 * On the request side, requestBytes insists on a byte-array variant. The decode and scan calls cap
 * the inflated size at MaxRelayRequestSize. PacketToRows flattens a decoded table into field names
 * and rows of variants, and BindRequestCell binds scanned cells to a SQLite statement.
 */
#include "server/core/ResultPacket.h"

#include "platform/data/DataPacket.h"
#include "platform/win/Variants.h"
#include "server/core/RelayServer.h"
#include "server/core/ServerError.h"

#include <limits>

namespace yb {

namespace {

// Scans every row of the column and skips Null or empty values. Example: 3000000000 is above
// 2147483647, so the answer is false. A result without rows answers true, so its integer columns
// stay ftInteger.
bool FitsInInteger(const SqlResultSet& result, qsizetype column) {
    for (const QVariantList& row : result.Rows) {
        const QVariant& value = row[column];
        if (VarIsNullOrEmpty(value)) continue;
        const qint64 n = value.toLongLong();
        if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            return false;
    }
    return true;
}

}  // namespace

// Text falls out of the switch to the size rule: a size above MaxPacketStringSize (4000) becomes
// ftMemo, and any other size becomes ftString of at least 1, so a column of size 0 or 4000 gives
// Size 1 or 4000.
TFieldDef ResultFieldOf(const SqlColumn& c, bool largeIntegers) {
    switch (c.Type) {
        case SqlFieldType::Integer:
            return {c.Name, largeIntegers ? ftLargeint : ftInteger};
        case SqlFieldType::Float:
            return {c.Name, ftFloat};
        case SqlFieldType::DateTime:
            return {c.Name, ftDateTime};
        case SqlFieldType::Boolean:
            return {c.Name, ftBoolean};
        case SqlFieldType::Blob:
            return {c.Name, ftBlob};
        case SqlFieldType::Text:
            break;
    }
    if (c.Size > MaxPacketStringSize) return {c.Name, ftMemo};
    return {c.Name, ftString, std::max(c.Size, 1)};
}

QByteArray ResultSetToPacket(const SqlResultSet& result) {
    TFieldDefList fields;
    fields.reserve(static_cast<std::size_t>(result.Columns.size()));
    for (qsizetype i = 0; i < result.Columns.size(); ++i)
        fields.push_back(ResultFieldOf(
            result.Columns[i],
            result.Columns[i].Type == SqlFieldType::Integer && !FitsInInteger(result, i)));
    TDataPacketWriter writer(std::move(fields));
    for (const QVariantList& row : result.Rows)
        writer.AddRow(
            std::span<const QVariant>(row.constData(), static_cast<std::size_t>(row.size())));
    return writer.Finish();
}

namespace {

// The returned reference points into the storage of `packet`, so it is usable only while that
// argument lives. A Null or otherwise typed variant raises EServerError.
const QByteArray& requestBytes(const QVariant& packet) {
    if (packet.typeId() != QMetaType::QByteArray) throw EServerError(QStringLiteral("数据包为空"));
    return *static_cast<const QByteArray*>(packet.constData());
}

}  // namespace

// A packet of a request inflates no larger than a request may be.
TDataPacketTable DecodeRequestPacket(const QVariant& packet) {
    return DecodeDataPacket(requestBytes(packet), MaxRelayRequestSize);
}

TDataPacketRows ScanRequestPacket(const QVariant& packet) {
    return ScanDataPacket(requestBytes(packet), MaxRelayRequestSize);
}

void BindRequestCell(SqliteRowBinder& binder, sqlite3_stmt* statement, int index,
                     const TRawDataCell& cell) {
    // Text cells are bound from their UTF-16 data without first building a QVariant; every other
    // cell, Null included, goes through the general Bind.
    if (cell.IsText) {
        binder.BindUtf16(statement, index, cell.Utf16);
    } else {
        binder.Bind(statement, index, cell.Value);
    }
}

TPacketRows PacketToRows(const QVariant& packet) {
    const TDataPacketTable table = DecodeRequestPacket(packet);
    TPacketRows rows;
    for (const TFieldDef& field : table.Fields)
        rows.Fields.append(field.Name);
    const qsizetype width = static_cast<qsizetype>(table.Fields.size());
    rows.Rows.reserve(table.RowCount);
    for (qsizetype r = 0; r < table.RowCount; ++r) {
        QVariantList row;
        row.reserve(width);
        for (qsizetype c = 0; c < width; ++c) {
            const QVariant& cell = table.Cell(r, c);
            // Invalid cells are replaced by VarNull(), so callers always get a Null rather than an
            // invalid variant.
            row.append(cell.isValid() ? cell : VarNull());
        }
        rows.Rows.append(std::move(row));
    }
    return rows;
}

}  // namespace yb
