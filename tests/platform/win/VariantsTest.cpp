/*
 * Tests the variant helpers of the platform layer by calling the free functions directly on
 * QVariant values. They cover lenient conversion of null and empty values, the texts of typed
 * values, the type codes VarType reports, VarAsType's range-checked casts, exact BCD text round
 * trips, currency texts, and VarEquals across mixed types. A value that can't be converted or
 * compared is expected to throw Exception or EVariantTypeCastError rather than give a default.
 */
#include "platform/win/SysUtils.h"
#include "platform/win/Variants.h"

#include <QSize>

#include <gtest/gtest.h>

#include <limits>

namespace yb {
namespace {

// Both the null variant and a default QVariant convert to zero, false, an empty text and a zero
// TDateTime without raising. Only the predicates below tell the two apart.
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
    // An empty QString inside a variant is a typed value, so VarIsNull does not count it as null.
    EXPECT_FALSE(VarIsNull(QVariant(QString())));
}

TEST(Variants, TextsOfTypedValues) {
    EXPECT_EQ(VarToStr(QVariant::fromValue(EncodeDateTime(2008, 5, 17, 9, 3, 7))),
              u"2008-05-17 09:03:07");
    EXPECT_EQ(VarToStr(true), u"True");
    // 0.1 + 0.2 is not exactly 0.3 as a double, so this expects a shortened text rather than every
    // significant digit.
    EXPECT_EQ(VarToStr(0.1 + 0.2), u"0.3");
    // Blanks around the digits are tolerated by the integer conversion.
    EXPECT_EQ(VarToInt(QStringLiteral(" 42 ")), 42);
    // A date-only text converts to midnight of that day, the same value EncodeDate gives.
    EXPECT_EQ(VarToDateTime(QStringLiteral("2008-05-17")), EncodeDate(2008, 5, 17));
}

TEST(Variants, UnconvertibleValuesRaise) {
    EXPECT_THROW(VarToInt(QStringLiteral("abc")), Exception);
    EXPECT_THROW(VarToDateTime(QStringLiteral("abc")), Exception);
    // Two to the 40th is outside the integer range VarToInt accepts, so it raises instead of
    // truncating.
    EXPECT_THROW(VarToInt(qint64(1) << 40), Exception);
}

}  // namespace
}  // namespace yb

