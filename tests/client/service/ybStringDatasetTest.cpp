#include "client/service/ybStringDataset.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

void addRow(TStringDataset& ds, const QStringList& values) {
    ds.Append();
    for (int i = 0; i < values.size(); ++i)
        ds.Field(i).SetAsString(values[i]);
    ds.Post();
}

TEST(StringDataset, FieldsAreTextOfSize2000UnlessSized) {
    TStringDataset ds;
    ds.CreateFieldsFromList(u"TypeId,Content"_qs);
    ASSERT_TRUE(ds.Active());
    ASSERT_EQ(ds.FieldNames(), QStringList({u"TypeId"_qs, u"Content"_qs}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ds.Field(i).DataType(), ftString);
        EXPECT_EQ(ds.Field(i).Size(), 2000);
    }
    EXPECT_EQ(ds.RecordCount(), 0);

    TStringDataset sized;
    sized.CreateFieldsSized({u"A"_qs, u"B c"_qs}, {10, 20});
    EXPECT_EQ(sized.FieldNames(), QStringList({u"A"_qs, u"B c"_qs}));
    EXPECT_EQ(sized.Field(0).Size(), 10);
    EXPECT_EQ(sized.Field(1).Size(), 20);
    TStringDataset mismatch;
    EXPECT_THROW(mismatch.CreateFieldsSized({u"A"_qs}, {1, 2}), EDatabaseError);
    // The fields are added to those the dataset has.
    sized.CreateFields({u"D"_qs});
    EXPECT_EQ(sized.FieldNames(), QStringList({u"A"_qs, u"B c"_qs, u"D"_qs}));
    EXPECT_THROW(sized.CreateFields({u"a"_qs}), EDatabaseError);
}

TEST(StringDataset, SplitCommaTextFollowsThePlatformRules) {
    EXPECT_EQ(SplitCommaText(u"a,\"b c\",d"_qs), QStringList({u"a"_qs, u"b c"_qs, u"d"_qs}));
    EXPECT_EQ(SplitCommaText(u"RuleName,CodeId"_qs), QStringList({u"RuleName"_qs, u"CodeId"_qs}));
}

TEST(StringDataset, InsertScriptQuotesEveryValueAndEndsAtEof) {
    TStringDataset ds;
    ds.SetName(u"sms_Template"_qs);
    ds.CreateFieldsFromList(u"TypeId,Content"_qs);
    EXPECT_EQ(ds.GetInsertScript(), QString());

    addRow(ds, {u"1"_qs, u"O'Brien"_qs});
    addRow(ds, {u"2"_qs, u""_qs});
    ds.First();
    EXPECT_EQ(ds.GetInsertScript(),
              u"insert into sms_Template (TypeId,Content)values('1','O''Brien') \r\nGO\r\n"
              u"insert into sms_Template (TypeId,Content)values('2','') \r\nGO\r\n"_qs);
    EXPECT_TRUE(ds.Eof());
}

TEST(StringDataset, InsertScriptQuotesFieldNamesWithBlanks) {
    TStringDataset ds;
    ds.SetName(u"T"_qs);
    ds.CreateFields({u"A"_qs, u"B C"_qs});
    addRow(ds, {u"短信"_qs, u"x"_qs});
    EXPECT_EQ(ds.GetInsertScript(), u"insert into T (A,\"B C\")values('短信','x') \r\nGO\r\n"_qs);
}

TEST(StringDataset, CopyFieldsCopiesOnlyNamesBothHave) {
    TStringDataset source;
    source.CreateFieldsFromList(u"A,B,OnlySource"_qs);
    addRow(source, {u"a1"_qs, u"b1"_qs, u"s1"_qs});
    TStringDataset destination;
    destination.CreateFieldsFromList(u"a,b,OnlyDestination"_qs);
    destination.Append();
    destination.FieldByName(u"OnlyDestination").SetAsString(u"kept"_qs);

    CopyFieldsByList(source, destination, u"A,B,OnlySource,OnlyDestination"_qs);
    EXPECT_EQ(destination.FieldByName(u"a").AsString(), u"a1");
    EXPECT_EQ(destination.FieldByName(u"b").AsString(), u"b1");
    EXPECT_EQ(destination.FieldByName(u"OnlyDestination").AsString(), u"kept");

    CopyFields(source, destination, {u"b"_qs});
    EXPECT_EQ(destination.FieldByName(u"b").AsString(), u"b1");
}

TEST(StringDataset, LoadFromDataSetCopiesFromTheCurrentRecordOn) {
    TClientDataSet source;
    TDataPacketWriter writer(
        {{u"Id"_qs, ftInteger}, {u"Sent"_qs, ftDateTime}, {u"Text"_qs, ftWideString, 70}});
    for (int i = 1; i <= 5; ++i) {
        writer.AddRow(
            {i, QVariant::fromValue(EncodeDateTime(2008, 5, i, 9, 30, 0)), u"第%1条"_qs.arg(i)});
    }
    source.SetData(writer.Finish());
    source.SetRecNo(3);

    TStringDataset copy;
    copy.LoadFromDataSet(source);
    EXPECT_TRUE(source.Eof());
    ASSERT_EQ(copy.FieldNames(), QStringList({u"Id"_qs, u"Sent"_qs, u"Text"_qs}));
    EXPECT_EQ(copy.Field(1).DataType(), ftString);
    ASSERT_EQ(copy.RecordCount(), 3);
    copy.First();
    QStringList rows;
    while (!copy.Eof()) {
        rows << copy.Field(0).AsString() + u'|' + copy.Field(1).AsString() + u'|' +
                    copy.Field(2).AsString();
        copy.Next();
    }
    EXPECT_EQ(rows,
              QStringList({u"3|2008-05-03 09:30:00|第3条"_qs, u"4|2008-05-04 09:30:00|第4条"_qs,
                           u"5|2008-05-05 09:30:00|第5条"_qs}));
}

TEST(StringDataset, PacketOfAStringDatasetCarriesItsRows) {
    TStringDataset ds;
    ds.CreateFieldsFromList(u"Name,Phones"_qs);
    addRow(ds, {u"张三"_qs, u"13800000000"_qs});
    const TDataPacketTable table = DecodeDataPacket(ds.Data().toByteArray());
    ASSERT_EQ(table.RowCount, 1);
    EXPECT_EQ(table.Fields[1], (TFieldDef{u"Phones"_qs, ftString, 2000, false}));
    EXPECT_EQ(table.Cell(0, 0), QVariant(u"张三"_qs));
}

}  // namespace
}  // namespace yb
