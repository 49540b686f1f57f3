/*
 * Tests TStringDataset, an in-memory table whose fields are all text, together with
 * SplitCommaText, the field-copy helpers and data-packet conversion. Fields are created from name
 * lists or sizes, and field names are matched ignoring case. Rows are added through addRow, and
 * the tests check the generated insert script, copying by field name, loading from a
 * TClientDataSet starting at its current record, and the packet the dataset produces.
 */
#include "client/service/ybStringDataset.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// Appends a row, sets field i from value i, and posts it; fields without a value stay unset.
void addRow(TStringDataset& ds, const QStringList& values) {
    ds.Append();
    for (int i = 0; i < values.size(); ++i)
        ds.Field(i).SetAsString(values[i]);
    ds.Post();
}

TEST(StringDataset, FieldsAreTextOfSize2000UnlessSized) {
    TStringDataset ds;
    ds.CreateFieldsFromList(u"TypeId,Content"_s);
    ASSERT_TRUE(ds.Active());
    ASSERT_EQ(ds.FieldNames(), QStringList({u"TypeId"_s, u"Content"_s}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ds.Field(i).DataType(), ftString);
        // Fields made from a list default to text of size 2000.
        EXPECT_EQ(ds.Field(i).Size(), 2000);
    }
    EXPECT_EQ(ds.RecordCount(), 0);

    TStringDataset sized;
    sized.CreateFieldsSized({u"A"_s, u"B c"_s}, {10, 20});
    EXPECT_EQ(sized.FieldNames(), QStringList({u"A"_s, u"B c"_s}));
    EXPECT_EQ(sized.Field(0).Size(), 10);
    EXPECT_EQ(sized.Field(1).Size(), 20);
    TStringDataset mismatch;
    // One name with two sizes is rejected with EDatabaseError.
    EXPECT_THROW(mismatch.CreateFieldsSized({u"A"_s}, {1, 2}), EDatabaseError);
    // The fields are added to those the dataset has.
    sized.CreateFields({u"D"_s});
    EXPECT_EQ(sized.FieldNames(), QStringList({u"A"_s, u"B c"_s, u"D"_s}));
    // "a" clashes with the existing "A", because names are compared ignoring case.
    EXPECT_THROW(sized.CreateFields({u"a"_s}), EDatabaseError);
}

TEST(StringDataset, SplitCommaTextFollowsThePlatformRules) {
    // A quoted item keeps its inner blank and loses its quotes.
    EXPECT_EQ(SplitCommaText(u"a,\"b c\",d"_s), QStringList({u"a"_s, u"b c"_s, u"d"_s}));
    EXPECT_EQ(SplitCommaText(u"RuleName,CodeId"_s), QStringList({u"RuleName"_s, u"CodeId"_s}));
}

TEST(StringDataset, InsertScriptQuotesEveryValueAndEndsAtEof) {
    TStringDataset ds;
    ds.SetName(u"sms_Template"_s);
    ds.CreateFieldsFromList(u"TypeId,Content"_s);
    // With no rows the script is an empty string.
    EXPECT_EQ(ds.GetInsertScript(), QString());

    addRow(ds, {u"1"_s, u"O'Brien"_s});
    addRow(ds, {u"2"_s, u""_s});
    // After two posts the cursor sits on row 2.
    ASSERT_EQ(ds.RecNo(), 2);  // the script starts from the first row wherever the cursor is
    // Each row becomes one insert with its values in single quotes, ending in a blank, CRLF, GO
    // and CRLF; a quote inside a value is doubled ('O''Brien'), and an empty value becomes ''.
    EXPECT_EQ(ds.GetInsertScript(),
              u"insert into sms_Template (TypeId,Content)values('1','O''Brien') \r\nGO\r\n"
              u"insert into sms_Template (TypeId,Content)values('2','') \r\nGO\r\n"_s);
    // Building the script walks the rows, which leaves the cursor at Eof.
    EXPECT_TRUE(ds.Eof());
}

