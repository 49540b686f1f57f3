/*
 * Formats a double by a picture. FormatFloat picks the positive, negative or zero section from
 * sectionsOf, and parse reduces that section to a Picture of digit counts, flags and literal text.
 * digits then renders a magnitude by it, either the plain number or the mantissa of the scientific
 * form.
 */
#include "platform/win/FormatFloat.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace yb {

namespace {

// The sections of a picture; ";" inside quotes is text.
QStringList sectionsOf(const QString& format) {
    QStringList sections{QString()};
    QChar quote;
    for (const QChar ch : format) {
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
        } else if (ch == u'"' || ch == u'\'') {
            quote = ch;
        } else if (ch == u';') {
            // A fourth ";" ends the scan, so text past the third section is ignored; quote marks
            // stay in the section for parse to handle.
            if (sections.size() == 3) break;
            sections.append(QString());
            continue;
        }
        sections.back().append(ch);
    }
    return sections;
}

// intMin counts the '0's and intDigits all digit marks before the point; fracMax counts the marks
// after it and fracMin the marks up to its last '0'; expMin counts the '0's after the exponent.
// prefix and suffix hold the literal text before and after the digits.
struct Picture {
    QString prefix;
    QString suffix;
    int intMin = 0;
    int intDigits = 0;
    int fracMin = 0;
    int fracMax = 0;
    bool thousands = false;
    bool scientific = false;
    bool expSignAlways = false;
    QChar expChar = u'E';
    int expMin = 0;
};

Picture parse(const QString& section) {
    Picture p;
    bool point = false;
    bool seenDigit = false;
    // Literal text goes to the prefix until the first digit mark or point, and to the suffix from
    // then on.
    const auto literal = [&p, &seenDigit](QChar ch) {
        (seenDigit ? p.suffix : p.prefix).append(ch);
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar ch = section[i];
        if (ch == u'"' || ch == u'\'') {
            const qsizetype end = section.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? section.size() : end;
            for (qsizetype j = i + 1; j < stop; ++j)
                literal(section[j]);
            // An unclosed quote runs to the end of the section; the loop's ++i then steps past the
            // closing quote.
            i = stop;
        } else if (p.scientific) {
            if (ch == u'0') {
                ++p.expMin;
            } else {
                literal(ch);
            }
        } else if (ch == u'0' || ch == u'#') {
            seenDigit = true;
            if (point) {
                ++p.fracMax;
                // A '0' forces every decimal up to it: "0.#0" gives both fracMin and fracMax 2.
                if (ch == u'0') p.fracMin = p.fracMax;
            } else {
                ++p.intDigits;
                if (ch == u'0') ++p.intMin;
            }
        } else if (ch == u'.' && !point) {
            point = true;
            seenDigit = true;
        } else if (ch == u',') {
            if (!point) p.thousands = true;
        } else if ((ch == u'E' || ch == u'e') && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            p.scientific = true;
            p.expChar = ch;
            p.expSignAlways = section[i + 1] == u'+';
            ++i;
        } else {
            literal(ch);
        }
    }
    return p;
}

// Digits of a non-negative value with at most fracMax decimals, at least fracMin.
QString digits(double value, const Picture& p) {
    QString text = QString::number(value, 'f', p.fracMax);
    QString intPart = text.section(u'.', 0, 0);
    QString frac = p.fracMax > 0 ? text.section(u'.', 1, 1) : QString();
    // With "#.##", 1.5 first renders as "1.50" and then loses its trailing zero, giving "1.5".
    while (frac.size() > p.fracMin && frac.endsWith(u'0'))
        frac.chop(1);
    while (intPart.size() > 1 && intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    // With no '0' before the point, a zero integer part vanishes: "#.00" formats 0.5 as ".50".
    if (intPart == u"0" && p.intMin == 0) intPart.clear();
    while (intPart.size() < p.intMin)
        intPart.prepend(u'0');
    if (p.thousands) {
        // "1234567" gets commas at 4 and then at 1, giving "1,234,567".
        for (qsizetype at = intPart.size() - 3; at > 0; at -= 3)
            intPart.insert(at, u',');
    }
    return frac.isEmpty() ? intPart : intPart + u'.' + frac;
}

}  // namespace

QString FormatFloat(const QString& format, double value) {
    if (format.isEmpty() || std::isnan(value) || std::isinf(value)) {
        // The general form with 15 significant digits, also used for NaN and infinities.
        return QString::number(value, 'g', 15);
    }
    const QStringList sections = sectionsOf(format);
    QString section = sections[0];
    bool sign = value < 0;
    // An empty negative or zero section falls back to the first section, and a negative value then
    // keeps its minus.
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false;
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    const Picture p = parse(section);
    const double magnitude = std::fabs(value);
    QString body;
    if (p.scientific) {
        const int lead = std::max(p.intDigits, 1);
        // Leaves lead digits before the point: "0.00E+00" with 12345 gives exponent 4 and mantissa
        // 1.2345, written as "1.23E+04".
        int exponent =
            magnitude == 0 ? 0 : static_cast<int>(std::floor(std::log10(magnitude))) - (lead - 1);
        double mantissa = magnitude / std::pow(10.0, exponent);
        // Rounding may carry into another digit.
        if (QString::number(mantissa, 'f', p.fracMax).section(u'.', 0, 0).size() > lead) {
            ++exponent;
            mantissa /= 10;
        }
        QString exp = QString::number(std::abs(exponent));
        while (exp.size() < p.expMin)
            exp.prepend(u'0');
        const QString expSign = exponent < 0 ? QStringLiteral("-")
                                             : (p.expSignAlways ? QStringLiteral("+") : QString());
        body = digits(mantissa, p) + p.expChar + expSign + exp;
    } else {
        body = digits(magnitude, p);
    }
    // A value that rounds to zero shows no sign.
    if (sign && !body.contains(QRegularExpression(QStringLiteral("[1-9]")))) sign = false;
    return (sign ? QStringLiteral("-") : QString()) + p.prefix + body + p.suffix;
}

}  // namespace yb
