/*
 * Checks toGbk and fromGbk, which convert between QString and GBK bytes, together with
 * GbkCanEncode and GbkSortKey. A sort key orders text by its GBK bytes and puts characters GBK
 * cannot encode after all encodable ones. Decoding a cut-off byte sequence must leave nothing
 * behind for the next call.
 */
#include "platform/win/GbkCodec.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(GbkCodec, EncodesAndDecodesChineseText) {
    const QString text = QStringLiteral("你好，短信 SMS 123");
    const QByteArray bytes = toGbk(text);
    // Each Chinese character takes two bytes, so the first four bytes cover the first two
    // characters.
    EXPECT_EQ(bytes.left(4).toHex(), "c4e3bac3");
    EXPECT_EQ(bytes.size(), 2 * 5 + 8);  // five Chinese characters, eight ASCII
    EXPECT_EQ(fromGbk(bytes), text);
}

TEST(GbkCodec, TruncatedTailDoesNotLeakIntoTheNextCall) {
    const QByteArray bytes = toGbk(QStringLiteral("你"));
    (void)fromGbk(bytes.left(1));
    EXPECT_EQ(fromGbk(bytes), QStringLiteral("你"));
}

}  // namespace
}  // namespace yb

namespace yb {
namespace {

TEST(GbkCodec, SortKeysFollowGbkBytesWithForeignCharactersLast) {
    EXPECT_TRUE(GbkCanEncode(QStringLiteral("中文abc")));
    EXPECT_FALSE(GbkCanEncode(QStringLiteral("😀")));
    EXPECT_FALSE(GbkCanEncode(QStringLiteral("a\u0E01")));  // Thai
    // For text GBK can encode, the key is exactly its GBK bytes.
    EXPECT_EQ(GbkSortKey(QStringLiteral("中a")), toGbk(QStringLiteral("中a")));
    // The key follows GBK byte order, so it need not agree with the order of the UTF-16 code
    // units.
    EXPECT_GT(GbkSortKey(QStringLiteral("张")), GbkSortKey(QStringLiteral("李")));
    EXPECT_GT(GbkSortKey(QStringLiteral("😀")), GbkSortKey(QStringLiteral("齄")));
    EXPECT_LT(GbkSortKey(QStringLiteral("a😀")), GbkSortKey(QStringLiteral("a\uFFFD")))
        << "foreign characters among themselves by code unit";
    // The first differing character decides, so x against y settles the order before the foreign
    // character is reached.
    EXPECT_LT(GbkSortKey(QStringLiteral("x😀")), GbkSortKey(QStringLiteral("y")));
}

}  // namespace
}  // namespace yb
