/*
 * Checks FormatFloat against a table of picture formats. In these pictures, 0 forces a digit, #
 * shows one only when needed, a comma groups thousands, and E+ or E- selects exponent form. Quoted
 * text is copied as is, and semicolons give separate sections for positive, negative and zero
 * values.
 */
#include "platform/win/FormatFloat.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

TEST(FormatFloat, Pictures) {
    struct Case {
        QString format;
        double value;
        QString text;
    };
    // 2.5 with "0" gives 3, so halves round away from zero. -0.01 with "0.0" prints 0.0 without a
    // sign once rounded to zero. An empty format falls back to plain number text.
    const Case cases[] = {
        {u"#,##0.00"_s, 1234.5, u"1,234.50"_s},
        {u"#,##0.00"_s, -1234567.891, u"-1,234,567.89"_s},
        {u"0"_s, 2.5, u"3"_s},
        {u"#.##"_s, 0.5, u".5"_s},
        {u"000"_s, 7, u"007"_s},
        {u"0.0#"_s, 3.14159, u"3.14"_s},
        {u"0.0#"_s, 3, u"3.0"_s},
        {u"0.00E+00"_s, 1234.5, u"1.23E+03"_s},
        {u"0.0E-0"_s, 0.00123, u"1.2E-3"_s},
        {u"0.0E-0"_s, 12, u"1.2E1"_s},
        {u"\"¥\"#,##0.00;(#,##0.00);\"零\""_s, -5, u"(5.00)"_s},
        {u"\"¥\"#,##0.00;(#,##0.00);\"零\""_s, 0, u"零"_s},
        {u"\"¥\"#,##0.00;(#,##0.00);\"零\""_s, 5, u"¥5.00"_s},
        {u"0.00' kg'"_s, 1.5, u"1.50 kg"_s},
        {u"0.0"_s, -0.01, u"0.0"_s},
        {u""_s, 1.5, u"1.5"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.format, c.value), c.text)
            << c.format.toStdString() << " " << c.value;
}

}  // namespace
}  // namespace yb
