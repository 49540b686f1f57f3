/*
 * Pins down the tagged value stream format and the variant helpers around it. Each golden byte
 * vector must come out of WriteTaggedValue and read back through ReadTaggedValue as an equal
 * variant of the listed type, and the same list must match the documented table returned by
 * test::DocumentedVectors. Malformed input must raise EReadError with a fixed message, and a
 * TMemoryStream must give the same value, error and final position as a stream that is read only
 * through Read. The remaining tests cover 80-bit extended conversion, CompareVariants ordering,
 * LIKE matching on GBK bytes and the locale's first weekday.
 */
#include "DocumentedVectors.h"
#include "lib/UIclassic/core/utlDbConsts.h"
#include "lib/UIclassic/core/utlVariant.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/LocaleInfo.h"

#include <QSize>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the vectors below may be
// grouped with spaces for reading.
QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// Serialises one value into a fresh memory stream and returns every byte written.
QByteArray written(const QVariant& value) {
    TMemoryStream stream;
    WriteTaggedValue(stream, value);
    return stream.Bytes();
}

// Also fails the test if the reader leaves bytes unread, which catches a reader that stops short
// of a value's end even when the value compares equal.
QVariant readBack(const QByteArray& bytes) {
    TMemoryStream stream(bytes);
    QVariant value = ReadTaggedValue(stream);
    EXPECT_EQ(stream.Position(), bytes.size()) << "every byte is read";
    return value;
}

QVariant wide(const QString& text) {
    return QVariant::fromValue(WideString{text});
}

QVariant date(double days) {
    return QVariant::fromValue(TDateTime(days));
}

// Fails the current test when the text does not parse as a BCD number.
QVariant bcd(const char* text) {
    TBcd value;
    EXPECT_TRUE(TryStrToBcd(QString::fromLatin1(text), value));
    return QVariant::fromValue(value);
}

// The golden vectors of docs/tagged-values.md.
struct Golden {
    const char* name;
    QVariant value;
    QByteArray bytes;
    int readType;  // the variant type read back
};

// Built fresh on each call, so the three tests that iterate it see identical data. The 300-byte
// text is appended raw after its hex prefix because it is too long to spell out. The Int64, Word
// and BCD rows are likewise followed by their decimal text and read back as varString, so their
// read type differs from the type written.
std::vector<Golden> goldenVectors() {
    const QByteArray text300(300, 'x');
    return {
        {"Null", VarNull(), hex("00"), varNull},
        {"Empty", QVariant(), hex("0D"), varEmpty},
        {"False", false, hex("08"), varBoolean},
        {"True", true, hex("09"), varBoolean},
        {"Integer 5", 5, hex("0205"), varShortInt},
        {"Integer 200", 200, hex("03C800"), varSmallint},
        {"Integer -129", -129, hex("037FFF"), varSmallint},
        {"Integer 40000", 40000, hex("04409C0000"), varInteger},
        {"Byte 200", QVariant::fromValue<quint8>(200), hex("03C800"), varSmallint},
        {"Double 2.5", 2.5, hex("0500000000000000A00040"), varDouble},
        {"Double 0.1", 0.1, hex("0500D0CCCCCCCCCCCCFB3F"), varDouble},
        {"Single 1.5", QVariant::fromValue(1.5f), hex("0F0000C03F"), varSingle},
        {"Currency 1.5", QVariant::fromValue(TCurrency{15000}), hex("10983A000000000000"),
         varCurrency},
        {"Date 2008-05-17 12:00", date(39585.5), hex("110000000030 54E340"), varDate},
        {"String 中文", u"中文"_s, hex("0604D6D0CEC4"), varString},
        {"WideString 中文", wide(u"中文"_s), hex("12020000002D4E8765"), varOleStr},
        {"String 😀 (no GBK)", u"😀"_s, hex("12020000003DD800DE"), varOleStr},
        {"Array [1, \"a\", Null]", QVariantList{1, u"a"_s, VarNull()}, hex("010203020106016100"),
         varArray | varVariant},
        {"String of 300 bytes", QString::fromLatin1(text300), hex("0C2C010000") + text300,
         varString},
        {"Int64 12345678901", QVariant::fromValue<qint64>(12345678901LL),
         hex("060B") + "12345678901", varString},
        {"Word 65535", QVariant::fromValue<quint16>(65535), hex("0605") + "65535", varString},
        {"BCD -123.45", bcd("-123.45"), hex("0607") + "-123.45", varString},
    };
}

