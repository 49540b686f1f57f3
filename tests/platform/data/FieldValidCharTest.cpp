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
    for (const auto& [field, ok] : accepted) {
        for (const QChar ch : chars)
            EXPECT_EQ(ds.FieldByName(field).IsValidChar(ch), ok.contains(ch))
                << field.toStdString() << " '" << QString(ch).toStdString() << "'";
    }
}

}  // namespace
}  // namespace yb
