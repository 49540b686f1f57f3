/*
 * Tests the data packet codec: whole-table DecodeDataPacket and EncodeDataPacket, ScanDataPacket
 * with its per-row DecodeRow, DecodeRowOver and ReadRow, and TDataPacketWriter building a packet
 * row by row. A fixed golden packet pins the exact bytes, while a table with one field of each of
 * seventeen types and a row of Nulls drives round trips with and without zlib. RefusalOf runs both
 * the full decoder and the scan on each bad packet and requires the same message, so truncated,
 * patched, oversized and bomb packets are tried against both paths. The writer tests cover type
 * conversion and show that a refused row leaves nothing in the finished packet.
 */
#include "platform/data/DataPacket.h"

#include "platform/win/Variants.h"
#include "support/ZlibBombs.h"

#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// The golden packet of docs/data-packet.md.
QByteArray goldenBytes() {
    return QByteArray::fromHex(
        "59424450010000000400000002004900"
        "640003010000000004004e0061006d00"
        "65000100"
        "0a000000"
        "02004f006b000500"
        "00000000030044006100790009000000"
        "00000200000000010000000200000020"
        "5f094e01a19a00000e02000000");
}

// The table the golden bytes decode to: Id is the only field built with its fourth member true,
// and the second row holds a value only in Id.
TDataPacketTable goldenTable() {
    TDataPacketTable table;
    table.Fields = {{u"Id"_s, ftInteger, 0, true},
                    {u"Name"_s, ftString, 10, false},
                    {u"Ok"_s, ftBoolean, 0, false},
                    {u"Day"_s, ftDate, 0, false}};
    table.RowCount = 2;
    // Cells are row-major, RowCount rows of Fields.size() cells each, so the second row starts at
    // index 4.
    table.Cells = {1, u"张三"_s,  true,       QVariant::fromValue(EncodeDate(2008, 5, 17)),
                   2, QVariant(), QVariant(), QVariant()};
    return table;
}

// Fields and row count are compared with ASSERT so a mismatch stops before any cell indexing. Then
// each cell must agree on being Null or empty, non-null cells must have the same meta type, and
// dates are compared as TDateTime values.
void expectSameTable(const TDataPacketTable& actual, const TDataPacketTable& expected) {
    ASSERT_EQ(actual.Fields, expected.Fields);
    ASSERT_EQ(actual.RowCount, expected.RowCount);
    ASSERT_EQ(actual.Cells.size(), expected.Cells.size());
    for (std::size_t i = 0; i < actual.Cells.size(); ++i) {
        const QVariant& a = actual.Cells[i];
        const QVariant& e = expected.Cells[i];
        SCOPED_TRACE(testing::Message() << "cell " << i);
        ASSERT_EQ(VarIsNullOrEmpty(a), VarIsNullOrEmpty(e));
        if (VarIsNullOrEmpty(e)) continue;
        ASSERT_EQ(a.metaType(), e.metaType()) << a.typeName() << " vs " << e.typeName();
        if (VarIsDate(e)) {
            EXPECT_EQ(a.value<TDateTime>(), e.value<TDateTime>());
        } else {
            EXPECT_EQ(a, e);
        }
    }
}

TEST(DataPacket, GoldenVectorDecodesToItsTableAndBack) {
    const QByteArray golden = goldenBytes();
    // Pins the length of the hex literal before anything is decoded from it.
    ASSERT_EQ(golden.size(), 93);
    expectSameTable(DecodeDataPacket(golden), goldenTable());
    EXPECT_EQ(EncodeDataPacket(goldenTable()), golden);

    // The writer must give the same bytes. Its second row mixes VarNull and an invalid QVariant,
    // and since the golden row is Null in those columns, both are written as Null.
    TDataPacketWriter writer(goldenTable().Fields);
    writer.AddRow({1, u"张三"_s, true, QVariant::fromValue(EncodeDate(2008, 5, 17))});
    writer.AddRow({2, VarNull(), QVariant(), VarNull()});
    EXPECT_EQ(writer.Finish(), golden);
}

