/*
 * Escapes text for an XML attribute value in one pass: each character is copied as it is unless it
 * is one of the handled specials, which become entities, character references or a CR LF pair.
 */
#include "lib/mivra/mvJALXML.h"

namespace yb {

QString EscapeXML(QStringView text, bool charRefs) {
    QString result;
    // Reserves an eighth more than the input, which leaves room for a few entities before the
    // string has to grow.
    result.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        switch (c.unicode()) {
            case u'&':
                result += u"&amp;";
                break;
            case u'<':
                result += u"&lt;";
                break;
            case u'>':
                result += u"&gt;";
                break;
            case u'"':
                result += u"&quot;";
                break;
            case u'\t':
                result += charRefs ? QStringView(u"&#9;") : QStringView(u"\t");
                break;
            case u'\r':
                result += charRefs ? QStringView(u"&#13;") : QStringView(u"\r");
                break;
            case u'\n':
                // The previous character is checked, so with charRefs clear "a\nb" gives "a\r\nb",
                // while "a\r\nb" keeps its single carriage return.
                if (!charRefs && (i == 0 || text[i - 1] != u'\r')) result += u'\r';
                result += u'\n';
                break;
            default:
                result += c;
        }
    }
    return result;
}

}  // namespace yb
