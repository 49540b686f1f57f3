#pragma once

#include "platform/win/ScopedOverride.h"

#include <Qt>

#include <QString>

#include <optional>

namespace yb {

// The user locale's first day of the week (QLocale::system()). Tests fix it with the guard
// below, like the clock.
Qt::DayOfWeek LocaleFirstDayOfWeek();

class ScopedFirstDayOfWeekOverride : public TScopedOverride<std::optional<Qt::DayOfWeek>> {
public:
    explicit ScopedFirstDayOfWeekOverride(Qt::DayOfWeek day);
};

// The currency part of the format settings: symbol, decimals and where the symbol goes
// (0 before, 1 after, 2 before with a blank, 3 after with a blank). Taken from the user's
// locale at first use; tests fix it with the guard below.
struct TCurrencySettings {
    QString CurrencyString;
    int CurrencyDecimals = 2;
    int CurrencyFormat = 0;
};
TCurrencySettings CurrencySettings();

class ScopedCurrencySettingsOverride : public TScopedOverride<std::optional<TCurrencySettings>> {
public:
    explicit ScopedCurrencySettingsOverride(TCurrencySettings settings);
};

}  // namespace yb
