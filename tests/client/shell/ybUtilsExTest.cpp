/*
 * Table-driven tests of the text helpers. They cover whether text is a number, which keys a
 * numeric edit accepts, counting double-byte characters in GBK bytes, normalising and checking
 * comma-separated mobile lists, and the caption, icon and buttons of the yes/no and exception
 * boxes.
 */
#include "client/shell/ybUtilsEx.h"

#include "platform/ui/MessageBox.h"
#include "platform/win/GbkCodec.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(YbUtilsEx, IsNumberText) {
    struct Case {
        const char* text;
        bool number;
    };
    // The table is the specification. It allows surrounding spaces, one leading sign and a leading
    // dot. It rejects a trailing dot, repeated signs, inner spaces, and the leading-zero forms
    // marked false.
    const Case cases[] = {
        {"0", true},    {"01", true},     {"0.05", true},  {" 12 ", true}, {"-1", true},
        {"+7", true},   {"12.5", true},   {".5", true},    {"10", true},   {"100.0", true},
        {"00", false},  {"0100", false},  {"00.5", false}, {"+", false},   {"-", false},
        {"1.", false},  {"1.2.3", false}, {"a1", false},   {"1a", false},  {"", false},
        {"   ", false}, {"--1", false},   {"1 2", false},  {"-.", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumberText(QString::fromUtf8(c.text)), c.number) << '"' << c.text << '"';
    }
}

TEST(YbUtilsEx, IsNumberKeyAllowed) {
    struct Case {
        const char* text;
        char16_t key;
        int caret;
        bool allowDot;
        bool allowed;
    };
    // Digits and NUL are accepted at any caret position. A sign is accepted only at caret 0 when
    // the text has no sign yet. A dot is accepted only when allowDot is set and the text has no
    // dot. Letters, comma and backspace are refused.
    const Case cases[] = {
        {"12", u'5', 1, false, true},   {"", u'0', 0, false, true},
        {"12", u'\0', 2, false, true},  {"", u'-', 0, false, true},
        {"", u'+', 0, false, true},     {"12", u'-', 0, false, true},
        {"-12", u'-', 0, false, false}, {"+12", u'+', 0, false, false},
        {"12", u'-', 1, false, false},  {"12", u'.', 2, true, true},
        {"1.2", u'.', 3, true, false},  {"12", u'.', 2, false, false},
        {"12", u'a', 2, true, false},   {"12", u'\b', 2, true, false},
        {"12", u',', 2, true, false},   {"", u'.', 0, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumberKeyAllowed(QString::fromUtf8(c.text), QChar(c.key), c.caret, c.allowDot),
                  c.allowed)
            << '"' << c.text << "\" key " << static_cast<int>(c.key) << " caret " << c.caret;
    }
}

TEST(YbUtilsEx, CountMbcsCharsCountsDoubleByteCharactersOnce) {
    EXPECT_EQ(CountMbcsChars(toGbk(u"短信ab1")), 5);
    EXPECT_EQ(CountMbcsChars(toGbk(u"")), 0);
    // 61 copies of one double-byte character count as 61, not 122.
    EXPECT_EQ(CountMbcsChars(toGbk(QString(61, QChar(0x5B57)))), 61);
    // A lead byte at the very end stands alone; counting stops at a NUL byte.
    EXPECT_EQ(CountMbcsChars(QByteArray("a\xB6")), 2);
    EXPECT_EQ(CountMbcsChars(QByteArray("ab\0cd", 5)), 2);
    EXPECT_EQ(CountMbcsChars(QByteArray("\xB6\0x", 3)), 1);
}

TEST(YbUtilsEx, NormalizeMobileListEx) {
    // Full-width commas become ASCII commas and trailing empty entries are dropped, while an inner
    // empty entry (the "1,,2" case) is kept.
    EXPECT_EQ(NormalizeMobileListEx(u"13812345678，13912345678，,"_qs), u"13812345678,13912345678");
    EXPECT_EQ(NormalizeMobileListEx(u",,,"_qs), u"");
    EXPECT_EQ(NormalizeMobileListEx(u"1,,2"_qs), u"1,,2");
}

TEST(YbUtilsEx, CheckMobileListExNormalisesAndRaisesTheFirstFault) {
    struct Case {
        const char* list;
        const char* normalised;
        const char* error;  // nullptr: valid
    };
    const Case cases[] = {
        {"13812345678，13812345678,", "13812345678,13812345678", "第1个与第2个手机号码重复。"},
        {"0571,13812345678,0571", "0571,13812345678,0571", "第1个与第3个手机号码重复。"},
        {"13812345678,1381234567", "13812345678,1381234567", "第2个手机号位数不正确。"},
        {"13812345678,,15912345678", "13812345678,,15912345678", "第2个手机号位数不正确。"},
        {"13812345678,1381234567a", "13812345678,1381234567a", "第2个手机号含有非数字字符。"},
        {"14812345678", "14812345678", "第1个手机号不是13,15或0开头。"},
        {"2,abc", "2,abc", "第1个手机号不是13,15或0开头。"},
        {"13812345678,13812345678,2", "13812345678,13812345678,2", "第3个手机号不是13,15或0开头。"},
        {"13812345678，15912345678，", "13812345678,15912345678", nullptr},
        {"，,", "", nullptr},
        {"", "", nullptr},
    };
    for (const Case& c : cases) {
        QString text = QString::fromUtf8(c.list);
        QString error;
        // Starts at -100, so a valid case passes only if CheckMobileListEx really returns 0.
        int result = -100;
        try {
            result = CheckMobileListEx(text);
        } catch (const EYbException& e) {
            error = e.Message();
        }
        // The text is normalised in place even when the check throws. Positions in the messages
        // count from 1.
        EXPECT_EQ(text, QString::fromUtf8(c.normalised)) << c.list;
        if (c.error != nullptr) {
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.list;
        } else {
            EXPECT_EQ(error, u"") << c.list;
            EXPECT_EQ(result, 0) << c.list;
        }
    }
}

// The first AskYesNo uses the queued No. The second has no queued answer and returns true. Every
// box carries the same caption, and an exception with no message shows the generic
// unknown-exception text.
TEST(YbUtilsEx, BoxesAreCaptionedHint) {
    TRecordedMessageBoxes boxes;
    boxes.Answer(IDNO);
    EXPECT_FALSE(AskYesNo(u"删除吗？"_qs));
    EXPECT_TRUE(AskYesNo(u"再问"_qs));
    ShowExceptionMessage(EYbException(u"金额不能为空！"_qs));
    ShowExceptionMessage(EYbException());
    ASSERT_EQ(boxes.Count(), 4U);
    const auto& r = boxes.Requests();
    EXPECT_EQ(r[0].Caption, u"提示");
    EXPECT_EQ(r[0].Text, u"删除吗？");
    EXPECT_EQ(r[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(r[2].Caption, u"提示");
    EXPECT_EQ(r[2].Text, u"金额不能为空！");
    EXPECT_EQ(r[2].Icon, TMsgIcon::Error);
    EXPECT_EQ(r[2].Buttons, TMsgButtons::Ok);
    EXPECT_EQ(r[3].Text, u"未知异常！");
    EXPECT_EQ(r[3].Icon, TMsgIcon::Error);
}

}  // namespace
}  // namespace yb
