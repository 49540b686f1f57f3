/*
 * Tests ParseExpression and the TtlExpression tree it builds: the type and text of each operator
 * and built-in function, GBK byte semantics, error messages, depth limits, strict typed reads,
 * arithmetic faults and how identifiers are resolved. resolve supplies the test identifiers and
 * parse passes it to ParseExpression. message and parseMessage turn a thrown EExpression into its
 * text. Values are computed on every read rather than at parse time, so some faults show up only
 * when a value is read.
 */
#include "lib/UIclassic/core/utlExpressions.h"

#include "platform/win/GbkCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// Identifiers of the tests: numbers and texts by name.
TtlExpressionPtr resolve(const QString& name, std::unique_ptr<TtlParameterList>& parameters) {
    // The map is built on first use and compares names exactly. "price" and "sum2" still resolve
    // in the tests below, so ParseExpression must hand the resolver upper-cased names.
    static const std::map<QString, std::function<TtlExpressionPtr()>> known = {
        {u"PRICE"_s, [] { return std::make_unique<TtlFloatLiteral>(12.5); }},
        {u"QTY"_s, [] { return std::make_unique<TtlIntegerLiteral>(4); }},
        {u"NAME"_s, [] { return std::make_unique<TtlStringLiteral>(u"中文"_s); }},
        {u"YES"_s, [] { return std::make_unique<TtlBooleanLiteral>(true); }},
        {u"NO"_s, [] { return std::make_unique<TtlBooleanLiteral>(false); }},
        {u"園"_s, [] { return std::make_unique<TtlIntegerLiteral>(7); }},
    };
    const auto it = known.find(name);
    // A null result makes ParseExpression report "Unknown Identifier" followed by the name, as the
    // PRICES case expects.
    if (it == known.end()) return nullptr;
    parameters.reset();  // taken over
    return it->second();
}

TtlExpressionPtr parse(const QString& text) {
    return ParseExpression(text, resolve);
}

// Other exception types pass through. A call that throws nothing returns the marker text, so a
// missing error shows up as a mismatch instead of passing.
QString message(const std::function<void()>& f) {
    try {
        f();
    } catch (const EExpression& e) {
        return e.Message();
    }
    return u"(no EExpression)"_s;
}

// Parses and reads the text the way its type says.
QString parseMessage(const QString& text) {
    // Reading the value after parsing lets message catch an EExpression whether parsing or
    // evaluation raises it.
    return message([&] {
        const TtlExpressionPtr e = parse(text);
        e->AsString();
    });
}

// text is UTF-8 source, type the expected ExprType and asString the expected AsText.
struct Value {
    const char* text;
    TtlExprType type;
    QString asString;
};