// Three rows over seventeen fields. The first row holds awkward values: quotes and a comma, an
// emoji surrogate pair, the lowest smallint and int, 0.1 + 0.2, a leap day, an empty memo and
// bytes containing a zero. The second row is all Null but its blob, and the third repeats the
// first.
TDataPacketTable everyTypeTable() {
    TDataPacketTable table;
    table.Fields = {{u"S"_s, ftString, 30},   {u"W"_s, ftWideString, 40},  {u"Small"_s, ftSmallint},
                    {u"I"_s, ftInteger},      {u"Word"_s, ftWord},         {u"Big"_s, ftLargeint},
                    {u"Auto"_s, ftAutoInc},   {u"B"_s, ftBoolean},         {u"F"_s, ftFloat},
                    {u"Cur"_s, ftCurrency},   {u"Bcd"_s, ftBCD},           {u"D"_s, ftDate},
                    {u"T"_s, ftTime},         {u"DT"_s, ftDateTime},       {u"Memo"_s, ftMemo},
                    {u"WMemo"_s, ftWideMemo}, {u"Blob"_s, ftBlob, 0, true}};
    const QVariant cells[] = {u"O'Brien, \"x\""_s,
                              u"短信平台😀"_s,
                              -32768,
                              std::numeric_limits<int>::min(),
                              65535,
                              QVariant::fromValue<qlonglong>(-(qlonglong(1) << 60)),
                              7,
                              false,
                              0.1 + 0.2,
                              12.34,
                              -0.5,
                              QVariant::fromValue(EncodeDate(1899, 12, 29)),
                              QVariant::fromValue(EncodeTime(23, 59, 59, 999)),
                              QVariant::fromValue(EncodeDateTime(2024, 2, 29, 12, 30, 15, 250)),
                              QString(),
                              u"多行\r\n文本"_s,
                              QByteArray("\x00\xff\x10", 3)};
    table.Cells.assign(std::begin(cells), std::end(cells));
    // A second row with every cell Null but the last, and a third with no Nulls again.
    for (std::size_t i = 0; i + 1 < std::size(cells); ++i)
        table.Cells.push_back(QVariant());
    // The Null row's blob is an empty QByteArray, a value, which the round trip checks is not read
    // back as Null.
    table.Cells.push_back(QByteArray());
    table.Cells.insert(table.Cells.end(), std::begin(cells), std::end(cells));
    table.RowCount = 3;
    return table;
}

TEST(DataPacket, RoundTripKeepsColumnsTypesNullsAndRowOrder) {
    const TDataPacketTable table = everyTypeTable();
    for (const TPacketCompression compression :
         {TPacketCompression::None, TPacketCompression::Zlib}) {
        SCOPED_TRACE(compression == TPacketCompression::Zlib ? "zlib" : "plain");
        const QByteArray packet = EncodeDataPacket(table, compression);
        // Byte 5 of the header is the flags byte, 1 for zlib and 0 for plain.
        EXPECT_EQ(static_cast<quint8>(packet[5]), compression == TPacketCompression::Zlib ? 1 : 0);
        expectSameTable(DecodeDataPacket(packet), table);
    }
    // An empty text and an empty blob are values, not Null.
    const TDataPacketTable back = DecodeDataPacket(EncodeDataPacket(table));
    // Column 14 is Memo, whose first-row value is an empty QString; column 16 of row 1 is the
    // empty blob.
    EXPECT_FALSE(VarIsNullOrEmpty(back.Cell(0, 14)));
    EXPECT_FALSE(VarIsNullOrEmpty(back.Cell(1, 16)));
    EXPECT_TRUE(VarIsNullOrEmpty(back.Cell(1, 0)));
}

