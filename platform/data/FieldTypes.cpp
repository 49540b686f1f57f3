/*
 * Recognises the field type codes, names them, and brings a variant into the stored form of a
 * column's type. ConvertFieldValue turns Null or Empty into Null and returns a value that
 * HasStoredForm already accepts as it is. Any other value is converted by type, with checkedInt
 * range-checking the integer types and blobOf building blob bytes. An unknown type raises
 * EDatabaseError.
 */
#include "platform/data/FieldTypes.h"

#include "platform/win/Variants.h"

#include <limits>

namespace yb {

// Takes a plain int so a raw type code can be checked before it is cast to TFieldType; 0 and codes
// missing from the enum, such as 12, 13 or 26, fall to default and give false.
bool IsKnownFieldType(int type) {
    switch (type) {
        case ftString:
        case ftSmallint:
        case ftInteger:
        case ftWord:
        case ftBoolean:
        case ftFloat:
        case ftCurrency:
        case ftBCD:
        case ftDate:
        case ftTime:
        case ftDateTime:
        case ftAutoInc:
        case ftBlob:
        case ftMemo:
        case ftWideString:
        case ftLargeint:
        case ftWideMemo:
            return true;
        default:
            return false;
    }
}

// ftUnknown, and any number outside the enum, falls through to "Unknown".
QString FieldTypeName(TFieldType type) {
    switch (type) {
        case ftString:
            return QStringLiteral("String");
        case ftSmallint:
            return QStringLiteral("SmallInt");
        case ftInteger:
            return QStringLiteral("Integer");
        case ftWord:
            return QStringLiteral("Word");
        case ftBoolean:
            return QStringLiteral("Boolean");
        case ftFloat:
            return QStringLiteral("Float");
        case ftCurrency:
            return QStringLiteral("Currency");
        case ftBCD:
            return QStringLiteral("BCD");
        case ftDate:
            return QStringLiteral("Date");
        case ftTime:
            return QStringLiteral("Time");
        case ftDateTime:
            return QStringLiteral("DateTime");
        case ftAutoInc:
            return QStringLiteral("AutoInc");
        case ftBlob:
            return QStringLiteral("Blob");
        case ftMemo:
            return QStringLiteral("Memo");
        case ftWideString:
            return QStringLiteral("WideString");
        case ftLargeint:
            return QStringLiteral("LargeInt");
        case ftWideMemo:
            return QStringLiteral("WideMemo");
        case ftUnknown:
            break;
    }
    return QStringLiteral("Unknown");
}

bool IsDateTimeFieldType(TFieldType type) {
    return type == ftDate || type == ftTime || type == ftDateTime;
}

namespace {

// Reads the value as a 64-bit integer before the check, so a value too big for int is still
// refused and not wrapped. For example 70000 with the small-integer bounds raises "70000 is not a
// valid value in the range -32768..32767". Every range passed here lies within int, so the cast
// keeps the value.
int checkedInt(const QVariant& value, qint64 low, qint64 high) {
    const qint64 n = VarToInt64(value);
    if (n < low || n > high) {
        throw EConvertError(QStringLiteral("%1 is not a valid value in the range %2..%3")
                                .arg(n)
                                .arg(low)
                                .arg(high));
    }
    return static_cast<int>(n);
}

// A byte array is kept as its bytes; any other value becomes the UTF-8 bytes of its string form.
QByteArray blobOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
    return VarToStr(value).toUtf8();
}

}  // namespace

QVariant ConvertFieldValue(TFieldType type, const QVariant& value) {
    // Null and Empty are handled first, so no branch below ever converts them.
    if (VarIsNullOrEmpty(value)) return VarNull();
    // Values already in stored form come back untouched, for example an Int 5 for ftInteger or a
    // QString for ftMemo.
    if (HasStoredForm(type, value)) return value;
    switch (type) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo:
            return VarToStr(value);
        case ftSmallint:
            return checkedInt(value, std::numeric_limits<qint16>::min(),
                              std::numeric_limits<qint16>::max());
        case ftWord:
            return checkedInt(value, 0, std::numeric_limits<quint16>::max());
        case ftInteger:
        case ftAutoInc:
            return checkedInt(value, std::numeric_limits<qint32>::min(),
                              std::numeric_limits<qint32>::max());
        case ftLargeint:
            // No range check beyond what VarToInt64 itself raises.
            return QVariant::fromValue<qlonglong>(VarToInt64(value));
        case ftBoolean:
            return VarToBool(value);
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return VarToFloat(value);
        case ftDate:
            // DateOf drops the time of day and TimeOf drops the day, matching the checks
            // HasStoredForm makes for these types.
            return QVariant::fromValue(DateOf(VarToDateTime(value)));
        case ftTime:
            return QVariant::fromValue(TimeOf(VarToDateTime(value)));
        case ftDateTime:
            return QVariant::fromValue(VarToDateTime(value));
        case ftBlob:
            return blobOf(value);
        case ftUnknown:
            break;
    }
    // Reached only for ftUnknown or a number outside the enum.
    throw EDatabaseError(QStringLiteral("Unknown field type"));
}

bool HasStoredForm(TFieldType type, const QVariant& value) {
    if (VarIsNullOrEmpty(value)) return true;
    switch (type) {
        case ftString:
        case ftWideString:
        case ftMemo:
        case ftWideMemo:
            return value.typeId() == QMetaType::QString;
        case ftSmallint:
            // An Int outside the type's range is not in stored form, so ConvertFieldValue sends it
            // on to checkedInt, which raises.
            return value.typeId() == QMetaType::Int && value.toInt() >= -32768 &&
                   value.toInt() <= 32767;
        case ftWord:
            return value.typeId() == QMetaType::Int && value.toInt() >= 0 && value.toInt() <= 65535;
        case ftInteger:
        case ftAutoInc:
            return value.typeId() == QMetaType::Int;
        case ftLargeint:
            return value.typeId() == QMetaType::LongLong;
        case ftBoolean:
            return value.typeId() == QMetaType::Bool;
        case ftFloat:
        case ftCurrency:
        case ftBCD:
            return value.typeId() == QMetaType::Double;
        case ftDate:
            // A date-time counts as a date only when DateOf leaves it unchanged, that is when it
            // has no time of day.
            return VarIsDate(value) && DateOf(value.value<TDateTime>()) == value.value<TDateTime>();
        case ftTime:
            return VarIsDate(value) && TimeOf(value.value<TDateTime>()) == value.value<TDateTime>();
        case ftDateTime:
            return VarIsDate(value);
        case ftBlob:
            return value.typeId() == QMetaType::QByteArray;
        case ftUnknown:
            break;
    }
    return false;
}

}  // namespace yb