// Equality uses VariantsEqual rather than ==, because the type read back can differ from the one
// written, as with a qint64 that reads back as a string.
TEST(TaggedValues, GoldenVectorsWriteAndReadBack) {
    for (const Golden& g : goldenVectors()) {
        SCOPED_TRACE(g.name);
        EXPECT_EQ(written(g.value), g.bytes);
        const QVariant back = readBack(g.bytes);
        EXPECT_EQ(VarType(back), g.readType);
        EXPECT_TRUE(VariantsEqual(back, g.value)) << VarToStr(back).toStdString();
    }
}

// The written form follows the value, not the C++ type. A qint16 of 100 comes out as short as a
// qint8, and a quint8 of 255 comes out as long as a qint16.
TEST(TaggedValues, EverySmallIntegerKindWritesItsValue) {
    const std::pair<QVariant, QByteArray> cases[] = {
        {QVariant::fromValue<qint8>(-5), hex("02FB")},
        {QVariant::fromValue<char>(-128), hex("0280")},
        {QVariant::fromValue<quint8>(255), hex("03FF00")},
        {QVariant::fromValue<qint16>(-300), hex("03D4FE")},
        {QVariant::fromValue<qint16>(100), hex("0264")},
        {QVariant(-70000), hex("0490EEFEFF")},
    };
    for (const auto& [value, bytes] : cases) {
        SCOPED_TRACE(value.typeName());
        EXPECT_EQ(written(value), bytes);
    }
}

// The document lists the same vectors: every row of its table is one of them, and each
// of them is in the table.
TEST(TaggedValues, DocumentedVectorsAreTheTestedOnes) {
    QStringList tested;
    for (const Golden& g : goldenVectors()) {
        // Long payloads are documented by their first bytes.
        const QByteArray shown = g.bytes.size() > 16 ? g.bytes.left(5) : g.bytes;
        // Each row has the form "name = HEX", with the hex in upper case, to match the documented
        // table.
        tested << QString::fromUtf8(g.name) + u" = "_s +
                      QString::fromLatin1(shown.toHex().toUpper());
    }
    // Sorted so that table order does not matter. The comparison holds only if DocumentedVectors
    // returns its rows in the same sorted order.
    tested.sort();
    EXPECT_EQ(test::DocumentedVectors(u"tagged-values.md"_s), tested);
}

// An input that must fail, together with the exact message expected from EReadError.
struct BadInput {
    const char* name;
    QByteArray bytes;
    QString message;
};

// Two messages are expected. Unknown tags and bad array counts give SReadError, while truncated
// fields and negative or oversized string lengths give the stream's own read error.
std::vector<BadInput> badInputs() {
    const QString streamRead = u"Stream read error"_s;
    return {
        {"unknown tag 07", hex("07"), SReadError},
        {"unknown tag 0A", hex("0A"), SReadError},
        {"unknown tag 13", hex("13"), SReadError},
        {"short integer", hex("03C8"), streamRead},
        {"nothing at all", QByteArray(), streamRead},
        {"negative array count", hex("010400000080"), SReadError},
        {"array count beyond the bytes", hex("0104FFFFFF7F00"), SReadError},
        {"array count not compact", hex("010500"), SReadError},
        {"negative long string", hex("0CFFFFFFFF"), streamRead},
        {"long string beyond the bytes", hex("0C00000010") + "abc", streamRead},
        {"short string beyond the bytes", hex("0605") + "abc", streamRead},
        {"negative wide string", hex("12FEFFFFFF"), streamRead},
        {"wide string beyond the bytes", hex("120300000041004200"), streamRead},
    };
}

