/*
 * Checks TDateTime, a count of days since 30 December 1899 held as a double whose fraction is the
 * time of day, and its conversions to and from QDateTime, QDate and QTime in UTC. Values must
 * survive a round trip to the exact millisecond and round up across midnight into the next day.
 * Values outside years 1 to 9999, NaN and infinity are rejected by ToQDateTime and SplitDateTime
 * with EConvertError, and IsValidDateTime reports them as false.
 */
#include "platform/win/DateTime.h"

#include "platform/win/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace yb {
namespace {

TEST(DateTime, EpochAndKnownDays) {
    EXPECT_EQ(EncodeDate(1899, 12, 30).Value, 0.0);
    EXPECT_EQ(EncodeDate(2008, 5, 17).Value, 39585.0);
    EXPECT_DOUBLE_EQ(EncodeTime(6, 0, 0).Value, 0.25);
    // Before the epoch the fraction still counts forward from midnight.
    EXPECT_DOUBLE_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0).Value, -1.25);
    // So ToQDateTime reads -1.25 as 29 December at 06:00, not as 18:00 of that day.
    EXPECT_EQ(ToQDateTime(TDateTime(-1.25)), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));
}

TEST(DateTime, MillisecondExactRoundTrip) {
    const QDateTime cases[] = {
        {QDate(2008, 5, 17), QTime(9, 3, 7, 1), Qt::UTC},
        {QDate(2008, 5, 17), QTime(23, 59, 59, 999), Qt::UTC},
        {QDate(1899, 12, 30), QTime(0, 0, 0, 1), Qt::UTC},
        {QDate(1850, 1, 1), QTime(12, 30, 15, 500), Qt::UTC},
        {QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC},
    };
    for (const QDateTime& value : cases) {
        EXPECT_EQ(ToQDateTime(FromQDateTime(value)), value) << value.toString().toStdString();
    }
}

TEST(DateTime, RoundingUpToMidnightMovesToTheNextDay) {
    // 0.9999999999 of a day falls about 8.64 microseconds short of midnight, which is less than
    // half a millisecond. Rounding to the millisecond therefore lands on the next day at 00:00.
    const TDateTime almost(EncodeDate(2008, 5, 17).Value + 0.9999999999);
    EXPECT_EQ(ToQDate(almost), QDate(2008, 5, 18));
    EXPECT_EQ(ToQTime(almost), QTime(0, 0));
}

TEST(DateTime, ValuesOutsideYearsOneToNineThousandAreAConversionError) {
    // Both ends are still accepted: MinDateTimeValue is 1 January of year 1, and half a day past
    // MaxDateTimeValue is noon on 31 December 9999.
    EXPECT_EQ(ToQDate(TDateTime(MinDateTimeValue)), QDate(1, 1, 1));
    EXPECT_EQ(ToQDateTime(TDateTime(MaxDateTimeValue + 0.5)),
              QDateTime(QDate(9999, 12, 31), QTime(12, 0), Qt::UTC));
    // One whole day beyond either end is already out of range, as are huge, NaN and infinite
    // values.
    for (const double days :
         {1e300, -1e300, MaxDateTimeValue + 1, MinDateTimeValue - 1,
          std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(days);
        try {
            ToQDateTime(TDateTime(days));
            ADD_FAILURE() << "converted";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("无效的日期时间"));
        }
        EXPECT_THROW(SplitDateTime(TDateTime(days)), EConvertError);
        EXPECT_FALSE(IsValidDateTime(TDateTime(days)));
    }
}

}  // namespace
}  // namespace yb