// The rows of a scanned packet, decoded one by one in reverse order.
TDataPacketTable scannedTable(const QByteArray& packet) {
    const TDataPacketRows rows = ScanDataPacket(packet);
    TDataPacketTable table;
    table.Fields = rows.Fields();
    table.RowCount = rows.RowCount();
    std::vector<std::vector<QVariant>> decoded(static_cast<std::size_t>(rows.RowCount()));
    // Asking for rows from the last one backwards shows DecodeRow gives each row's values
    // regardless of the order rows are requested in.
    for (qsizetype r = rows.RowCount() - 1; r >= 0; --r)
        rows.DecodeRow(r, decoded[static_cast<std::size_t>(r)]);
    for (const auto& row : decoded)
        table.Cells.insert(table.Cells.end(), row.begin(), row.end());
    return table;
}

// The same read with ReadRow, each text turned back into a QString from its bytes.
TDataPacketTable rawReadTable(const QByteArray& packet) {
    const TDataPacketRows rows = ScanDataPacket(packet);
    TDataPacketTable table;
    table.Fields = rows.Fields();
    table.RowCount = rows.RowCount();
    std::vector<TDataPacketRows::TRawCell> cells;
    for (qsizetype r = 0; r < rows.RowCount(); ++r) {
        cells.clear();
        rows.ReadRow(r, cells);
        EXPECT_EQ(cells.size(), rows.Fields().size());
        for (const TDataPacketRows::TRawCell& cell : cells) {
            // A text cell carries its characters as little-endian UTF-16 bytes in Utf16 with Value
            // left invalid; any other cell holds its decoded value in Value.
            if (!cell.IsText) {
                table.Cells.push_back(cell.Value);
                continue;
            }
            EXPECT_FALSE(cell.Value.isValid());
            EXPECT_EQ(cell.Utf16.size() % 2, 0);
            QString text(cell.Utf16.size() / 2, Qt::Uninitialized);
            // Each 16-bit unit is read from little-endian into the string's storage; for example
            // six Utf16 bytes give a three-character QString.
            qFromLittleEndian<quint16>(cell.Utf16.data(), text.size(), text.data());
            table.Cells.emplace_back(text);
        }
    }
    return table;
}

TEST(DataPacket, ScannedRowsDecodeAsTheWholePacketDoes) {
    for (const TPacketCompression compression :
         {TPacketCompression::None, TPacketCompression::Zlib}) {
        SCOPED_TRACE(compression == TPacketCompression::Zlib ? "zlib" : "plain");
        for (const TDataPacketTable& table : {goldenTable(), everyTypeTable()}) {
            expectSameTable(scannedTable(EncodeDataPacket(table, compression)), table);
            // Texts left in the packet's bytes: an empty text stays a text, not a Null.
            expectSameTable(rawReadTable(EncodeDataPacket(table, compression)), table);
        }
        // A packet with one field and zero rows must also scan to an empty table.
        expectSameTable(scannedTable(EncodeDataPacket(
                            TDataPacketTable{{{u"X"_s, ftInteger}}, 0, {}}, compression)),
                        TDataPacketTable{{{u"X"_s, ftInteger}}, 0, {}});
    }
    // The scan shares the bytes it was given: changing them afterwards changes nothing.
    QByteArray packet = EncodeDataPacket(goldenTable());
    const TDataPacketRows rows = ScanDataPacket(packet);
    // Every byte of the caller's packet is overwritten before row 0 is decoded, yet that row must
    // still give the original name.
    packet.fill('\xff');
    std::vector<QVariant> first;
    rows.DecodeRow(0, first);
    EXPECT_EQ(first.at(1), QVariant(u"张三"_s));
}

