/*
 * Checks GetCommaText, which joins a string list into one comma-separated line, and SetCommaText,
 * which splits such a line back into items. Writing quotes an item only when the item needs it,
 * and doubles any quote inside it. Reading splits on commas and on unquoted blanks and control
 * characters. An unclosed quote runs to the end of the text.
 */
#include "platform/win/CommaText.h"

#include <gtest/gtest.h>

#include <string_view>

namespace yb {
using namespace Qt::StringLiterals;
using namespace std::string_view_literals;
namespace {

TEST(CommaText, ItemsRoundTrip) {
    // Each list must come back unchanged after a write and a read. A single empty item is written
    // as a quoted empty string, so it can't be confused with the empty list at the end.
    const QStringList lists[] = {
        {QStringLiteral("a b"), QStringLiteral("a,b"), QStringLiteral("a\"b"), QString()},
        {QString(), QStringLiteral("x")},
        {QStringLiteral("x"), QString()},
        {QString()},
        {QStringLiteral("张三"), QStringLiteral("13800000000")},
        {},
    };
    for (const QStringList& items : lists) {
        // The failure message shows the written text, so a bad round trip can be traced to either
        // side.
        EXPECT_EQ(SetCommaText(GetCommaText(items)), items) << GetCommaText(items).toStdString();
    }
}

TEST(CommaText, WritingQuotesOnlyWhatNeedsIt) {
    EXPECT_EQ(GetCommaText({QStringLiteral("a b"), QStringLiteral("c"), QStringLiteral("d\"e")}),
              u"\"a b\",c,\"d\"\"e\"");
    EXPECT_EQ(GetCommaText({QString()}), u"\"\"");
    // An empty item between two others needs no quotes, because the two commas already mark it.
    EXPECT_EQ(GetCommaText({QStringLiteral("a"), QString(), QStringLiteral("b")}), u"a,,b");
}

TEST(CommaText, ReadingSplitsOnCommasAndUnquotedBlanks) {
    EXPECT_EQ(SetCommaText(u"a b,c"), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
    // Blanks around an item are dropped, not turned into extra items.
    EXPECT_EQ(SetCommaText(u"  a , b  "), (QStringList{u"a"_s, u"b"_s}));
    // A trailing comma after an item still yields one more, empty, item.
    EXPECT_EQ(SetCommaText(u"a,"), (QStringList{u"a"_s, QString()}));
    EXPECT_EQ(SetCommaText(u"\"x y\",\"unclosed"), (QStringList{u"x y"_s, u"unclosed"_s}));
    EXPECT_TRUE(SetCommaText(u"").isEmpty());
}

// A control character, NUL included, separates items like a blank; inside quotes it is kept.
TEST(CommaText, ReadingTakesControlCharactersAsSeparators) {
    const struct {
        std::u16string_view Text;
        QStringList Items;
    } cases[] = {
        {u"\0"sv, {}},
        {u"13800000000\0"
         "13900000000"sv,
         {u"13800000000"_s, u"13900000000"_s}},
        {u"\0,\0"sv, {QString()}},
        {u"a,\0"sv, {u"a"_s}},  // as after "a, "
        {u"\x01\x1f a\x7f"sv, {u"a\x7f"_s}},
        {u"\"x\0y\"\0z"sv, {u"x\0y"_s, u"z"_s}},
    };
    for (const auto& c : cases) {
        // Passing the length keeps the embedded NULs that a terminated string would end at.
        const QString text = QString::fromUtf16(c.Text.data(), qsizetype(c.Text.size()));
        EXPECT_EQ(SetCommaText(text), c.Items) << text.toStdString();
    }
}

// Whatever the text, reading ends with no more items than the text has characters plus one.
TEST(CommaText, ReadingEveryMixOfControlCharactersEnds) {
    const char16_t alphabet[] = {u'\0', u'\x01', u' ', u',', u'"', u'1', u'\t'};
    // Builds all 7^4 = 2401 four-character texts by reading code as four base-7 digits, lowest
    // first. For example, code 8 gives the digits 1, 1, 0, 0, which is \x01 \x01 \0 \0.
    for (int code = 0; code < 7 * 7 * 7 * 7; ++code) {
        QString text;
        for (int rest = code, i = 0; i < 4; ++i, rest /= 7)
            text += QChar(alphabet[rest % 7]);
        // For four characters the bound is five items.
        EXPECT_LE(SetCommaText(text).size(), text.size() + 1) << code;
    }
}

}  // namespace
}  // namespace yb
