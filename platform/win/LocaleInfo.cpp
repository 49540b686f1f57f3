#include "platform/win/LocaleInfo.h"

#include <QLocale>

namespace yb {

namespace {
std::optional<Qt::DayOfWeek>& firstDayOverride() {
    static std::optional<Qt::DayOfWeek> instance;
    return instance;
}
}  // namespace

Qt::DayOfWeek LocaleFirstDayOfWeek() {
    if (const auto& day = firstDayOverride()) return *day;
    return QLocale::system().firstDayOfWeek();
}

ScopedFirstDayOfWeekOverride::ScopedFirstDayOfWeekOverride(Qt::DayOfWeek day)
    : TScopedOverride(firstDayOverride(), day) {}

}  // namespace yb