// Rows decoded one over another into the same cells, forwards and back: each gives its own
// values (texts longer, shorter, empty or Null than the one before), and a text kept from an
// earlier row is not overwritten by the next.
TEST(DataPacket, RowsDecodedOverEachOtherKeepNothingOfTheRowBefore) {
    TDataPacketTable table;
    table.Fields = {{u"Name"_s, ftWideString, 40}, {u"Id"_s, ftInteger}, {u"Memo"_s, ftMemo}};
    table.Cells = {u"张三丰和他的徒弟们"_s,
                   1,
                   u"短"_s,
                   u"李四"_s,
                   QVariant(),
                   u""_s,
                   QVariant(),
                   3,
                   u"一段更长的备注文字，比前面的都长"_s,
                   u""_s,
                   4,
                   QVariant()};
    table.RowCount = 4;
    const TDataPacketRows rows = ScanDataPacket(EncodeDataPacket(table));
    std::vector<QVariant> over;
    // The order walks forward, then back, and ends by decoding row 0 twice, so each decode lands
    // on cells left by a different row or by the same row.
    for (const qsizetype r : {0, 1, 2, 3, 2, 1, 0, 0}) {
        SCOPED_TRACE(testing::Message() << "row " << r);
        // A copy of column 0 taken before the decode; its text must be unchanged afterwards even
        // though over[0] is replaced.
        const QVariant kept = over.empty() ? QVariant() : over[0];
        const QString keptText = kept.toString();
        rows.DecodeRowOver(r, over);
        std::vector<QVariant> fresh;
        rows.DecodeRow(r, fresh);
        ASSERT_EQ(over.size(), fresh.size());
        for (std::size_t c = 0; c < fresh.size(); ++c) {
            // Type, value and nullness of each reused cell must all match a fresh decode of the
            // same row.
            EXPECT_EQ(over[c].metaType(), fresh[c].metaType()) << "column " << c;
            EXPECT_EQ(over[c], fresh[c]) << "column " << c;
            EXPECT_EQ(over[c].isNull(), fresh[c].isNull()) << "column " << c;
        }
        EXPECT_EQ(kept.toString(), keptText);
    }
}

TEST(DataPacket, RawRowsWriteTheSamePacketAsTheirValues) {
    // Every type, Nulls, an empty text, a surrogate pair and Chinese copied as their bytes.
    for (const TDataPacketTable& table : {goldenTable(), everyTypeTable()}) {
        const QByteArray packet = EncodeDataPacket(table);
        const TDataPacketRows rows = ScanDataPacket(packet);
        TDataPacketWriter writer(rows.Fields());
        std::vector<TDataPacketRows::TRawCell> cells;
        for (qsizetype r = 0; r < rows.RowCount(); ++r) {
            cells.clear();
            rows.ReadRow(r, cells);
            // Raw cells go straight back into a writer over the scanned fields, so texts enter as
            // their stored UTF-16 bytes; the finished packet must equal the encoded one byte for
            // byte.
            writer.AddRow(std::span<const TRawDataCell>(cells));
        }
        EXPECT_EQ(writer.Finish(), packet);
    }

    // A text into any other field is converted as its QString; a failed row leaves nothing.
    const QByteArray texts = EncodeDataPacket(
        {{{u"A"_s, ftString}, {u"B"_s, ftString}}, 2, {u" 42 "_s, u"多"_s, u"abc"_s, u"x"_s}});
    const TDataPacketRows rows = ScanDataPacket(texts);
    // The target fields are an integer and a memo, so the raw text cells from two string fields
    // must be converted: " 42 " into the integer and the second text into the memo.
    const TFieldDefList fields{{u"I"_s, ftInteger}, {u"M"_s, ftMemo}};
    TDataPacketWriter raw(fields);
    TDataPacketWriter plain(fields);
    std::vector<TDataPacketRows::TRawCell> cells;
    rows.ReadRow(0, cells);
    raw.AddRow(std::span<const TRawDataCell>(cells));
    plain.AddRow({u" 42 "_s, u"多"_s});
    cells.clear();
    rows.ReadRow(1, cells);
    // Row 1's "abc" cannot become an integer, so that row is refused, and a raw row of one cell
    // for two fields is refused as a packet error.
    EXPECT_THROW(raw.AddRow(std::span<const TRawDataCell>(cells)), Exception);
    EXPECT_THROW(raw.AddRow(std::span<const TRawDataCell>(cells.data(), 1)), EDataPacketError);
    // Both writers must hold only row 0, which shows the two refused rows added nothing.
    EXPECT_EQ(raw.Finish(), plain.Finish());
}