// Each case must throw EReadError with the listed message. Returning normally is reported as a
// failure, and any other exception type escapes the test.
TEST(TaggedValues, BadInputRaisesBeforeAllocating) {
    for (const BadInput& c : badInputs()) {
        SCOPED_TRACE(c.name);
        TMemoryStream stream(c.bytes);
        try {
            ReadTaggedValue(stream);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

// Not a memory stream: read field by field through Read.
class PlainStream final : public TStream {
public:
    explicit PlainStream(QByteArray bytes) : bytes_(std::move(bytes)) {}
    qint64 Read(void* buffer, qint64 count) override { return bytes_.Read(buffer, count); }
    qint64 Write(const void* buffer, qint64 count) override { return bytes_.Write(buffer, count); }
    qint64 Seek(qint64 offset, TSeekOrigin origin) override { return bytes_.Seek(offset, origin); }
    qint64 Size() override { return bytes_.Size(); }

private:
    // Held as a member instead of inherited, so the stream that ReadTaggedValue sees is not a
    // TMemoryStream and has to be read through Read.
    TMemoryStream bytes_;
};

// What one read gives: the value or the error, and where the stream stands after it.
struct ReadOutcome {
    QVariant value;
    QString error;
    qint64 position = 0;
};

// Positions the stream first, so one stream can serve several starting offsets. The position is
// recorded after success and after failure alike, because the test compares where each stream
// stops.
ReadOutcome readAt(TStream& stream, qint64 position) {
    ReadOutcome outcome;
    stream.SetPosition(position);
    try {
        outcome.value = ReadTaggedValue(stream);
    } catch (const EReadError& e) {
        outcome.error = e.Message();
    }
    outcome.position = stream.Position();
    return outcome;
}

// A memory stream is parsed in place; the result, the error and the position after either
// must be those of reading field by field.
TEST(TaggedValues, MemoryStreamReadsAsAnyStream) {
    const QByteArray lead = hex("0D0D");  // two values before the one under test
    std::vector<std::pair<std::string, QByteArray>> inputs;
    for (const Golden& g : goldenVectors())
        inputs.emplace_back(g.name, g.bytes);
    for (const BadInput& b : badInputs())
        inputs.emplace_back(b.name, b.bytes);
    inputs.emplace_back("two values in a row", hex("0205 0604D6D0CEC4"));
    inputs.emplace_back("empty strings", hex("0600 0C00000000 1200000000"));
    for (const auto& [name, bytes] : inputs) {
        SCOPED_TRACE(name);
        TMemoryStream memory(lead + bytes);
        PlainStream plain(lead + bytes);
        // Three starting points: just after the lead values, exactly at the end, and three bytes
        // past the end. Out-of-range starts must behave alike on both streams too.
        for (qint64 at : {qint64(2), lead.size() + bytes.size(), lead.size() + bytes.size() + 3}) {
            SCOPED_TRACE(at);
            const ReadOutcome fast = readAt(memory, at);
            const ReadOutcome slow = readAt(plain, at);
            EXPECT_EQ(fast.error, slow.error);
            EXPECT_EQ(fast.position, slow.position);
            EXPECT_EQ(fast.value, slow.value);
            EXPECT_EQ(fast.value.isNull(), slow.value.isNull());
        }
    }
}

// nested(n) repeats the same prefix n times before one final value, giving n levels of array.
TEST(TaggedValues, ArraysNestAtMost64Deep) {
    auto nested = [](int depth) {
        QByteArray bytes;
        for (int i = 0; i < depth; ++i)
            bytes += hex("010201");
        return bytes + hex("00");
    };
    // Exactly MaxTaggedArrayDepth levels are accepted; one level more must throw.
    EXPECT_NO_THROW(readBack(nested(MaxTaggedArrayDepth)));
    TMemoryStream deep(nested(MaxTaggedArrayDepth + 1));
    EXPECT_THROW(ReadTaggedValue(deep), EReadError);
}

// A QSize has no text form, so writing it must raise EWriteError with the localized output error
// message.
TEST(TaggedValues, ValueWithoutTextRaisesTheOutputError) {
    TMemoryStream stream;
    try {
        WriteTaggedValue(stream, QVariant::fromValue(QSize(1, 2)));
        ADD_FAILURE() << "no error";
    } catch (const EWriteError& e) {
        EXPECT_EQ(e.Message(), u"输出流错误");
    }
}

// The untagged writers emit only the field itself, so nothing in the bytes says which field comes
// next, and the reads must follow the order of the writes. The compact integer -40000 and the
// extended -0.0 show that the sign survives, including the sign bit of zero.
TEST(TaggedValues, UntaggedFieldsAndCompactIntegers) {
    TMemoryStream stream;
    WriteString(stream, u"中文"_s);
    WriteWideString(stream, u"中文"_s);
    WriteCompactInteger(stream, -40000);
    WriteExtended(stream, -0.0);
    EXPECT_EQ(stream.Bytes(),
              hex("04000000D6D0CEC4 020000002D4E8765 04C063FFFF 00000000000000000080"));
    stream.SetPosition(0);
    EXPECT_EQ(ReadString(stream), u"中文");
    EXPECT_EQ(ReadWideString(stream), u"中文");
    EXPECT_EQ(ReadCompactInteger(stream), -40000);
    const double zero = ReadExtended(stream);
    EXPECT_TRUE(zero == 0 && std::signbit(zero));
}

// ---- extended precision

std::uint64_t bitsOf(double d) {
    // Compares bit patterns, so 0.0 and -0.0 count as different, which == on doubles would not do.
    return std::bit_cast<std::uint64_t>(d);
}

// Every kind of double, including both zeros, denormals and infinities, must survive
// DoubleToExtended followed by ExtendedToDouble bit for bit. NaN is checked only with isnan, since
// its payload is not compared.
TEST(ExtendedPrecision, EveryKindOfDoubleRoundTripsExactly) {
    constexpr auto lim = std::numeric_limits<double>();
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -2.5,
                             1.0 / 3,
                             lim.max(),
                             -lim.max(),
                             lim.min(),
                             lim.denorm_min(),
                             -lim.denorm_min(),
                             lim.min() - lim.denorm_min(),  // largest denormal
                             3 * lim.denorm_min(),
                             lim.infinity(),
                             -lim.infinity(),
                             lim.epsilon()};
    for (const double d : values) {
        EXPECT_EQ(bitsOf(ExtendedToDouble(DoubleToExtended(d))), bitsOf(d)) << d;
    }
    EXPECT_TRUE(std::isnan(ExtendedToDouble(DoubleToExtended(lim.quiet_NaN()))));
    const TExtended80 inf = DoubleToExtended(lim.infinity());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(inf.data()), 10),
              hex("0000000000000080FF7F"));
    const TExtended80 tiny = DoubleToExtended(lim.denorm_min());  // 2^-1074, normal here
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(tiny.data()), 10),
              hex("0000000000000080CD3B"));
}

