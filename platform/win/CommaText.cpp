/*
 * Converts string lists to and from comma text: GetCommaText joins items, quoting each through
 * CommaTextItem only when needed, and SetCommaText moves one cursor through the text, taking a
 * quoted or bare item, then passing blanks and at most one comma before the next item.
 */
#include "platform/win/CommaText.h"

namespace yb {

namespace {
constexpr char16_t kQuote = u'"';
constexpr char16_t kDelimiter = u',';

// A blank or any other control character, NUL too, separates items: every character the
// parser meets is either taken into an item or passed over, so it always moves on.
bool isBlank(QChar c) {
    return c.unicode() <= u' ';
}

bool needsQuotes(const QString& item) {
    for (const QChar c : item) {
        if (c.unicode() <= u' ' || c == kQuote || c == kDelimiter) return true;
    }
    return false;
}

QString quoted(const QString& item) {
    QString result;
    result.reserve(item.size() + 2);
    result += kQuote;
    for (const QChar c : item) {
        if (c == kQuote) result += kQuote;
        result += c;
    }
    result += kQuote;
    return result;
}
}  // namespace

QString CommaTextItem(const QString& item, bool alwaysQuote) {
    return alwaysQuote || needsQuotes(item) ? quoted(item) : item;
}

QString GetCommaText(const QStringList& items) {
    // A bare empty item would write nothing, which SetCommaText reads back as no items; longer
    // lists need no such case, since ",a" reads back as "" and a.
    if (items.size() == 1 && items.front().isEmpty()) return QStringLiteral("\"\"");
    QString result;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0) result += kDelimiter;
        result += CommaTextItem(items[i]);
    }
    return result;
}

QStringList SetCommaText(QStringView text) {
    QStringList items;
    qsizetype p = 0;
    const qsizetype n = text.size();
    auto skipBlanks = [&] {
        while (p < n && isBlank(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (text[p] == kQuote) {
            ++p;
            while (p < n) {
                if (text[p] == kQuote) {
                    if (p + 1 < n && text[p + 1] == kQuote) {
                        item += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                // An unclosed quote takes everything up to the end of the text.
                item += text[p++];
            }
        } else {
            const qsizetype start = p;
            while (p < n && !isBlank(text[p]) && text[p] != kDelimiter)
                ++p;
            // A bare item ends at a blank or a comma, so "a b" reads as two items, and two commas
            // in a row give an empty one: "a,,b" reads as a, "" and b.
            item = text.mid(start, p - start).toString();
        }
        items.append(item);
        skipBlanks();
        if (p < n && text[p] == kDelimiter) {
            // Only a comma at the very end adds the empty item: "a," reads as a and "".
            if (p + 1 == n) items.append(QString());
            ++p;
            skipBlanks();
        }
    }
    return items;
}

}  // namespace yb
