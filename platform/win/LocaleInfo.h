#pragma once

#include "platform/win/ScopedOverride.h"

#include <Qt>

#include <optional>

namespace yb {

// The user locale's first day of the week (QLocale::system()). Tests fix it with the guard
// below, like the clock.
Qt::DayOfWeek LocaleFirstDayOfWeek();

class ScopedFirstDayOfWeekOverride : public TScopedOverride<std::optional<Qt::DayOfWeek>> {
public:
    explicit ScopedFirstDayOfWeekOverride(Qt::DayOfWeek day);
};

}  // namespace yb