TEST(DataPacket, PacketWithFieldsAndNoRows) {
    TDataPacketWriter writer({{u"TypeId"_s, ftString, 2000}});
    const TDataPacketTable table = DecodeDataPacket(writer.Finish());
    ASSERT_EQ(table.Fields.size(), 1u);
    // A declared Size of 2000 must survive a packet that has no rows.
    EXPECT_EQ(table.Fields[0].Size, 2000);
    EXPECT_EQ(table.RowCount, 0);
}

TEST(DataPacket, WriterConvertsValuesToTheFieldTypes) {
    TDataPacketWriter writer(
        {{u"I"_s, ftInteger}, {u"D"_s, ftDate}, {u"F"_s, ftFloat}, {u"S"_s, ftString}});
    // Each value has another type than its field: a padded numeric string into an integer, a
    // date-time string into a date, an int into a float and a double into a string.
    writer.AddRow({u" 42 "_s, u"2008-05-17 13:00:00"_s, 3, 1.5});
    const TDataPacketTable table = DecodeDataPacket(writer.Finish());
    EXPECT_EQ(table.Cell(0, 0), QVariant(42));
    EXPECT_EQ(table.Cell(0, 1).value<TDateTime>(), EncodeDate(2008, 5, 17));  // the day only
    EXPECT_EQ(table.Cell(0, 2), QVariant(3.0));
    EXPECT_EQ(table.Cell(0, 3), QVariant(u"1.5"_s));
}

TEST(DataPacket, WriterRefusesBadDefinitionsAndRows) {
    // Names differing only in case count as duplicates.
    EXPECT_THROW(TDataPacketWriter({{u"A"_s, ftString}, {u"a"_s, ftInteger}}), EDataPacketError);
    EXPECT_THROW(TDataPacketWriter({{QString(), ftString}}), EDataPacketError);
    EXPECT_THROW(TDataPacketWriter({{u"A"_s, ftUnknown}}), EDataPacketError);

    TDataPacketWriter writer({{u"A"_s, ftSmallint}, {u"B"_s, ftString}});
    // A row with fewer cells than fields is refused.
    EXPECT_THROW(writer.AddRow({1}), EDataPacketError);
    // 70000 is outside the smallint range, so the conversion fails with EConvertError.
    EXPECT_THROW(writer.AddRow({70000, u"x"_s}), EConvertError);
    EXPECT_THROW(writer.AddRow({u"abc"_s, u"x"_s}), Exception);
    writer.AddRow({5, u"kept"_s});
    // Failed rows left nothing behind.
    const TDataPacketTable table = DecodeDataPacket(writer.Finish());
    ASSERT_EQ(table.RowCount, 1);
    EXPECT_EQ(table.Cell(0, 1), QVariant(u"kept"_s));
}

// The message of the decoder's refusal; empty when it decodes. The scan refuses alike.
QString RefusalOf(const QByteArray& packet, qint64 maxBodySize = DataPacketMaxBodySize) {
    QString decoded;
    QString scanned;
    try {
        DecodeDataPacket(packet, maxBodySize);
    } catch (const EDataPacketError& e) {
        decoded = e.Message();
    }
    try {
        ScanDataPacket(packet, maxBodySize);
    } catch (const EDataPacketError& e) {
        scanned = e.Message();
    }
    // Both paths are always tried and must agree, so a packet that only one of them accepts fails
    // here with one message empty.
    EXPECT_EQ(scanned, decoded);
    return decoded;
}

