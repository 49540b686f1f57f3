/*
 * Provides the exception types and raise helpers, locale-independent texts for dates, times and
 * numbers, and a printf-like Format over QVariant arguments. Date texts are written as
 * year-month-day and hour:minute:second, and the parsers share one Scanner cursor that accepts "-"
 * or "/" in dates. The code treats a TDateTime as a day count plus milliseconds of the day, taken
 * apart with SplitDateTime and put together with JoinDateTime. Numbers go through std::to_chars,
 * so the C library's locale never changes the decimal point.
 */
#include "platform/win/SysUtils.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace yb {

Exception::Exception(QString message) {
    SetMessage(std::move(message));
}

// The UTF-8 copy is rebuilt from each new message, so the two never disagree; the constructor goes
// through here too.
void Exception::SetMessage(QString message) {
    message_ = std::move(message);
    utf8_ = message_.toUtf8();
}

void RaiseZeroDivide() {
    throw EZeroDivide(QStringLiteral("Floating point division by zero"));
}

void RaiseInvalidOp() {
    throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
}

void RaiseOverflow() {
    throw EOverflow(QStringLiteral("Floating point overflow"));
}

void RaiseDivByZero() {
    throw EDivByZero(QStringLiteral("Division by zero"));
}

void RaiseIntOverflow() {
    throw EIntOverflow(QStringLiteral("Integer overflow"));
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

void Abort() {
    throw EAbort();
}

void AssertionFailed(const char* file, int line) {
    const QString name = QString::fromUtf8(file).section(u'/', -1);
    throw EAssertionFailed(QStringLiteral("Assertion failed (%1, line %2)").arg(name).arg(line));
}

// ---------------------------------------------------------------------------------------
// Date and time texts

namespace {
// Pads to at least two digits: 7 gives "07"; 123 stays "123".
QString twoDigits(int value) {
    return QString::number(value).rightJustified(2, u'0');
}
}  // namespace

// The year is padded to four digits, so year 987 is written "0987".
QString DateToStr(TDateTime value) {
    const QDate date = ToQDate(value);
    return QString::number(date.year()).rightJustified(4, u'0') + u'-' + twoDigits(date.month()) +
           u'-' + twoDigits(date.day());
}

// Milliseconds are dropped.
QString TimeToStr(TDateTime value) {
    const QTime time = ToQTime(value);
    return twoDigits(time.hour()) + u':' + twoDigits(time.minute()) + u':' +
           twoDigits(time.second());
}

QString DateTimeToStr(TDateTime value) {
    // Only an exact midnight omits the time; a value with just milliseconds past midnight still
    // prints "00:00:00".
    if (SplitDateTime(value).MSecOfDay == 0) return DateToStr(value);
    return DateToStr(value) + u' ' + TimeToStr(value);
}

namespace {

// A small cursor over the text being parsed.
class Scanner {
public:
    explicit Scanner(QStringView text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    // Every code unit up to the space counts as blank, tabs, newlines and other control characters
    // included.
    void skipBlanks() {
        while (!atEnd() && text_[pos_].unicode() <= u' ')
            ++pos_;
    }
    // Consumes one character when it is one of the accepted ones; otherwise the position stays.
    bool skipChar(std::initializer_list<char16_t> accepted) {
        if (atEnd()) return false;
        for (const char16_t c : accepted) {
            if (text_[pos_] == c) {
                ++pos_;
                return true;
            }
        }
        return false;
    }
    // Reads minDigits..maxDigits decimal digits.
    std::optional<int> number(int minDigits, int maxDigits) {
        int value = 0;
        int digits = 0;
        // Stops after maxDigits, so number(4, 4) on "12345" reads 1234 and leaves the "5"; on too
        // few digits the position stays after the digits already read.
        while (!atEnd() && digits < maxDigits && text_[pos_] >= u'0' && text_[pos_] <= u'9') {
            value = value * 10 + (text_[pos_].unicode() - u'0');
            ++pos_;
            ++digits;
        }
        if (digits < minDigits) return std::nullopt;
        return value;
    }
    qsizetype position() const { return pos_; }
    void reset(qsizetype position) { pos_ = position; }

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

// The year needs exactly four digits, and the two separators need not match; QDate rejects a month
// 13 or a day 31 in a shorter month.
std::optional<QDate> scanDate(Scanner& in) {
    const auto year = in.number(4, 4);
    if (!year || !in.skipChar({u'-', u'/'})) return std::nullopt;
    const auto month = in.number(1, 2);
    if (!month || !in.skipChar({u'-', u'/'})) return std::nullopt;
    const auto day = in.number(1, 2);
    if (!day) return std::nullopt;
    const QDate date(*year, *month, *day);
    if (!date.isValid()) return std::nullopt;
    return date;
}

// Hours and minutes are required; seconds are optional and milliseconds may follow only seconds.
// "1:02:03.4" gives ((1*60+2)*60+3)*1000+4 = 3723004.
std::optional<int> scanTime(Scanner& in) {
    const auto hour = in.number(1, 2);
    if (!hour || !in.skipChar({u':'})) return std::nullopt;
    const auto minute = in.number(1, 2);
    if (!minute) return std::nullopt;
    int second = 0;
    int msec = 0;
    if (in.skipChar({u':'})) {
        const auto s = in.number(1, 2);
        if (!s) return std::nullopt;
        second = *s;
        if (in.skipChar({u'.'})) {
            // The digits are a count, not a fraction: ".5" means 5 ms, not 500.
            const auto ms = in.number(1, 3);
            if (!ms) return std::nullopt;
            msec = *ms;
        }
    }
    if (*hour > 23 || *minute > 59 || second > 59) return std::nullopt;
    return ((*hour * 60 + *minute) * 60 + second) * 1000 + msec;
}

// Trailing blanks are allowed before the end.
bool finished(Scanner& in) {
    in.skipBlanks();
    return in.atEnd();
}

}  // namespace

bool TryStrToDate(QStringView text, TDateTime& value) {
    Scanner in(text);
    in.skipBlanks();
    const auto date = scanDate(in);
    if (!date || !finished(in)) return false;
    value = FromQDate(*date);
    return true;
}

bool TryStrToTime(QStringView text, TDateTime& value) {
    Scanner in(text);
    in.skipBlanks();
    const auto msec = scanTime(in);
    if (!msec || !finished(in)) return false;
    value = JoinDateTime(0, *msec);
    return true;
}

// Takes a date alone as midnight, a date followed by a time, or a time alone as day 0.
bool TryStrToDateTime(QStringView text, TDateTime& value) {
    Scanner in(text);
    in.skipBlanks();
    const qsizetype start = in.position();
    if (const auto date = scanDate(in)) {
        if (finished(in)) {
            value = FromQDate(*date);
            return true;
        }
        // finished() has already skipped the blanks after the date, so the blank between date and
        // time is optional.
        const auto msec = scanTime(in);
        if (!msec || !finished(in)) return false;
        value = JoinDateTime(SplitDateTime(FromQDate(*date)).Days, *msec);
        return true;
    }
    // scanDate may have consumed digits before failing ("12:30" loses its "12" to the four-digit
    // year), so the cursor is rewound before reading a time.
    in.reset(start);
    const auto msec = scanTime(in);
    if (!msec || !finished(in)) return false;
    value = JoinDateTime(0, *msec);
    return true;
}

namespace {
// The error quotes the text and names what was expected: "'abc' is not a valid date".
template <typename Parser>
TDateTime parseOrThrow(QStringView text, Parser parser, const char* kind) {
    TDateTime value;
    if (!parser(text, value)) {
        throw EConvertError(
            QStringLiteral("'%1' is not a valid %2").arg(text.toString(), QLatin1String(kind)));
    }
    return value;
}
}  // namespace

TDateTime StrToDate(QStringView text) {
    return parseOrThrow(text, TryStrToDate, "date");
}
TDateTime StrToTime(QStringView text) {
    return parseOrThrow(text, TryStrToTime, "time");
}
TDateTime StrToDateTime(QStringView text) {
    return parseOrThrow(text, TryStrToDateTime, "date and time");
}

// ---------------------------------------------------------------------------------------
// Numbers

namespace {

// Digits and decimal exponent of |value| rounded to `precision` significant digits,
// trailing zeros removed: 1234.5 -> ("12345", 3).
struct DecimalDigits {
    QByteArray digits;
    int exponent = 0;
};

// Scientific notation with `digits` digits after the point, whatever the C library's locale
// (printf writes the user's decimal comma).
QByteArray scientific(double value, int digits) {
    char buffer[64];
    const std::to_chars_result end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits);
    return QByteArray(buffer, end.ptr - buffer);
}

// 1234.5 at precision 15 prints as "1.23450000000000e+03", giving "12345" and 3 once the trailing
// zeros go; rounding can move the exponent: 9.99 at precision 2 gives "1" and 1.
DecimalDigits significantDigits(double value, int precision) {
    const QByteArray text = scientific(std::fabs(value), precision - 1);
    const qsizetype e = text.indexOf('e');
    DecimalDigits result;
    result.digits = text.left(e).replace(".", "");
    result.exponent = text.mid(e + 1).toInt();
    // At least one digit stays.
    while (result.digits.size() > 1 && result.digits.endsWith('0'))
        result.digits.chop(1);
    return result;
}

// Writes at most `precision` significant digits, without trailing zeros, as plain decimals or with
// an "E" exponent.
QString generalFormat(double value, int precision) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    const DecimalDigits d = significantDigits(value, precision);
    QString result = value < 0 ? QStringLiteral("-") : QString();
    const auto digits = QString::fromLatin1(d.digits);
    // Scientific when the exponent reaches the precision (1e15 at 15 gives "1E15") or the
    // magnitude is below 0.00001 (0.000001 gives "1E-6").
    if (d.exponent >= precision || std::fabs(value) < 0.00001) {
        result += digits.left(1);
        if (digits.size() > 1) result += u'.' + digits.mid(1);
        result += u'E' + QString::number(d.exponent);
    } else if (d.exponent < 0) {
        // 0.00123 has digits "123" and exponent -3, giving "0." plus two zeros plus "123".
        result += QStringLiteral("0.") + QString(-d.exponent - 1, u'0') + digits;
    } else if (digits.size() <= d.exponent + 1) {
        result += digits + QString(d.exponent + 1 - digits.size(), u'0');
    } else {
        // 1234.5 has digits "12345" and exponent 3, split after four digits into "1234.5".
        result += digits.left(d.exponent + 1) + u'.' + digits.mid(d.exponent + 1);
    }
    return result;
}

// Puts a comma before each group of three digits counted from the right: "1234567" gives
// "1,234,567". Expects digits only.
QString groupThousands(const QString& integral) {
    QString grouped;
    const qsizetype n = integral.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) grouped += u',';
        grouped += integral[i];
    }
    return grouped;
}

}  // namespace

