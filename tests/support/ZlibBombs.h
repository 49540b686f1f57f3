#pragma once

// Small compressed inputs that inflate to far more than they are: for the tests that prove a
// reader refuses them before it allocates.

#include <QByteArray>
#include <QtEndian>

#include <zlib.h>

#include <stdexcept>

namespace yb::test {

// One zlib stream (RFC 1950) of `prefix` followed by `zeros` zero bytes, made in pieces.
inline QByteArray DeflateWithZeros(const QByteArray& prefix, qint64 zeros) {
    z_stream zs{};
    if (deflateInit(&zs, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
    QByteArray out;
    const QByteArray chunk(1 << 20, '\0');
    char buffer[1 << 16];
    const auto feed = [&](const char* data, qint64 size, int flush) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        zs.avail_in = static_cast<uInt>(size);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(buffer);
            zs.avail_out = sizeof buffer;
            deflate(&zs, flush);
            out.append(buffer, static_cast<qsizetype>(sizeof buffer - zs.avail_out));
        } while (zs.avail_out == 0);
    };
    feed(prefix.constData(), prefix.size(), Z_NO_FLUSH);
    while (zeros > 0) {
        const qint64 n = std::min<qint64>(zeros, chunk.size());
        zeros -= n;
        feed(chunk.constData(), n, zeros == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    if (prefix.isEmpty() && out.isEmpty()) feed(nullptr, 0, Z_FINISH);
    deflateEnd(&zs);
    return out;
}

template <typename T>
void AppendLE(QByteArray& out, T value) {
    const T le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

// A compressed data packet of `fields` integer columns and `rows` rows whose body is
// `bodySize` bytes (the rows' part all zeros), as docs/data-packet.md lays it out.
inline QByteArray PacketBomb(quint32 fields, quint32 rows, quint32 bodySize) {
    QByteArray head;
    AppendLE<quint32>(head, fields);
    for (quint32 i = 0; i < fields; ++i) {
        const QString name = QStringLiteral("F%1").arg(i);
        AppendLE<quint16>(head, static_cast<quint16>(name.size()));
        for (const QChar c : name)
            AppendLE<quint16>(head, c.unicode());
        head.append(char(3));  // ftInteger
        head.append(char(0));
        AppendLE<quint32>(head, 0);
    }
    AppendLE<quint32>(head, rows);
    QByteArray packet("YBDP\x01\x01\x00\x00", 8);
    AppendLE<quint32>(packet, bodySize);
    packet.append(DeflateWithZeros(head, qint64(bodySize) - head.size()));
    return packet;
}

}  // namespace yb::test
