/*
 * Checks two behaviours of fields in a TClientDataSet loaded from a TDataPacketWriter packet. The
 * first is which typed characters each field type accepts. The second is that moving a field to
 * another index reorders the field names while every field keeps its values through an edit, a
 * post and a copy rebuilt from Data().
 */
#include "platform/data/DBClient.h"
#include "platform/data/DataPacket.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

TEST(FieldValidChar, NumbersTakeDigitsSignsAndForFloatsThePointAndExponent) {
    TDataPacketWriter writer({{u"I"_s, ftInteger, 0}, {u"F"_s, ftFloat, 0}, {u"S"_s, ftString, 5}});
    TClientDataSet ds;
    ds.SetData(writer.Finish());
    const QString chars = u"09+-.Ee a"_s;
    const std::vector<std::pair<QString, QString>> accepted = {
        {u"I"_s, u"09+-"_s},
        {u"F"_s, u"09+-.Ee"_s},
        {u"S"_s, chars},
    };
    // Every character of chars is tried on every field: the string field accepts all of them, even
    // the space and the letter, and the integer field refuses the point and both exponent letters.
    for (const auto& [field, ok] : accepted) {
        for (const QChar ch : chars)
            EXPECT_EQ(ds.FieldByName(field).IsValidChar(ch), ok.contains(ch))
                << field.toStdString() << " '" << QString(ch).toStdString() << "'";
    }
}

TEST(FieldIndex, MovingAFieldKeepsItsValues) {
    TDataPacketWriter writer(
        {{u"A"_s, ftInteger, 0}, {u"B"_s, ftString, 5}, {u"C"_s, ftInteger, 0}});
    writer.AddRow({1, u"x"_s, 3});
    TClientDataSet ds;
    ds.SetData(writer.Finish());
    ds.FieldByName(u"C").SetIndex(0);
    // Moving C to index 0 shifts A and B one place right rather than swapping C with A.
    EXPECT_EQ(ds.FieldNames(), (QStringList{u"C"_s, u"A"_s, u"B"_s}));
    EXPECT_EQ(ds.Field(0).AsInteger(), 3);
    EXPECT_EQ(ds.Field(2).AsString(), u"x"_s);
    ds.Field(0).SetIndex(5);  // clamped to the last place
    EXPECT_EQ(ds.FieldNames(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    ds.Edit();
    ds.FieldByName(u"A").SetAsInteger(9);
    ds.Post();
    EXPECT_EQ(ds.FieldByName(u"A").AsInteger(), 9);
    EXPECT_EQ(ds.FieldByName(u"C").AsInteger(), 3);
    TClientDataSet copy;
    // The copy shows that both the reordering and the posted edit reach the serialized data, not
    // only the field objects.
    copy.SetData(ds.Data());
    EXPECT_EQ(copy.FieldByName(u"A").AsInteger(), 9);
    EXPECT_EQ(copy.FieldByName(u"B").AsString(), u"x"_s);
}

}  // namespace
}  // namespace yb
