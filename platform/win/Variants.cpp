/*
 * Converts loosely typed QVariant cells to and from the project's number, text, currency, BCD and
 * date types. VarType maps a variant's Qt type id, or its registered custom type (TCurrency, TBcd,
 * WideString, TDateTime), to a var* code, and each VarTo* conversion switches on that code.
 * Currency is a 64-bit integer scaled by 10000. TBcd is packed decimal, which the helpers unpack
 * into a Decimal of digit strings for printing, comparing and re-encoding. Each failed conversion
 * ends in castError, which raises EVariantTypeCastError naming the source and target types.
 */
#include "platform/win/Variants.h"

#include <cmath>
#include <limits>
#include <string>

namespace yb {

namespace {

// True only when the variant holds exactly T, compared by meta type; no conversion is tried, so a
// QString never counts as a WideString.
template <class T>
bool isType(const QVariant& value) {
    return value.data_ptr().type() == QMetaType::fromType<T>();
}

// Type names for the cast error message; types without a var code of their own fall back to Qt's
// type name.
QString typeName(const QVariant& value) {
    switch (VarType(value)) {
        case varDate:
            return QStringLiteral("Date");
        case varString:
            return QStringLiteral("String");
        case varOleStr:
            return QStringLiteral("OleStr");
        case varBoolean:
            return QStringLiteral("Boolean");
        case varDouble:
            return QStringLiteral("Double");
        case varCurrency:
            return QStringLiteral("Currency");
        case varFMTBcd:
            return QStringLiteral("FMTBcdVariantType");
        case varArray | varVariant:
            return QStringLiteral("Array Variant");
        default:
            return QString::fromLatin1(value.typeName());
    }
}

// Never returns; each failed conversion below comes here, so the message always reads "Could not
// convert variant of type (Source) into type (Target)".
[[noreturn]] void castError(const QVariant& value, const char* target) {
    throw EVariantTypeCastError(
        QStringLiteral("Could not convert variant of type (%1) into type (%2)")
            .arg(typeName(value), QLatin1String(target)));
}

// Qt's signed and unsigned integer ids; Bool is not among them, so callers test it separately
// where it should convert as 0 or 1.
bool isIntegerType(int typeId) {
    switch (typeId) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Char:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            return true;
        default:
            return false;
    }
}

// A WideString keeps its text in Value, which QVariant::toString would not reach; every other type
// uses Qt's conversion.
QString textOf(const QVariant& value) {
    if (isType<WideString>(value)) return value.value<WideString>().Value;
    return value.toString();
}

// ---- decimal digits behind TBcd

struct Decimal {
    // A decimal as sign and digit strings; after canonicalize, equal values have equal fields and
    // zero is never negative.
    bool Negative = false;
    std::string Int;   // no leading zeros; empty for zero
    std::string Frac;  // no trailing zeros
    bool isZero() const { return Int.empty() && Frac.empty(); }
};

// Example: Int "007" and Frac "50" become "7" and "5"; a negative value whose digits all strip
// away becomes an unsigned zero.
void canonicalize(Decimal& d) {
    const auto first = d.Int.find_first_not_of('0');
    d.Int.erase(0, first == std::string::npos ? d.Int.size() : first);
    const auto last = d.Frac.find_last_not_of('0');
    d.Frac.erase(last == std::string::npos ? 0 : last + 1);
    if (d.isZero()) d.Negative = false;
}

// Unpacks two digits per byte, high nibble first; the low six bits of SignSpecialPlaces give the
// number of fraction digits, bit 0x80 the sign.
Decimal decode(const TBcd& bcd) {
    Decimal d;
    // Precision is clamped and scale capped by it, so the substr splits below always stay within
    // the digit string.
    const int precision = std::clamp<int>(bcd.Precision, 0, MaxBcdDigits);
    const int scale = std::min<int>(bcd.SignSpecialPlaces & 0x3F, precision);
    std::string digits;
    digits.reserve(static_cast<std::size_t>(precision));
    for (int i = 0; i < precision; ++i) {
        const int byte = bcd.Fraction[static_cast<std::size_t>(i / 2)];
        const int nibble = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
        // A nibble above 9 is read as digit 0.
        digits.push_back(static_cast<char>('0' + (nibble <= 9 ? nibble : 0)));
    }
    // Example: Precision 5, scale 2 and digits "01250" give Int "012" and Frac "50", which
    // canonicalize turns into 12.5.
    d.Int = digits.substr(0, static_cast<std::size_t>(precision - scale));
    d.Frac = digits.substr(static_cast<std::size_t>(precision - scale));
    d.Negative = (bcd.SignSpecialPlaces & 0x80) != 0;
    canonicalize(d);
    return d;
}

// Packs integral then fraction digits; fails, leaving bcd untouched, with more than MaxBcdDigits
// digits or more fraction digits than the six scale bits hold.
bool encode(const Decimal& d, TBcd& bcd) {
    const std::string digits = d.Int + d.Frac;
    if (digits.size() > MaxBcdDigits || d.Frac.size() > 63) return false;
    TBcd result;
    // Zero has no digits but is stored with precision 1, as one zero nibble.
    result.Precision = static_cast<std::uint8_t>(std::max<std::size_t>(digits.size(), 1));
    result.SignSpecialPlaces =
        static_cast<std::uint8_t>((d.Negative ? 0x80 : 0) | static_cast<int>(d.Frac.size()));
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const auto nibble = static_cast<std::uint8_t>(digits[i] - '0');
        // Even positions fill the high nibble and odd ones the low nibble, matching decode.
        result.Fraction[i / 2] |= i % 2 == 0 ? static_cast<std::uint8_t>(nibble << 4) : nibble;
    }
    bcd = result;
    return true;
}

