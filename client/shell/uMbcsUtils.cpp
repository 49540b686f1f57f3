#include "client/shell/uMbcsUtils.h"

namespace yb {

int GbkCharBytes(char32_t c) {
    // Code page 936 puts the euro sign on the single byte 0x80.
    return c < 0x80 || c == 0x20AC ? 1 : 2;
}

int GbkByteLength(QStringView text) {
    int bytes = 0;
    for (const char32_t c : text.toUcs4())
        bytes += GbkCharBytes(c);
    return bytes;
}

QString CopyLeftMbcs(QStringView text, int n, QChar fill) {
    if (n <= 0) return {};
    // Walk whole characters from the start: a trail byte alone can't tell where a
    // character begins, a surrogate pair stays one character.
    int bytes = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const bool pair =
            text[pos].isHighSurrogate() && pos + 1 < text.size() && text[pos + 1].isLowSurrogate();
        const char32_t c =
            pair ? QChar::surrogateToUcs4(text[pos], text[pos + 1]) : text[pos].unicode();
        const int size = GbkCharBytes(c);
        if (bytes + size > n) {
            QString left = text.left(pos).toString();
            // Only a character split at byte n leaves room for the fill.
            if (bytes < n && !fill.isNull()) left += fill;
            return left;
        }
        bytes += size;
        pos += pair ? 2 : 1;
    }
    return text.toString();
}

}  // namespace yb
