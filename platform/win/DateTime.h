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

// The days of 0001-01-01 and of 9999-12-31: values from the first midnight to the end of the
// last day are the representable ones.
inline constexpr double MinDateTimeValue = -693'593.0;
inline constexpr double MaxDateTimeValue = 2'958'465.0;
bool IsValidDateTime(TDateTime value);

TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int msec = 0);

// Whole days and the time of day rounded to the millisecond (a value that rounds up to
// 24:00 moves to the next day). A value outside years 1..9999 raises EConvertError
// "无效的日期时间", and so do the conversions below that split it.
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