namespace {

void appendNumber(QString& out, int value, int width) {
    out += QString::number(value).rightJustified(width, u'0');
}

}  // namespace

// Letters are matched without case, and a run of one letter forms one token; unknown characters
// are copied, "/" becomes "-", and quoted text is copied without its quotes.
QString FormatDateTime(QStringView format, TDateTime value) {
    if (format.isEmpty()) return DateTimeToStr(value);
    const TDateTimeParts parts = SplitDateTime(value);
    // The date comes from the day part alone; the time fields use the milliseconds of the day.
    const QDate date = ToQDate(JoinDateTime(parts.Days, 0));
    const int msec = parts.MSecOfDay;
    QString out;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        const char16_t lower = c.toLower().unicode();
        qsizetype run = 1;
        // The run is counted for every character, but only letter tokens use it; other characters
        // advance by one.
        while (i + run < format.size() && format[i + run].toLower() == c.toLower())
            ++run;
        switch (lower) {
            case u'y':
                // One or two y give a two-digit year; three or more give four digits and use up at
                // most four letters, so "yyyyy" writes the four-digit year and then a two-digit
                // one.
                if (run <= 2) {
                    appendNumber(out, date.year() % 100, 2);
                } else {
                    appendNumber(out, date.year(), 4);
                    run = std::min<qsizetype>(run, 4);
                }
                i += run;
                continue;
            case u'm':
            case u'd':
            case u'h':
            case u'n':
            case u's': {
                const int n = lower == u'm'   ? date.month()
                              : lower == u'd' ? date.day()
                              : lower == u'h' ? msec / 3'600'000
                              : lower == u'n' ? msec / 60'000 % 60
                                              : msec / 1000 % 60;
                // A single letter is unpadded, two are padded to two digits, and extra letters
                // start a new token: "mmm" writes the month as "03" then "3". "m" is always the
                // month; minutes are "n".
                run = std::min<qsizetype>(run, 2);
                appendNumber(out, n, static_cast<int>(run));
                i += run;
                continue;
            }
            case u'z':
                // A run of three or more writes three padded digits; a run of two is taken as two
                // single-z tokens, each writing the unpadded milliseconds.
                run = run >= 3 ? 3 : 1;
                appendNumber(out, msec % 1000, static_cast<int>(run));
                i += run;
                continue;
            case u'\'':
            case u'"': {
                // A quote with no closing partner copies the rest of the format.
                const qsizetype end = format.indexOf(c, i + 1);
                const qsizetype stop = end < 0 ? format.size() : end;
                out += format.mid(i + 1, stop - i - 1);
                i = end < 0 ? stop : end + 1;
                continue;
            }
            case u'/':
                out += u'-';
                ++i;
                continue;
            default:
                out += c;
                ++i;
        }
    }
    return out;
}

