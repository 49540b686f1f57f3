/*
 * Orders variants for comparison, matches LIKE masks over GBK bytes, finds the locale's week
 * start, converts between double and the 10-byte extended format, and encodes variants as tagged
 * values on streams. Comparison nests three levels: CompareVariants sends arrays to
 * CompareVariantArrays, which recurses element by element, and scalars to compareScalars, which
 * groups each value into a Kind and chooses a numeric, text or mixed path. The tagged codec reads
 * through a Source template. A plain TMemoryStream with bytes left gets MemorySource, which parses
 * the bytes in place and puts the stream position back when done. Every other stream gets
 * StreamSource. The writers are templated on the stream type, so a memory stream is written
 * through its concrete class.
 */
#include "lib/UIclassic/core/utlVariant.h"

#include "lib/UIclassic/core/utlDbConsts.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/LocaleInfo.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <typeinfo>

namespace yb {

// The codec copies integers and floats straight between memory and stream bytes, so the stream
// layout is the host's byte order; this assert pins that to little-endian.
static_assert(std::endian::native == std::endian::little, "streams are little-endian");

namespace {

// ---- scalar order

enum class Kind {
    // Each var type reduces to one of these groups. Other covers every type kindOf doesn't list,
    // and compareScalars compares it by its text form.
    Empty,
    Null,
    Integer,
    Currency,
    Bcd,
    Float,
    Boolean,
    Date,
    Text,
    WideText,
    Other
};

// The unsigned widths (Word, LongWord) count as Integer too, so they compare through VarToInt64
// like the signed ones.
Kind kindOf(const QVariant& v) {
    switch (VarType(v)) {
        case varEmpty:
            return Kind::Empty;
        case varNull:
            return Kind::Null;
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
        case varWord:
        case varLongWord:
        case varInt64:
            return Kind::Integer;
        case varSingle:
        case varDouble:
            return Kind::Float;
        case varCurrency:
            return Kind::Currency;
        case varFMTBcd:
            return Kind::Bcd;
        case varBoolean:
            return Kind::Boolean;
        case varDate:
            return Kind::Date;
        case varString:
            return Kind::Text;
        case varOleStr:
            return Kind::WideText;
        default:
            return Kind::Other;
    }
}

// Boolean and Date count as numbers: true compares as 1, and a date compares by its day number
// against any other numeric value.
bool isNumeric(Kind k) {
    return k == Kind::Integer || k == Kind::Currency || k == Kind::Bcd || k == Kind::Float ||
           k == Kind::Boolean || k == Kind::Date;
}

bool isText(Kind k) {
    return k == Kind::Text || k == Kind::WideText;
}

// Collapses any comparison to -1, 0 or 1. The string comparisons go through it as well, so callers
// only ever see those three values from the scalar paths.
template <class T>
int sign(T a, T b) {
    if (a == b) return 0;
    return a < b ? -1 : 1;
}

// Currency holds a count of ten-thousandths, so Value 12345 gives 1.2345. Float, Bcd and Date all
// go through VarToFloat.
long double numberOf(const QVariant& v, Kind k) {
    switch (k) {
        case Kind::Integer:
            return static_cast<long double>(VarToInt64(v));
        case Kind::Currency:
            return static_cast<long double>(v.value<TCurrency>().Value) / 10000.0L;
        case Kind::Boolean:
            return v.toBool() ? 1.0L : 0.0L;
        default:
            return static_cast<long double>(VarToFloat(v));
    }
}

// Exact paths come first. Two integers or booleans compare as Int64, two currencies compare by
// their scaled integers, and a Bcd on either side sends both through BcdCompare. Only the
// remaining pairs compare as long double.
int compareNumbers(const QVariant& a, Kind ka, const QVariant& b, Kind kb) {
    const bool wholeA = ka == Kind::Integer || ka == Kind::Boolean;
    const bool wholeB = kb == Kind::Integer || kb == Kind::Boolean;
    if (wholeA && wholeB) return sign(VarToInt64(a), VarToInt64(b));
    if (ka == Kind::Currency && kb == Kind::Currency) {
        return sign(a.value<TCurrency>().Value, b.value<TCurrency>().Value);
    }
    if (ka == Kind::Bcd || kb == Kind::Bcd) return BcdCompare(VarToBcd(a), VarToBcd(b));
    return sign(numberOf(a, ka), numberOf(b, kb));
}

// The text converted to the kind of a number or date it meets.
QVariant textAs(const QVariant& text, Kind target) {
    // Integer, Currency and Float targets all convert through VarToFloat, so the text "12.5"
    // meeting the integer 12 compares as 12.5 > 12 and is not truncated.
    switch (target) {
        case Kind::Date:
            return QVariant::fromValue(VarToDateTime(text));
        case Kind::Boolean:
            return VarToBool(text);
        case Kind::Bcd:
            return QVariant::fromValue(VarToBcd(text));
        default:
            return VarToFloat(text);
    }
}

QString textOf(const QVariant& v) {
    return VarToStr(v);
}

// Also true for an empty string.
bool isAscii(QStringView s) {
    for (const QChar c : s) {
        if (c.unicode() >= 0x80) return false;
    }
    return true;
}

// When either side is a wide string, or both texts are pure ASCII, the UTF-16 code units are
// compared case-sensitively. Only two narrow texts where one holds a non-ASCII character are
// ordered by their GbkSortKey.
int compareTexts(const QVariant& a, Kind ka, const QVariant& b, Kind kb) {
    const QString x = textOf(a);
    const QString y = textOf(b);
    if (ka == Kind::WideText || kb == Kind::WideText || (isAscii(x) && isAscii(y))) {
        return sign(QStringView(x).compare(y, Qt::CaseSensitive), 0);
    }
    return sign(GbkSortKey(x).compare(GbkSortKey(y)), 0);
}

// Empty stands for the zero value of what it meets.
QVariant zeroLike(Kind k) {
    // Empty against text becomes "", against Boolean false, and against anything else the integer
    // 0. So Empty equals a date of day 0 and is less than "abc".
    if (isText(k)) return QString();
    if (k == Kind::Boolean) return false;
    return 0;
}

// Parameters are taken by value so the Empty side can be replaced. Null sorts before every other
// value, Empty included, and two Nulls are equal. A text meeting a number is converted to the
// number's kind. Any pair involving Other compares by text form.
int compareScalars(QVariant a, QVariant b) {
    Kind ka = kindOf(a);
    Kind kb = kindOf(b);
    if (ka == Kind::Null || kb == Kind::Null) {
        if (ka == kb) return 0;
        return ka == Kind::Null ? -1 : 1;
    }
    if (ka == Kind::Empty && kb == Kind::Empty) return 0;
    if (ka == Kind::Empty) {
        a = zeroLike(kb);
        ka = kindOf(a);
    } else if (kb == Kind::Empty) {
        b = zeroLike(ka);
        kb = kindOf(b);
    }
    if (isNumeric(ka) && isNumeric(kb)) return compareNumbers(a, ka, b, kb);
    if (isText(ka) && isText(kb)) return compareTexts(a, ka, b, kb);
    if (isText(ka) && isNumeric(kb)) {
        const QVariant x = textAs(a, kb);
        return compareNumbers(x, kindOf(x), b, kb);
    }
    if (isNumeric(ka) && isText(kb)) {
        const QVariant y = textAs(b, ka);
        return compareNumbers(a, ka, y, kindOf(y));
    }
    return sign(QStringView(textOf(a)).compare(textOf(b), Qt::CaseSensitive), 0);
}

}  // namespace

// A failed conversion answers -1, so v1 counts as the smaller value.
int CompareScalars(const QVariant& v1, const QVariant& v2) {
    try {
        return compareScalars(v1, v2);
    } catch (const EVariantTypeCastError&) {
        return -1;
    }
}

// Arrays sort after scalars. Arrays of different lengths answer the length difference, so the
// result can exceed 1 (3 items against 1 gives 2). Arrays of equal length compare element by
// element through CompareVariants, so nested arrays work too.
int CompareVariantArrays(const QVariant& v1, const QVariant& v2) {
    const bool array1 = VarIsArray(v1);
    const bool array2 = VarIsArray(v2);
    if (array1 && !array2) return 1;
    if (!array1 && array2) return -1;
    if (!array1) return CompareScalars(v1, v2);
    // Relies on VarIsArray meaning the variant stores a QVariantList, which is read in place
    // through the cast.
    const QVariantList& a = *static_cast<const QVariantList*>(v1.constData());
    const QVariantList& b = *static_cast<const QVariantList*>(v2.constData());
    if (a.size() != b.size()) return static_cast<int>(a.size() - b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (const int c = CompareVariants(a[i], b[i]); c != 0) return c;
    }
    return 0;
}

// The result is negative, zero or positive, not always -1, 0 or 1, because array lengths compare
// by difference.
int CompareVariants(const QVariant& v1, const QVariant& v2) {
    if (VarIsArray(v1) || VarIsArray(v2)) return CompareVariantArrays(v1, v2);
    return CompareScalars(v1, v2);
}

// Equality here is equality of order: Empty equals 0 and "", and the text "12" equals the double
// 12.0.
bool VariantsEqual(const QVariant& v1, const QVariant& v2) {
    return CompareVariants(v1, v2) == 0;
}

// Empty is not counted; only Null or a string value whose text is empty.
bool IsNullOrEmptyText(const QVariant& value) {
    if (VarIsNull(value)) return true;
    return VarIsStr(value) && VarToStr(value).isEmpty();
}

// FMTBcd counts as a currency type for callers, alongside varCurrency.
bool IsCurrencyType(int varType) {
    return varType == varCurrency || varType == varFMTBcd;
}

QVariant MakeVariantPair(const QVariant& v1, const QVariant& v2) {
    return QVariantList{v1, v2};
}

QVariant MakeVariantSingle(const QVariant& value) {
    return QVariantList{value};
}

// A value that isn't an array is replaced, not wrapped, so a scalar held in `array` is dropped and
// the result holds only `value`.
void AppendToVariantArray(QVariant& array, const QVariant& value) {
    QVariantList items = VarIsArray(array) ? array.toList() : QVariantList{};
    items.append(value);
    array = items;
}

// ---- LIKE

namespace {

// GBK lead bytes. The byte after a lead byte belongs to the same character.
bool isLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// A lead byte in the last position counts as one byte, so stepping through the text never runs
// past its end.
qsizetype charLength(QByteArrayView text, qsizetype at) {
    return isLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

}  // namespace

// Matches recursively, byte by byte over GBK text. An escape of 0 means no escape character. Mask
// and text advance together, and each anyString tries the rest of the mask at every character
// boundary that follows.
bool MatchesMask(QByteArrayView text, QByteArrayView mask, char escape, char anyString,
                 char anyChar) {
    qsizetype ti = 0;
    qsizetype mi = 0;
    while (mi < mask.size()) {
        char c = mask[mi];
        bool escaped = false;
        if (escape != 0 && c == escape) {
            // An escape at the very end of the mask ends the loop; the match then succeeds only if
            // the text is used up.
            if (++mi == mask.size()) break;
            c = mask[mi];
            escaped = true;
        }
        // Checked before the wildcard tests, so the trail byte of a double-byte mask character is
        // never taken for a wildcard.
        if (isLeadByte(static_cast<unsigned char>(c)) && mi + 1 < mask.size()) {
            // Both bytes of a double-byte character are literal.
            if (ti + 2 > text.size() || text[ti] != c || text[ti + 1] != mask[mi + 1]) {
                return false;
            }
            ti += 2;
            mi += 2;
            continue;
        }
        if (!escaped && c == anyString) {
            // A trailing anyString matches whatever is left, including nothing.
            if (mi == mask.size() - 1) return true;
            const QByteArrayView rest = mask.sliced(mi + 1);
            // Start positions are tried left to right at character boundaries, stopping at the
            // first that matches the rest.
            for (qsizetype at = ti; at < text.size(); at += charLength(text, at)) {
                if (MatchesMask(text.sliced(at), rest, escape, anyString, anyChar)) return true;
            }
            return false;
        }
        if (ti >= text.size()) return false;
        if ((escaped || c != anyChar) && text[ti] != c) return false;
        ++ti;
        ++mi;
    }
    // The whole text must be consumed: "ab" against the mask "a" fails.
    return ti == text.size();
}

bool MatchesLike(const QString& text, const QString& mask, QChar anyString, QChar anyChar) {
    // Both text and mask are converted to GBK before matching, and no escape character is used.
    // The wildcards are reduced to Latin-1 bytes.
    return MatchesMask(toGbk(text), toGbk(mask), 0, anyString.toLatin1(), anyChar.toLatin1());
}

// Collapses runs of the wildcard into one, then strips one wildcard from each end. It returns 2
// for a leading wildcard, 1 for a trailing one, and 3 for both. For example, "%%ab%" becomes
// "%ab%", then "ab", and returns 3. A pattern shorter than 2 after collapsing, such as "%", is
// kept as it is and returns 0.
int StripLikeWildcards(QString& pattern, QChar wildcard) {
    const QString doubled(2, wildcard);
    while (pattern.contains(doubled))
        pattern.replace(doubled, QString(wildcard));
    if (pattern.size() < 2) return 0;
    int result = 0;
    const bool trailing = pattern.endsWith(wildcard);
    if (pattern.startsWith(wildcard)) {
        pattern.remove(0, 1);
        result = 2;
    }
    if (trailing) {
        pattern.chop(1);
        result += 1;
    }
    return result;
}

// ---- week start

int FirstWeekDay() {
    // Reduced modulo 7 so it matches the day numbers StartOfWeekOf compares it with, where
    // dayOfWeek % 7 makes Sunday 0.
    return static_cast<int>(LocaleFirstDayOfWeek()) % 7;
}

TDateTime StartOfWeekOf(TDateTime date) {
    const TDateTime day = DateOf(date);
    const int d = ToQDate(day).dayOfWeek() % 7;
    const int f = FirstWeekDay();
    // `back` counts the days since the week's first day. With Monday first (f = 1) and a Sunday
    // date (d = 0), back = 7 - 1 = 6. The time is dropped by DateOf, so the result falls at
    // midnight.
    const int back = d >= f ? d - f : 7 - (f - d);
    return TDateTime(day.Value - back);
}

// ---- extended precision

TExtended80 DoubleToExtended(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const std::uint64_t negative = bits >> 63;
    const auto exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    std::uint64_t mantissa = 0;
    int biased = 0;
    // Infinity and NaN keep the all-ones exponent. The explicit integer bit is set and the 52
    // fraction bits move to the top of the 64-bit mantissa, so NaN payloads survive. A zero falls
    // through every branch with mantissa and exponent 0, keeping only the sign.
    if (exponent == 0x7FF) {
        biased = 0x7FFF;
        mantissa = (std::uint64_t{1} << 63) | (fraction << 11);
    } else if (exponent == 0) {
        if (fraction != 0) {  // denormal: normal in the wider format
            // A denormal f * 2^-1074 is normalised by shifting its highest set bit up to bit 63.
            // The smallest denormal (f = 1, shift 63) gets biased 16383 - 1074.
            const int shift = std::countl_zero(fraction);
            mantissa = fraction << shift;
            biased = 16383 + 63 - 1074 - shift;
        }
    } else {
        mantissa = (std::uint64_t{1} << 63) | (fraction << 11);
        // Rebiases from 1023 to 16383: the value 1.0, with exponent 1023, gets 16383.
        biased = exponent - 1023 + 16383;
    }
    TExtended80 result{};
    // Layout: mantissa in bytes 0 to 7, then the sign bit and 15-bit exponent in bytes 8 and 9.
    std::memcpy(result.data(), &mantissa, 8);
    const auto top = static_cast<std::uint16_t>((negative << 15) | static_cast<unsigned>(biased));
    std::memcpy(result.data() + 8, &top, 2);
    return result;
}

double ExtendedToDouble(const TExtended80& value) {
    std::uint64_t mantissa = 0;
    std::uint16_t top = 0;
    std::memcpy(&mantissa, value.data(), 8);
    std::memcpy(&top, value.data() + 8, 2);
    const std::uint64_t negative = static_cast<std::uint64_t>(top >> 15) << 63;
    int biased = top & 0x7FFF;
    const auto make = [&](std::uint64_t bits) { return std::bit_cast<double>(negative | bits); };
    constexpr std::uint64_t kInfinity = std::uint64_t{0x7FF} << 52;
    if (biased == 0x7FFF) {
        // Shifting left drops the integer bit; with no fraction bits left the value is infinity.
        if ((mantissa << 1) == 0) return make(kInfinity);
        std::uint64_t payload = (mantissa >> 11) & ((std::uint64_t{1} << 52) - 1);
        // A NaN whose payload lies only in the 11 bits a double drops gets the quiet bit, so it
        // stays a NaN instead of turning into infinity.
        if (payload == 0) payload = std::uint64_t{1} << 51;
        return make(kInfinity | payload);
    }
    // A zero mantissa gives a signed zero whatever the exponent.
    if (mantissa == 0) return make(0);
    // Extended denormals have exponent 0 but scale like exponent 1.
    if (biased == 0) biased = 1;  // denormals share the smallest exponent
    // Normalising also handles a mantissa whose integer bit is clear.
    const int shift = std::countl_zero(mantissa);
    mantissa <<= shift;
    int exponent = biased - 16383 - shift;  // value = 1.f * 2^exponent
    if (exponent > 1023) return make(kInfinity);
    if (exponent >= -1022) {
        std::uint64_t m53 = mantissa >> 11;
        const std::uint64_t rest = mantissa & 0x7FF;
        // Rounds half to even on the 11 dropped bits, where 0x400 is exactly one half.
        if (rest > 0x400 || (rest == 0x400 && (m53 & 1) != 0)) ++m53;
        // Rounding an all-ones mantissa up carries to 2^53. It is halved and the exponent raised,
        // which can overflow to infinity.
        if (m53 == (std::uint64_t{1} << 53)) {
            m53 >>= 1;
            ++exponent;
        }
        if (exponent > 1023) return make(kInfinity);
        return make((static_cast<std::uint64_t>(exponent + 1023) << 52) |
                    (m53 & ((std::uint64_t{1} << 52) - 1)));
    }
    // Below the normal range: f * 2^-1074 with f = mantissa * 2^(exponent - 63 + 1074).
    const int down = -(exponent + 1011);
    // `down` is how far the mantissa shifts right to count units of 2^-1074; exponent -1023 gives
    // down = 12. Beyond 64, the whole value is under half the smallest denormal, so it rounds to
    // zero.
    if (down > 64) return make(0);
    std::uint64_t f = 0;
    std::uint64_t rest = 0;
    std::uint64_t half = 0;
    // A shift by 64 is undefined on a 64-bit integer, so here the whole mantissa is the remainder
    // and bit 63 is the half.
    if (down == 64) {
        rest = mantissa;
        half = std::uint64_t{1} << 63;
    } else {
        f = mantissa >> down;
        rest = mantissa & ((std::uint64_t{1} << down) - 1);
        half = std::uint64_t{1} << (down - 1);
    }
    // Ties go to the even result, as in the normal range.
    if (rest > half || (rest == half && (f & 1) != 0)) ++f;
    return make(f);  // a carry into bit 52 gives the smallest normal, as it should
}

// ---- tagged values
//
// The codec is written once for any stream class; a memory stream, the common case, gets
// its own instance: writes inline, and reads parse the stream's bytes in place.

namespace {

// The byte written before each value. The numbers not listed (7, 10, 11 and 14) make reading fail.
enum Tag : std::uint8_t {
    tagNull = 0,
    tagList = 1,
    tagInt8 = 2,
    tagInt16 = 3,
    tagInt32 = 4,
    tagExtended = 5,
    tagString = 6,
    tagFalse = 8,
    tagTrue = 9,
    tagLongString = 12,
    tagEmpty = 13,
    tagSingle = 15,
    tagCurrency = 16,
    tagDate = 17,
    tagWideString = 18,
};

[[noreturn]] void inputError() {
    throw EReadError(SReadError);
}

[[noreturn]] void outputError() {
    throw EWriteError(SWriteError);
}

// Running out of bytes gives this error, while malformed content gives inputError.
[[noreturn]] void shortRead() {
    throw EReadError(QStringLiteral("Stream read error"));
}

// Where the reader takes its bytes from: any stream, field by field through Read.
class StreamSource {
public:
    // Reads each field with its own Read call on the stream.
    explicit StreamSource(TStream& stream) : stream_(stream) {}

