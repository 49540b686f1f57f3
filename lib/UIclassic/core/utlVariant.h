#pragma once

// Variant helpers of the grid library: the total order of variants used for sorting and
// comparing, the LIKE matcher on GBK bytes, the locale's week start, and tagged values on a
// stream. Used by the record store (utlDataManager), the filter (utlFilter) and the data
// controller (utlDbHelper).

#include "platform/win/Classes.h"
#include "platform/win/DateTime.h"
#include "platform/win/Variants.h"

#include <QByteArrayView>
#include <QVariant>

#include <array>
#include <cstdint>

namespace yb {

// ---- order of variants

// A total order: Null first, arrays element by element, scalars as below. Empty counts as
// 0, "" or False; numbers, currency, BCD, Booleans (0/1) and dates (day value) compare by
// value; two 8-bit strings by their GBK bytes, a wide string against any string by UTF-16
// code units; a string against a number or a date is converted to it, and a failed
// conversion gives -1 whichever side the string is on.
int CompareVariants(const QVariant& v1, const QVariant& v2);
int CompareScalars(const QVariant& v1, const QVariant& v2);
// Arrays of different lengths give the difference of their upper bounds.
int CompareVariantArrays(const QVariant& v1, const QVariant& v2);
bool VariantsEqual(const QVariant& v1, const QVariant& v2);

bool IsNullOrEmptyText(const QVariant& value);
bool IsCurrencyType(int varType);

QVariant MakeVariantPair(const QVariant& v1, const QVariant& v2);
QVariant MakeVariantSingle(const QVariant& value);
void AppendToVariantArray(QVariant& array, const QVariant& value);

// ---- LIKE

// The wildcard matcher on GBK bytes. An escape character of 0 means none. The any-character
// wildcard takes one byte (a Chinese character needs two); the any-string wildcard resumes
// only where a character of the text starts; a double-byte mask character is two literal
// bytes. Case-sensitive.
bool MatchesMask(QByteArrayView text, QByteArrayView mask, char escape, char anyString,
                 char anyChar);
bool MatchesLike(const QString& text, const QString& mask, QChar anyString = u'%',
                 QChar anyChar = u'_');

// Reduces runs of the wildcard to one, then removes a leading (+2) and a trailing (+1)
// wildcard; a pattern shorter than 2 characters gives 0.
int StripLikeWildcards(QString& pattern, QChar wildcard);

// ---- week start

// The locale's first day of the week, 0 = Sunday ... 6 = Saturday.
int FirstWeekDay();
// Midnight of the first day of the week that holds the date.
TDateTime StartOfWeekOf(TDateTime date);

// ---- tagged values on a stream

// The 10-byte extended precision format: exact from every double, back with
// round-to-nearest-even (beyond the double range: infinity).
using TExtended80 = std::array<std::uint8_t, 10>;
TExtended80 DoubleToExtended(double value);
double ExtendedToDouble(const TExtended80& value);

// A tagged value nests at most this deep in arrays.
inline constexpr int MaxTaggedArrayDepth = 64;

QVariant ReadTaggedValue(TStream& stream);
void WriteTaggedValue(TStream& stream, const QVariant& value);
int ReadCompactInteger(TStream& stream);
void WriteCompactInteger(TStream& stream, int value);

// Untagged fields: a string is a 4-byte GBK byte count and the bytes, a wide string a
// 4-byte count of UTF-16 code units and the units.
QString ReadString(TStream& stream);
void WriteString(TStream& stream, const QString& text);
QString ReadWideString(TStream& stream);
void WriteWideString(TStream& stream, const QString& text);

template <class T>
T ReadFixed(TStream& stream) {
    T value{};
    stream.ReadBuffer(&value, sizeof(T));
    return value;
}
template <class T>
void WriteFixed(TStream& stream, T value) {
    stream.WriteBuffer(&value, sizeof(T));
}
double ReadExtended(TStream& stream);
void WriteExtended(TStream& stream, double value);

}  // namespace yb
