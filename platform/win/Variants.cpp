#include "platform/win/Variants.h"

#include "platform/win/SysUtils.h"

#include <limits>

namespace yb {

YB_DECLARE_EXCEPTION(EVariantTypeCastError, Exception);

namespace {

QString typeName(const QVariant& value) {
    if (VarIsDate(value)) return QStringLiteral("Date");
    if (value.typeId() == QMetaType::QString) return QStringLiteral("String");
    if (value.typeId() == QMetaType::Bool) return QStringLiteral("Boolean");
    if (value.typeId() == QMetaType::Double) return QStringLiteral("Double");
    return QString::fromLatin1(value.typeName());
}

[[noreturn]] void castError(const QVariant& value, const char* target) {
    throw EVariantTypeCastError(
        QStringLiteral("Could not convert variant of type (%1) into type (%2)")
            .arg(typeName(value), QLatin1String(target)));
}

bool isText(const QVariant& value) {
    return value.typeId() == QMetaType::QString;
}

}  // namespace

QVariant VarNull() {
    return QVariant::fromValue(nullptr);
}

bool VarIsNull(const QVariant& value) {
    return value.typeId() == QMetaType::Nullptr;
}

bool VarIsEmpty(const QVariant& value) {
    return !value.isValid();
}

bool VarIsNullOrEmpty(const QVariant& value) {
    return VarIsEmpty(value) || VarIsNull(value);
}

bool VarIsDate(const QVariant& value) {
    return value.metaType() == QMetaType::fromType<TDateTime>();
}

QString VarToStr(const QVariant& value) {
    if (VarIsNullOrEmpty(value)) return {};
    if (VarIsDate(value)) return DateTimeToStr(value.value<TDateTime>());
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case QMetaType::Double:
        case QMetaType::Float:
            return FloatToStr(value.toDouble());
        default:
            if (!value.canConvert<QString>()) castError(value, "String");
            return value.toString();
    }
}

qint64 VarToInt64(const QVariant& value) {
    if (VarIsNullOrEmpty(value)) return 0;
    if (VarIsDate(value)) return static_cast<qint64>(value.value<TDateTime>().Value);
    if (isText(value)) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (!ok) castError(value, "Integer");
        return n;
    }
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        return std::llround(value.toDouble());
    }
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok) castError(value, "Integer");
    return n;
}

int VarToInt(const QVariant& value) {
    const qint64 n = VarToInt64(value);
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
        castError(value, "Integer");
    }
    return static_cast<int>(n);
}

double VarToFloat(const QVariant& value) {
    if (VarIsNullOrEmpty(value)) return 0;
    if (VarIsDate(value)) return value.value<TDateTime>().Value;
    bool ok = false;
    const double d = isText(value) ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    if (!ok) castError(value, "Double");
    return d;
}

bool VarToBool(const QVariant& value) {
    if (VarIsNullOrEmpty(value)) return false;
    if (isText(value)) {
        const QString text = value.toString().trimmed();
        if (text.compare(u"True", Qt::CaseInsensitive) == 0) return true;
        if (text.compare(u"False", Qt::CaseInsensitive) == 0) return false;
        bool ok = false;
        const double d = text.toDouble(&ok);
        if (!ok) castError(value, "Boolean");
        return d != 0;
    }
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    return VarToFloat(value) != 0;
}

TDateTime VarToDateTime(const QVariant& value) {
    if (VarIsNullOrEmpty(value)) return TDateTime(0);
    if (VarIsDate(value)) return value.value<TDateTime>();
    if (isText(value)) {
        TDateTime result;
        if (!TryStrToDateTime(value.toString(), result)) castError(value, "Date");
        return result;
    }
    return TDateTime(VarToFloat(value));
}

}  // namespace yb