    template <class T>
    T take() {
        T value{};
        take(&value, sizeof(T));
        return value;
    }
    void take(void* buffer, qint64 count) {
        // A zero count skips the call; any read shorter than the count throws.
        if (count != 0 && stream_.Read(buffer, count) != count) shortRead();
    }
    qint64 remaining() { return stream_.Remaining(); }
    QString gbk(qint64 length) {
        // Up to 255 bytes, which covers every tagString, read into a stack buffer.
        if (length <= 255) {  // a short string: no allocation on the way
            char bytes[255];
            take(bytes, length);
            return fromGbk(QByteArrayView(bytes, length));
        }
        QByteArray bytes(length, Qt::Uninitialized);
        take(bytes.data(), length);
        return fromGbk(bytes);
    }
    QString wide(qint64 count) {
        QString text(count, Qt::Uninitialized);
        // Reads the UTF-16 units straight into the string in host byte order, which is
        // little-endian by the assert above.
        take(text.data(), count * 2);
        return text;
    }

private:
    TStream& stream_;
};

// A memory stream's bytes, parsed where they lie: one comparison per field and no call.
// The stream's position follows when the value is done, and after an error stands where
// reading field by field would have left it (a short read takes what is left).
class MemorySource {
public:
    // at_ starts at the stream's current position, found as the size less what remains.
    explicit MemorySource(TMemoryStream& stream)
        : stream_(stream),
          begin_(stream.Memory()),
          at_(begin_ + (stream.Size() - stream.Remaining())),
          end_(begin_ + stream.Size()) {}
    MemorySource(const MemorySource&) = delete;
    MemorySource& operator=(const MemorySource&) = delete;
    // Writes the position back both on return and when an exception unwinds, so the stream ends
    // after the last byte taken.
    ~MemorySource() { stream_.Seek(at_ - begin_, TSeekOrigin::soBeginning); }