// Lays out the 80-bit value as a 64-bit mantissa followed by a 16-bit sign-and-exponent word, each
// copied in host byte order.
TExtended80 extended(std::uint64_t mantissa, std::uint16_t top) {
    TExtended80 e{};
    std::memcpy(e.data(), &mantissa, 8);
    std::memcpy(e.data() + 8, &top, 2);
    return e;
}

// The hand-built mantissas carry bits below double precision, with 16383 as the exponent bias. 1 +
// 2^-53 is an exact tie and stays at the even 1.0. 1 + 3*2^-53 ties between 1 + 2^-52 and 1 +
// 2^-51 and goes to the even 1 + 2^-51. Anything above a tie rounds up, overflow becomes a signed
// infinity, values below half the smallest denormal become zero, and an unnormal converts by its
// value.
TEST(ExtendedPrecision, NarrowingRoundsToNearestEven) {
    constexpr auto lim = std::numeric_limits<double>();
    struct Case {
        const char* name;
        TExtended80 value;
        double expected;
    };
    const Case cases[] = {
        {"1 + 2^-53: tie, stays even", extended(0x8000000000000400, 0x3FFF), 1.0},
        {"1 + 3*2^-53: tie, rounds up to even", extended(0x8000000000000C00, 0x3FFF),
         1.0 + std::ldexp(1.0, -51)},
        {"1 + 2^-53 + 2^-63: above the tie", extended(0x8000000000000401, 0x3FFF),
         1.0 + std::ldexp(1.0, -52)},
        {"all ones carry into the exponent", extended(0xFFFFFFFFFFFFFFFF, 0x3FFF), 2.0},
        {"largest extended", extended(0xFFFFFFFFFFFFFFFF, 0x7FFE), lim.infinity()},
        {"2^1024", extended(0x8000000000000000, 0x43FF), lim.infinity()},
        {"-2^1024", extended(0x8000000000000000, 0xC3FF), -lim.infinity()},
        {"2^-1075: tie, rounds to 0", extended(0x8000000000000000, 16383 - 1075), 0.0},
        {"1.5 * 2^-1075: rounds to 2^-1074", extended(0xC000000000000000, 16383 - 1075),
         lim.denorm_min()},
        {"2^-1080", extended(0x8000000000000000, 16383 - 1080), 0.0},
        {"extended denormal", extended(0x0000000000000001, 0x0000), 0.0},
        {"unnormal 1.0", extended(0x4000000000000000, 0x4000), 1.0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bitsOf(ExtendedToDouble(c.value)), bitsOf(c.expected)) << c.name;
    }
    // An all-ones exponent with a nonzero fraction must convert to a NaN.
    EXPECT_TRUE(std::isnan(ExtendedToDouble(extended(0xC000000000000000, 0x7FFF))));
}

