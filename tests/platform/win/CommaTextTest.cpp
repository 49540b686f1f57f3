#include "platform/win/CommaText.h"

#include <gtest/gtest.h>

namespace yb {
using namespace Qt::StringLiterals;
namespace {

TEST(CommaText, ItemsRoundTrip) {
    const QStringList lists[] = {
        {QStringLiteral("a b"), QStringLiteral("a,b"), QStringLiteral("a\"b"), QString()},
        {QString(), QStringLiteral("x")},
        {QStringLiteral("x"), QString()},
        {QString()},
        {QStringLiteral("张三"), QStringLiteral("13800000000")},
        {},
    };
    for (const QStringList& items : lists) {
        EXPECT_EQ(SetCommaText(GetCommaText(items)), items) << GetCommaText(items).toStdString();
    }
}

TEST(CommaText, WritingQuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(GetCommaText({QStringLiteral("a b"), QStringLiteral("c"), QStringLiteral("d\"e")}),
              u"\"a b\",c,\"d\"\"e\"");
    EXPECT_EQ(GetCommaText({QString()}), u"\"\"");
    EXPECT_EQ(GetCommaText({QStringLiteral("a"), QString(), QStringLiteral("b")}), u"a,,b");
}

TEST(CommaText, ReadingSplitsOnCommasAndUnquotedBlanks) {
    EXPECT_EQ(SetCommaText(u"a b,c"), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(SetCommaText(u"  a , b  "), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(SetCommaText(u"a,"), (QStringList{u"a"_s, QString()}));
    EXPECT_EQ(SetCommaText(u"\"x y\",\"unclosed"), (QStringList{u"x y"_s, u"unclosed"_s}));
    EXPECT_TRUE(SetCommaText(u"").isEmpty());
}

}  // namespace
}  // namespace yb
