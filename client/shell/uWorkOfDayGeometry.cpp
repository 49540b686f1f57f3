/*
 * Pure geometry and text helpers for the schedule calendar. They work out the date range each view
 * shows, the title text and the paging step, and the size and place of each day cell and of the
 * entry lines inside it. They also cut an entry caption to the room it has and sort entries into
 * their day cells. Every function gets its sizes and spaces as arguments, keeps no state, and
 * measures text only through the supplied TTextWidth callback.
 */
#include "client/shell/uWorkOfDayGeometry.h"

#include "client/shell/uMbcsUtils.h"

#include <algorithm>
#include <array>

namespace yb {

namespace {

// Year, month and day, zero-padded to 4, 2 and 2 digits, with the separators of the literal
// between them.
QString dayText(QDate date) {
    return QStringLiteral("%1年%2月%3日")
        .arg(date.year(), 4, 10, QChar(u'0'))
        .arg(date.month(), 2, 10, QChar(u'0'))
        .arg(date.day(), 2, 10, QChar(u'0'));
}

// Appended after a cut caption; both cutting functions first drop three more bytes to make room
// for it.
const QString kEllipsis = QStringLiteral("...");

}  // namespace

// Maps QDate's Monday 1 to Sunday 7 onto Sunday 1 to Saturday 7: Monday gives 1 % 7 + 1 = 2, and
// Sunday gives 7 % 7 + 1 = 1.
int DayOfWeekSunday(QDate date) {
    // QDate counts Monday as 1 and Sunday as 7.
    return date.dayOfWeek() % 7 + 1;
}

QString WeekdayName(QDate date) {
    static const std::array<QString, 7> names = {QStringLiteral("星期日"), QStringLiteral("星期一"),
                                                 QStringLiteral("星期二"), QStringLiteral("星期三"),
                                                 QStringLiteral("星期四"), QStringLiteral("星期五"),
                                                 QStringLiteral("星期六")};
    // The table starts at Sunday, so the Sunday-based number minus one indexes it.
    return names.at(static_cast<std::size_t>(DayOfWeekSunday(date) - 1));
}

TDateRange ComputeRange(EWorkType view, QDate current) {
    switch (view) {
        case EWeekWork: {
            const int dow = DayOfWeekSunday(current);
            // Sunday to Saturday of the week that holds the date: a Wednesday (dow 4) gives three
            // days back and three days ahead.
            return {current.addDays(1 - dow), current.addDays(7 - dow)};
        }
        case EMonthWork: {
            const QDate firstOfMonth(current.year(), current.month(), 1);
            const QDate lastOfMonth = firstOfMonth.addDays(current.daysInMonth() - 1);
            // Whole weeks only: the range runs from the Sunday on or before the 1st to the
            // Saturday on or after the last day. A month starting on a Tuesday (dow 3) therefore
            // begins two days before its 1st.
            return {firstOfMonth.addDays(1 - DayOfWeekSunday(firstOfMonth)),
                    lastOfMonth.addDays(7 - DayOfWeekSunday(lastOfMonth))};
        }
        default:
            return {current, current};
    }
}

QString TitleText(EWorkType view, QDate current, const TDateRange& range) {
    switch (view) {
        case EWeekWork:
            return dayText(range.First) + QStringLiteral("至") + dayText(range.Last);
        case EMonthWork:
            return QStringLiteral("%1年%2月")
                .arg(current.year(), 4, 10, QChar(u'0'))
                .arg(current.month(), 2, 10, QChar(u'0'));
        default:
            return dayText(current) + WeekdayName(current);
    }
}

QDate PageDate(EWorkType view, QDate date, bool forward) {
    const int step = forward ? 1 : -1;
    switch (view) {
        case EWeekWork:
            return date.addDays(7LL * step);
        case EMonthWork:
            // QDate::addMonths keeps the day where it can and otherwise takes the last day of the
            // target month.
            return date.addMonths(step);
        default:
            return date.addDays(step);
    }
}

int CellsWidth(EWorkType view, bool hasCells, int cellWidth, int columnSpace) {
    if (!hasCells) return 0;
    // Seven columns with six column spaces between them.
    if (view == EWeekWork || view == EMonthWork) return 7 * cellWidth + 6 * columnSpace;
    return cellWidth;
}

int TitleLeft(int cellsWidth, int titleWidth, int leftSpace, int controlWidth) {
    if (controlWidth < titleWidth) return 0;
    // Centres the title over the cells, shifted by the left space, and never goes left of 0.
    // Example: cells 560, title 200 and left space 5 give 185.
    return std::max(0, (cellsWidth - titleWidth) / 2 + leftSpace);
}

TNeededSize NeededSize(EWorkType view, int dayCount, int cellWidth, int cellHeight,
                       const TLayoutSpaces& s, int titleWidth, int titleHeight) {
    switch (view) {
        case EWeekWork:
            return {7 * cellWidth + s.LeftSpace + 6 * s.ColumnSpace + s.RightSpace,
                    titleHeight + s.TopSpace + cellHeight + s.BottomSpace + kWeekHeaderHeight};
        case EMonthWork: {
            // Rounds up to whole weeks: 35 days give 5 rows and 36 give 6.
            const int rows = (dayCount + 6) / 7;
            return {7 * cellWidth + s.LeftSpace + 6 * s.ColumnSpace + s.RightSpace + 8,
                    titleHeight + rows + rows * cellHeight + (rows - 1) * s.RowSpace +
                        s.BottomSpace + kWeekHeaderHeight + 1};
        }
        default:
            // The day view is never narrower than its title.
            return {std::max(cellWidth + s.LeftSpace + s.RightSpace, titleWidth),
                    titleHeight + s.TopSpace + cellHeight + s.BottomSpace};
    }
}

TCellSize FitCellSize(int width, int height, EWorkType view, const TLayoutSpaces& s) {
    // The reverse of NeededSize: take away the outer spaces, then share what is left among the
    // columns and, in the month view, among seven rows. Example: width 700, left and right 5,
    // column space 2 give (690 - 12) / 7 = 96.
    int h = height - s.TopSpace - s.BottomSpace;
    int w = width - s.LeftSpace - s.RightSpace;
    if (view == EWeekWork) {
        w = (w - 6 * s.ColumnSpace) / 7;
    } else if (view == EMonthWork) {
        h = (h - 6 * s.RowSpace) / 7;
        w = (w - 6 * s.ColumnSpace) / 7;
    }
    // A control smaller than its spaces leaves empty cells, not negative ones.
    return {std::max(0, w), std::max(0, h)};
}

TCellPlace CellPlace(int index, int cellWidth, int cellHeight, const TLayoutSpaces& s,
                     int titleHeight, bool showWeekHeader) {
    // Cells run row by row, seven to a row. Index 9 is column 2 of row 1.
    const int column = index % 7;
    const int row = index / 7;
    const int left = s.LeftSpace + column * cellWidth + column * s.ColumnSpace;
    int top = s.TopSpace + titleHeight + row * cellHeight;
    // Only row 0 carries the weekday header, so later rows move down by its height as well as by
    // their row spaces.
    if (row > 0) top += row * s.RowSpace + (showWeekHeader ? kWeekHeaderHeight : 0);
    TCellPlace place;
    place.Header = showWeekHeader && row == 0;
    const int height = cellHeight + (place.Header ? kWeekHeaderHeight : 0);
    place.Bounds = {left, top, left + cellWidth, top + height};
    place.Hit = place.Bounds;
    // The header strip is not part of the hit rectangle, so a click on it finds no cell.
    if (place.Header) place.Hit.Top += kWeekHeaderHeight;
    return place;
}

std::vector<TWorkRect> ComputeLineRects(const TLayoutSpaces& s, int dayLabelHeight,
                                        bool showDayNumber, int lineHeight, int cellWidth,
                                        int cellHeight) {
    std::vector<TWorkRect> rects;
    // A height of zero or less gives no lines, so the loop below always moves down.
    if (lineHeight <= 0) return rects;
    // Lines start below the day number when it is shown.
    int y = s.TopSpace + (showDayNumber ? dayLabelHeight + s.RowSpace : 0);
    for (;;) {
        // Each line is lineHeight + 2 high and inset by 1 at the left. With TopSpace 2, lineHeight
        // 12 and RowSpace 1, the lines run 3..16, then 18..31.
        const TWorkRect line{s.LeftSpace + 1, y + 1, cellWidth - s.RightSpace,
                             y + 1 + lineHeight + 1};
        y = line.Bottom;
        // A line that would reach below the bottom space ends the list, so only whole lines are
        // kept.
        if (line.Bottom > cellHeight - s.BottomSpace) break;
        rects.push_back(line);
        y += s.RowSpace;
    }
    return rects;
}

// Removes one byte at a time from the end until the text fits, which measures once per removed
// byte. CutLineText is built to give the same result with far fewer measurements.
QString CutLineTextByteLoop(const QString& caption, int cellWidth, int leftSpace, int rightSpace,
                            int border, const TTextWidth& width) {
    const auto fits = [&](const QString& text) {
        return width(text) + leftSpace + rightSpace + border <= cellWidth;
    };
    const auto cutByte = [](const QString& text) {
        return CopyLeftMbcs(text, GbkByteLength(text) - 1, u' ');
    };
    QString text = caption;
    bool cut = false;
    // The empty text ends the walk even when the margins alone are wider than the cell.
    while (!text.isEmpty() && !fits(text)) {
        text = cutByte(text);
        cut = true;
    }
    if (!cut) return text;
    // Three more bytes make room for the ellipsis.
    for (int i = 0; i < 3; ++i)
        text = cutByte(text);
    return text + kEllipsis;
}

QString CutLineText(const QString& caption, int cellWidth, int leftSpace, int rightSpace,
                    int border, const TTextWidth& width) {
    if (caption.isEmpty()) return caption;
    const int room = cellWidth - leftSpace - rightSpace - border;
    const int fullWidth = width(caption);
    if (fullWidth <= room) return caption;
    // Cutting byte by byte from the end stops at the longest left part that fits (or at the
    // empty text), and a left part of m bytes is CopyLeftMbcs(caption, m) however it was
    // reached. Text widths grow with the text, so that m is searched for instead: from the
    // share of the width that fits, outwards in growing steps, then by halving.
    const int bytes = GbkByteLength(caption);
    // m <= 0 always counts as fitting, matching the byte loop's stop at the empty text. This keeps
    // lo = 0 a fitting start.
    const auto fits = [&](int m) {
        return m <= 0 || width(CopyLeftMbcs(caption, m, u' ')) <= room;
    };
    int lo = 0;      // fits
    int hi = bytes;  // does not fit
    // The first guess is the share of the bytes matching the share of the width that fits.
    // Example: 20 bytes, room 60, full width 120 give 10. It is clamped below bytes because the
    // whole caption is already known not to fit.
    const int guess =
        std::clamp(room <= 0 ? 0 : static_cast<int>(static_cast<qint64>(bytes) * room / fullWidth),
                   0, bytes - 1);
    int step = 1;
    if (fits(guess)) {
        lo = guess;
        // Doubling steps move lo upward while it still fits. hi then becomes the first step that
        // did not fit, or stays at bytes.
        while (lo + step < hi && fits(lo + step)) {
            lo += step;
            step *= 2;
        }
        hi = std::min(hi, lo + step);
    } else {
        hi = guess;
        // The same search in the other direction, moving hi downward while it still does not fit.
        while (hi - step > lo && !fits(hi - step)) {
            hi -= step;
            step *= 2;
        }
        lo = std::max(lo, hi - step);
    }
    // Halving keeps lo fitting and hi not fitting, and stops when they are adjacent.
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    // Drops three bytes from the longest fitting prefix before the ellipsis, as the byte loop
    // does.
    return CopyLeftMbcs(caption, lo - 3, u' ') + kEllipsis;
}

TLineLayout LayoutLineText(const QString& caption, int index, const std::vector<TWorkRect>& rects,
                           int cellWidth, int leftSpace, int rightSpace, int border,
                           const TTextWidth& width) {
    TLineLayout line;
    const int fitCount = static_cast<int>(rects.size());
    // An index past the available lines yields an invisible default line.
    if (index < 0 || index >= fitCount) return line;
    line.Visible = true;
    line.Rect = rects[static_cast<std::size_t>(index)];
    // The last line of a cell always becomes the right-aligned overflow line. With a single line,
    // entry 0 is that overflow line.
    if (index == fitCount - 1) {
        line.IsOverflow = true;
        line.Alignment = TLineAlignment::Right;
        line.Text = kOverflowText;
    } else {
        line.Text = CutLineText(caption, cellWidth, leftSpace, rightSpace, border, width);
    }
    return line;
}

std::vector<std::vector<int>> DistributeEntries(const std::vector<QDate>& entryDays, QDate first,
                                                int dayCount) {
    // One list of entry indices per shown day; a negative day count gives no lists.
    std::vector<std::vector<int>> cells(static_cast<std::size_t>(std::max(0, dayCount)));
    for (int i = 0; i < static_cast<int>(entryDays.size()); ++i) {
        const qint64 offset = first.daysTo(entryDays[static_cast<std::size_t>(i)]);
        // Entries before first or past the last shown day are dropped. Within a day, entries keep
        // their input order.
        if (offset >= 0 && offset < dayCount) cells[static_cast<std::size_t>(offset)].push_back(i);
    }
    return cells;
}

}  // namespace yb
