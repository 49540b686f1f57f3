#include "platform/win/SysUtils.h"
#include "platform/win/Variants.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(Variants, NullAndEmptyConvertLeniently) {
    for (const QVariant& v : {VarNull(), QVariant()}) {
        EXPECT_EQ(VarToInt(v), 0);
        EXPECT_EQ(VarToFloat(v), 0.0);
        EXPECT_FALSE(VarToBool(v));
        EXPECT_EQ(VarToStr(v), QString());
        EXPECT_EQ(VarToDateTime(v).Value, 0.0);
    }
    EXPECT_TRUE(VarIsNull(VarNull()));
    EXPECT_FALSE(VarIsEmpty(VarNull()));
    EXPECT_TRUE(VarIsEmpty(QVariant()));
    EXPECT_FALSE(VarIsNull(QVariant(QString())));
}

TEST(Variants, TextsOfTypedValues) {
    EXPECT_EQ(VarToStr(QVariant::fromValue(EncodeDateTime(2008, 5, 17, 9, 3, 7))),
              u"2008-05-17 09:03:07");
    EXPECT_EQ(VarToStr(true), u"True");
    EXPECT_EQ(VarToStr(0.1 + 0.2), u"0.3");
    EXPECT_EQ(VarToInt(QStringLiteral(" 42 ")), 42);
    EXPECT_EQ(VarToDateTime(QStringLiteral("2008-05-17")), EncodeDate(2008, 5, 17));
}

TEST(Variants, UnconvertibleValuesRaise) {
    EXPECT_THROW(VarToInt(QStringLiteral("abc")), Exception);
    EXPECT_THROW(VarToDateTime(QStringLiteral("abc")), Exception);
    EXPECT_THROW(VarToInt(qint64(1) << 40), Exception);
}

}  // namespace
}  // namespace yb
