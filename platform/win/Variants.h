#pragma once

#include "platform/win/DateTime.h"

#include <QVariant>

namespace yb {

// Variants as the class library knows them, carried in QVariant:
//   Empty (unassigned) = an invalid QVariant;
//   Null               = a QVariant holding std::nullptr_t;
//   dates              = a QVariant holding TDateTime (so that a date is not a float).
// The conversions are lenient about Null and Empty: they give 0, False, an empty text or
// day 0 instead of raising. A value that can't be converted raises EVariantTypeCastError.
QVariant VarNull();
bool VarIsNull(const QVariant& value);
bool VarIsEmpty(const QVariant& value);
bool VarIsNullOrEmpty(const QVariant& value);
bool VarIsDate(const QVariant& value);

QString VarToStr(const QVariant& value);
int VarToInt(const QVariant& value);
qint64 VarToInt64(const QVariant& value);
double VarToFloat(const QVariant& value);
bool VarToBool(const QVariant& value);
TDateTime VarToDateTime(const QVariant& value);

}  // namespace yb
