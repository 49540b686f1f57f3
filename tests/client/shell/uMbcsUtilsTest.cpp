#include "client/shell/uMbcsUtils.h"

#include "platform/win/GbkCodec.h"

#include <gtest/gtest.h>

#include <vector>

namespace yb {
namespace {

TEST(MbcsUtils, CopyLeftMbcsCutsOnCharacterBoundaries) {
    struct Case {
        const char16_t* text;
        int n;
        QChar fill;
        const char16_t* left;
    };
    const Case cases[] = {
        {u"ab中文", 3, u' ', u"ab "},  // byte 3 splits 中: dropped, the fill takes its place
        {u"ab中文", 3, QChar(), u"ab"},
        {u"ab中文", 0, u' ', u""},
        {u"ab中文", -2, u' ', u""},
        {u"ab中文", 4, u' ', u"ab中"},  // no split, no fill
        {u"ab中文", 6, u' ', u"ab中文"},
        {u"ab中文", 99, u' ', u"ab中文"},
        {u"中", 1, u'*', u"*"},
        // The trail byte of 丂 (81 40) reads as '@': the walk from the start is not fooled.
        {u"丂@丂", 3, u' ', u"丂@"},
        {u"丂@丂", 4, u' ', u"丂@ "},
        // The euro sign takes one byte in code page 936.
        {u"€a中", 2, u' ', u"€a"},
        // Characters GBK can't hold count two bytes and stay as they are.
        {u"aกb", 3, u' ', u"aก"},
        {u"aกb", 2, u' ', u"a "},
        {u"a😀b", 3, u' ', u"a😀"},
        {u"a😀b", 2, u' ', u"a "},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(CopyLeftMbcs(text, c.n, c.fill), QString::fromUtf16(c.left))
            << text.toStdString() << " n=" << c.n;
    }
}

TEST(MbcsUtils, ByteLengthAgreesWithTheCodecForEncodableText) {
    for (const QString& text : {QStringLiteral("08:30:00:开会讨论预算"), QStringLiteral("€5 丂@"),
                                QStringLiteral("abc"), QString()}) {
        EXPECT_EQ(GbkByteLength(text), toGbk(text).size()) << text.toStdString();
    }
    EXPECT_EQ(GbkByteLength(u"aก😀"), 5);
}

TEST(MbcsUtils, ForEachListItemStopsAtTheFirstFalse) {
    std::vector<int> list = {3, 5, 7, 9};
    std::vector<int> seen;
    int calls = 0;
    const auto visit = [&](int* data, std::vector<int>& items, int index, int item) {
        EXPECT_EQ(&items, &list);
        EXPECT_EQ(items[static_cast<std::size_t>(index)], item);
        ++*data;
        seen.push_back(item);
        return item != 5;
    };
    EXPECT_FALSE(ForEachListItem(list, visit, &calls));
    EXPECT_EQ(seen, (std::vector<int>{3, 5}));
    EXPECT_EQ(calls, 2);

    seen.clear();
    EXPECT_TRUE(ForEachListItem(
        list,
        [&](int*, std::vector<int>&, int, int item) {
            seen.push_back(item);
            return true;
        },
        &calls));
    EXPECT_EQ(seen, list);
}

}  // namespace
}  // namespace yb