TEST(Expressions, Values) {
    // DIV truncates and MOD keeps the sign of the dividend (-7 MOD 2 = -1). Operators of one level
    // associate to the left (64 DIV 4 DIV 2 = 8). Integers wrap at 32 bits (65536 * 65536 = 0).
    // ROUND takes halves to even (2.5 gives 2, 3.5 gives 4). TRUE counts as 1 in arithmetic. NOT,
    // AND and OR are bitwise on integers. SHL uses its count modulo 32 (1 SHL 33 = 2), and SHR
    // shifts in zeros (-1 SHR 28 = 15). LENGTH counts GBK bytes, so '中文' has 4. IF takes the type
    // of the branch it picks.
    const Value cases[] = {
        {"7 DIV 2", etInteger, u"3"_s},
        {"7 / 2", etFloat, u"3.5"_s},
        {"-7 MOD 2", etInteger, u"-1"_s},
        {"10 - 4 - 3", etInteger, u"3"_s},
        {"100 / 10 / 2", etFloat, u"5"_s},
        {"2 * 3 + 1", etInteger, u"7"_s},
        {"1 + 2 * 3", etInteger, u"7"_s},
        {"2 - 3 + 4", etInteger, u"3"_s},
        {"64 DIV 4 DIV 2", etInteger, u"8"_s},
        {"'ab' + 'c'", etString, u"abc"_s},
        {"1 < 'x'", etBoolean, u"TRUE"_s},
        {"'b' > 'B'", etBoolean, u"TRUE"_s},
        {"IF(1 = 1, 'yes', 2)", etString, u"yes"_s},
        {"IF(1 = 2, 'yes', 2)", etInteger, u"2"_s},
        {"ROUND(2.5)", etInteger, u"2"_s},
        {"ROUND(3.5)", etInteger, u"4"_s},
        {"ROUND(-2.5)", etInteger, u"-2"_s},
        {"TRUNC(-2.7)", etInteger, u"-2"_s},
        {"POS('b', 'abc')", etInteger, u"2"_s},
        {"POS('x', 'abc')", etInteger, u"0"_s},
        {"COPY('abcdef', 2, 3)", etString, u"bcd"_s},
        {"COPY('abc', 0, 2)", etString, u"ab"_s},
        {"COPY('abc', 3, 9)", etString, u"c"_s},
        {"COPY('abc', 4, 1)", etString, QString()},
        {"TRUE + 1", etInteger, u"2"_s},
        {"TRUE AND FALSE", etBoolean, u"FALSE"_s},
        {"TRUE XOR TRUE", etBoolean, u"FALSE"_s},
        {"1 / 3", etFloat, u"0.333333333333333"_s},
        {"LENGTH('中文')", etInteger, u"4"_s},
        {"POS('文', '中文')", etInteger, u"3"_s},
        {"UPPER('abc俠')", etString, u"ABC俠"_s},
        {"LOWER('ABC俠')", etString, u"abc俠"_s},
        {"2147483647 + 1", etInteger, u"-2147483648"_s},
        {"-2147483647 - 2", etInteger, u"2147483647"_s},
        {"65536 * 65536", etInteger, u"0"_s},
        {"NOT(1 = 2)", etBoolean, u"TRUE"_s},
        {"NOT -1", etInteger, u"0"_s},
        {"NOT 0", etInteger, u"-1"_s},
        {"5 AND 3", etInteger, u"1"_s},
        {"5 OR 3", etInteger, u"7"_s},
        {"1 SHL 33", etInteger, u"2"_s},
        {"-1 SHR 28", etInteger, u"15"_s},
        {"'it''s'", etString, u"it's"_s},
        {"1.5E-1 * 2", etFloat, u"0.3"_s},
        {"FLOAT(2)", etFloat, u"2"_s},
        {"STRING(2 + 3)", etString, u"5"_s},
        {"ABS(-3)", etFloat, u"3"_s},
        {"SQR(3)", etFloat, u"9"_s},
        {"SQRT(16)", etFloat, u"4"_s},
        {"POWER(2, 10)", etFloat, u"1024"_s},
        {"INT(2.7) + FRAC(0.25)", etFloat, u"2.25"_s},
        {"PI > 3.14", etBoolean, u"TRUE"_s},
        {"PRICE * QTY", etFloat, u"50"_s},
        {"QTY * 2 > 7 AND YES", etBoolean, u"TRUE"_s},
        {"YES OR NO", etBoolean, u"TRUE"_s},
        {"NAME + 'x'", etString, u"中文x"_s},
        {"園 + 1", etInteger, u"8"_s},
        {"price", etFloat, u"12.5"_s},
    };
    // Float text shows at most 15 significant digits, as in 1 / 3, and drops a zero fraction, so
    // 100 / 10 / 2 prints "5".
    for (const Value& c : cases) {
        SCOPED_TRACE(c.text);
        const TtlExpressionPtr e = parse(QString::fromUtf8(c.text));
        EXPECT_EQ(e->ExprType(), c.type);
        EXPECT_EQ(e->AsText(), c.asString);
    }
    EXPECT_EQ(parse(u"7 / 2"_s)->AsFloat(), 3.5);
    // A Boolean reads as integer 1 and, two lines below, as float 1.0, although the reverse reads
    // are refused.
    EXPECT_EQ(parse(u"TRUE"_s)->AsInteger(), 1);
    EXPECT_EQ(parse(u"ABS(-2147483647 - 1)"_s)->AsInteger(), -2147483647 - 1);
    EXPECT_EQ(parse(u"1 < 2"_s)->AsFloat(), 1.0);
    EXPECT_EQ(parse(u"'a' + 'b'"_s)->AsInteger(), 0) << "a String result reads as 0";
}