// ---- order

TEST(CompareVariants, ScalarOrder) {
    struct Case {
        const char* name;
        QVariant a;
        QVariant b;
        int expected;
    };
    const Case cases[] = {
        {"Null, Null", VarNull(), VarNull(), 0},
        {"Null, 0", VarNull(), 0, -1},
        {"0, Null", 0, VarNull(), 1},
        {"Null, Empty", VarNull(), QVariant(), -1},
        {"Empty, 0", QVariant(), 0, 0},
        {"Empty, \"\"", QVariant(), u""_s, 0},
        {"Empty, False", QVariant(), false, 0},
        {"Empty, 1", QVariant(), 1, -1},
        {"\"abc\", 5", u"abc"_s, 5, -1},
        {"5, \"abc\"", 5, u"abc"_s, -1},
        {"\"12\", 5", u"12"_s, 5, 1},
        {"\"B\", \"a\"", u"B"_s, u"a"_s, -1},
        {"张, 李 as 8-bit", u"张"_s, u"李"_s, 1},
        {"张, 李 as wide", wide(u"张"_s), wide(u"李"_s), -1},
        {"张 wide, 李 8-bit", wide(u"张"_s), u"李"_s, -1},
        {"currency 1.5, 1.5", QVariant::fromValue(TCurrency{15000}), 1.5, 0},
        {"currency 1.5, 2", QVariant::fromValue(TCurrency{15000}), 2, -1},
        {"BCD 0.1, double 0.1", bcd("0.1"), 0.1, 0},
        {"BCD 10^40, 10^40 + 1", bcd("1E40"), bcd("10000000000000000000000000000000000000001"), -1},
        {"True, 1", true, 1, 0},
        {"False, True", false, true, -1},
        {"date, its day value", date(39585.5), 39585.5, 0},
        {"date, its text", date(39585.5), u"2008-05-17 12:00"_s, 0},
        {"date, not a date", date(39585.5), u"soon"_s, -1},
        {"int64 beyond double precision", QVariant::fromValue<qint64>((1LL << 53) + 1),
         QVariant::fromValue<qint64>(1LL << 53), 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVariants(c.a, c.b), c.expected) << c.name;
    }
}