// Relies on Int having no leading zeros: a longer integral part is larger, equal lengths compare
// as text, then fractions compare digit by digit with the shorter padded by zeros, so "0.5" equals
// "0.50".
int compareMagnitude(const Decimal& a, const Decimal& b) {
    if (a.Int.size() != b.Int.size()) return a.Int.size() < b.Int.size() ? -1 : 1;
    if (const int c = a.Int.compare(b.Int); c != 0) return c < 0 ? -1 : 1;
    const std::size_t n = std::max(a.Frac.size(), b.Frac.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char x = i < a.Frac.size() ? a.Frac[i] : '0';
        const char y = i < b.Frac.size() ? b.Frac[i] : '0';
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

}  // namespace

// ---- currency

TCurrency DoubleToCurr(double value) {
    // Example: 1.23456 scales to 12345.6 and rounds to 12346, i.e. 1.2346; std::round takes halves
    // away from zero.
    const double scaled = std::round(value * 10000.0);
    // The negated test also rejects NaN; the bound sits just under the qint64 limit of about
    // 9.22e18, so the cast cannot overflow.
    if (!(std::fabs(scaled) < 9.2e18)) {
        throw EVariantTypeCastError(
            QStringLiteral("Could not convert variant of type "
                           "(Double) into type (Currency)"));
    }
    return TCurrency{static_cast<qint64>(scaled)};
}

double CurrToDouble(TCurrency value) {
    return static_cast<double>(value.Value) / 10000.0;
}

// Plain decimal text without grouping or trailing fraction zeros: 12345000 gives "1234.5", 10000
// gives "1".
QString CurrToStr(TCurrency value) {
    const bool negative = value.Value < 0;
    // Negating in unsigned arithmetic keeps the most negative qint64 from overflowing.
    const quint64 magnitude =
        negative ? 0 - static_cast<quint64>(value.Value) : static_cast<quint64>(value.Value);
    QString text = QString::number(magnitude / 10000);
    if (const quint64 frac = magnitude % 10000; frac != 0) {
        // The fraction is padded to four digits on the left, so 500 becomes "0500" before the
        // zeros are chopped to "05".
        QString digits = QStringLiteral("%1").arg(frac, 4, 10, QLatin1Char('0'));
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += u'.' + digits;
    }
    return negative ? u'-' + text : text;
}

// ---- BCD

bool TBcd::operator==(const TBcd& other) const {
    // Equality by value, not by bytes: encodings of 1.5 with different precision or scale compare
    // equal.
    return BcdCompare(*this, other) == 0;
}

// Accepts an optional sign, digits with at most one point and an optional exponent after E; any
// other character fails, leaving value unchanged.
bool TryStrToBcd(QStringView text, TBcd& value) {
    text = text.trimmed();
    Decimal d;
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) d.Negative = text[i++] == u'-';
    std::string mantissa;
    qsizetype pointAt = -1;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            mantissa.push_back(static_cast<char>(c.unicode()));
        } else if (c == u'.' && pointAt < 0) {
            pointAt = static_cast<qsizetype>(mantissa.size());
        } else {
            break;
        }
    }
    // At least one digit is needed, so "", "-" and "." fail while "5." and ".5" pass.
    if (mantissa.empty()) return false;
    long exponent = 0;
    if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
        bool ok = false;
        exponent = text.mid(i + 1).toInt(&ok);
        // The bound keeps the zero padding below small; the rest of the text must be the exponent
        // alone, so parsing jumps to the end.
        if (!ok || std::abs(exponent) > 200) return false;
        i = text.size();
    }
    if (i != text.size()) return false;
    // point is the position of the decimal point in the mantissa after the exponent shifts it.
    long point =
        (pointAt < 0 ? static_cast<long>(mantissa.size()) : static_cast<long>(pointAt)) + exponent;
    // Example: "1.5E-3" has mantissa "15" and point 1 - 3 = -2, so two zeros are prepended to give
    // "0015" with point 0, i.e. 0.0015; "1.5E3" gives point 4 and is padded to "1500".
    if (point < 0) {
        mantissa.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    if (point > static_cast<long>(mantissa.size())) {
        mantissa.append(static_cast<std::size_t>(point) - mantissa.size(), '0');
    }
    d.Int = mantissa.substr(0, static_cast<std::size_t>(point));
    d.Frac = mantissa.substr(static_cast<std::size_t>(point));
    canonicalize(d);
    return encode(d, value);
}

