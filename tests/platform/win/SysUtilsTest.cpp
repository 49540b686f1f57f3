/*
 * Checks the text and number helpers used across the program. Dates and times are written and
 * parsed over TDateTime, and floating-point values are printed with 15 significant digits after
 * RoundDecimals. Format, a printf-style formatter, accepts indexed arguments. Trimming, quoting,
 * upper-casing and cutting text are covered too, as are the exception classes and the ClassName
 * and Message each carries. One test runs under a locale with a decimal comma and is skipped when
 * that locale can't be set.
 */
#include "platform/win/SysUtils.h"

#include "support/CommaLocale.h"

#include <cmath>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(SysUtils, DateTimeTexts) {
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2008, 5, 17, 9, 3, 7)), u"2008-05-17 09:03:07");
    // A time of exactly midnight drops the time part, while one millisecond past midnight brings
    // it back.
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2008, 5, 17, 0, 0, 0, 0)), u"2008-05-17");
    EXPECT_EQ(DateTimeToStr(EncodeDateTime(2008, 5, 17, 0, 0, 0, 1)), u"2008-05-17 00:00:00");
    EXPECT_EQ(TimeToStr(EncodeTime(9, 3, 7)), u"09:03:07");
    EXPECT_EQ(DateToStr(EncodeDateTime(2008, 5, 17, 9, 3, 7)), u"2008-05-17");
}

