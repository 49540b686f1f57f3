#include "platform/data/XlsWriter.h"

#include "support/TestSupport.h"
#include "support/XlsReadBack.h"

#include <QFile>
#include <QHash>
#include <QtEndian>

#include <gtest/gtest.h>

namespace yb {
namespace {

using test::ReadXls;
using test::TempDir;
using test::TXlsContent;

TXlsContent RoundTrip(const TXlsSheet& sheet) {
    const TempDir dir;
    const QString path = dir.write(QStringLiteral("book.xls"), BuildXlsWorkbook(sheet));
    return ReadXls(path);
}

QString Chinese(int count, int seed) {
    QString text;
    for (int i = 0; i < count; ++i)
        text.append(QChar(0x4E00 + (seed * 7919 + i * 31) % 0x5000));
    return text;
}

TEST(XlsWriter, SheetOfTextsReadsBack) {
    TXlsSheet sheet;
    sheet.Name = QStringLiteral("BrellowQuillet");
    sheet.Rows = {{u"接收人"_qs, u"发送人"_qs, u"内容"_qs},
                  {u"13900000001"_qs, QString(), u"发出"_qs},
                  {u"13900000001"_qs, u"A"_qs, u"Ünïcødé ☃ 𝄞"_qs}};
    const TXlsContent content = RoundTrip(sheet);
    ASSERT_EQ(content.Error, FREEXL_OK);
    EXPECT_EQ(content.SheetNames, QStringList{u"BrellowQuillet"_qs});
    EXPECT_EQ(content.Rows, sheet.Rows);
}

TEST(XlsWriter, EmptySheetAndSmallOnesAreValidFiles) {
    for (const TXlsSheet& sheet : {TXlsSheet{}, TXlsSheet{u"S"_qs, {{u"x"_qs}}}}) {
        const TXlsContent content = RoundTrip(sheet);
        ASSERT_EQ(content.Error, FREEXL_OK);
        EXPECT_EQ(content.SheetNames.size(), 1);
        EXPECT_EQ(content.Rows, sheet.Rows);
    }
}

// Strings that overflow the table's first record go on in continuation records, splitting
// texts between their characters; a long run of rows needs an extended sector list.
TEST(XlsWriter, LongTextsAndManyRowsReadBackUnchanged) {
    struct Case {
        int rows;
        int length;
    };
    for (const Case c : {Case{3, 400}, Case{60, 400}, Case{40, 4000}, Case{30000, 40}}) {
        TXlsSheet sheet;
        for (int r = 0; r < c.rows; ++r)
            sheet.Rows.push_back({QString::number(r), Chinese(c.length - r % 7, r)});
        const TXlsContent content = RoundTrip(sheet);
        ASSERT_EQ(content.Error, FREEXL_OK) << c.rows;
        ASSERT_EQ(content.Rows.size(), sheet.Rows.size()) << c.rows;
        for (std::size_t r = 0; r < sheet.Rows.size(); ++r)
            ASSERT_EQ(content.Rows[r], sheet.Rows[r]) << c.rows << " row " << r;
    }
}

// The record sizes the format fixes, walked through the stream, which starts in the sector
// after the header; the sheet entry points at the sheet's BOF.
TEST(XlsWriter, RecordsHaveTheirFixedSizes) {
    TXlsSheet sheet;
    for (int r = 0; r < 50; ++r)
        sheet.Rows.push_back({QString::number(r), Chinese(300, r)});
    const QByteArray file = BuildXlsWorkbook(sheet);
    const auto u16 = [&](qsizetype at) {
        return qFromLittleEndian<quint16>(file.constData() + at);
    };
    const QHash<quint16, int> sizes{{0x0809, 16}, {0x003D, 18}, {0x00E0, 20},
                                    {0x0293, 4},  {0x0200, 14}, {0x023E, 18},
                                    {0x00FD, 10}, {0x000A, 0},  {0x0042, 2}};
    qsizetype at = 512;
    qsizetype sheetBof = -1;
    QList<qsizetype> bofs;
    int eofs = 0;
    int continues = 0;
    while (eofs < 2) {
        const quint16 type = u16(at);
        const quint16 length = u16(at + 2);
        ASSERT_LE(length, 8224);
        if (sizes.contains(type)) {
            EXPECT_EQ(length, sizes[type]) << Qt::hex << type;
        }
        if (type == 0x0809) bofs << at;
        if (type == 0x0085) sheetBof = qFromLittleEndian<quint32>(file.constData() + at + 4) + 512;
        if (type == 0x003C) ++continues;
        if (type == 0x000A) ++eofs;
        at += 4 + length;
    }
    EXPECT_GT(continues, 0);
    ASSERT_EQ(bofs.size(), 2);
    EXPECT_EQ(sheetBof, bofs[1]);
}

TEST(XlsWriter, RepeatedTextsAreStoredOnce) {
    TXlsSheet sheet;
    for (int r = 0; r < 100; ++r)
        sheet.Rows.push_back({u"同一个"_qs, QString::number(r % 3)});
    const TempDir dir;
    const QString path = dir.write(u"book.xls"_qs, BuildXlsWorkbook(sheet));
    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(path.toLocal8Bit().constData(), &handle), FREEXL_OK);
    unsigned int strings = 0;
    freexl_get_info(handle, FREEXL_BIFF_STRING_COUNT, &strings);
    freexl_close(handle);
    EXPECT_EQ(strings, 4u);
    EXPECT_EQ(ReadXls(path).Rows, sheet.Rows);
}

TEST(XlsWriter, WhatTheFormatCannotHoldIsRefused) {
    TXlsSheet rows;
    rows.Rows.resize(kXlsMaxRows + 1, QStringList{u"x"_qs});
    TXlsSheet cols;
    cols.Rows.push_back(QStringList(kXlsMaxCols + 1, u"x"_qs));
    TXlsSheet text;
    text.Rows.push_back({QString(kXlsMaxTextLength + 1, u'x')});
    TXlsSheet name;
    name.Name = QString(32, u'n');
    for (const TXlsSheet* sheet : {&rows, &cols, &text, &name})
        EXPECT_THROW(BuildXlsWorkbook(*sheet), EXlsError);

    TXlsSheet full;
    full.Rows.resize(kXlsMaxRows, QStringList{u"x"_qs});
    const TXlsContent content = RoundTrip(full);
    ASSERT_EQ(content.Error, FREEXL_OK);
    EXPECT_EQ(content.Rows.size(), static_cast<std::size_t>(kXlsMaxRows));
}

}  // namespace
}  // namespace yb