// Arrays compare element by element. When one array is a prefix of the other, the result is the
// difference in length, so it can be 2 rather than 1. An array sorts after a scalar, and
// VariantsEqual lets 1 equal 1.0 and an 8-bit string equal its wide form.
TEST(CompareVariants, ArraysElementByElement) {
    EXPECT_EQ(CompareVariants(QVariantList{1, 2}, QVariantList{1, 2, 3}), -1);
    EXPECT_EQ(CompareVariants(QVariantList{1, 2, 3}, QVariantList{1}), 2);
    EXPECT_EQ(CompareVariants(QVariantList{1, 3}, QVariantList{1, 2}), 1);
    EXPECT_EQ(CompareVariants(QVariantList{}, QVariantList{}), 0);
    EXPECT_EQ(CompareVariants(QVariantList{1}, 1), 1);
    EXPECT_EQ(CompareVariants(1, QVariantList{1}), -1);
    EXPECT_TRUE(VariantsEqual(QVariantList{1, u"a"_s}, QVariantList{1.0, wide(u"a"_s)}));
}

TEST(CompareVariants, OnlyConversionErrorsAreSwallowed) {
    // A kind with no text at all is not a conversion of the lenient rules: it passes on.
    EXPECT_EQ(CompareVariants(u"x"_s, 5), -1);
    EXPECT_NO_THROW(CompareVariants(QVariant::fromValue(QSize(1, 1)), 5));
}

// MakeVariantPair and AppendToVariantArray build the same bytes as the golden array vector.
// IsNullOrEmptyText holds for Null and for empty strings of either form, but not for Empty or 0.
// IsCurrencyType accepts the FMTBcd type as well as currency.
TEST(VariantHelpers, ArraysAndNullTexts) {
    QVariant list = MakeVariantPair(1, u"a"_s);
    AppendToVariantArray(list, VarNull());
    EXPECT_EQ(written(list), hex("010203020106016100"));
    EXPECT_EQ(MakeVariantSingle(7).toList(), QVariantList{7});
    EXPECT_TRUE(IsNullOrEmptyText(VarNull()));
    EXPECT_TRUE(IsNullOrEmptyText(u""_s));
    EXPECT_TRUE(IsNullOrEmptyText(wide(QString())));
    EXPECT_FALSE(IsNullOrEmptyText(QVariant()));
    EXPECT_FALSE(IsNullOrEmptyText(0));
    EXPECT_TRUE(IsCurrencyType(varCurrency));
    EXPECT_TRUE(IsCurrencyType(varFMTBcd));
    EXPECT_FALSE(IsCurrencyType(varDouble));
}

// ---- LIKE

TEST(MatchesLike, WildcardsOnGbkBytes) {
    struct Case {
        QString text;
        QString mask;
        bool expected;
    };
    const Case cases[] = {
        {u""_s, u"%"_s, true},           {u"abc"_s, u"a_c"_s, true},
        {u"abcd"_s, u"a_c"_s, false},    {u"abc"_s, u"A%"_s, false},
        {u"ab"_s, u"ab%%"_s, false},     {u"abx"_s, u"ab%%"_s, true},
        {u"abc"_s, u"%c"_s, true},       {u"abc"_s, u"%b"_s, false},
        {u"中文"_s, u"中__"_s, true},    {u"中文"_s, u"中_"_s, false},
        {u"中文"_s, u"%文%"_s, true},    {u"次年"_s, u"%文%"_s, false},
        {u"中文字"_s, u"%文_%"_s, true}, {u"a中"_s, u"a%"_s, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesLike(c.text, c.mask), c.expected)
            << c.text.toStdString() << " LIKE " << c.mask.toStdString();
    }
}