// Strings are handled as GBK bytes. UPPER and LOWER change only single-byte letters, and POS and
// COPY count bytes, but POS matches only where a character begins.
TEST(Expressions, DoubleByteCharactersAreUnits) {
    // 俠 is 82 62: its trail byte is a lower-case 'b' that must stay.
    EXPECT_EQ(parse(u"UPPER('俠')"_s)->AsString(), toGbk(u"俠"));
    EXPECT_EQ(parse(u"LOWER('俠B')"_s)->AsString(), toGbk(u"俠b"));
    // 中 is D6 D0, 文 is CE C4; "中文" + "中" holds D0 CE at a position that is no character.
    EXPECT_EQ(toGbk(u"中文").mid(1, 2), QByteArray("\xD0\xCE"));
    // The copied pair occurs in the bytes at offset 2 but spans two characters, so POS returns 0.
    // Starting at byte 3 copies all of 文, which is found at 3.
    EXPECT_EQ(parse(u"POS(COPY('中文', 2, 2), '中文')"_s)->AsInteger(), 0);
    EXPECT_EQ(parse(u"POS(COPY('中文', 3, 2), '中文')"_s)->AsInteger(), 3);
    // POS skips the 'b' that is the trail byte of 俠 and finds the real b at byte 3.
    EXPECT_EQ(parse(u"POS('b', '俠b')"_s)->AsInteger(), 3);
    // 園 is 88 40: a word although 40 is '@'.
    EXPECT_EQ(parse(u"園"_s)->AsInteger(), 7);
}

