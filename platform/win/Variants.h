#pragma once

#include "platform/win/DateTime.h"
#include "platform/win/SysUtils.h"

#include <QMetaType>
#include <QVariant>

#include <array>
#include <cstdint>

namespace yb {

// A conversion between variant kinds that the value doesn't allow ("abc" to a number).
YB_DECLARE_EXCEPTION(EVariantTypeCastError, Exception);

// A fixed-point amount: the value times 10000 in a signed 64-bit integer.
struct TCurrency {
    qint64 Value = 0;

    constexpr auto operator<=>(const TCurrency&) const = default;  // NOLINT(modernize-use-nullptr)
};

// Rounds to the nearest 1/10000 (halves away from zero); raises EVariantTypeCastError
// outside the range.
TCurrency DoubleToCurr(double value);
double CurrToDouble(TCurrency value);
// Plain decimal text without trailing zeros: "1.5", "-0.0001", "12".
QString CurrToStr(TCurrency value);

// A decimal number of up to 64 digits as the class library keeps it: precision (digit
// count), sign bit (7) with the count of digits after the point (bits 0-5), and the digits
// as packed nibbles, most significant first. Its text round trip is exact.
struct TBcd {
    std::uint8_t Precision = 1;
    std::uint8_t SignSpecialPlaces = 0;
    std::array<std::uint8_t, 32> Fraction{};

    bool operator==(const TBcd& other) const;
};
static_assert(sizeof(TBcd) == 34);

inline constexpr int MaxBcdDigits = 64;

// Accepts [sign] digits [. digits] [E [sign] digits]; false for anything else or for more
// than 64 significant digits.
bool TryStrToBcd(QStringView text, TBcd& value);
// Canonical text: no leading zeros before the point, no trailing zeros after it.
QString BcdToStr(const TBcd& value);
int BcdCompare(const TBcd& left, const TBcd& right);
double BcdToDouble(const TBcd& value);
TBcd DoubleToBcd(double value);  // through its 15-digit text
TBcd Int64ToBcd(qint64 value);

// A wide (UTF-16) string variant. A plain QString variant is the class library's 8-bit
// string, whose bytes are GBK wherever bytes count.
struct WideString {
    QString Value;

    bool operator==(const WideString&) const = default;
};

// Variant type codes of the class library. BCD has a code of our own: the class library
// registers it at run time.
enum : int {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varUnknown = 0x000D,  // any kind the class library doesn't know
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varString = 0x0100,
    varFMTBcd = 0x0110,
    varArray = 0x2000,
};

// Variants as the class library knows them, carried in QVariant:
//   Empty (unassigned) = an invalid QVariant;
//   Null               = a QVariant holding std::nullptr_t;
//   dates              = a QVariant holding TDateTime (so that a date is not a float);
//   8-bit string       = QString, wide string = WideString;
//   qint8, quint8, short, ushort, int, uint, qint64, float, double, bool, TCurrency, TBcd;
//   arrays             = QVariantList (low bound 0).
// The conversions are lenient about Null and Empty: they give 0, False, an empty text or
// day 0 instead of raising. A value that can't be converted raises EVariantTypeCastError.
QVariant VarNull();
// Inline, from the variant's type pointer: a grid asks them of every cell it reads, and
// QVariant's own typeId() and isValid() are calls into Qt.
inline int VarTypeId(const QVariant& value) {
    return value.data_ptr().type().id();
}
inline bool VarIsNull(const QVariant& value) {
    return VarTypeId(value) == QMetaType::Nullptr;
}
inline bool VarIsEmpty(const QVariant& value) {
    return value.data_ptr().typeInterface() == nullptr;
}
inline bool VarIsNullOrEmpty(const QVariant& value) {
    return VarIsEmpty(value) || VarIsNull(value);
}
bool VarIsDate(const QVariant& value);
bool VarIsArray(const QVariant& value);
// An 8-bit or a wide string.
bool VarIsStr(const QVariant& value);

// The class library's type code of the value (varArray | varVariant for an array).
int VarType(const QVariant& value);

QString VarToStr(const QVariant& value);
int VarToInt(const QVariant& value);
qint64 VarToInt64(const QVariant& value);
double VarToFloat(const QVariant& value);
bool VarToBool(const QVariant& value);
TDateTime VarToDateTime(const QVariant& value);
TCurrency VarToCurrency(const QVariant& value);
TBcd VarToBcd(const QVariant& value);

// The class library's variant equality: Null equals only Null, Empty counts as 0, "" or
// False, two strings compare case-sensitively, numbers, Booleans and dates by value, arrays
// element by element. A string against a number or a date is converted to it, which raises
// EVariantTypeCastError when the text is no such value.
bool VarEquals(const QVariant& left, const QVariant& right);

// The value converted to the kind of a type code by the rules above (range-checked for the
// small integer kinds); varVariant leaves it as it is.
QVariant VarAsType(const QVariant& value, int varType);

}  // namespace yb

Q_DECLARE_METATYPE(yb::TCurrency)
Q_DECLARE_METATYPE(yb::TBcd)
Q_DECLARE_METATYPE(yb::WideString)
