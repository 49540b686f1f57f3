/*
 * Tests TtlExpressionParser, which splits a definition into optional triggers before a colon, a
 * result name, the identifiers read and the expression text, and tests that this text can be
 * passed to ParseExpression. Each check runs Parse and then reads the accessors. A rejected
 * definition must raise a plain Exception with the message 语法错误 and must also clear what an
 * earlier successful Parse left behind.
 */
#include "lib/UIclassic/core/utlExpressionParser.h"
#include "lib/UIclassic/core/utlExpressions.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

TEST(ExpressionParser, Definitions) {
    // One definition with its expected triggers and result name, both upper-cased, the identifiers
    // in order of appearance with repeats kept, and the expression text with its leading space.
    struct Case {
        QString definition;
        QStringList triggers;
        QString result;
        QStringList identifiers;
        QString expression;
    };
    // The expression begins after the last "=", so "ok = price >= 10" gives " 10" while PRICE
    // still counts as an identifier. A ";" ends the text, and so does a ")" that closes nothing,
    // as in "T = A) + B".
    const Case cases[] = {
        {u"TOTAL = PRICE * QTY"_s, {}, u"TOTAL"_s, {u"PRICE"_s, u"QTY"_s}, u" PRICE * QTY"_s},
        {u"QTY : TOTAL = PRICE * QTY"_s,
         {u"QTY"_s},
         u"TOTAL"_s,
         {u"PRICE"_s, u"QTY"_s},
         u" PRICE * QTY"_s},
        {u"qty, Price:total=price*qty"_s,
         {u"QTY"_s, u"PRICE"_s},
         u"TOTAL"_s,
         {u"PRICE"_s, u"QTY"_s},
         u"price*qty"_s},
        {u"ok = price >= 10"_s, {}, u"OK"_s, {u"PRICE"_s, u"10"_s}, u" 10"_s},
        {u"TOTAL = PRICE; X"_s, {}, u"TOTAL"_s, {u"PRICE"_s}, u" PRICE"_s},
        {u"T = (A + B) * 2"_s, {}, u"T"_s, {u"A"_s, u"B"_s, u"2"_s}, u" (A + B) * 2"_s},
        {u"T = IF(A > 1, B, C)"_s,
         {},
         u"T"_s,
         {u"IF"_s, u"A"_s, u"1"_s, u"B"_s, u"C"_s},
         u" IF(A > 1, B, C)"_s},
        // The expression starts after the last "=": the ")" closes a "(" before it.
        {u"T = IF(A = ')', B, C)"_s,
         {},
         u"T"_s,
         {u"IF"_s, u"A"_s, u"B"_s, u"C"_s},
         u" ')', B, C"_s},
        {u"T = COPY(')', 1, 1) + 'a'"_s,
         {},
         u"T"_s,
         {u"COPY"_s, u"1"_s, u"1"_s, u"A"_s},
         u" COPY(')', 1, 1) + 'a'"_s},
        {u"T = A) + B"_s, {}, u"T"_s, {u"A"_s}, u" A"_s},
        {u"T = A AND NOT B OR TRUE"_s, {}, u"T"_s, {u"A"_s, u"B"_s}, u" A AND NOT B OR TRUE"_s},
        {u"T = A + A"_s, {}, u"T"_s, {u"A"_s, u"A"_s}, u" A + A"_s},
        {u"金额 = 单价 * 数量"_s, {}, u"金额"_s, {u"单价"_s, u"数量"_s}, u" 单价 * 数量"_s},
        {u"T =;"_s, {}, u"T"_s, {}, u";"_s},
        {u"X : T = A"_s, {u"X"_s}, u"T"_s, {u"A"_s}, u" A"_s},
        // No body after the colon: the whole is read again without triggers.
        {u"X : = A"_s, {}, u"X"_s, {u"A"_s}, u" A"_s},
    };
    // DefinitionText must return the input unchanged, with its original case and spacing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition.toStdString());
        TtlExpressionParser parser;
        parser.Parse(c.definition);
        EXPECT_EQ(parser.Triggers(), c.triggers);
        EXPECT_EQ(parser.ResultName(), c.result);
        EXPECT_EQ(parser.Identifiers(), c.identifiers);
        EXPECT_EQ(parser.Expression(), c.expression);
        EXPECT_EQ(parser.DefinitionText(), c.definition);
    }
}

// The resolver returns 3 for each name while 2 stays a literal, so (A + B) * 2 evaluates as (3 +
// 3) * 2 = 12.
TEST(ExpressionParser, WholeExpressionsParse) {
    TtlExpressionParser parser;
    parser.Parse(u"T = (A + B) * 2"_s);
    const auto expression = ParseExpression(parser.Expression(),
                                            [](const QString&, std::unique_ptr<TtlParameterList>&) {
                                                return std::make_unique<TtlIntegerLiteral>(3);
                                            });
    EXPECT_EQ(expression->AsInteger(), 12);
}

// Each text either has no name followed by "=" or has something other than a plain name before it.
TEST(ExpressionParser, WithoutResultOrEqualsSign) {
    for (const QString& text : {u"TOTAL PRICE"_s, u""_s, u"= A"_s, u"A : B"_s, u"(T) = A"_s}) {
        SCOPED_TRACE(text.toStdString());
        TtlExpressionParser parser;
        // A successful parse runs first, so the checks below show that a failure clears the
        // earlier triggers, identifiers and result.
        parser.Parse(u"OLD = VALUE"_s);
        try {
            parser.Parse(text);
            // This line runs only when Parse did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            // The class name must be exactly "Exception", so a subclass of Exception fails this
            // check.
            EXPECT_STREQ(e.ClassName(), "Exception");
            EXPECT_EQ(e.Message(), u"语法错误"_s);
        }
        EXPECT_TRUE(parser.Triggers().isEmpty());
        EXPECT_TRUE(parser.Identifiers().isEmpty());
        EXPECT_EQ(parser.ResultName(), QString());
    }
}

}  // namespace
}  // namespace yb