// Prints "0" for an empty integral part and a point only when there is a fraction, so -0.5 prints
// as "-0.5".
QString BcdToStr(const TBcd& value) {
    const Decimal d = decode(value);
    QString text = d.Negative ? QStringLiteral("-") : QString();
    text += d.Int.empty() ? QStringLiteral("0") : QString::fromLatin1(d.Int);
    if (!d.Frac.empty()) text += u'.' + QString::fromLatin1(d.Frac);
    return text;
}

// Returns -1, 0 or 1; differing signs decide at once because a decoded zero is never negative, and
// for two negatives the magnitude order is reversed.
int BcdCompare(const TBcd& left, const TBcd& right) {
    const Decimal a = decode(left);
    const Decimal b = decode(right);
    if (a.Negative != b.Negative) return a.Negative ? -1 : 1;
    const int magnitude = compareMagnitude(a, b);
    return a.Negative ? -magnitude : magnitude;
}

// Goes through the decimal text, so the double is the one that text parses to.
double BcdToDouble(const TBcd& value) {
    return BcdToStr(value).toDouble();
}

// Uses the 15-significant-digit text, so 0.1 becomes the decimal 0.1 rather than its binary
// expansion; the parser also takes exponent forms such as "1.5E20".
TBcd DoubleToBcd(double value) {
    TBcd result;
    if (!std::isfinite(value) || !TryStrToBcd(FloatToStr(value), result)) {
        throw EVariantTypeCastError(
            QStringLiteral("Could not convert variant of type "
                           "(Double) into type (FMTBcdVariantType)"));
    }
    return result;
}

