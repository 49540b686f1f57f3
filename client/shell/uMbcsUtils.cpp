#include "client/shell/uMbcsUtils.h"

namespace yb {

int GbkCharBytes(char32_t c) {
    // Code page 936 puts the euro sign on the single byte 0x80.
    return c < 0x80 || c == 0x20AC ? 1 : 2;
}

namespace {

// The character at pos (a surrogate pair as one) and the position after it.
char32_t charAt(QStringView text, qsizetype& pos) {
    const QChar first = text[pos++];
    if (first.isHighSurrogate() && pos < text.size() && text[pos].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[pos++]);
    return first.unicode();
}

}  // namespace

int GbkByteLength(QStringView text) {
    int bytes = 0;
    for (qsizetype pos = 0; pos < text.size();)
        bytes += GbkCharBytes(charAt(text, pos));
    return bytes;
}

QString CopyLeftMbcs(QStringView text, int n, QChar fill) {
    if (n <= 0) return {};
    // Walk whole characters from the start: a trail byte alone can't tell where a
    // character begins.
    int bytes = 0;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype start = pos;
        const int size = GbkCharBytes(charAt(text, pos));
        if (bytes + size > n) {
            QString left = text.left(start).toString();
            // Only a character split at byte n leaves room for the fill.
            if (bytes < n && !fill.isNull()) left += fill;
            return left;
        }
        bytes += size;
    }
    return text.toString();
}

}  // namespace yb