// Strips every code unit up to the space at both ends, the same rule the date scanner uses for
// blanks.
QString Trim(const QString& text) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from).unicode() <= u' ')
        ++from;
    while (to > from && text.at(to - 1).unicode() <= u' ')
        --to;
    return text.mid(from, to - from);
}

// Inner quotes are doubled: it's gives 'it''s'.
QString QuotedStr(const QString& text) {
    QString quoted = text;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

// Fifteen significant digits: 0.1 gives "0.1", and 1e15 gives "1E15".
QString FloatToStr(double value) {
    return generalFormat(value, 15);
}

// ---------------------------------------------------------------------------------------
// Format

namespace {

[[noreturn]] void formatError(QStringView format) {
    throw EConvertError(
        QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// Only integer types count; bool, char and floating values fail the integer specifiers.
bool isIntegerVariant(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return true;
        default:
            return false;
    }
}

// Integer arguments are also taken by the floating specifiers.
bool isFloatVariant(const QVariant& v) {
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || isIntegerVariant(v);
}

}  // namespace

QString Format(QStringView format, std::initializer_list<QVariant> args) {
    return Format(format, QVariantList(args));
}

// Each specifier has the form %[index:][-][width][.precision]type, the type letter in either case,
// with "%%" for a percent sign. A trailing "%", too few arguments, a wrong argument type or an
// unknown type raise EConvertError through formatError.
QString Format(QStringView format, const QVariantList& args) {
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (++i >= format.size()) formatError(format);
        if (format[i] == u'%') {
            out += u'%';
            continue;
        }
        // An argument index ("%1:d") picks the argument; the following ones go on from it.
        qsizetype digitsEnd = i;
        while (digitsEnd < format.size() && format[digitsEnd].isDigit())
            ++digitsEnd;
        // Digits not followed by ":" are left for the width: in "%5d" the index branch is skipped
        // and the width loop reads 5. "%1:s %s" uses arguments 1 and 2.
        if (digitsEnd > i && digitsEnd < format.size() && format[digitsEnd] == u':') {
            next = format.mid(i, digitsEnd - i).toLongLong();
            i = digitsEnd + 1;
            if (i >= format.size()) formatError(format);
        }
        bool leftAlign = false;
        if (format[i] == u'-') {
            leftAlign = true;
            ++i;
        }
        int width = 0;
        while (i < format.size() && format[i].isDigit())
            width = width * 10 + format[i++].digitValue();
        int precision = -1;
        if (i < format.size() && format[i] == u'.') {
            precision = 0;
            ++i;
            while (i < format.size() && format[i].isDigit())
                precision = precision * 10 + format[i++].digitValue();
        }
        // The cursor has to point at an existing argument; the specifier also needs its type
        // letter.
        if (i >= format.size() || next >= args.size()) formatError(format);
        const QVariant& arg = args[next++];
        const char16_t type = format[i].toLower().unicode();
        QString piece;
        switch (type) {
            case u'd':
            case u'u': {
                if (!isIntegerVariant(arg)) formatError(format);
                const qlonglong n = arg.toLongLong();
                // "u" reads the value as unsigned 64-bit: -1 gives "18446744073709551615".
                piece = QString::number(type == u'u' ? static_cast<qulonglong>(n) : n);
                // Precision is a minimum digit count with the sign kept in front: "%.4d" of -42
                // gives "-0042".
                if (precision > 0) {
                    const bool negative = piece.startsWith(u'-');
                    QString digits = negative ? piece.mid(1) : piece;
                    piece = (negative ? QStringLiteral("-") : QString()) +
                            digits.rightJustified(precision, u'0');
                }
                break;
            }
            case u'x':
                if (!isIntegerVariant(arg)) formatError(format);
                // Uppercase hexadecimal, padded with zeros to the precision.
                piece = QString::number(arg.toULongLong(), 16).toUpper();
                if (precision > 0) piece = piece.rightJustified(precision, u'0');
                break;
            case u'f':
                if (!isFloatVariant(arg)) formatError(format);
                // Two decimals unless a precision is given; precision 0 leaves no point.
                piece = QString::number(arg.toDouble(), 'f', precision < 0 ? 2 : precision);
                break;
            case u'n': {
                if (!isFloatVariant(arg)) formatError(format);
                // The magnitude is formatted and grouped and the sign added afterwards: "%.1n" of
                // -1234.5 gives "-1,234.5".
                const QString fixed =
                    QString::number(std::fabs(arg.toDouble()), 'f', precision < 0 ? 2 : precision);
                const qsizetype dot = fixed.indexOf(u'.');
                piece = groupThousands(dot < 0 ? fixed : fixed.left(dot)) +
                        (dot < 0 ? QString() : fixed.mid(dot));
                if (arg.toDouble() < 0) piece.prepend(u'-');
                break;
            }
            case u'e': {
                if (!isFloatVariant(arg)) formatError(format);
                // printf's form: at least two exponent digits, with their sign.
                const QByteArray text =
                    scientific(arg.toDouble(), precision < 0 ? 14 : std::max(precision - 1, 0));
                const qsizetype e = text.indexOf('e');
                QByteArray exponent = text.mid(e + 1);
                const char sign = exponent.startsWith('-') ? '-' : '+';
                if (exponent.startsWith('-') || exponent.startsWith('+')) exponent.remove(0, 1);
                piece = QString::fromLatin1(text.left(e) + 'E' + sign +
                                            exponent.rightJustified(2, '0'));
                break;
            }
            case u'g':
                if (!isFloatVariant(arg)) formatError(format);
                // No precision, or 0, means 15 significant digits.
                piece = generalFormat(arg.toDouble(), precision <= 0 ? 15 : precision);
                break;
            case u's':
                if (arg.typeId() == QMetaType::QString) {
                    piece = arg.toString();
                } else if (arg.typeId() == QMetaType::QChar) {
                    piece = QString(arg.toChar());
                } else {
                    formatError(format);
                }
                // The precision cuts the text: "%.3s" of "abcdef" gives "abc".
                if (precision >= 0) piece.truncate(precision);
                break;
            default:
                formatError(format);
        }
        // Padding uses spaces, on the left unless "-" was given; a longer piece is never cut to
        // the width.
        if (piece.size() < width) {
            piece =
                leftAlign ? piece.leftJustified(width, u' ') : piece.rightJustified(width, u' ');
        }
        out += piece;
    }
    return out;
}

QString AnsiUpperCase(const QString& text) {
    return text.toUpper();
}

// std::round rounds halves away from zero; a negative digit count rounds to tens and above: 1234
// with -2 gives 1200.
double RoundDecimals(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    const double rounded = std::round(value * scale) / scale;
    // A result that rounds to zero from below (-0.004 at two digits) is returned as +0, so no "-"
    // shows when it is printed.
    return rounded == 0 ? 0 : rounded;
}

// Returns at most count UTF-16 units, one less when the cut would split a surrogate pair: "a"
// followed by an emoji, cut at 2, gives "a".
QString LeftWhole(const QString& text, qsizetype count) {
    if (count <= 0) return {};
    if (count >= text.size()) return text;
    return text.left(text.at(count - 1).isHighSurrogate() ? count - 1 : count);
}

}  // namespace yb