// Built from the integer's decimal text, so the digits are exact.
TBcd Int64ToBcd(qint64 value) {
    TBcd result;
    TryStrToBcd(QString::number(value), result);
    return result;
}

// ---- variants

QVariant VarNull() {
    // Null is a variant holding nullptr, distinct from an empty QVariant, which VarType reports as
    // varEmpty.
    return QVariant::fromValue(nullptr);
}

bool VarIsDate(const QVariant& value) {
    return isType<TDateTime>(value);
}

bool VarIsArray(const QVariant& value) {
    return VarTypeId(value) == QMetaType::QVariantList;
}

bool VarIsStr(const QVariant& value) {
    return VarTypeId(value) == QMetaType::QString || isType<WideString>(value);
}

// ULongLong, ULong and types such as QByteArray end as varUnknown; the conversions handle the
// unsigned integers by Qt id in their default branches and reject the rest.
int VarType(const QVariant& value) {
    if (VarIsEmpty(value)) return varEmpty;
    const int id = VarTypeId(value);
    switch (id) {
        case QMetaType::Nullptr:
            return varNull;
        case QMetaType::Short:
            return varSmallint;
        case QMetaType::Int:
            return varInteger;
        case QMetaType::Float:
            return varSingle;
        case QMetaType::Double:
            return varDouble;
        case QMetaType::Bool:
            return varBoolean;
        case QMetaType::SChar:
        case QMetaType::Char:
            return varShortInt;
        case QMetaType::UChar:
            return varByte;
        case QMetaType::UShort:
            return varWord;
        case QMetaType::UInt:
            return varLongWord;
        case QMetaType::LongLong:
        case QMetaType::Long:
            return varInt64;
        case QMetaType::QString:
            return varString;
        case QMetaType::QVariantList:
            // A list reports the combined code for an array of variants, which typeName also
            // recognises.
            return varArray | varVariant;
        default:
            break;
    }
    if (isType<TCurrency>(value)) return varCurrency;
    if (isType<TBcd>(value)) return varFMTBcd;
    if (isType<WideString>(value)) return varOleStr;
    if (VarIsDate(value)) return varDate;
    return varUnknown;
}

// Empty and null give an empty text, booleans "True" or "False"; numbers and dates use FloatToStr,
// CurrToStr, BcdToStr and DateTimeToStr.
QString VarToStr(const QVariant& value) {
    switch (VarType(value)) {
        case varEmpty:
        case varNull:
            return {};
        case varDate:
            return DateTimeToStr(value.value<TDateTime>());
        case varBoolean:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case varDouble:
        case varSingle:
            return FloatToStr(value.toDouble());
        case varCurrency:
            return CurrToStr(value.value<TCurrency>());
        case varFMTBcd:
            return BcdToStr(value.value<TBcd>());
        case varOleStr:
        case varString:
            return textOf(value);
        default:
            if (isIntegerType(value.typeId())) {
                // Unsigned 64-bit values go through toULongLong, so values above the qint64
                // maximum keep their digits.
                return value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong
                           ? QString::number(value.toULongLong())
                           : QString::number(value.toLongLong());
            }
            castError(value, "String");
    }
}