    template <class T>
    T take() {
        T value;
        std::memcpy(&value, advance(sizeof(T)), sizeof(T));
        return value;
    }
    qint64 remaining() const { return end_ - at_; }
    QString gbk(qint64 length) {
        const char* bytes = advance(length);
        return fromGbk(QByteArrayView(bytes, length));
    }
    QString wide(qint64 count) {
        const char* units = advance(count * 2);
        QString text(count, Qt::Uninitialized);
        if (count != 0) std::memcpy(text.data(), units, static_cast<std::size_t>(count) * 2);
        return text;
    }

private:
    const char* advance(qint64 count) {
        // A request longer than what is left moves to the end before throwing, where
        // field-by-field reading would also have left the stream.
        if (count > end_ - at_) {
            at_ = end_;
            shortRead();
        }
        const char* bytes = at_;
        at_ += count;
        return bytes;
    }

    TMemoryStream& stream_;
    const char* begin_;
    const char* at_;
    const char* end_;
};

// A length read from the stream, checked against what the stream still holds.
template <class Source>
qint64 checkedLength(Source& source, qint32 count, int unitSize) {
    // Rejects a negative length, or one longer than the stream holds, before anything is
    // allocated. A wide count of 10 needs 20 bytes remaining.
    if (count < 0 || static_cast<qint64>(count) * unitSize > source.remaining()) shortRead();
    return count;
}

template <class Source>
int readCompact(Source& source) {
    // Only the three integer tags are accepted here.
    switch (source.template take<std::uint8_t>()) {
        case tagInt8:
            return source.template take<qint8>();
        case tagInt16:
            return source.template take<qint16>();
        case tagInt32:
            return source.template take<qint32>();
        default:
            inputError();
    }
}

// A variant holding the value moved in: the copying constructors would add and drop a
// reference per text.
template <class T>
QVariant adopted(T&& value) {
    static_assert(!std::is_reference_v<T>, "a value to move from");
    // Builds a default T inside the variant, then move-assigns the value into it.
    QVariant result(QMetaType::fromType<T>());
    *static_cast<T*>(result.data()) = std::move(value);
    return result;
}

template <class Source>
QVariant readTagged(Source& source, int depth);

template <class Source>
QVariant readList(Source& source, int depth) {
    // Nesting as deep as MaxTaggedArrayDepth raises a read error, which bounds the recursion.
    if (depth >= MaxTaggedArrayDepth) inputError();
    const int count = readCompact(source);
    // Every element takes at least one byte, so a count above the bytes remaining can't be valid;
    // checking it first bounds the reserve.
    if (count < 0 || count > source.remaining()) inputError();
    QVariantList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.append(readTagged(source, depth + 1));
    return adopted(std::move(items));
}

template <class Source>
QVariant readTagged(Source& source, int depth) {
    switch (source.template take<std::uint8_t>()) {
        case tagNull:
            return VarNull();
        case tagList:
            return readList(source, depth);
        case tagInt8:
            return QVariant::fromValue(source.template take<qint8>());
        case tagInt16:
            return QVariant::fromValue(source.template take<qint16>());
        case tagInt32:
            return QVariant(source.template take<qint32>());
        case tagExtended:
            return ExtendedToDouble(source.template take<TExtended80>());
        case tagString:
            // A short string's length is a single byte, so it is at most 255.
            return adopted(source.gbk(source.template take<std::uint8_t>()));
        case tagLongString:
            return adopted(source.gbk(checkedLength(source, source.template take<qint32>(), 1)));
        case tagFalse:
            return false;
        case tagTrue:
            return true;
        case tagEmpty:
            // An invalid QVariant, which reads back as Empty.
            return {};
        case tagSingle:
            return QVariant(source.template take<float>());
        case tagCurrency:
            return QVariant::fromValue(TCurrency{source.template take<qint64>()});
        case tagDate:
            return QVariant::fromValue(TDateTime(source.template take<double>()));
        case tagWideString: {
            const qint64 count = checkedLength(source, source.template take<qint32>(), 2);
            return adopted(WideString{source.wide(count)});
        }
        default:
            inputError();
    }
}

template <class S>
void writeExact(S& stream, const void* buffer, qint64 count) {
    stream.WriteBuffer(buffer, count);
}

template <class S>
void writeTag(S& stream, std::uint8_t tag) {
    writeExact(stream, &tag, 1);
}

template <class S>
void writeTagged(S& stream, std::uint8_t tag, const void* payload, std::size_t size) {
    // The largest payload is the 10-byte extended, so the tag and payload fit in one buffer and go
    // out in one write.
    std::uint8_t buffer[16];
    buffer[0] = tag;
    std::memcpy(buffer + 1, payload, size);
    writeExact(stream, buffer, static_cast<qint64>(size) + 1);
}

template <class S>
void writeCompact(S& stream, int value) {
    // Chooses the smallest form that holds the value: 100 takes tagInt8 plus 1 byte, 1000 takes
    // tagInt16 plus 2, and 100000 takes tagInt32 plus 4.
    if (value >= -128 && value <= 127) {
        const auto v = static_cast<qint8>(value);
        writeTagged(stream, tagInt8, &v, 1);
    } else if (value >= -32768 && value <= 32767) {
        const auto v = static_cast<qint16>(value);
        writeTagged(stream, tagInt16, &v, 2);
    } else {
        writeTagged(stream, tagInt32, &value, 4);
    }
}

template <class S>
void writeGbk(S& stream, const QByteArray& bytes) {
    // Up to 255 bytes takes a tag and a one-byte length; anything longer takes tagLongString and a
    // 4-byte length.
    if (bytes.size() <= 255) {
        const std::uint8_t head[2] = {tagString, static_cast<std::uint8_t>(bytes.size())};
        writeExact(stream, head, 2);
    } else {
        const auto length = static_cast<qint32>(bytes.size());
        writeTagged(stream, tagLongString, &length, 4);
    }
    writeExact(stream, bytes.constData(), bytes.size());
}

template <class S>
void writeWide(S& stream, const QString& text) {
    const auto count = static_cast<qint32>(text.size());
    writeTagged(stream, tagWideString, &count, 4);
    // Written as raw UTF-16 units, two bytes each, after a count of units.
    writeExact(stream, text.utf16(), static_cast<qint64>(count) * 2);
}

template <class S>
void writeText(S& stream, const QString& text) {
    // A text GBK can't hold goes as a wide string rather than losing characters.
    if (GbkCanEncode(text)) {
        writeGbk(stream, toGbk(text));
    } else {
        writeWide(stream, text);
    }
}

// The value of a variant VarType calls a small integer, read where it lies (the variant's
// conversion costs more than writing it).
int smallInteger(const QVariant& value) {
    const void* data = value.constData();
    // Types not listed are converted through toLongLong and truncated to int. Plain char keeps the
    // compiler's signedness.
    switch (value.typeId()) {
        case QMetaType::Short:
            return *static_cast<const qint16*>(data);
        case QMetaType::Int:
            return *static_cast<const int*>(data);
        case QMetaType::SChar:
            return *static_cast<const signed char*>(data);
        case QMetaType::Char:
            return *static_cast<const char*>(data);
        case QMetaType::UChar:
            return *static_cast<const unsigned char*>(data);
        default:
            return static_cast<int>(value.toLongLong());
    }
}

template <class S>
void writeTaggedValue(S& stream, const QVariant& value) {
    // Word, LongWord and Int64 aren't listed, so they take the default branch: they are written as
    // text and read back as a string.
    switch (VarType(value)) {
        case varEmpty:
            writeTag(stream, tagEmpty);
            return;
        case varNull:
            writeTag(stream, tagNull);
            return;
        // An array of variants is written as a tag, a compact count, then each element
        // recursively, which is the shape readList expects.
        case varArray | varVariant: {
            const auto& items = *static_cast<const QVariantList*>(value.constData());
            writeTag(stream, tagList);
            writeCompact(stream, static_cast<int>(items.size()));
            for (const QVariant& item : items)
                writeTaggedValue(stream, item);
            return;
        }
        case varSmallint:
        case varInteger:
        case varShortInt:
        case varByte:
            writeCompact(stream, smallInteger(value));
            return;
        case varSingle: {
            const float f = *static_cast<const float*>(value.constData());
            writeTagged(stream, tagSingle, &f, 4);
            return;
        }
        case varDouble: {
            // Stored as a 10-byte extended, which holds every double exactly, so ExtendedToDouble
            // gives back the same value.
            const TExtended80 bytes =
                DoubleToExtended(*static_cast<const double*>(value.constData()));
            writeTagged(stream, tagExtended, bytes.data(), 10);
            return;
        }
        case varCurrency: {
            const qint64 scaled = static_cast<const TCurrency*>(value.constData())->Value;
            writeTagged(stream, tagCurrency, &scaled, 8);
            return;
        }
        case varDate: {
            const double days = static_cast<const TDateTime*>(value.constData())->Value;
            writeTagged(stream, tagDate, &days, 8);
            return;
        }
        case varOleStr:
            // A wide string is always written wide, even when GBK could hold it.
            writeWide(stream, static_cast<const WideString*>(value.constData())->Value);
            return;
        case varBoolean:
            writeTag(stream, *static_cast<const bool*>(value.constData()) ? tagTrue : tagFalse);
            return;
        case varString:
            writeText(stream, *static_cast<const QString*>(value.constData()));
            return;
        // Any other type is written as its text; a type VarToStr can't convert becomes a write
        // error.
        default: {
            QString text;
            try {
                text = VarToStr(value);
            } catch (const EVariantTypeCastError&) {
                outputError();
            }
            writeText(stream, text);
            return;
        }
    }
}

TMemoryStream* memoryStream(TStream& stream) {
    // Only an exact type match counts; a class derived from TMemoryStream takes the general path.
    return typeid(stream) == typeid(TMemoryStream) ? static_cast<TMemoryStream*>(&stream) : nullptr;
}

}  // namespace

double ReadExtended(TStream& stream) {
    StreamSource source(stream);
    return ExtendedToDouble(source.take<TExtended80>());
}

void WriteExtended(TStream& stream, double value) {
    const TExtended80 bytes = DoubleToExtended(value);
    writeExact(stream, bytes.data(), 10);
}

int ReadCompactInteger(TStream& stream) {
    StreamSource source(stream);
    return readCompact(source);
}

void WriteCompactInteger(TStream& stream, int value) {
    writeCompact(stream, value);
}

QVariant ReadTaggedValue(TStream& stream) {
    // At or past its end a memory stream reads like any other: a short read, in place.
    if (TMemoryStream* memory = memoryStream(stream); memory && memory->Remaining() > 0) {
        MemorySource source(*memory);
        return readTagged(source, 0);
    }
    StreamSource source(stream);
    return readTagged(source, 0);
}

void WriteTaggedValue(TStream& stream, const QVariant& value) {
    if (TMemoryStream* memory = memoryStream(stream)) {
        // Instantiates the writer on the TMemoryStream type itself, not on its base.
        writeTaggedValue(*memory, value);
    } else {
        writeTaggedValue(stream, value);
    }
}

QString ReadString(TStream& stream) {
    StreamSource source(stream);
    // A 4-byte length followed by GBK bytes, with no tag, matching WriteString.
    return source.gbk(checkedLength(source, source.take<qint32>(), 1));
}

void WriteString(TStream& stream, const QString& text) {
    const QByteArray bytes = toGbk(text);
    // The length counts GBK bytes, not characters.
    WriteFixed<qint32>(stream, static_cast<qint32>(bytes.size()));
    writeExact(stream, bytes.constData(), bytes.size());
}

QString ReadWideString(TStream& stream) {
    StreamSource source(stream);
    return source.wide(checkedLength(source, source.take<qint32>(), 2));
}

void WriteWideString(TStream& stream, const QString& text) {
    // The length counts UTF-16 units, and each unit takes two bytes.
    WriteFixed<qint32>(stream, static_cast<qint32>(text.size()));
    writeExact(stream, text.utf16(), text.size() * 2);
}

}  // namespace yb
