#pragma once

#include "platform/win/ScopedOverride.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace yb {

// Texts compared as the user's locale orders them (the system locale's collation), the way
// lists of names are sorted for people. Both answer <0, 0 or >0.
int AnsiCompareStr(const QString& a, const QString& b);   // letter case counts
int AnsiCompareText(const QString& a, const QString& b);  // letter case ignored

// Pins the locale whose collation both functions use until the guard is destroyed, so that
// tests do not depend on the machine's settings.
class ScopedCollationLocale : public TScopedOverride<std::optional<QLocale>> {
public:
    explicit ScopedCollationLocale(const QLocale& locale);
};

}  // namespace yb