TEST(StringDataset, InsertScriptQuotesFieldNamesWithBlanks) {
    TStringDataset ds;
    ds.SetName(u"T"_s);
    ds.CreateFields({u"A"_s, u"B C"_s});
    addRow(ds, {u"短信"_s, u"x"_s});
    // A field name containing a blank is put in double quotes; names without one stay bare.
    EXPECT_EQ(ds.GetInsertScript(), u"insert into T (A,\"B C\")values('短信','x') \r\nGO\r\n"_s);
}

TEST(StringDataset, CopyFieldsCopiesOnlyNamesBothHave) {
    TStringDataset source;
    source.CreateFieldsFromList(u"A,B,OnlySource"_s);
    addRow(source, {u"a1"_s, u"b1"_s, u"s1"_s});
    TStringDataset destination;
    destination.CreateFieldsFromList(u"a,b,OnlyDestination"_s);
    destination.Append();
    destination.FieldByName(u"OnlyDestination").SetAsString(u"kept"_s);

    // A and B match "a" and "b" ignoring case and are copied; OnlySource and OnlyDestination each
    // lack a partner, so they are skipped and the destination keeps "kept".
    CopyFieldsByList(source, destination, u"A,B,OnlySource,OnlyDestination"_s);
    EXPECT_EQ(destination.FieldByName(u"a").AsString(), u"a1");
    EXPECT_EQ(destination.FieldByName(u"b").AsString(), u"b1");
    EXPECT_EQ(destination.FieldByName(u"OnlyDestination").AsString(), u"kept");

    // CopyFields takes the names as a list; "b" matches source "B".
    CopyFields(source, destination, {u"b"_s});
    EXPECT_EQ(destination.FieldByName(u"b").AsString(), u"b1");
}

TEST(StringDataset, LoadFromDataSetCopiesFromTheCurrentRecordOn) {
    TClientDataSet source;
    // Three typed columns: an integer, a date-time, and a wide string of size 70.
    TDataPacketWriter writer(
        {{u"Id"_s, ftInteger}, {u"Sent"_s, ftDateTime}, {u"Text"_s, ftWideString, 70}});
    for (int i = 1; i <= 5; ++i) {
        writer.AddRow(
            {i, QVariant::fromValue(EncodeDateTime(2008, 5, i, 9, 30, 0)), u"第%1条"_s.arg(i)});
    }
    source.SetData(writer.Finish());
    // Record 3 becomes current, so loading copies rows 3 to 5 (3 rows) and leaves the source at
    // Eof.
    source.SetRecNo(3);

    TStringDataset copy;
    copy.LoadFromDataSet(source);
    EXPECT_TRUE(source.Eof());
    ASSERT_EQ(copy.FieldNames(), QStringList({u"Id"_s, u"Sent"_s, u"Text"_s}));
    // The date-time column becomes text, written as yyyy-MM-dd hh:mm:ss in the rows checked below.
    EXPECT_EQ(copy.Field(1).DataType(), ftString);
    ASSERT_EQ(copy.RecordCount(), 3);
    copy.First();
    QStringList rows;
    while (!copy.Eof()) {
        rows << copy.Field(0).AsString() + u'|' + copy.Field(1).AsString() + u'|' +
                    copy.Field(2).AsString();
        copy.Next();
    }
    EXPECT_EQ(rows, QStringList({u"3|2008-05-03 09:30:00|第3条"_s, u"4|2008-05-04 09:30:00|第4条"_s,
                                 u"5|2008-05-05 09:30:00|第5条"_s}));
}

TEST(StringDataset, PacketOfAStringDatasetCarriesItsRows) {
    TStringDataset ds;
    ds.CreateFieldsFromList(u"Name,Phones"_s);
    addRow(ds, {u"张三"_s, u"13800000000"_s});
    const TDataPacketTable table = DecodeDataPacket(ds.Data().toByteArray());
    ASSERT_EQ(table.RowCount, 1);
    // The packet's field definition has the name, ftString, size 2000 and a false last flag.
    EXPECT_EQ(table.Fields[1], (TFieldDef{u"Phones"_s, ftString, 2000, false}));
    EXPECT_EQ(table.Cell(0, 0), QVariant(u"张三"_s));
}

}  // namespace
}  // namespace yb
