/*
 * Now reads the shared override slot on every call and falls back to the system's local time; Date
 * and Time derive from Now, and ScopedClockOverride fills that slot for its lifetime.
 */
#include "platform/win/Clock.h"

#include <QDateTime>

namespace yb {

namespace {
std::function<TDateTime()>& clockOverride() {
    static std::function<TDateTime()> instance;
    return instance;
}
}  // namespace

TDateTime Now() {
    if (const auto& clock = clockOverride()) return clock();
    return FromQDateTime(QDateTime::currentDateTime());
}

TDateTime Date() {
    return DateOf(Now());
}

TDateTime Time() {
    return TimeOf(Now());
}

ScopedClockOverride::ScopedClockOverride(std::function<TDateTime()> clock)
    : TScopedOverride(clockOverride(), std::move(clock)) {}

}  // namespace yb
