/*
 * Converts text to and from GBK bytes through per-thread converters, with an ASCII shortcut that
 * skips them. A table of the basic-plane code units that GBK holds is built once; it answers
 * GbkCanEncode and lets GbkSortKey escape the units that GBK lacks.
 */
#include "platform/win/GbkCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <bitset>
#include <memory>

namespace yb {

namespace {
// Converters hold ICU state, so each thread keeps its own; Stateless keeps a truncated
// multi-byte tail of one call from leaking into the next.
QStringEncoder& encoder() {
    thread_local QStringEncoder instance("GBK", QStringConverter::Flag::Stateless);
    return instance;
}

QStringDecoder& decoder() {
    thread_local QStringDecoder instance("GBK", QStringConverter::Flag::Stateless);
    return instance;
}

bool isAscii(QStringView text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

bool isAscii(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}
// Which code units of the basic plane GBK holds, worked out once by a round trip through
// the codec (a best-fit mapping to another character counts as missing).
const std::bitset<0x10000>& encodable() {
    // The function-local static is built on first use, only once even when threads race, and kept
    // for the life of the process.
    static const std::unique_ptr<const std::bitset<0x10000>> table = [] {
        auto bits = std::make_unique<std::bitset<0x10000>>();
        QStringEncoder enc("GBK", QStringConverter::Flag::Stateless);
        QStringDecoder dec("GBK", QStringConverter::Flag::Stateless);
        for (char16_t c = 0; c < 0x80; ++c)
            bits->set(c);
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            // Surrogates are never marked, so text with characters beyond the basic plane counts
            // as not encodable, and the sort key escapes each of its surrogate units.
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            const QChar ch(static_cast<char16_t>(c));
            const QByteArray bytes = enc.encode(QStringView(&ch, 1));
            // No bytes, or a single '?', means the encoder had no mapping for the character.
            if (bytes.isEmpty() || (bytes.size() == 1 && bytes[0] == '?')) continue;
            const QString back = dec.decode(bytes);
            if (back.size() == 1 && back[0] == ch) bits->set(c);
        }
        return bits;
    }();
    return *table;
}
}  // namespace

bool GbkCanEncode(QStringView text) {
    if (isAscii(text)) return true;
    const auto& bits = encodable();
    for (const QChar c : text) {
        if (!bits.test(c.unicode())) return false;
    }
    return true;
}

QByteArray GbkSortKey(QStringView text) {
    if (GbkCanEncode(text)) return toGbk(text);
    const auto& bits = encodable();
    QByteArray key;
    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        // Encodes the run of held characters since the last escaped one in a single call.
        if (end > runStart) key += toGbk(text.sliced(runStart, end - runStart));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (bits.test(unit)) continue;
        flush(i);
        key += '\xFF';
        // For example, a code unit 0x1234 that GBK lacks adds the bytes FF 12 34.
        key += static_cast<char>(unit >> 8);
        key += static_cast<char>(unit & 0xFF);
        runStart = i + 1;
    }
    flush(text.size());
    return key;
}

QByteArray toGbk(QStringView text) {
    // ASCII has the same bytes in GBK, so a Latin-1 conversion gives them without the converter;
    // fromGbk takes the same shortcut in reverse.
    if (isAscii(text)) return text.toLatin1();
    QByteArray bytes = encoder().encode(text);
    return bytes;
}

QString fromGbk(QByteArrayView bytes) {
    if (isAscii(bytes)) return QString::fromLatin1(bytes);
    QString text = decoder().decode(bytes);
    return text;
}

}  // namespace yb
