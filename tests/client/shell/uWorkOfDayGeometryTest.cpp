/*
 * Checks the calendar's pure layout and date functions, with no widgets involved. ComputeRange
 * picks a view's first and last days. TitleText, PageDate and the weekday helpers build on those
 * ranges. The size helpers (NeededSize, CellsWidth, TitleLeft, FitCellSize and CellPlace) turn
 * cell sizes and spaces into pixels. ComputeLineRects, LayoutLineText and CutLineText place and
 * shorten the entry lines inside a cell. DistributeEntries maps entry dates to cell indexes. The
 * spaces and the 80 by 95 cell used throughout match the widget's defaults.
 */
#include "client/shell/uWorkOfDayGeometry.h"

#include "client/shell/uMbcsUtils.h"
#include "tests/client/shell/WorkOfDayPrinters.h"

#include <gtest/gtest.h>

namespace yb {

namespace {

QDate d(int y, int m, int day) {
    return {y, m, day};
}

// Left, top, right, bottom, row and column spaces in pixels, in the order the widget's layout
// reports them.
const TLayoutSpaces kCellSpaces{5, 5, 5, 5, 2, 2};
// Line spaces use the same order; the column space is 0 because the lines form a single column.
const TLayoutSpaces kLineSpaces{5, 5, 5, 5, 1, 0};

// 6 pixels per GBK byte.
int sixPerByte(const QString& text) {
    // Counts text in GBK bytes, so each Chinese character costs 12 pixels and each ASCII character
    // 6. For example, a two-character Chinese caption is 4 bytes, or 24 pixels.
    return 6 * GbkByteLength(text);
}

TEST(WorkOfDayGeometry, RangesTitlesAndWeekdays) {
    struct Case {
        EWorkType view;
        QDate current;
        QDate first;
        QDate last;
        int days;
        const char16_t* title;
    };
    // Weeks run Sunday to Saturday, and a month view pads out to whole weeks. May 2024 begins on a
    // Wednesday and ends on a Friday, so its view runs 04-28 to 06-01 (35 days). June 2024 needs
    // six weeks (42 days). February 2015 starts on a Sunday and ends on a Saturday, so it needs
    // exactly four weeks.
    const Case cases[] = {
        {EWeekWork, d(2024, 5, 15), d(2024, 5, 12), d(2024, 5, 18), 7,
         u"2024年05月12日至2024年05月18日"},
        {EWeekWork, d(2024, 5, 12), d(2024, 5, 12), d(2024, 5, 18), 7,
         u"2024年05月12日至2024年05月18日"},
        {EWeekWork, d(2024, 5, 18), d(2024, 5, 12), d(2024, 5, 18), 7,
         u"2024年05月12日至2024年05月18日"},
        {EMonthWork, d(2024, 5, 17), d(2024, 4, 28), d(2024, 6, 1), 35, u"2024年05月"},
        {EMonthWork, d(2024, 6, 10), d(2024, 5, 26), d(2024, 7, 6), 42, u"2024年06月"},
        {EMonthWork, d(2015, 2, 9), d(2015, 2, 1), d(2015, 2, 28), 28, u"2015年02月"},
        {EDayWork, d(2024, 5, 17), d(2024, 5, 17), d(2024, 5, 17), 1, u"2024年05月17日星期五"},
        {EDayWork, d(2024, 5, 19), d(2024, 5, 19), d(2024, 5, 19), 1, u"2024年05月19日星期日"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.toString(Qt::ISODate).toStdString());
        const TDateRange range = ComputeRange(c.view, c.current);
        EXPECT_EQ(range.First, c.first);
        EXPECT_EQ(range.Last, c.last);
        EXPECT_EQ(range.DayCount(), c.days);
        EXPECT_EQ(TitleText(c.view, c.current, range), QString::fromUtf16(c.title));
    }
    const char16_t* names[] = {u"星期日", u"星期一", u"星期二", u"星期三",
                               u"星期四", u"星期五", u"星期六"};
    for (int i = 0; i < 7; ++i) {
        // 2024-05-12 is a Sunday, so day i has weekday number i + 1, with Sunday as 1.
        const QDate day = d(2024, 5, 12 + i);  // a Sunday and the week after it
        EXPECT_EQ(DayOfWeekSunday(day), i + 1);
        EXPECT_EQ(WeekdayName(day), QString::fromUtf16(names[i]));
    }
}

TEST(WorkOfDayGeometry, Paging) {
    struct Case {
        EWorkType view;
        QDate from;
        bool forward;
        QDate to;
    };
    // Day and week paging move by 1 and 7 days. Month paging keeps the day of the month unless the
    // target month is shorter, in which case the date is clamped to that month's last day.
    const Case cases[] = {
        {EDayWork, d(2024, 5, 31), true, d(2024, 6, 1)},
        {EDayWork, d(2024, 3, 1), false, d(2024, 2, 29)},
        {EWeekWork, d(2024, 5, 15), true, d(2024, 5, 22)},
        {EWeekWork, d(2024, 5, 22), false, d(2024, 5, 15)},
        {EMonthWork, d(2024, 1, 31), true, d(2024, 2, 29)},  // kept within February
        {EMonthWork, d(2023, 1, 31), true, d(2023, 2, 28)},
        {EMonthWork, d(2024, 3, 31), false, d(2024, 2, 29)},
        {EMonthWork, d(2024, 12, 15), true, d(2025, 1, 15)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageDate(c.view, c.from, c.forward), c.to)
            << c.from.toString(Qt::ISODate).toStdString();
    }
}

TEST(WorkOfDayGeometry, NeededSizeAndTitlePlace) {
    const int th = 27;
    // Day view: the cell with its margins, or the title when that is wider.
    EXPECT_EQ(NeededSize(EDayWork, 1, 80, 95, kCellSpaces, 60, th).Width, 90);
    EXPECT_EQ(NeededSize(EDayWork, 1, 80, 95, kCellSpaces, 170, th).Width, 170);
    EXPECT_EQ(NeededSize(EDayWork, 1, 80, 95, kCellSpaces, 60, th).Height, th + 105);
    // Seven cells and six column gaps between the side spaces: 5 + 7 * 80 + 6 * 2 + 5 = 582.
    EXPECT_EQ(NeededSize(EWeekWork, 7, 80, 95, kCellSpaces, 300, th).Width, 582);
    // Unlike the day view, the week view adds the 20-pixel weekday header above the cells: th + 5
    // + 20 + 95 + 5.
    EXPECT_EQ(NeededSize(EWeekWork, 7, 80, 95, kCellSpaces, 300, th).Height, th + 125);
    // June 2024: six rows.
    EXPECT_EQ(NeededSize(EMonthWork, 42, 80, 95, kCellSpaces, 100, th).Width, 590);
    EXPECT_EQ(NeededSize(EMonthWork, 42, 80, 95, kCellSpaces, 100, th).Height, th + 612);

    // With the flag false the cells add no width; with it true the day view counts one 80-pixel
    // cell.
    EXPECT_EQ(CellsWidth(EDayWork, false, 80, 2), 0);
    EXPECT_EQ(CellsWidth(EDayWork, true, 80, 2), 80);
    // Seven columns with six 2-pixel gaps: 7 * 80 + 6 * 2 = 572.
    EXPECT_EQ(CellsWidth(EMonthWork, true, 80, 2), 572);
    // Centred over the cells and shifted by the left space: (572 - 200) / 2 + 5 = 191.
    EXPECT_EQ(TitleLeft(572, 200, 5, 600), 191);
    EXPECT_EQ(TitleLeft(80, 200, 5, 300), 0);   // wider than the cells: never negative
    EXPECT_EQ(TitleLeft(572, 200, 5, 150), 0);  // the control narrower than the title
}

TEST(WorkOfDayGeometry, FitNeverGivesNegativeCells) {
    struct Case {
        int width, height;
        EWorkType view;
        int cellWidth, cellHeight;
    };
    // Month width trace: (1000 - 5 - 5 - 6 * 2) / 7 = 139.7, which rounds down to 139. In the day
    // view the cell takes the whole area less its margins: 300 - 10 = 290 and 200 - 10 = 190.
    // Areas smaller than the margins give 0 rather than a negative size.
    const Case cases[] = {
        {1000, 810, EMonthWork, 139, 112}, {1000, 810, EWeekWork, 139, 800},
        {300, 200, EDayWork, 290, 190},    {5, 5, EDayWork, 0, 0},
        {20, 20, EMonthWork, 0, 0},        {5, 5, EWeekWork, 0, 0},
        {0, 0, EWeekWork, 0, 0},
    };
    for (const Case& c : cases) {
        const TCellSize size = FitCellSize(c.width, c.height, c.view, kCellSpaces);
        EXPECT_EQ(size.Width, c.cellWidth) << c.width << 'x' << c.height;
        EXPECT_EQ(size.Height, c.cellHeight) << c.width << 'x' << c.height;
    }
}

TEST(WorkOfDayGeometry, CellPlacesWithAndWithoutTheWeekHeader) {
    const int th = 27;
    struct Case {
        int index;
        bool header;
        TWorkRect bounds;
        TWorkRect hit;
    };
    // Trace with th = 27: row 0 starts at 5 + 27 = 32 and is 20 + 95 tall, ending at 147. Row 1
    // starts 2 pixels lower, at 149. Column 1 starts at 5 + 80 + 2 = 87. Only row 0 has a header,
    // and its hit area starts below it, at 52. Without headers every row is 95 tall, so row 1
    // starts at 127 + 2 = 129.
    const Case cases[] = {
        {0, true, {5, 32, 85, 147}, {5, 52, 85, 147}},
        {6, true, {497, 32, 577, 147}, {497, 52, 577, 147}},
        {7, true, {5, 149, 85, 244}, {5, 149, 85, 244}},
        {15, true, {87, 246, 167, 341}, {87, 246, 167, 341}},
        {0, false, {5, 32, 85, 127}, {5, 32, 85, 127}},
        {8, false, {87, 129, 167, 224}, {87, 129, 167, 224}},
    };
    for (const Case& c : cases) {
        const TCellPlace place = CellPlace(c.index, 80, 95, kCellSpaces, th, c.header);
        EXPECT_EQ(place.Bounds, c.bounds) << c.index;
        EXPECT_EQ(place.Hit, c.hit) << c.index;
        EXPECT_EQ(place.Header, c.header && c.index < 7);
    }
    // Row 0 takes the mouse only below its header and never reaches into row 1.
    const TCellPlace row0 = CellPlace(0, 80, 95, kCellSpaces, th, true);
    const TCellPlace row1 = CellPlace(7, 80, 95, kCellSpaces, th, true);
    // Row 0's hit area ends at 147 and row 1's begins at 149, so a point hits at most one cell.
    EXPECT_LE(row0.Hit.Bottom, row1.Hit.Top);
}

TEST(WorkOfDayGeometry, LineRects) {
    // Day view, line height 12, the default cell.
    auto rects = ComputeLineRects(kLineSpaces, 13, false, 12, 80, 95);
    ASSERT_EQ(rects.size(), 5U);
    EXPECT_EQ(rects[0], (TWorkRect{6, 6, 75, 19}));
    EXPECT_EQ(rects[1], (TWorkRect{6, 21, 75, 34}));
    EXPECT_EQ(rects[4], (TWorkRect{6, 66, 75, 79}));
    // With the day number the lines start below it.
    rects = ComputeLineRects(kLineSpaces, 13, true, 12, 80, 95);
    ASSERT_EQ(rects.size(), 4U);
    // With the 13-pixel day number the first line starts at 20, and the tops run 20, 35, 50, 65. A
    // fifth line would end at 93 > 90, so four lines fit.
    EXPECT_EQ(rects[0], (TWorkRect{6, 20, 75, 33}));
    // A zero line height, or a cell only 15 pixels tall, gives no line rectangles at all.
    EXPECT_TRUE(ComputeLineRects(kLineSpaces, 13, false, 0, 80, 95).empty());
    EXPECT_TRUE(ComputeLineRects(kLineSpaces, 13, false, 12, 80, 15).empty());
}

TEST(WorkOfDayGeometry, LayoutLineShowsTheOverflowOnTheLastFittingLine) {
    const auto rects = ComputeLineRects(kLineSpaces, 13, false, 12, 80, 95);
    for (const int entries : {4, 5, 7}) {
        SCOPED_TRACE(entries);
        int captions = 0;
        int overflows = 0;
        for (int k = 0; k < entries; ++k) {
            const TLineLayout line =
                LayoutLineText(QStringLiteral("开会"), k, rects, 80, 5, 5, 0, sixPerByte);
            if (k >= 5) {
                EXPECT_FALSE(line.Visible);
                continue;
            }
            EXPECT_TRUE(line.Visible);
            EXPECT_EQ(line.Rect, rects[static_cast<std::size_t>(k)]);
            if (line.IsOverflow) {
                ++overflows;
                EXPECT_EQ(k, 4);
                EXPECT_EQ(line.Text, QStringLiteral("更多>>"));
                EXPECT_EQ(line.Alignment, TLineAlignment::Right);
            } else {
                ++captions;
                EXPECT_EQ(line.Text, QStringLiteral("开会"));
                EXPECT_EQ(line.Alignment, TLineAlignment::Left);
            }
        }
        EXPECT_EQ(captions, 4);
        EXPECT_EQ(overflows, entries >= 5 ? 1 : 0);
    }
}

TEST(WorkOfDayGeometry, CutLineText) {
    // Trace: 80 - 5 - 5 leaves 70 pixels, and the dots take 3 * 6 = 18, leaving 52 for text.
    // "08:30:00" is 8 bytes, or 48 pixels; adding the next colon would make 54, so the cut stops
    // before it. The whole caption is 21 bytes (126 pixels) and does not fit.
    EXPECT_EQ(CutLineText(QStringLiteral("08:30:00:开会讨论预算"), 80, 5, 5, 0, sixPerByte),
              QStringLiteral("08:30:00..."));
    // 24 pixels fit within 70, so the caption is kept whole with no dots.
    EXPECT_EQ(CutLineText(QStringLiteral("开会"), 80, 5, 5, 0, sixPerByte), QStringLiteral("开会"));
    // A cell narrower than its margins: the cut ends at the empty text.
    EXPECT_EQ(CutLineText(QStringLiteral("开会"), 8, 5, 5, 0, sixPerByte), QStringLiteral("..."));
    EXPECT_EQ(CutLineTextByteLoop(QStringLiteral("开会"), 8, 5, 5, 0, sixPerByte),
              QStringLiteral("..."));
    // Empty text is returned empty, without dots.
    EXPECT_EQ(CutLineText(QString(), 8, 5, 5, 0, sixPerByte), QString());
}

TEST(WorkOfDayGeometry, FastCutGivesTheTextOfTheByteLoop) {
    // The captions mix ASCII, Chinese and other scripts, so the fast cut is checked against the
    // byte-by-byte cut across many kinds of character boundary.
    const QString captions[] = {QStringLiteral("08:30:00:开会讨论预算"),
                                QStringLiteral("开会"),
                                QStringLiteral("a中b文c字d"),
                                QStringLiteral("09:15:00:与客户电话沟通合同细节并确认交货日期"),
                                QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
                                QStringLiteral("丂@丂@丂@丂@"),
                                QStringLiteral("€€中€"),
                                QStringLiteral("aก😀bc中文"),
                                QString()};
    // Fixed widths per byte, and one with uneven character widths.
    const TTextWidth widths[] = {sixPerByte, [](const QString& text) {
                                     // Digits cost 7, other ASCII 5, and everything else 13. These
                                     // widths do not scale with byte counts, so the fast cut
                                     // cannot rely on a fixed cost per byte.
                                     int w = 0;
                                     for (const QChar c : text)
                                         w += c.unicode() < 0x80 ? (c.isDigit() ? 7 : 5) : 13;
                                     return w;
                                 }};
    for (const TTextWidth& width : widths) {
        for (const QString& caption : captions) {
            // Widths from 0 to 300 in steps of 3, with and without a 2-pixel border, include cells
            // narrower than their margins.
            for (int cellWidth = 0; cellWidth <= 300; cellWidth += 3) {
                for (const int border : {0, 2}) {
                    ASSERT_EQ(CutLineText(caption, cellWidth, 5, 5, border, width),
                              CutLineTextByteLoop(caption, cellWidth, 5, 5, border, width))
                        << caption.toStdString() << " in " << cellWidth;
                }
            }
        }
    }
}

TEST(WorkOfDayGeometry, EntriesGoToTheCellOfTheirDayWhateverTheOrder) {
    // Month view of May 2024 starts on 2024-04-28.
    const std::vector<QDate> days = {d(2024, 5, 3), d(2024, 4, 1),  d(2024, 5, 1), d(2024, 5, 3),
                                     d(2024, 6, 2), d(2024, 4, 28), d(2024, 6, 1)};
    // Entry i lands in cell (date - 04-28) in days. For example, 05-03 is 5 days after 04-28, so
    // entries 0 and 3 go to cell 5, in input order. Dates outside the 35 days are left out.
    const auto cells = DistributeEntries(days, d(2024, 4, 28), 35);
    ASSERT_EQ(cells.size(), 35U);
    EXPECT_EQ(cells[0], (std::vector<int>{5}));
    EXPECT_EQ(cells[3], (std::vector<int>{2}));
    EXPECT_EQ(cells[5], (std::vector<int>{0, 3}));
    EXPECT_EQ(cells[34], (std::vector<int>{6}));
    int listed = 0;
    for (const auto& cell : cells)
        listed += static_cast<int>(cell.size());
    EXPECT_EQ(listed, 5);  // 2024-04-01 and 2024-06-02 lie outside
}

}  // namespace
}  // namespace yb
