#pragma once

// A compressed relay message read back by zlib itself, as any peer that speaks zlib would.

#include <QByteArray>

#include <zlib.h>

namespace yb::test {

// The body of a compressed message (the message's head, the plain size, then one zlib
// stream), inflated by zlib's `uncompress` into at most `plainSize` bytes; a text saying so
// when zlib refuses the stream.
inline QByteArray ZlibMessageBody(const QByteArray& framed, qsizetype plainSize) {
    constexpr qsizetype kStreamAt = 10;
    if (framed.size() <= kStreamAt) return "too short for a compressed message";
    QByteArray plain(plainSize, Qt::Uninitialized);
    uLongf inflatedSize = static_cast<uLongf>(plain.size());
    if (uncompress(reinterpret_cast<Bytef*>(plain.data()), &inflatedSize,
                   reinterpret_cast<const Bytef*>(framed.constData() + kStreamAt),
                   static_cast<uLong>(framed.size() - kStreamAt)) != Z_OK)
        return "not a zlib stream";
    plain.truncate(static_cast<qsizetype>(inflatedSize));
    return plain;
}

// Whether the message's zlib stream opens with a stored block: the heads the server puts in
// front of rows it compressed while reading them.
inline bool OpensWithStoredBlock(const QByteArray& framed) {
    return framed.mid(10, 3) == QByteArray::fromHex("780100");
}

}  // namespace yb::test
