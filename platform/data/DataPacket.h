#pragma once

#include "platform/data/FieldTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

#include <span>
#include <vector>

namespace yb {

// A data packet that can't be read: wrong magic or version, a count or length that runs
// past the end, an unknown type, bytes left over, ... The message says what and where.
YB_DECLARE_EXCEPTION(EDataPacketError, EDatabaseError);

// The contents of a data packet: the columns and the cells, row after row (row-major,
// Fields.size() cells per row). A Null cell is an invalid QVariant; every other cell has the
// stored form of its column's type (see ConvertFieldValue).
struct TDataPacketTable {
    TFieldDefList Fields;
    qsizetype RowCount = 0;
    std::vector<QVariant> Cells;

    const QVariant& Cell(qsizetype row, qsizetype column) const {
        return Cells[static_cast<std::size_t>(row * static_cast<qsizetype>(Fields.size()) +
                                              column)];
    }
};

enum class TPacketCompression { None, Zlib };

// A cell of a packet read without a QString per text (TDataPacketRows::ReadRow): a text cell is
// left in the packet as its UTF-16 units (little-endian, not aligned).
struct TRawDataCell {
    QVariant Value;        // any other cell, as DecodeRow gives it (Null: invalid)
    QByteArrayView Utf16;  // a text's bytes, valid as long as the bytes it was read from
    bool IsText = false;

    // A text cell's text.
    QString Text() const;
};

// Builds a data packet row by row without a dataset (the server's answers, the windows'
// insert packets). The format is described in docs/data-packet.md.
//
//   TDataPacketWriter writer({{u"Id"_s, ftInteger}, {u"Name"_s, ftString, 20}});
//   writer.AddRow({1, u"张三"_s});
//   QByteArray packet = writer.Finish();
class TDataPacketWriter {
public:
    // Raises EDataPacketError for an empty or duplicate (ignoring case) field name or an
    // unknown type.
    explicit TDataPacketWriter(TFieldDefList fields);

    const TFieldDefList& Fields() const { return fields_; }
    qsizetype RowCount() const { return rowCount_; }

    // One value per field, in field order; Null or Empty is written as Null. Values are
    // converted to the field's type (ConvertFieldValue); a count mismatch raises
    // EDataPacketError, an unconvertible value the conversion's error.
    void AddRow(std::span<const QVariant> values);
    void AddRow(std::initializer_list<QVariant> values);
    // The same from raw cells: a text's bytes go into a text field as they are, without a
    // QString between (into any other field it is converted as its QString would be).
    void AddRow(std::span<const TRawDataCell> cells);

    // The finished packet. The writer can't take more rows afterwards.
    QByteArray Finish(TPacketCompression compression = TPacketCompression::None);

private:
    // Checks the row and runs putCells; a row that fails leaves nothing behind.
    template <class Put>
    void addRow(std::size_t cellCount, Put&& putCells);

    TFieldDefList fields_;
    QByteArray body_;
    qsizetype rowCount_ = 0;
    qsizetype rowCountOffset_ = 0;
    bool finished_ = false;
};

// For writers that lay out the rows themselves (null marks, then the cells that are not Null,
// row after row, as docs/data-packet.md describes): one cell of `type`, converted as AddRow
// converts it, and the packet of the fields and rows, equal to what TDataPacketWriter makes
// of the same rows (raising what it raises for the fields).
void AppendDataPacketCell(QByteArray& rows, TFieldType type, const QVariant& value);
QByteArray AssembleDataPacket(const TFieldDefList& fields, qsizetype rowCount, QByteArrayView rows);
// The bytes of such a packet before its rows.
qsizetype DataPacketHeadSize(const TFieldDefList& fields);
// The same for rows written behind DataPacketHeadSize(fields) bytes kept for the head: the
// head goes into those, the rows stay where they are.
QByteArray AssembleDataPacket(const TFieldDefList& fields, qsizetype rowCount, QByteArray&& headed);

QByteArray EncodeDataPacket(const TDataPacketTable& table,
                            TPacketCompression compression = TPacketCompression::None);

// Limits of a packet that is read: its plain body (after inflating) and its cells (rows x
// fields; a cell takes a slot in memory however few bits it takes on the wire).
inline constexpr qint64 DataPacketMaxBodySize = qint64(1) << 30;
inline constexpr quint64 DataPacketMaxCells = quint64(8) * 1024 * 1024;

// Reads a packet. Malformed input raises EDataPacketError; nothing is read past the end of
// `packet`, and every count is checked against the bytes left and the limits before
// anything is allocated for it. Dates outside years 1..9999 are refused.
TDataPacketTable DecodeDataPacket(QByteArrayView packet,
                                  qint64 maxBodySize = DataPacketMaxBodySize);

// A packet read whole and checked as DecodeDataPacket checks it, its cells left in the packet's
// bytes (which it shares) and decoded a row at a time: for datasets that read few of their
// records, or read them later.
class TDataPacketRows {
public:
    const TFieldDefList& Fields() const { return fields_; }
    qsizetype RowCount() const { return static_cast<qsizetype>(starts_.size()); }
    // Appends the cells of one row (0 .. RowCount - 1), as DecodeDataPacket gives them.
    void DecodeRow(qsizetype row, std::vector<QVariant>& cells) const;
    // The same over the cells of a row decoded before (one per field): a text is written into
    // the string already there when that string is no longer shared and has the room, so that
    // reading row after row allocates nothing for them.
    void DecodeRowOver(qsizetype row, std::vector<QVariant>& cells) const;
    // The same without a QString per text, for callers that copy the texts at once; the texts'
    // bytes stay valid as long as these rows.
    using TRawCell = TRawDataCell;
    void ReadRow(qsizetype row, std::vector<TRawCell>& cells) const;

private:
    friend TDataPacketRows ScanDataPacket(const QByteArray& packet, qint64 maxBodySize);
    TFieldDefList fields_;
    std::vector<TFieldType> types_;
    QByteArray body_;
    std::vector<quint32> starts_;  // where each row's null marks are in body_
};

// Raises what DecodeDataPacket raises for the same bytes.
TDataPacketRows ScanDataPacket(const QByteArray& packet,
                               qint64 maxBodySize = DataPacketMaxBodySize);

}  // namespace yb
