/*
 * Lays the reminders of the data source out in a string grid and formats each reminder's timing.
 * FillReminderGrid moves the source from its first record onward. Id, Content and DescribeReminder
 * read the record the source is on, so they are called before Next. A one-time reminder shows its
 * date and time. A recurring one shows its period followed by a mode-specific phrase; weekly
 * phrases list day names from mWeeks.
 */
#include "client/business/fuNotifies.h"

#include "platform/ui/Grids.h"
#include "platform/win/SysUtils.h"

#include <array>

namespace yb {

// Row 0 holds the titles and reminders start at row 1, so 5 records give 6 rows.
void TNotifyRulesForQuery::FillReminderGrid(TStringGridModel& grid) {
    grid.SetColCount(3);
    grid.SetCells(0, 0, QStringLiteral("序号"));
    grid.SetCells(1, 0, QStringLiteral("内容"));
    grid.SetCells(2, 0, QStringLiteral("提醒时间"));
    grid.SetColWidth(0, 30);
    TOMPDataSource* source = Source();
    if (source != nullptr && source->Active() && source->RecordCount() > 0) {
        grid.SetRowCount(source->RecordCount() + 1);
        source->First();
        // Stops at whichever ends first, the grid rows or the source records.
        for (int row = 1; row < grid.RowCount() && !source->Eof(); ++row) {
            grid.SetCells(kIdColumn, row, QString::number(Id()));
            grid.SetCells(0, row, QString::number(row));
            grid.SetCells(1, row, Content());
            grid.SetCells(2, row, DescribeReminder());
            source->Next();
        }
        return;
    }
    // With no source, an inactive one or no records, a single blank row is left, with the id
    // column cleared too.
    grid.SetRowCount(2);
    for (int col = 0; col <= kIdColumn; ++col)
        grid.SetCells(col, 1, QString());
}

// For a recurring reminder the text is "begin到end " followed by the mode's phrase; every 3 days,
// for example, gives "每3天 " plus the time.
QString TNotifyRulesForQuery::DescribeReminder() const {
    if (!IsMulti()) return DateTimeToStr(sDateTime());
    const QString period =
        DateToStr(mBeginDate()) + QStringLiteral("到") + DateToStr(mEndDate()) + u' ';
    const QString time = TimeToStr(mTime());
    switch (mTimeMode()) {
        case ntmEveryDays:
            return period + QStringLiteral("每%1天 %2").arg(mInterval()).arg(time);
        case ntmWeekly:
            return period +
                   QStringLiteral("每%1周 %2 %3").arg(mInterval()).arg(WeekdayNames(), time);
        case ntmMonthly:
            return period + QStringLiteral("每月%1日 %2").arg(mInterval()).arg(time);
        default:
            // An unknown mode shows only the period, a space and the time.
            return period + u' ' + time;
    }
}

// Each character of mWeeks stands for a day, Sunday first, and '1' picks it: "0100010" gives
// 星期一,星期五. A shorter string checks only the days it covers.
QString TNotifyRulesForQuery::WeekdayNames() const {
    static const std::array<QString, 7> names = {QStringLiteral("星期日"), QStringLiteral("星期一"),
                                                 QStringLiteral("星期二"), QStringLiteral("星期三"),
                                                 QStringLiteral("星期四"), QStringLiteral("星期五"),
                                                 QStringLiteral("星期六")};
    const QString weeks = mWeeks();
    QStringList picked;
    for (int i = 0; i < 7 && i < weeks.size(); ++i)
        if (weeks[i] == u'1') picked << names[static_cast<std::size_t>(i)];
    return picked.join(u',');
}

}  // namespace yb