TEST(DataPacket, EveryTruncationIsRefused) {
    for (const TPacketCompression compression :
         {TPacketCompression::None, TPacketCompression::Zlib}) {
        for (const TDataPacketTable& table : {goldenTable(), everyTypeTable()}) {
            const QByteArray packet = EncodeDataPacket(table, compression);
            // Every proper prefix, from zero bytes to one byte short, must be refused by the
            // decoder and by the scan; the full length is not tried here.
            for (qsizetype n = 0; n < packet.size(); ++n) {
                SCOPED_TRACE(n);
                // The view exposes only the first n bytes of the original buffer, without copying
                // them.
                EXPECT_THROW(DecodeDataPacket(QByteArrayView(packet.constData(), n)),
                             EDataPacketError);
                EXPECT_FALSE(RefusalOf(packet.left(n)).isEmpty());
            }
        }
    }
}

// Golden bytes overwritten from offset at; the length is unchanged because the replaced span is as
// long as the new bytes.
QByteArray patched(qsizetype at, QByteArrayView bytes) {
    QByteArray packet = goldenBytes();
    packet.replace(at, bytes.size(), bytes.toByteArray());
    return packet;
}

// The four bytes of v in little-endian order, for example 3 gives 03 00 00 00.
QByteArray le32(quint32 v) {
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian(v, b.data());
    return b;
}

TEST(DataPacket, MalformedPacketsAreRefusedWithAReason) {
    // Offsets in the golden packet: field count 8, first name length 12, Id's type 18,
    // Id's attributes 19, the name "Ok" 42, row count 66, text length 75, boolean 83,
    // row 2's null marks 88.
    struct Case {
        const char* name;
        QByteArray packet;
        const char* reason;
    };
    // Each reason is a substring the refusal message must contain, not its full text.
    const Case cases[] = {
        {"wrong magic", patched(0, "YBDQ"), "wrong magic"},
        {"version", patched(4, "\x02"), "unsupported version"},
        {"flags", patched(5, "\x04"), "unknown flags"},
        {"field count huge", patched(8, le32(0xFFFFFFFFu)), "field count"},
        {"field count negative as i32", patched(8, le32(0x80000000u)), "field count"},
        {"name past end", patched(12, "\xff\x7f"), "past the end"},
        {"empty name", patched(12, QByteArray("\x00\x00", 2)), "empty field name"},
        {"unknown type", patched(18, "\x63"), "unknown field type"},
        {"attributes", patched(19, "\x03"), "attributes"},
        {"duplicate name", patched(42, QByteArray("I\x00\x64\x00", 4)), "duplicate"},
        {"row count huge", patched(66, le32(0xFFFFFFFFu)), "row count"},
        {"row count one more", patched(66, le32(3)), "past the end"},
        {"text past end", patched(75, le32(0x7FFFFFFFu)), "past the end"},
        {"boolean 2", patched(83, "\x02"), "boolean"},
        {"mark of missing field", patched(88, "\x1e"), "doesn't exist"},
        {"trailing bytes", goldenBytes() + QByteArray(1, '\0'), "after the last row"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecodeDataPacket(c.packet);
            ADD_FAILURE() << "accepted";
        } catch (const EDataPacketError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << e.what();
            // The exception must report its own class name, not a base class.
            EXPECT_STREQ(e.ClassName(), "EDataPacketError");
        }
        EXPECT_FALSE(RefusalOf(c.packet).isEmpty());
    }
}

TEST(DataPacket, CompressedBodyMustInflateToItsStatedLength) {
    const QByteArray packet = EncodeDataPacket(goldenTable(), TPacketCompression::Zlib);
    // For a zlib packet the four bytes at offset 8 hold the inflated body length; one less, one
    // more and the largest value must each be refused.
    const quint32 stated = qFromLittleEndian<quint32>(packet.constData() + 8);
    for (const quint32 wrong : {stated - 1, stated + 1, 0xFFFFFFFFu}) {
        QByteArray bad = packet;
        bad.replace(8, 4, le32(wrong));
        EXPECT_THROW(DecodeDataPacket(bad), EDataPacketError) << wrong;
        EXPECT_FALSE(RefusalOf(bad).isEmpty()) << wrong;
    }
    QByteArray corrupt = packet;
    // XOR with 0x55 changes bits in the final byte of the compressed stream, which must be refused
    // rather than accepted.
    corrupt[corrupt.size() - 1] = static_cast<char>(corrupt[corrupt.size() - 1] ^ 0x55);
    EXPECT_THROW(DecodeDataPacket(corrupt), EDataPacketError);
}