TEST(MatchesLike, TrailByteOfAMaskCharacterIsNeverAWildcard) {
    // A Chinese character whose second GBK byte is '_', against another with the same
    // first byte.
    QString underscored;
    QString sibling;
    // Searches the CJK range for a character whose second GBK byte is '_', then builds its sibling
    // from the same lead byte followed by a backquote. If the mask's trail byte were taken as a
    // wildcard, the sibling would match.
    for (char16_t c = 0x4E00; c < 0x9FA5 && sibling.isEmpty(); ++c) {
        const QByteArray bytes = toGbk(QString(QChar(c)));
        if (bytes.size() == 2 && bytes[1] == '_') {
            underscored = QString(QChar(c));
            sibling = fromGbk(QByteArray() + bytes[0] + '`');
        }
    }
    // Stops the test when no such character exists, so the test cannot pass without checking
    // anything.
    ASSERT_FALSE(sibling.isEmpty());
    EXPECT_TRUE(MatchesLike(underscored, underscored));
    EXPECT_FALSE(MatchesLike(sibling, underscored));
}

// MatchesMask takes the escape, multi-character and single-character wildcards explicitly. An
// escaped % or _ matches only itself, and a doubled escape matches one backslash.
TEST(MatchesLike, EscapeMarksTheNextMaskCharacterLiteral) {
    EXPECT_TRUE(MatchesMask("a%b", "a\\%b", '\\', '%', '_'));
    EXPECT_FALSE(MatchesMask("axb", "a\\%b", '\\', '%', '_'));
    EXPECT_TRUE(MatchesMask("a_", "a\\_", '\\', '%', '_'));
    EXPECT_FALSE(MatchesMask("ab", "a\\_", '\\', '%', '_'));
    EXPECT_TRUE(MatchesMask("a\\", "a\\\\", '\\', '%', '_'));
}

// Runs of % are removed from both ends, and the result reports where: 1 for trailing only, 2 for
// leading only, 3 for both, and 0 when nothing was stripped. A pattern that is only % is left
// alone, and an inner run such as a%%%b collapses to a single %.
TEST(StripLikeWildcards, RunsLeadingAndTrailing) {
    struct Case {
        QString pattern;
        QString stripped;
        int result;
    };
    const Case cases[] = {
        {u"%%x%%"_s, u"x"_s, 3},   {u"abc%"_s, u"abc"_s, 1}, {u"%abc"_s, u"abc"_s, 2},
        {u"%abc%"_s, u"abc"_s, 3}, {u"%"_s, u"%"_s, 0},      {u"a%%%b"_s, u"a%b"_s, 0},
        {u"ab"_s, u"ab"_s, 0},
    };
    for (const Case& c : cases) {
        QString pattern = c.pattern;
        EXPECT_EQ(StripLikeWildcards(pattern, u'%'), c.result) << c.pattern.toStdString();
        EXPECT_EQ(pattern, c.stripped);
    }
}

// ---- week start

TEST(WeekStart, FollowsTheLocalesFirstDay) {
    const TDateTime sundayEvening = EncodeDateTime(2024, 12, 15, 18, 30, 0);
    {
        // Each override lasts until its scope ends, so the braces keep one from leaking into the
        // next. The Saturday override lasts to the end of the test. FirstWeekDay counts Sunday as
        // 0. StartOfWeekOf drops the time of day: a Sunday evening starts its week six days
        // earlier under Monday, on the same day under Sunday, and one day earlier under Saturday.
        const ScopedFirstDayOfWeekOverride monday(Qt::Monday);
        EXPECT_EQ(FirstWeekDay(), 1);
        EXPECT_EQ(StartOfWeekOf(sundayEvening), EncodeDate(2024, 12, 9));
        EXPECT_EQ(StartOfWeekOf(EncodeDate(2024, 12, 11)), EncodeDate(2024, 12, 9));
    }
    {
        const ScopedFirstDayOfWeekOverride sunday(Qt::Sunday);
        EXPECT_EQ(FirstWeekDay(), 0);
        EXPECT_EQ(StartOfWeekOf(sundayEvening), EncodeDate(2024, 12, 15));
    }
    const ScopedFirstDayOfWeekOverride saturday(Qt::Saturday);
    EXPECT_EQ(FirstWeekDay(), 6);
    EXPECT_EQ(StartOfWeekOf(sundayEvening), EncodeDate(2024, 12, 14));
}

}  // namespace
}  // namespace yb
