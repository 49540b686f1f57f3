/*
 * Tests TMemoryStream. It grows as it is written, reads back, seeks from the end, truncates or
 * zero-extends with SetSize, raises EReadError on a short read, and zero-fills the gap when
 * written past its end. ListIndexError is also tested: it throws an EListError whose message
 * contains the index.
 */
#include "platform/win/Classes.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(MemoryStream, GrowsReadsAndSeeks) {
    TMemoryStream stream;
    QByteArray expected;
    // A thousand single-byte writes, with the byte values repeating every 256, make the stream
    // grow step by step.
    for (int i = 0; i < 1000; ++i) {
        const char byte = static_cast<char>(i);
        stream.WriteBuffer(&byte, 1);
        expected += byte;
    }
    EXPECT_EQ(stream.Size(), 1000);
    EXPECT_EQ(stream.Bytes(), expected);
    stream.SetPosition(998);
    char two[2] = {};
    stream.ReadBuffer(two, 2);
    EXPECT_EQ(QByteArray(two, 2), expected.right(2));
    EXPECT_EQ(stream.Remaining(), 0);
    // Ten before the end of 1000 bytes is 990.
    stream.Seek(-10, TSeekOrigin::soEnd);
    EXPECT_EQ(stream.Position(), 990);
    // Shrinking to 4 bytes pulls the position at 990 back to the new end, 4.
    stream.SetSize(4);
    EXPECT_EQ(stream.Position(), 4);
    // Growing to 6 keeps the first 4 bytes and adds two zero bytes.
    stream.SetSize(6);
    EXPECT_EQ(stream.Bytes(), expected.left(4) + QByteArray(2, '\0'));
}

TEST(MemoryStream, ShortReadRaisesAndWritesPastTheEndFillTheGap) {
    TMemoryStream stream(QByteArray("ab"));
    char buffer[3] = {};
    try {
        // Only two bytes are there for the three asked for, so the read throws.
        stream.ReadBuffer(buffer, 3);
        ADD_FAILURE();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"Stream read error");
    }
    TMemoryStream sparse;
    sparse.SetPosition(3);
    sparse.WriteBuffer("x", 1);
    EXPECT_EQ(sparse.Size(), 4);
    EXPECT_EQ(sparse.Bytes(), QByteArray("\0\0\0x", 4)) << "the gap reads as zeros";
}

TEST(ListError, NamesTheIndex) {
    try {
        ListIndexError(-3);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (-3)");
        EXPECT_STREQ(e.ClassName(), "EListError");
    }
}

}  // namespace
}  // namespace yb
