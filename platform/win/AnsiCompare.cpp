#include "platform/win/AnsiCompare.h"

#include <QCollator>

namespace yb {

namespace {

std::optional<QLocale>& collationOverride() {
    static std::optional<QLocale> instance;
    return instance;
}

// A collator costs far more to set up than a comparison: each thread keeps one per case
// rule and rebuilds it only when the locale changes.
const QCollator& collatorFor(Qt::CaseSensitivity sensitivity) {
    struct Cached {
        QLocale locale;
        std::optional<QCollator> collator;
    };
    thread_local Cached cached[2];
    const QLocale locale = collationOverride().value_or(QLocale::system());
    Cached& entry = cached[sensitivity == Qt::CaseSensitive ? 1 : 0];
    if (!entry.collator || entry.locale != locale) {
        entry.locale = locale;
        entry.collator.emplace(locale);
        entry.collator->setCaseSensitivity(sensitivity);
    }
    return *entry.collator;
}

}  // namespace

int AnsiCompareStr(const QString& a, const QString& b) {
    return collatorFor(Qt::CaseSensitive).compare(a, b);
}

int AnsiCompareText(const QString& a, const QString& b) {
    return collatorFor(Qt::CaseInsensitive).compare(a, b);
}

ScopedCollationLocale::ScopedCollationLocale(const QLocale& locale)
    : TScopedOverride(collationOverride(), locale) {}

}  // namespace yb