qint64 VarToInt64(const QVariant& value) {
    // Integer cells, the most read, without the general conversion.
    switch (VarTypeId(value)) {
        case QMetaType::Int:
            return *static_cast<const int*>(value.constData());
        case QMetaType::LongLong:
            return *static_cast<const qlonglong*>(value.constData());
        default:
            break;
    }
    switch (VarType(value)) {
        case varEmpty:
        case varNull:
            return 0;
        case varDate:
            // A date gives its day number, the time of day cut off towards zero.
            return static_cast<qint64>(value.value<TDateTime>().Value);
        case varString:
        case varOleStr: {
            bool ok = false;
            // Text must be a whole number after trimming; "12.5" or "abc" raise the cast error.
            const qint64 n = textOf(value).trimmed().toLongLong(&ok);
            if (!ok) castError(value, "Integer");
            return n;
        }
        case varBoolean:
            return value.toBool() ? 1 : 0;
        case varCurrency: {
            const qint64 v = value.value<TCurrency>().Value;
            const qint64 whole = v / 10000;
            const qint64 rest = v % 10000;
            // Halves round away from zero: 25000 (2.5) gives 2 + 1 = 3, -25000 gives -2 - 1 = -3,
            // and 24999 stays 2.
            return whole + (rest >= 5000 ? 1 : rest <= -5000 ? -1 : 0);
        }
        case varDouble:
        case varSingle:
        case varFMTBcd: {
            const double d = VarToFloat(value);
            // The range is checked first because std::llround has no usable result outside qint64;
            // NaN fails the test too.
            if (!(std::fabs(d) < 9.2e18)) castError(value, "Int64");
            return std::llround(d);
        }
        default: {
            // Anything left that is not a Qt integer type, a list among them, raises the cast
            // error.
            if (!isIntegerType(value.typeId())) castError(value, "Integer");
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (!ok) castError(value, "Integer");
            return n;
        }
    }
}

// Narrows VarToInt64, so its rounding applies; a result outside int raises the cast error.
int VarToInt(const QVariant& value) {
    const qint64 n = VarToInt64(value);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        castError(value, "Integer");
    }
    return static_cast<int>(n);
}

// Like VarToInt64 without rounding: empty and null give 0, a date its day count with the time as
// fraction, and text must parse as a number after trimming.
double VarToFloat(const QVariant& value) {
    switch (VarType(value)) {
        case varEmpty:
        case varNull:
            return 0;
        case varDate:
            return value.value<TDateTime>().Value;
        case varString:
        case varOleStr: {
            bool ok = false;
            const double d = textOf(value).trimmed().toDouble(&ok);
            if (!ok) castError(value, "Double");
            return d;
        }
        case varBoolean:
            return value.toBool() ? 1 : 0;
        case varCurrency:
            return CurrToDouble(value.value<TCurrency>());
        case varFMTBcd:
            return BcdToDouble(value.value<TBcd>());
        case varDouble:
        case varSingle:
            return value.toDouble();
        default: {
            if (!isIntegerType(value.typeId())) castError(value, "Double");
            return value.typeId() == QMetaType::ULongLong || value.typeId() == QMetaType::ULong
                       ? static_cast<double>(value.toULongLong())
                       : static_cast<double>(value.toLongLong());
        }
    }
}

// Text is True or False in any letter case, or a number that is true when non-zero: "0.0" is false
// and "yes" raises the cast error.
bool VarToBool(const QVariant& value) {
    if (VarIsNullOrEmpty(value)) return false;
    if (VarIsStr(value)) {
        const QString text = textOf(value).trimmed();
        if (text.compare(u"True", Qt::CaseInsensitive) == 0) return true;
        if (text.compare(u"False", Qt::CaseInsensitive) == 0) return false;
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok) castError(value, "Boolean");
        return d != 0;
    }
    // Bool is read directly; other values go through VarToFloat, so a currency of 0.0001 counts as
    // true.
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    return VarToFloat(value) != 0;
}

// Empty and null give day 0; text must match TryStrToDateTime or raise the cast error; numbers are
// taken as day counts.
TDateTime VarToDateTime(const QVariant& value) {
    if (VarIsNullOrEmpty(value)) return TDateTime(0);
    if (VarIsDate(value)) return value.value<TDateTime>();
    if (VarIsStr(value)) {
        TDateTime result;
        if (!TryStrToDateTime(textOf(value), result)) castError(value, "Date");
        return result;
    }
    return TDateTime(VarToFloat(value));
}

