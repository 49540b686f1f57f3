#pragma once

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QTime>

#include <compare>
#include <cstdint>

namespace yb {

// A point in time as the class library counts it: days since 1899-12-30, the fraction
// being the time of day. Before the epoch the integral part counts the days back and the
// fraction is still the time of day (-1.25 is 1899-12-29 06:00). It carries no time zone.
struct TDateTime {
    double Value = 0.0;

    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : Value(days) {}

    constexpr auto operator<=>(const TDateTime&) const = default;  // NOLINT(modernize-use-nullptr)
};

inline constexpr std::int64_t MSecsPerDay = 86'400'000;

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec = 0);

// Whole days and the time of day rounded to the millisecond (a value that rounds up to
// 24:00 moves to the next day).
struct TDateTimeParts {
    std::int64_t Days = 0;
    int MSecOfDay = 0;
};
TDateTimeParts SplitDateTime(TDateTime value);
TDateTime JoinDateTime(std::int64_t days, int msecOfDay);

QDate ToQDate(TDateTime value);
QTime ToQTime(TDateTime value);
// Wall-clock time, carried in Qt::UTC so that no daylight-saving gap can shift it.
QDateTime ToQDateTime(TDateTime value);
// Takes the date and the time of day as they read, whatever the value's time zone.
TDateTime FromQDateTime(const QDateTime& value);
TDateTime FromQDate(QDate date);
TDateTime FromQTime(QTime time);

// The date part (midnight of that day) and the time part (the fraction).
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);

}  // namespace yb

Q_DECLARE_METATYPE(yb::TDateTime)