TEST(SysUtils, ParsingAcceptedForms) {
    struct Case {
        const char16_t* text;
        bool (*parse)(QStringView, TDateTime&);
        TDateTime expected;
    };
    // Dates accept - or /, unpadded months and days, and surrounding blanks. Times accept missing
    // seconds and a millisecond part. TryStrToDateTime also takes a date alone or a time alone.
    const Case cases[] = {
        {u"2008-05-17", TryStrToDate, EncodeDate(2008, 5, 17)},
        {u" 2008/5/7 ", TryStrToDate, EncodeDate(2008, 5, 7)},
        {u"09:03:07", TryStrToTime, EncodeTime(9, 3, 7)},
        {u"9:03", TryStrToTime, EncodeTime(9, 3, 0)},
        {u"09:03:07.250", TryStrToTime, EncodeTime(9, 3, 7, 250)},
        {u"2008-05-17 09:03:07", TryStrToDateTime, EncodeDateTime(2008, 5, 17, 9, 3, 7)},
        {u"2008-05-17", TryStrToDateTime, EncodeDate(2008, 5, 17)},
        {u"09:03:07", TryStrToDateTime, EncodeTime(9, 3, 7)},
    };
    for (const Case& c : cases) {
        TDateTime value;
        EXPECT_TRUE(c.parse(QStringView(c.text), value))
            << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(value, c.expected) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(SysUtils, ParsingFailuresAreReportedNotThrown) {
    // The inputs refused here are empty text, an invalid month or day, a two-digit year, hour 24,
    // minute 60 and trailing text.
    const char16_t* garbage[] = {u"",           u"garbage",          u"2008-13-01",
                                 u"2008-02-30", u"08-05-17",         u"24:00:00",
                                 u"09:60",      u"2008-05-17 25:00", u"2008-05-17x"};
    for (const char16_t* text : garbage) {
        // Starting from 42 shows up any failed parse that still wrote a value.
        TDateTime value(42);
        EXPECT_FALSE(TryStrToDateTime(QStringView(text), value))
            << QString::fromUtf16(text).toStdString();
        EXPECT_EQ(value.Value, 42) << "a failed parse leaves the value alone";
    }
    // Only the Try forms report failure by returning false; StrToDate throws instead.
    EXPECT_THROW(StrToDate(u"garbage"), EConvertError);
}

TEST(SysUtils, FloatToStrUsesFifteenSignificantDigits) {
    // 0.1 + 0.2 is 0.30000000000000004, which prints as 0.3 at 15 digits. 1e15 has 16 digits and
    // switches to exponent form, while 123456789012345 has 15 and stays plain. 0.000001 also
    // switches, while 0.00001 does not.
    const std::pair<double, const char16_t*> cases[] = {
        {0.1 + 0.2, u"0.3"},   {0, u"0"},
        {-12.5, u"-12.5"},     {100, u"100"},
        {1e15, u"1E15"},       {123456789012345.0, u"123456789012345"},
        {0.00001, u"0.00001"}, {0.000001, u"1E-6"},
        {1.5e20, u"1.5E20"},   {2.0 / 3, u"0.666666666666667"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FloatToStr(value), text) << value;
}

TEST(SysUtils, RoundDecimalsTakesOffTheBinaryRoundingOfSums) {
    const struct {
        double Value;
        int Digits;
        const char16_t* Text;
    } cases[] = {
        {0.1 + 0.2 - 0.3, 10, u"0"},     {0.3 - 0.1 - 0.2, 2, u"0"}, {100.004, 2, u"100"},
        {100.125, 2, u"100.13"},         {-100.125, 2, u"-100.13"},  {0.01 * 1000, 10, u"10"},
        {1e9 + 0.1, 2, u"1000000000.1"},
    };
    for (const auto& c : cases) {
        const double rounded = RoundDecimals(c.Value, c.Digits);
        EXPECT_EQ(FloatToStr(rounded), QString::fromUtf16(c.Text)) << c.Value;
        EXPECT_FALSE(std::signbit(rounded) && rounded == 0) << "no negative zero";
    }
}

// A user's locale with a decimal comma changes no figure: 1000 stayed "1,00" there.
TEST(SysUtils, NumberTextsDoNotFollowTheLocalesDecimalComma) {
    const test::ScopedCommaLocale comma;
    // Skips with the reason ScopedCommaLocale gives when the comma locale can't be made active.
    if (!comma.Active()) GTEST_SKIP() << comma.Reason();
    const std::pair<double, const char16_t*> cases[] = {
        {1000, u"1000"},
        {-12.5, u"-12.5"},
        {123451234.56, u"123451234.56"},
        {13900000001.0, u"13900000001"},
        {1.5e20, u"1.5E20"},
        {0.000001, u"1E-6"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(FloatToStr(value), QString::fromUtf16(text)) << value;
        // %g in Format must print the same text as FloatToStr for the same value.
        EXPECT_EQ(Format(u"%g", {value}), QString::fromUtf16(text)) << value;
    }
    // %.3e keeps three decimals and writes an upper-case E with a signed two-digit exponent.
    EXPECT_EQ(Format(u"%.3e", {1234.5}), u"1.23E+03");
}

TEST(SysUtils, LeftWholeNeverCutsACharacterInHalf) {
    const QString emoji = QString::fromUcs4(U"😀");
    const QString text = u"ab"_qs + emoji + u"c"_qs;  // units: a b hi lo c
    // A count of 3 ends between the two halves of the surrogate pair and so stops before the
    // emoji, while 4 includes it. A count past the end gives the whole text, and a negative count
    // gives empty text.
    const std::pair<qsizetype, QString> cases[] = {
        {-1, u""_qs},          {0, u""_qs}, {2, u"ab"_qs}, {3, u"ab"_qs},
        {4, u"ab"_qs + emoji}, {5, text},   {9, text},
    };
    for (const auto& [count, left] : cases)
        EXPECT_EQ(LeftWhole(text, count), left) << count;
}

TEST(SysUtils, FormatDirectives) {
    EXPECT_EQ(Format(u"您确定要保存选中的 %d 条记录？", {3}), u"您确定要保存选中的 3 条记录？");
    EXPECT_EQ(Format(u"剩余 %s 条", {QStringLiteral("12")}), u"剩余 12 条");
    // %5d pads on the left to width 5, %-5d pads on the right, %.3d pads with zeros to three
    // digits, and %% is a literal percent sign.
    EXPECT_EQ(Format(u"%5d|%-5d|%.3d|%%", {42, 42, 7}), u"   42|42   |007|%");
    // %n groups thousands with commas and keeps two decimals, and %x prints hexadecimal in upper
    // case.
    EXPECT_EQ(Format(u"%.2f %n %x", {3.14159, 1234567.5, 255}), u"3.14 1,234,567.50 FF");
    EXPECT_EQ(Format(u"你有 %0:d 条新的消息(%1:d/%0:d)：", {3, 1}), u"你有 3 条新的消息(1/3)：");
    // A plain %s continues from the argument after the last indexed one. So after %0:s it takes
    // argument 1, which is b.
    EXPECT_EQ(Format(u"%1:s-%0:s-%s", {QStringLiteral("a"), QStringLiteral("b")}), u"b-a-b");
    // An index past the arguments, a string given for %d, and too few arguments each throw
    // EConvertError.
    EXPECT_THROW(Format(u"%2:d", {1, 2}), EConvertError);
    EXPECT_THROW(Format(u"%d", {QStringLiteral("x")}), EConvertError);
    EXPECT_THROW(Format(u"%s %s", {QStringLiteral("x")}), EConvertError);
}

TEST(SysUtils, TrimDropsControlCharactersAndBlanksOnly) {
    // Only blanks and control characters are trimmed. The ideographic space U+3000 and the
    // no-break space U+00A0 stay, NUL goes, and text that is all blank gives a null QString.
    const std::pair<QString, QString> cases[] = {
        {u" \t\r\n 正文 \r\n"_qs, u"正文"_qs},
        {u"\u3000\u3000缩进正文\u3000"_qs, u"\u3000\u3000缩进正文\u3000"_qs},
        {u"\u00a0a\u00a0"_qs, u"\u00a0a\u00a0"_qs},
        {QString(QChar(0)) + u"a b"_qs, u"a b"_qs},
        {u"   "_qs, QString()},
        {QString(), QString()},
    };
    for (const auto& [text, trimmed] : cases)
        EXPECT_EQ(Trim(text), trimmed) << text.toStdString();
}

TEST(SysUtils, QuotedStrDoublesInnerQuotes) {
    EXPECT_EQ(QuotedStr(QStringLiteral("O'Brien")), u"'O''Brien'");
    EXPECT_EQ(QuotedStr(QString()), u"''");
    // The two inner quotes become four, which with the outer pair makes six.
    EXPECT_EQ(QuotedStr(QStringLiteral("''")), QString(6, u'\''));
}

TEST(SysUtils, ExceptionsCarryTheirClassNames) {
    try {
        // Abort throws an exception with class name EAbort, caught here through the base
        // Exception.
        Abort();
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), "EAbort");
    }
    const EConvertError error(QStringLiteral("坏"));
    EXPECT_STREQ(error.ClassName(), "EConvertError");
    // what() returns the message passed to the constructor.
    EXPECT_STREQ(error.what(), "坏");
}

TEST(SysUtils, AnsiUpperCaseGoesBeyondAscii) {
    // ß upper-cases to the two letters SS, so the result can be longer than the input.
    EXPECT_EQ(AnsiUpperCase(QStringLiteral("abc äöü 中文 ß")), QStringLiteral("ABC ÄÖÜ 中文 SS"));
}

TEST(SysUtils, FormatDateTimeFields) {
    // 25 milliseconds and single-digit fields show where the picture pads with zeros and where it
    // doesn't.
    const TDateTime t = EncodeDateTime(2008, 5, 7, 9, 3, 4, 25);
    struct Case {
        const char16_t* format;
        const char16_t* expected;
    };
    // Format letters ignore case, y alone gives a two-digit year, and / prints as -. Text in
    // single or double quotes is copied, an unclosed quote copies the rest, and other letters pass
    // through unchanged. An empty format gives the default date and time.
    const Case cases[] = {
        {u"yyyy-mm-dd", u"2008-05-07"},
        {u"yy/m/d", u"08-5-7"},
        {u"y", u"08"},
        {u"hh:nn:ss.zzz", u"09:03:04.025"},
        {u"h:n:s.z", u"9:3:4.25"},
        {u"YYYY'年'MM'月'dd\"日\"", u"2008年05月07日"},
        {u"yyyy'-mm", u"2008-mm"},
        {u"dd 'mm' \"hh\" x", u"07 mm hh x"},
        {u"", u"2008-05-07 09:03:04"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.format).toStdString());
        EXPECT_EQ(FormatDateTime(QString::fromUtf16(c.format), t), QString::fromUtf16(c.expected));
    }
    // A date with no time still prints hh:nn as 00:00.
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd hh:nn", EncodeDate(2024, 12, 1)), u"2024-12-01 00:00");
}

TEST(SysUtils, ArithmeticFaultsCarryTheirClassAndMessage) {
    struct Case {
        void (*raise)();
        const char* className;
        const char* message;
        bool floating;
    };
    // Floating-point faults must be caught as EMathError and integer faults as EIntError. The
    // floating flag checks that each one landed in the branch expected for it.
    const Case cases[] = {
        {RaiseZeroDivide, "EZeroDivide", "Floating point division by zero", true},
        {RaiseInvalidOp, "EInvalidOp", "Invalid floating point operation", true},
        {RaiseOverflow, "EOverflow", "Floating point overflow", true},
        {RaiseDivByZero, "EDivByZero", "Division by zero", false},
        {RaiseIntOverflow, "EIntOverflow", "Integer overflow", false},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            // Reached only if the raise function returned without throwing.
            ADD_FAILURE() << c.className << " not raised";
        } catch (const EMathError& e) {
            EXPECT_TRUE(c.floating) << c.className;
            EXPECT_STREQ(e.ClassName(), c.className);
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        } catch (const EIntError& e) {
            EXPECT_FALSE(c.floating) << c.className;
            EXPECT_STREQ(e.ClassName(), c.className);
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
}

}  // namespace
}  // namespace yb