TCurrency VarToCurrency(const QVariant& value) {
    switch (VarType(value)) {
        case varCurrency:
            return value.value<TCurrency>();
        case varString:
        case varOleStr:
        case varFMTBcd: {
            // Through the decimal digits, so that "0.00005" rounds as written.
            TBcd bcd;
            const QString text = VarIsStr(value) ? textOf(value) : BcdToStr(value.value<TBcd>());
            if (!TryStrToBcd(text, bcd)) castError(value, "Currency");
            const QString digits = BcdToStr(bcd);
            const qsizetype point = digits.indexOf(u'.');
            QString whole = point < 0 ? digits : digits.left(point);
            QString frac = point < 0 ? QString() : digits.mid(point + 1);
            // Only the fifth fraction digit decides: "12.34567" keeps "3456", giving 123456, and
            // rounds up to 123457, i.e. 12.3457.
            const bool roundUp = frac.size() > 4 && frac[4] >= u'5';
            frac = frac.left(4).leftJustified(4, u'0');
            bool ok = false;
            // Joining the parts shifts the value by four places; more integral digits than qint64
            // holds make toLongLong fail.
            qint64 scaled = (whole + frac).toLongLong(&ok);
            if (!ok) castError(value, "Currency");
            // The text's sign also counts, since "-0.00005" gives scaled 0 yet must round to -1.
            if (roundUp) scaled += scaled < 0 || digits.startsWith(u'-') ? -1 : 1;
            return TCurrency{scaled};
        }
        default:
            // Whole numbers scale exactly; the range is checked before multiplying by 10000 so the
            // product cannot overflow, and true gives 10000.
            if (isIntegerType(value.typeId()) || value.typeId() == QMetaType::Bool) {
                const qint64 n = VarToInt64(value);
                if (n > std::numeric_limits<qint64>::max() / 10000 ||
                    n < std::numeric_limits<qint64>::min() / 10000) {
                    castError(value, "Currency");
                }
                return TCurrency{n * 10000};
            }
            // Doubles and dates go through DoubleToCurr's rounding.
            return DoubleToCurr(VarToFloat(value));
    }
}

// Currency goes through its decimal text, so 1.2345 stays exact; whole numbers go through their
// digits and doubles through DoubleToBcd's 15 digits.
TBcd VarToBcd(const QVariant& value) {
    switch (VarType(value)) {
        case varFMTBcd:
            return value.value<TBcd>();
        case varString:
        case varOleStr:
        case varCurrency: {
            TBcd bcd;
            if (!TryStrToBcd(VarToStr(value), bcd)) castError(value, "FMTBcdVariantType");
            return bcd;
        }
        case varEmpty:
        case varNull:
            return Int64ToBcd(0);
        default:
            if (isIntegerType(value.typeId()) || value.typeId() == QMetaType::Bool) {
                return Int64ToBcd(VarToInt64(value));
            }
            return DoubleToBcd(VarToFloat(value));
    }
}

namespace {
// Converts through VarToInt64, with its rounding, then checks the target's range: 300 as Byte or
// -1 as LongWord raise the cast error.
template <class T>
QVariant ranged(const QVariant& value, const char* target) {
    const qint64 n = VarToInt64(value);
    if (n < static_cast<qint64>(std::numeric_limits<T>::min()) ||
        n > static_cast<qint64>(std::numeric_limits<T>::max())) {
        castError(value, target);
    }
    return QVariant::fromValue(static_cast<T>(n));
}
}  // namespace

namespace {

// Var codes holding whole numbers, boolean included as 0 or 1.
bool isWholeVarType(int type) {
    switch (type) {
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
        case varBoolean:
            return true;
        default:
            return false;
    }
}

// Two non-null, non-array values of which neither is a string.
bool scalarsEqual(const QVariant& a, const QVariant& b) {
    // Whole numbers compare exactly as qint64, avoiding double rounding above 2^53; two currencies
    // compare scaled integers; a BCD on either side compares decimally; the rest compare as
    // doubles, so 1 equals 1.0.
    const int ta = VarType(a);
    const int tb = VarType(b);
    if (isWholeVarType(ta) && isWholeVarType(tb)) return VarToInt64(a) == VarToInt64(b);
    if (ta == varCurrency && tb == varCurrency) {
        return a.value<TCurrency>().Value == b.value<TCurrency>().Value;
    }
    if (ta == varFMTBcd || tb == varFMTBcd) return BcdCompare(VarToBcd(a), VarToBcd(b)) == 0;
    return VarToFloat(a) == VarToFloat(b);
}

}  // namespace

