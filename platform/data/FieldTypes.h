#pragma once

#include "platform/win/SysUtils.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace yb {

// Raised by datasets, fields and data links ("Field 'X' not found", "Dataset not in edit or
// insert mode", ...).
YB_DECLARE_EXCEPTION(EDatabaseError, Exception);

// The field types the dataset and the data packet know. The numbers are the class library's
// ordinals and double as the type codes of the data packet, so they never change.
enum TFieldType : std::uint8_t {
    ftUnknown = 0,
    ftString = 1,
    ftSmallint = 2,
    ftInteger = 3,
    ftWord = 4,
    ftBoolean = 5,
    ftFloat = 6,
    ftCurrency = 7,
    ftBCD = 8,
    ftDate = 9,
    ftTime = 10,
    ftDateTime = 11,
    ftAutoInc = 14,
    ftBlob = 15,
    ftMemo = 16,
    ftWideString = 24,
    ftLargeint = 25,
    ftWideMemo = 38,
};

// A column as a dataset declares it and a data packet carries it. Size counts characters
// for the text types and is 0 for the others.
struct TFieldDef {
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    bool Required = false;

    friend bool operator==(const TFieldDef&, const TFieldDef&) = default;
};
using TFieldDefList = std::vector<TFieldDef>;

// Whether `type` is one of the types above other than ftUnknown.
bool IsKnownFieldType(int type);
// "String", "Integer", ... as the class library names them in its messages.
QString FieldTypeName(TFieldType type);
// Inline: a grid asks them of every cell it reads.
// String, wide string, memo, wide memo.
constexpr bool IsTextFieldType(TFieldType type) {
    return type == ftString || type == ftWideString || type == ftMemo || type == ftWideMemo;
}
// Small integer, integer, word, auto-increment.
constexpr bool IsIntegerFieldType(TFieldType type) {
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc;
}
// Float, currency, BCD.
constexpr bool IsFloatFieldType(TFieldType type) {
    return type == ftFloat || type == ftCurrency || type == ftBCD;
}
bool IsDateTimeFieldType(TFieldType type);

// The value of a cell of `type` in its stored form:
//   text types          QString
//   small integer, integer, word, auto-increment   int (range checked)
//   large integer       qlonglong
//   boolean             bool
//   float, currency, BCD  double
//   date, time, date-time TDateTime (a date keeps only the day, a time only the time of day)
//   blob                QByteArray
// Null and Empty give Null. Other values are converted with the lenient variant rules;
// a value that doesn't fit raises EConvertError (or the variant cast error).
QVariant ConvertFieldValue(TFieldType type, const QVariant& value);

// Whether `value` already has the stored form of `type` (or is Null), so that no conversion
// is needed.
bool HasStoredForm(TFieldType type, const QVariant& value);

}  // namespace yb
