#pragma once

#include "platform/win/ScopedOverride.h"

#include "platform/win/DateTime.h"

#include <functional>

namespace yb {

// The clock seam: everything that asks for the current time asks here, so that tests can
// fix it. Now() is the local wall-clock time.
TDateTime Now();
TDateTime Date();  // today at midnight
TDateTime Time();  // the time of day alone

// Replaces the clock until the returned guard is destroyed.
class ScopedClockOverride : public TScopedOverride<std::function<TDateTime()>> {
public:
    explicit ScopedClockOverride(std::function<TDateTime()> clock);
};

}  // namespace yb