TEST(Expressions, LanguageErrors) {
    struct Case {
        const char* text;
        const char* message;
    };
    // An exponent sign "+" is a bad number. A name or literal directly after a complete operand is
    // refused. A second relational operator, a second OR, or an arithmetic operator after OR is an
    // error and is never chained.
    const Case cases[] = {
        {"'a' - 1", "Operator opMinus incompatible with String"},
        {"-'a'", "Operator opMinus incompatible with String"},
        {"TRUE + TRUE", "Operator opPlus incompatible with Boolean"},
        {"1.5 DIV 2", "Operator opDiv incompatible with Float"},
        {"TRUE < FALSE", "Operator opLT incompatible with Boolean"},
        {"IF(1, 2, 3)", "Invalid parameters to If"},
        {"IF(1 = 1, 2)", "Invalid parameters to If"},
        {"12345678901234567890123456789", "Bad numeric format"},
        {"1E+5", "Bad numeric format"},
        {"1.2.3", "Bad numeric format"},
        {"1E5E5", "Bad numeric format"},
        {"1Ex", "Bad numeric format"},
        {"PRICES", "Unknown Identifier PRICES"},
        {"(1 + 2", " ) expected"},
        {"(1, 2)", " ) expected"},
        {"1 +", "Unexpected end of factor"},
        {"", "Unexpected end of factor"},
        {"   ", "Unexpected end of factor"},
        {"()", "Unexpected end of factor"},
        {"SQRT(4,)", "Unexpected end of factor"},
        {"SQRT(4", "Incorrectly formed parameters"},
        {"'abc", "Unterminated string"},
        {"1 =< 2", "=< not a valid operator"},
        {"1 == 2", "== not a valid operator"},
        {"1 # 2", "char # in input stream"},
        {"1 2", "char 2 in input stream"},
        {"1 PRICE", "Identifier PRICE not allowed here"},
        {"1 TRUE", "Boolean literal not allowed here"},
        {"DIV 2", "opDiv not allowed here"},
        {"YES OR NO OR YES", "opOr not allowed here"},
        {"1 NOT 2", "opNot not allowed here"},
        {"1 < 2 < 3", "Syntax error [<]"},
        {"YES OR NO + 1", "Syntax error [+]"},
        {"1 + 2)", "Syntax error [)]"},
        {"1, 2", "Syntax error [,]"},
        {"#", "Syntax error [#]"},
        {"FLOAT", "Invalid parameter to FLOAT"},
        {"INTEGER()", "Invalid parameter to INTEGER"},
        {"SQRT()", "Invalid parameter to SQRT"},
        {"SQRT('a')", "Invalid parameter to SQRT"},
        {"POWER(2)", "Invalid parameter to POWER"},
        {"COPY('abc', 1.5, 2)", "Invalid parameter to COPY"},
        {"UPPER('a', 'b')", "Invalid parameter to UPPER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseMessage(QString::fromUtf8(c.text)), QString::fromUtf8(c.message));
    }
    // A string literal may hold at most 256 bytes: 257 fails, exactly 256 passes, and so do 128
    // double-byte characters but not 129.
    const QString longText = u'\'' + QString(257, u'x') + u'\'';
    EXPECT_EQ(parseMessage(longText), u"String too long"_s);
    EXPECT_EQ(parse(u'\'' + QString(256, u'x') + u'\'')->AsString().size(), 256);
    // 128 Chinese characters are 256 bytes.
    EXPECT_EQ(parseMessage(u'\'' + QString(129, u'中') + u'\''), u"String too long"_s);
    // One past the largest 32-bit integer raises EConvertError, which is not an EExpression, so
    // message would not catch it.
    EXPECT_THROW(parse(u"2147483648"_s), EConvertError);
    EXPECT_EQ(parse(u"2147483647"_s)->AsInteger(), 2147483647);
}

// Nesting and operator chains deepen the tree; past the limit the text is refused.
TEST(Expressions, DepthIsLimited) {
    // The limit counts tree levels, and every "(", unary operator, chained binary operator and
    // function call adds one.
    const QString tooDeep = u"Expression nested too deeply (more than 1000 levels)"_s;
    // The last text has exactly 1000 parentheses and already fails, while 999 pass below.
    const QString texts[] = {
        QString(100'000, u'('),
        QString(200'000, u'-') + u'1',
        u"NOT "_s.repeated(100'000) + u"YES"_s,
        u"1"_s + u"+1"_s.repeated(100'000),
        u"2"_s + u"*2"_s.repeated(100'000),
        u"SQRT("_s.repeated(100'000),
        QString(1000, u'(') + u'1' + QString(1000, u')'),
    };
    // The texts run to 100000 characters, so only their first 12 go into the trace.
    for (const QString& text : texts) {
        SCOPED_TRACE(text.left(12).toStdString());
        EXPECT_EQ(parseMessage(text), tooDeep);
    }
    EXPECT_EQ(parse(QString(999, u'(') + u'1' + QString(999, u')'))->AsInteger(), 1);
    EXPECT_EQ(parse(QString(998, u'-') + u'1')->AsInteger(), 1);
    // 900 additions to 1 give 901. A left-associated chain adds one level per "+", and 100000 of
    // them fail above.
    EXPECT_EQ(parse(u"1"_s + u"+1"_s.repeated(900))->AsInteger(), 901);
    EXPECT_TRUE(parse(u"NOT "_s.repeated(998) + u"YES"_s)->AsBoolean());
}

// Reads are strict: Float is not read as Integer, Integer is not read as Boolean, and String is
// not read as Float.
TEST(Expressions, ReadingAnotherTypeRaises) {
    EXPECT_EQ(message([] { parse(u"'a'"_s)->AsFloat(); }), u"Cannot read String as Float"_s);
    EXPECT_EQ(message([] { parse(u"1.5"_s)->AsInteger(); }), u"Cannot read Float as integer"_s);
    EXPECT_EQ(message([] { parse(u"1"_s)->AsBoolean(); }), u"Cannot read Integer as boolean"_s);
    EXPECT_EQ(message([] { parse(u"1 + 2"_s)->AsBoolean(); }), u"Cannot read Integer as boolean"_s);
    // A cast reads its parameter the same way.
    EXPECT_EQ(message([] { parse(u"INTEGER(1.5)"_s)->AsInteger(); }),
              u"Cannot read Float as integer"_s);
    EXPECT_EQ(message([] { parse(u"FLOAT('a')"_s)->AsFloat(); }), u"Cannot read String as Float"_s);
    // The failed float read and the successful text read of FLOAT('a') show that the cast checks
    // its parameter only on a typed read.
    EXPECT_EQ(parse(u"FLOAT('a')"_s)->AsText(), u"a"_s);
    EXPECT_EQ(message([] { parse(u"BOOLEAN(1)"_s)->AsBoolean(); }),
              u"Cannot read Integer as boolean"_s);
    // Each node constructor checks its operator kind itself and throws before any value is read.
    EXPECT_EQ(message([] { TtlBinaryOp(opEq, parse(u"1"_s), parse(u"2"_s)); }),
              u"opEq is not a simple binary operator"_s);
    EXPECT_EQ(message([] { TtlRelationalOp(opPlus, parse(u"1"_s), parse(u"2"_s)); }),
              u"opPlus is not relational operator"_s);
    EXPECT_EQ(message([] { TtlUnaryOp(opMult, parse(u"1"_s)); }),
              u"opMult is not simple unary operator"_s);
}

// Float faults raise EZeroDivide, EInvalidOp or EOverflow, and integer faults raise EDivByZero or
// EIntOverflow.
TEST(Expressions, ArithmeticFaults) {
    EXPECT_THROW(parse(u"1 / 0"_s)->AsFloat(), EZeroDivide);
    EXPECT_THROW(parse(u"0 / 0"_s)->AsFloat(), EInvalidOp);
    EXPECT_THROW(parse(u"1 DIV 0"_s)->AsInteger(), EDivByZero);
    EXPECT_THROW(parse(u"1 MOD 0"_s)->AsInteger(), EDivByZero);
    // The smallest 32-bit integer divided by -1 has no 32-bit result, so both DIV and MOD raise an
    // overflow.
    EXPECT_THROW(parse(u"(-2147483647 - 1) DIV -1"_s)->AsInteger(), EIntOverflow);
    EXPECT_THROW(parse(u"(-2147483647 - 1) MOD -1"_s)->AsInteger(), EIntOverflow);
    EXPECT_THROW(parse(u"SQRT(-1)"_s)->AsFloat(), EInvalidOp);
    EXPECT_THROW(parse(u"LN(-1)"_s)->AsFloat(), EInvalidOp);
    EXPECT_THROW(parse(u"LN(0)"_s)->AsFloat(), EZeroDivide);
    // A negative base is refused even with a whole exponent such as 2.
    EXPECT_THROW(parse(u"POWER(-2, 2)"_s)->AsFloat(), EInvalidOp);
    EXPECT_THROW(parse(u"EXP(1000)"_s)->AsFloat(), EOverflow);
    EXPECT_THROW(parse(u"1E300 * 1E300"_s)->AsFloat(), EOverflow);
    EXPECT_THROW(parse(u"SQR(1E200)"_s)->AsFloat(), EOverflow);
    // TRUNC and ROUND raise EInvalidOp outside the 32-bit range, while 2147483647.9 still
    // truncates to the largest value.
    EXPECT_THROW(parse(u"TRUNC(3E9)"_s)->AsInteger(), EInvalidOp);
    EXPECT_THROW(parse(u"ROUND(-3E9)"_s)->AsInteger(), EInvalidOp);
    EXPECT_EQ(parse(u"TRUNC(2147483647.9)"_s)->AsInteger(), 2147483647);
    // The text of a fault is read only when the value is.
    EXPECT_NO_THROW(parse(u"1 / 0"_s));
}

TEST(Expressions, NothingIsCachedAndBooleansShortCircuit) {
    int reads = 0;
    // Counter counts each AsBoolean call in reads, so the test sees every evaluation of a leaf.
    class Counter : public TtlExpression {
    public:
        explicit Counter(int& reads, bool value) : reads_(reads), value_(value) {}
        bool AsBoolean() const override {
            ++reads_;
            return value_;
        }
        TtlExprType ExprType() const override { return etBoolean; }

    private:
        int& reads_;
        bool value_;
    };
    // Only the name T gives true, and every other name, such as F, gives false.
    const TtlIdentifierResolver counting = [&reads](const QString& name,
                                                    std::unique_ptr<TtlParameterList>&) {
        return std::make_unique<Counter>(reads, name == u"T");
    };
    const TtlExpressionPtr andOr = ParseExpression(u"F AND T"_s, counting);
    // The left side is false, so only one leaf is read.
    EXPECT_FALSE(andOr->AsBoolean());
    EXPECT_EQ(reads, 1) << "right of AND not read when the left is False";
    // A second read evaluates again and adds one read, so no result is cached.
    EXPECT_FALSE(andOr->AsBoolean());
    EXPECT_EQ(reads, 2) << "read again";
    reads = 0;
    // The left side is true, so OR skips its right side and reads only once.
    EXPECT_TRUE(ParseExpression(u"T OR F"_s, counting)->AsBoolean());
    EXPECT_EQ(reads, 1);
}

// A resolver may take the parsed parameters and build any node from them. Here SUM2 moves out both
// parameters and adds them.
TEST(Expressions, ResolverTakesOverTheParameters) {
    const TtlParameterList* seen = nullptr;
    const TtlIdentifierResolver sum =
        [&seen](const QString& name,
                std::unique_ptr<TtlParameterList>& parameters) -> TtlExpressionPtr {
        if (name != u"SUM2") return nullptr;
        seen = parameters.get();
        auto left = std::move(parameters->at(0));
        auto right = std::move(parameters->at(1));
        // The emptied list is released, as in resolve above.
        parameters.reset();
        return std::make_unique<TtlBinaryOp>(opPlus, std::move(left), std::move(right));
    };
    // sum2 reaches the resolver as SUM2, and 1 + 2 * 3 + 1 gives 1 + 6 + 1 = 8.
    EXPECT_EQ(ParseExpression(u"sum2(1, 2 * 3) + 1"_s, sum)->AsInteger(), 8);
    EXPECT_NE(seen, nullptr);
    // A null from the resolver turns into the unknown-identifier error even though parameters were
    // given.
    EXPECT_EQ(message([&] { ParseExpression(u"SUM3(1)"_s, sum); }), u"Unknown Identifier SUM3"_s);
}

}  // namespace
}  // namespace yb
