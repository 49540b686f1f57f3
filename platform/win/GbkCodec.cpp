#include "platform/win/GbkCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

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
}  // namespace

QByteArray toGbk(QStringView text) {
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
