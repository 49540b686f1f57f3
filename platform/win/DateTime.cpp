/*
 * Converts between TDateTime day counts and Qt dates and times; SplitDateTime and JoinDateTime are
 * the two halves that most conversions pass through, turning a value into whole days since the
 * epoch plus milliseconds of the day and back.
 */
#include "platform/win/DateTime.h"

#include "platform/win/SysUtils.h"

#include <cmath>

namespace yb {

namespace {
// 1899-12-30, constant-initialised so that other files' static initialisers can use it.
constexpr QDate kEpoch = QDate::fromJulianDay(2415019);
}  // namespace

bool IsValidDateTime(TDateTime value) {
    // NaN fails both comparisons.
    return value.Value >= MinDateTimeValue && value.Value < MaxDateTimeValue + 1.0;
}

TDateTimeParts SplitDateTime(TDateTime value) {
    // Outside years 1..9999 the day count may not even fit an integer.
    if (!IsValidDateTime(value)) throw EConvertError(QStringLiteral("无效的日期时间"));
    // Truncating toward zero and taking the absolute fraction match the encoding of earlier dates:
    // -1.25 gives day -1 and 0.25 of a day, which is 21,600,000 ms.
    const double days = std::trunc(value.Value);
    auto parts = TDateTimeParts{static_cast<std::int64_t>(days),
                                static_cast<int>(std::llround(std::fabs(value.Value - days) *
                                                              static_cast<double>(MSecsPerDay)))};
    // Rounding can reach a full day: 0.999999999 rounds to 86,400,000 ms and becomes day 1 at 0
    // ms.
    if (parts.MSecOfDay >= MSecsPerDay) {
        parts.MSecOfDay = 0;
        parts.Days += value.Value < 0 ? -1 : 1;
    }
    return parts;
}

TDateTime JoinDateTime(std::int64_t days, int msecOfDay) {
    const double fraction = static_cast<double>(msecOfDay) / static_cast<double>(MSecsPerDay);
    const auto whole = static_cast<double>(days);
    // Before the epoch the fraction is subtracted so that it still reads as the time of day: day
    // -1 at 06:00 gives -1.25.
    return TDateTime(days < 0 ? whole - fraction : whole + fraction);
}

TDateTime EncodeDate(int year, int month, int day) {
    return FromQDate(QDate(year, month, day));
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    // 13:30 is 48,600,000 ms, which is stored as 0.5625.
    return JoinDateTime(0, ((hour * 60 + minute) * 60 + second) * 1000 + msec);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int msec) {
    return JoinDateTime(kEpoch.daysTo(QDate(year, month, day)),
                        ((hour * 60 + minute) * 60 + second) * 1000 + msec);
}

QDate ToQDate(TDateTime value) {
    return kEpoch.addDays(SplitDateTime(value).Days);
}

QTime ToQTime(TDateTime value) {
    return QTime::fromMSecsSinceStartOfDay(SplitDateTime(value).MSecOfDay);
}

QDateTime ToQDateTime(TDateTime value) {
    const TDateTimeParts parts = SplitDateTime(value);
    return {kEpoch.addDays(parts.Days), QTime::fromMSecsSinceStartOfDay(parts.MSecOfDay), Qt::UTC};
}

TDateTime FromQDateTime(const QDateTime& value) {
    return JoinDateTime(kEpoch.daysTo(value.date()), value.time().msecsSinceStartOfDay());
}

TDateTime FromQDate(QDate date) {
    return JoinDateTime(kEpoch.daysTo(date), 0);
}

TDateTime FromQTime(QTime time) {
    return JoinDateTime(0, time.msecsSinceStartOfDay());
}

TDateTime DateOf(TDateTime value) {
    // Truncation keeps the day for earlier dates too: -1.25 gives -1.0, midnight of 1899-12-29.
    return TDateTime(std::trunc(value.Value));
}

TDateTime TimeOf(TDateTime value) {
    // The absolute value makes the time part of -1.25 read 0.25, the same as that of 1.25.
    return TDateTime(std::fabs(value.Value - std::trunc(value.Value)));
}

}  // namespace yb