// Null equals only null; arrays are equal element by element, recursively; two texts compare
// exactly, letter case included.
bool VarEquals(const QVariant& left, const QVariant& right) {
    const bool leftNull = VarIsNull(left);
    const bool rightNull = VarIsNull(right);
    if (leftNull || rightNull) return leftNull && rightNull;
    const bool leftArray = VarIsArray(left);
    const bool rightArray = VarIsArray(right);
    if (leftArray || rightArray) {
        if (!leftArray || !rightArray) return false;
        const QVariantList a = left.toList();
        const QVariantList b = right.toList();
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!VarEquals(a[i], b[i])) return false;
        }
        return true;
    }
    const bool leftText = VarIsStr(left);
    const bool rightText = VarIsStr(right);
    if (leftText && rightText) return textOf(left) == textOf(right);
    // Empty equals empty, an empty text, or any value that is zero as a number, such as 0 or
    // false.
    const bool leftEmpty = VarIsEmpty(left);
    const bool rightEmpty = VarIsEmpty(right);
    if (leftEmpty || rightEmpty) {
        if (leftEmpty && rightEmpty) return true;
        const QVariant& other = leftEmpty ? right : left;
        if (VarIsStr(other)) return textOf(other).isEmpty();
        return VarToFloat(other) == 0;
    }
    // Text against a non-text value is converted to the other's kind; text that does not convert
    // raises the cast error rather than giving false.
    if (leftText || rightText) {
        const QVariant& text = leftText ? left : right;
        const QVariant& other = leftText ? right : left;
        switch (VarType(other)) {
            case varDate:
                return VarToDateTime(text) == other.value<TDateTime>();
            case varBoolean:
                return VarToBool(text) == other.toBool();
            case varFMTBcd:
                return BcdCompare(VarToBcd(text), other.value<TBcd>()) == 0;
            default:
                return VarToFloat(text) == VarToFloat(other);
        }
    }
    return scalarsEqual(left, right);
}

// varVariant returns the value unchanged, and a code not listed raises the cast error with target
// "Unknown".
QVariant VarAsType(const QVariant& value, int varType) {
    switch (varType) {
        case varEmpty:
            return {};
        case varNull:
            return VarNull();
        case varVariant:
            return value;
        case varSmallint:
            return ranged<qint16>(value, "Smallint");
        case varInteger:
            return VarToInt(value);
        case varShortInt:
            return ranged<qint8>(value, "ShortInt");
        case varByte:
            return ranged<quint8>(value, "Byte");
        case varWord:
            return ranged<quint16>(value, "Word");
        case varLongWord:
            return ranged<quint32>(value, "LongWord");
        case varInt64:
            return QVariant::fromValue<qint64>(VarToInt64(value));
        case varSingle:
            return QVariant::fromValue(static_cast<float>(VarToFloat(value)));
        case varDouble:
            return VarToFloat(value);
        case varCurrency:
            return QVariant::fromValue(VarToCurrency(value));
        case varDate:
            return QVariant::fromValue(VarToDateTime(value));
        case varOleStr:
            return QVariant::fromValue(WideString{VarToStr(value)});
        case varString:
            return VarToStr(value);
        case varBoolean:
            return VarToBool(value);
        case varFMTBcd:
            return QVariant::fromValue(VarToBcd(value));
        default:
            castError(value, "Unknown");
    }
}

}  // namespace yb