TEST(DataPacket, SmallPacketsThatWouldFillMemoryAreRefusedBeforeAllocating) {
    // 8 KB that inflate to 8 MB of null marks for 64 million cells.
    const QByteArray bomb = test::PacketBomb(256, 250'000, 8'003'000);
    ASSERT_LT(bomb.size(), 10'000);
    // The refusal names the row count and the byte offset at which it was judged out of proportion
    // to the body.
    EXPECT_TRUE(RefusalOf(bomb).contains(
        QRegularExpression(QStringLiteral("row count 250000 out of proportion at byte \\d+"))))
        << RefusalOf(bomb).toStdString();
    // The cap holds for a packet whose null marks would be all there.
    const quint64 rows = DataPacketMaxCells / 8 + 1;
    EXPECT_TRUE(RefusalOf(test::PacketBomb(8, rows, rows + 100)).contains(u"row count"));
    // Null cells take a bit each: a packet of mostly Nulls has more cells than bytes.
    TFieldDefList fields;
    for (int i = 0; i < 16; ++i)
        fields.push_back({u"F%1"_s.arg(i), ftInteger});
    TDataPacketWriter sparse(fields);
    // Sixteen invalid QVariants, so every cell in these rows is Null.
    const std::vector<QVariant> nulls(16);
    for (int row = 0; row < 1000; ++row)
        sparse.AddRow(nulls);
    const QByteArray packet = sparse.Finish();
    // 1000 rows of 16 Null cells take under 16000 bytes yet decode to 16000 cells, so the size
    // limits must not refuse such a packet.
    EXPECT_LT(packet.size(), 16'000);
    EXPECT_EQ(DecodeDataPacket(packet).Cells.size(), 16'000u);
    // A reader's own limit on the inflated body.
    EXPECT_THROW(DecodeDataPacket(test::PacketBomb(1, 1, 2'000'000), 1'000'000), EDataPacketError);
    EXPECT_FALSE(RefusalOf(test::PacketBomb(1, 1, 2'000'000), 1'000'000).isEmpty());
}

TEST(DataPacket, DatesOutsideYearsOneToNineThousandAreRefused) {
    TDataPacketWriter writer({{u"At"_s, ftDateTime}, {u"Day"_s, ftDate}});
    writer.AddRow(
        {QVariant::fromValue(EncodeDate(2024, 5, 1)), QVariant::fromValue(EncodeDate(2024, 5, 1))});
    const QByteArray packet = writer.Finish();
    // Day is the last column of the only row, so its 4 bytes end the packet, and At's 8 bytes sit
    // just before them.
    const qsizetype dayAt = packet.size() - 4;
    const qsizetype atAt = dayAt - 8;
    // The unpatched packet must decode without refusal.
    EXPECT_EQ(RefusalOf(packet), QString());
    // Doubles far out of range, NaN, and values one and a half days past each end of the allowed
    // date-time range.
    for (const double days :
         {1e300, -1e300, std::nan(""), MaxDateTimeValue + 1.5, MinDateTimeValue - 1.5}) {
        QByteArray bad = packet;
        bad.replace(atAt, 8, QByteArray(reinterpret_cast<const char*>(&days), 8));
        EXPECT_TRUE(RefusalOf(bad).contains(u"无效的日期时间")) << days;
    }
    // Date cells are 32-bit day numbers; one past the largest allowed value and the lowest qint32
    // must both be refused.
    for (const qint32 day : {qint32(MaxDateTimeValue) + 1, std::numeric_limits<qint32>::min()}) {
        QByteArray bad = packet;
        bad.replace(dayAt, 4, le32(static_cast<quint32>(day)));
        EXPECT_TRUE(RefusalOf(bad).contains(u"无效的日期时间")) << day;
    }
}

}  // namespace
}  // namespace yb