namespace yb {
namespace {

using namespace Qt::StringLiterals;

// Each Qt type maps to one type code. A QVariantList reports as an array of variants, and a type
// with no mapping, such as QSize, reports varUnknown.
TEST(Variants, TypeCodesOfTheClassLibrary) {
    struct Case {
        QVariant value;
        int code;
    };
    const Case cases[] = {
        {QVariant(), varEmpty},
        {VarNull(), varNull},
        {QVariant::fromValue<qint16>(1), varSmallint},
        {1, varInteger},
        {QVariant::fromValue(1.0f), varSingle},
        {1.0, varDouble},
        {QVariant::fromValue(TCurrency{1}), varCurrency},
        {QVariant::fromValue(TDateTime(1)), varDate},
        {QVariant::fromValue(WideString{u"w"_s}), varOleStr},
        {true, varBoolean},
        {QVariant::fromValue<qint8>(1), varShortInt},
        {QVariant::fromValue<quint8>(1), varByte},
        {QVariant::fromValue<quint16>(1), varWord},
        {QVariant::fromValue<quint32>(1), varLongWord},
        {QVariant::fromValue<qint64>(1), varInt64},
        {u"s"_s, varString},
        {QVariant::fromValue(Int64ToBcd(1)), varFMTBcd},
        {QVariantList{}, varArray | varVariant},
        {QVariant::fromValue(QSize()), varUnknown},
    };
    // typeName is streamed with each check so a failure names the Qt type of the case.
    for (const Case& c : cases)
        EXPECT_EQ(VarType(c.value), c.code) << c.value.typeName();
}

TEST(Variants, VarAsTypeUsesTheLenientRulesWithRanges) {
    EXPECT_EQ(VarAsType(u" 12 "_s, varSmallint), QVariant::fromValue<qint16>(12));
    EXPECT_EQ(VarType(VarAsType(u"12"_s, varByte)), varByte);
    EXPECT_EQ(VarAsType(VarNull(), varInteger), 0);
    EXPECT_EQ(VarAsType(2.5, varString), u"2.5"_s);
    EXPECT_EQ(VarAsType(u"中"_s, varOleStr).value<WideString>().Value, u"中");
    // TCurrency counts ten-thousandths: 1.00005 × 10000 = 10000.5, which rounds to 10001.
    EXPECT_EQ(VarAsType(1.00005, varCurrency).value<TCurrency>().Value, 10001);
    // 25000 ten-thousandths is 2.5, and the integer cast gives 3, so a half rounds up here rather
    // than to even.
    EXPECT_EQ(VarAsType(QVariant::fromValue(TCurrency{25000}), varInteger), 3) << "2.5 rounds up";
    EXPECT_EQ(VarToStr(VarAsType(u"2008-05-17"_s, varDate)), u"2008-05-17");
    // Values outside the target's range raise: 256 is one past a byte, and -1 is below a word's
    // zero.
    EXPECT_THROW(VarAsType(256, varByte), EVariantTypeCastError);
    EXPECT_THROW(VarAsType(-1, varWord), EVariantTypeCastError);
    EXPECT_THROW(VarAsType(u"x"_s, varFMTBcd), EVariantTypeCastError);
    // An array has no scalar form, so casting it to an integer raises.
    EXPECT_THROW(VarAsType(QVariantList{}, varInteger), EVariantTypeCastError);
}

// Each text parses and prints back unchanged, including texts at the 64-digit limit and one with a
// long fraction.
TEST(Variants, BcdTextRoundTripIsExact) {
    const char* texts[] = {"0",
                           "-1",
                           "0.05",
                           "123456789012345678901234567890.123456789",
                           "9999999999999999999999999999999999999999999999999999999999999999",
                           "-0.000000000000000000000000000000000000000000000000000000000000001"};
    for (const char* t : texts) {
        TBcd value;
        ASSERT_TRUE(TryStrToBcd(QString::fromLatin1(t), value)) << t;
        EXPECT_EQ(BcdToStr(value), QString::fromLatin1(t));
    }
    TBcd value;
    // The sign, leading zeros, trailing fraction zeros and surrounding blanks are all dropped on
    // output.
    EXPECT_TRUE(TryStrToBcd(u" +001.2300 "_s, value));
    EXPECT_EQ(BcdToStr(value), u"1.23");
    // Exponent notation is accepted and expanded: 1.5E3 prints as 1500.
    EXPECT_TRUE(TryStrToBcd(u"1.5E3"_s, value));
    EXPECT_EQ(BcdToStr(value), u"1500");
    // A 1 followed by 64 zeros has 65 digits, one past the capacity, so parsing fails.
    EXPECT_FALSE(TryStrToBcd(u"1"_s + QString(64, u'0'), value)) << "65 digits";
    EXPECT_FALSE(TryStrToBcd(u"1.2.3"_s, value));
    EXPECT_FALSE(TryStrToBcd(u""_s, value));
    TBcd a;
    TBcd b;
    TryStrToBcd(u"-2"_s, a);
    TryStrToBcd(u"-10.5"_s, b);
    // BcdCompare gives 1 when the first value is larger and -1 when it is smaller: -2 is above
    // -10.5.
    EXPECT_EQ(BcdCompare(a, b), 1);
    EXPECT_EQ(BcdCompare(b, a), -1);
    // A BCD value held in a variant also converts to double.
    EXPECT_EQ(VarToFloat(QVariant::fromValue(b)), -10.5);
}

TEST(Variants, CurrencyTexts) {
    // CurrToStr divides by 10000 and drops trailing zeros: 15000 gives 1.5, and -1 gives -0.0001.
    EXPECT_EQ(CurrToStr(TCurrency{15000}), u"1.5");
    EXPECT_EQ(CurrToStr(TCurrency{-1}), u"-0.0001");
    // The qint64 minimum has no positive counterpart, yet its text must still be exact to the last
    // digit.
    EXPECT_EQ(CurrToStr(TCurrency{std::numeric_limits<qint64>::min()}), u"-922337203685477.5808");
    // VarToStr of a currency value gives the same text, so 120000 prints as 12.
    EXPECT_EQ(VarToStr(QVariant::fromValue(TCurrency{120000})), u"12");
}

// Null equals only Null, while Empty equals zero and the empty text. Numbers, numeric texts,
// booleans, currency and dates compare by value, and arrays compare by length and element by
// element.
TEST(Variants, VarEqualsFollowsTheClassLibrary) {
    const QVariant date = QVariant::fromValue(EncodeDate(2024, 12, 15));
    struct Case {
        const char* name;
        QVariant a;
        QVariant b;
        bool equal;
    };
    const Case cases[] = {
        {"Null = Null", VarNull(), VarNull(), true},
        {"Null = 0", VarNull(), 0, false},
        {"Null = empty text", VarNull(), QString(), false},
        {"Empty = 0", QVariant(), 0, true},
        {"Empty = empty text", QVariant(), QString(), true},
        {"5 = 5.0", 5, 5.0, true},
        {"text 5 = 5", QStringLiteral("5"), 5, true},
        {"5 = text 5.0", 5, QStringLiteral("5.0"), true},
        {"case counts", QStringLiteral("a"), QStringLiteral("A"), false},
        {"8-bit = wide", QStringLiteral("中"),
         QVariant::fromValue(WideString{QStringLiteral("中")}), true},
        {"True = 1", true, 1, true},
        {"currency 1.5 = 1.5", QVariant::fromValue(TCurrency{15000}), 1.5, true},
        {"date = text", date, QStringLiteral("2024-12-15"), true},
        {"arrays", QVariantList{1, QStringLiteral("a")}, QVariantList{1, QStringLiteral("a")},
         true},
        {"arrays of other length", QVariantList{1}, QVariantList{1, 2}, false},
    };
    // Each pair is checked in both orders, so the comparison must be symmetric.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VarEquals(c.a, c.b), c.equal);
        EXPECT_EQ(VarEquals(c.b, c.a), c.equal);
    }
    // A text that isn't numeric can't be compared with a number and raises, whichever side it is
    // on.
    EXPECT_THROW(VarEquals(QStringLiteral("abc"), 5), EVariantTypeCastError);
    EXPECT_THROW(VarEquals(5, QStringLiteral("abc")), EVariantTypeCastError);
}

}  // namespace
}  // namespace yb
