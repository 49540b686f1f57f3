/*
 * Drives the TDvnCalendar widget on a real window, with the clock fixed so that today is
 * 2024-05-17. Tests set the owner callback OnGetCalendarData, which the calendar calls for each
 * new date range and which fills the entries shown in the cells. The tests cover view switching,
 * paging by the title arrows, reloading (including a failing reload), selection, entry lines with
 * their overflow line, day numbers and weekday headers, and resizing. CalendarMouse adds a month
 * view with entries, then checks clicks, right-button release, hover computed by the application's
 * idle pass, modal dialogs and window activation.
 */
#include "client/shell/uWorkOfDay.h"

#include "client/service/uSkinData.h"
#include "client/shell/uWindowsManager.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"
#include "platform/win/Clock.h"
#include "platform/win/SysUtils.h"
#include "tests/client/shell/WorkOfDayPrinters.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <map>

namespace yb {

namespace {

TDateTime day(int y, int m, int d) {
    // A whole day with no time part, the form the calendar uses for cell dates.
    return EncodeDate(y, m, d);
}

QPoint centerOf(const TWorkRect& rect) {
    // Integer halves, so the point lies inside the rectangle for any rectangle at least 2 pixels
    // wide and tall.
    return {(rect.Left + rect.Right) / 2, (rect.Top + rect.Bottom) / 2};
}

// The lines a cell shows, overflow line included.
QStringList shownTexts(const TWorkPanel& cell) {
    // Takes only visible lines, so entries hidden beyond the last line are not listed. The
    // overflow line's text is included.
    QStringList texts;
    for (int i = 0; i < cell.EntryCount(); ++i) {
        if (cell.GetEntry(i)->Visible()) texts << cell.GetEntry(i)->Text();
    }
    return texts;
}

// Whether any pixel of the entry's line is clearly blue.
bool drawnBlue(TWorkPanel& cell, const TWorkLabel& entry) {
    // Renders the cell's drawing surface offscreen, so the check works whether or not the window
    // has been exposed.
    const QImage image = cell.PaintPanel()->grab().toImage();
    const TWorkRect r = entry.GetRect();
    for (int y = r.Top; y < r.Bottom; ++y) {
        for (int x = r.Left; x < r.Right; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Strong blue with little red or green, so grey backgrounds and anti-aliased black
            // text do not count.
            if (c.blue() > 150 && c.red() < 100 && c.green() < 100) return true;
        }
    }
    return false;
}

// A calendar on a window of its own; today is 2024-05-17.
class Calendar : public ::testing::Test {
protected:
    Calendar() {
        host.resize(800, 900);
        // The host window owns the calendar and deletes it. The clock override is a member
        // declared before host, so it is in place before this body creates the calendar.
        calendar = new TDvnCalendar(&host);
    }

    // The handler answers these entries for every range and records what it was asked.
    void answer(CalendarInfoArray answered) {
        entries = std::move(answered);
        // Returns the same entries for any range and records each range asked for. The calendar
        // itself is responsible for keeping only dates within its view.
        calendar->OnGetCalendarData = [this](QObject* sender, TDateTime first, TDateTime last,
                                             CalendarInfoArray& result) {
            EXPECT_EQ(sender, calendar);
            requests.push_back({first, last});
            result = entries;
        };
    }

    TWorkPanel* cellOf(TDateTime date) const {
        // The whole-day difference from the view's first date. A date before the view gives a
        // negative index, and GetWorkPanel rejects it.
        const int index = static_cast<int>(date.Value - calendar->FirstDate().Value);
        return calendar->GetWorkPanel(index);
    }

    int visibleCells() const {
        int count = 0;
        // The count includes cells kept hidden from a larger view, so visibility is checked cell
        // by cell.
        for (int i = 0; i < calendar->WorkPanelLayout().PanelCount(); ++i) {
            if (!calendar->GetWorkPanel(i)->isHidden()) ++count;
        }
        return count;
    }

    ScopedClockOverride clock{[] { return EncodeDateTime(2024, 5, 17, 10, 30, 0); }};
    QWidget host;
    TDvnCalendar* calendar = nullptr;
    CalendarInfoArray entries;
    std::vector<std::pair<TDateTime, TDateTime>> requests;
};

// Entry 9 is in April and lies outside any view of May's weeks. The two entries on 05-03 are given
// with the 09:00 one first, and the calendar keeps that input order.
const CalendarInfoArray kMayEntries = {
    {2, EncodeDateTime(2024, 5, 3, 9, 0, 0), EncodeTime(9, 0, 0), QStringLiteral("b")},
    {9, EncodeDate(2024, 4, 1), TDateTime(), QStringLiteral("x")},
    {1, EncodeDate(2024, 5, 1), TDateTime(), QStringLiteral("a")},
    {3, EncodeDateTime(2024, 5, 3, 8, 0, 0), EncodeTime(8, 0, 0), QStringLiteral("c")},
};

TEST_F(Calendar, StartsOnTodayInTheDayView) {
    EXPECT_EQ(calendar->WorkDate(), day(2024, 5, 17));
    EXPECT_EQ(calendar->CurrentDate(), day(2024, 5, 17));
    EXPECT_EQ(calendar->WorkType(), EDayWork);
    EXPECT_EQ(calendar->DayCount(), 1);
    EXPECT_EQ(calendar->TitleLabel().Caption(), QStringLiteral("2024年05月17日星期五"));
    // A new calendar takes the size it needs for the day view, with no AutoSize set.
    EXPECT_EQ(calendar->size(), QSize(calendar->NeededWidth(), calendar->NeededHeight()));
    // The title bar's arrows are the library's own pictures.
    EXPECT_FALSE(QPixmap(QStringLiteral(":/LeftBmp")).isNull());
    EXPECT_FALSE(QPixmap(QStringLiteral(":/RightBmp")).isNull());
    EXPECT_FALSE(calendar->TitleLeftBtnGlyph().isNull());
    EXPECT_EQ(calendar->TitleLabel().LeftButton()->size(), QSize(18, 18));
    EXPECT_EQ(calendar->TitleLabel().CaptionLabel()->font().family(), QStringLiteral("新宋体"));
    EXPECT_EQ(calendar->TitleLabel().CaptionLabel()->palette().color(QPalette::WindowText),
              QColor(Qt::blue));
}

TEST_F(Calendar, TitleButtonsShowTheirArrowsUnderTheSkin) {
    // The skin is applied before the window is shown, so the buttons are grabbed with their
    // skinned look.
    InitSkin();
    ApplySkin(host);
    host.show();
    for (QToolButton* button :
         {calendar->TitleLabel().LeftButton(), calendar->TitleLabel().RightButton()}) {
        const QImage image = button->grab().toImage();
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 64) ++dark;
        // The arrow is a triangle of 16 black pixels.
        EXPECT_GE(dark, 16) << button->objectName().toStdString();
    }
}

TEST_F(Calendar, LayoutDefaults) {
    const TWorkPanelLayout& cells = calendar->WorkPanelLayout();
    EXPECT_EQ(cells.PanelColor(), QColor(0xD9, 0xDF, 0xED));
    EXPECT_EQ(calendar->WorkPanelWidth(), 80);
    EXPECT_EQ(calendar->WorkPanelHeight(), 95);
    EXPECT_EQ((std::vector<int>{cells.LeftSpace(), cells.TopSpace(), cells.RightSpace(),
                                cells.BottomSpace(), cells.RowSpace(), cells.ColumnSpace()}),
              (std::vector<int>{5, 5, 5, 5, 2, 2}));
    TWorkPanelLabelLayout& lines = calendar->LabelsLayOut();
    EXPECT_EQ(calendar->DayLabelHeight(), 13);
    EXPECT_EQ((std::vector<int>{lines.LeftSpace(), lines.TopSpace(), lines.RightSpace(),
                                lines.BottomSpace(), lines.RowSpace()}),
              (std::vector<int>{5, 5, 5, 5, 1}));
    // The line height only grows.
    lines.SetLineHeight(40);
    lines.SetLineHeight(12);
    EXPECT_EQ(lines.LineHeight(), 40);
    // A layout given to the calendar lends it its six spaces.
    TWorkPanelLabelLayout other(calendar->WorkPanelLayout());
    other.SetLeftSpace(9);
    other.SetRowSpace(3);
    calendar->SetLabelsLayOut(other);
    EXPECT_EQ(lines.LeftSpace(), 9);
    EXPECT_EQ(lines.RowSpace(), 3);
}

TEST_F(Calendar, RangesAndTitlesOfTheViews) {
    calendar->SetWorkType(EWeekWork);
    calendar->SetWorkDate(day(2024, 5, 15));
    EXPECT_EQ(calendar->FirstDate(), day(2024, 5, 12));
    EXPECT_EQ(calendar->LastDate(), day(2024, 5, 18));
    EXPECT_EQ(calendar->DayCount(), 7);
    EXPECT_EQ(calendar->TitleLabel().Caption(), QStringLiteral("2024年05月12日至2024年05月18日"));

    calendar->SetWorkType(EMonthWork);
    calendar->SetWorkDate(day(2024, 5, 17));
    EXPECT_EQ(calendar->FirstDate(), day(2024, 4, 28));
    EXPECT_EQ(calendar->LastDate(), day(2024, 6, 1));
    EXPECT_EQ(calendar->DayCount(), 35);
    // Thirty-five cells are shown because May 2024's view runs from 04-28 to 06-01, five weeks.
    EXPECT_EQ(visibleCells(), 35);
    EXPECT_EQ(calendar->TitleLabel().Caption(), QStringLiteral("2024年05月"));

    calendar->SetWorkDate(day(2024, 6, 10));
    EXPECT_EQ(calendar->FirstDate(), day(2024, 5, 26));
    EXPECT_EQ(calendar->LastDate(), day(2024, 7, 6));
    EXPECT_EQ(visibleCells(), 42);

    // Cells are kept and hidden when a view needs fewer.
    calendar->SetWorkType(EDayWork);
    calendar->SetWorkDate(day(2024, 5, 17));
    EXPECT_EQ(calendar->TitleLabel().Caption(), QStringLiteral("2024年05月17日星期五"));
    EXPECT_EQ(visibleCells(), 1);
    // Leaving June's 42-cell view keeps all 42 cells, with all but one hidden. An index of 42 is
    // the first one beyond them and throws.
    EXPECT_EQ(calendar->WorkPanelLayout().PanelCount(), 42);
    EXPECT_THROW(calendar->GetWorkPanel(42), Exception);
    try {
        calendar->GetWorkPanel(-1);
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("out of range on get workpanels."));
    }
}

TEST_F(Calendar, NeededSize) {
    const TTitleLabel& title = calendar->TitleLabel();
    // In the day view, the needed width is the 90-pixel cell with its margins, or the title width
    // when that is larger.
    EXPECT_EQ(calendar->NeededWidth(), std::max(90, title.width()));
    EXPECT_EQ(calendar->NeededHeight(), title.height() + 105);
    calendar->SetWorkType(EMonthWork);
    calendar->SetWorkDate(day(2024, 6, 10));
    EXPECT_EQ(calendar->NeededWidth(), 590);
    EXPECT_EQ(calendar->NeededHeight(), title.height() + 612);
    // With AutoSize the control takes the needed size, whatever it is given.
    calendar->SetAutoSize(true);
    // With AutoSize on, the given 100 by 100 size is replaced by the needed size.
    calendar->SetBounds(0, 0, 100, 100);
    EXPECT_EQ(calendar->size(), QSize(590, title.height() + 612));
}

TEST_F(Calendar, TitleIsCentredOverTheCells) {
    calendar->SetWorkType(EMonthWork);
    calendar->resize(700, 700);
    calendar->CenterTitle();
    const TTitleLabel& title = calendar->TitleLabel();
    // The title is centred over the seven columns plus their gaps and offset by the 5-pixel left
    // space, as TitleLeft computes.
    EXPECT_EQ(title.x(), (7 * 80 + 6 * 2 - title.width()) / 2 + 5);
    EXPECT_EQ(title.y(), 5);
    // The first row sits directly under the title, which itself starts 5 pixels down.
    EXPECT_EQ(calendar->GetWorkPanel(0)->y(), 5 + title.height());
}

TEST_F(Calendar, PagingByTheTitleButtons) {
    answer({});
    int next = 0;
    int previous = 0;
    calendar->OnNextShedule = [&](QObject*) { ++next; };
    calendar->OnPreShedule = [&](QObject*) { ++previous; };
    calendar->SetWorkType(EWeekWork);
    calendar->SetWorkDate(day(2024, 5, 15));
    // The Wednesday of the week, so the test can check that paging keeps the weekday.
    calendar->SelectDate(day(2024, 5, 15));
    ASSERT_EQ(calendar->GetSelectedDate(), day(2024, 5, 15));
    requests.clear();

    // One click moves a whole week, asks the owner once for the new range, moves the selection to
    // the same weekday (05-22) and raises only OnNextShedule.
    QTest::mouseClick(calendar->TitleLabel().RightButton(), Qt::LeftButton);
    EXPECT_EQ(calendar->FirstDate(), day(2024, 5, 19));
    EXPECT_EQ(calendar->LastDate(), day(2024, 5, 25));
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].first, day(2024, 5, 19));
    EXPECT_EQ(requests[0].second, day(2024, 5, 25));
    EXPECT_EQ(calendar->GetSelectedDate(), day(2024, 5, 22));
    EXPECT_EQ(next, 1);
    EXPECT_EQ(previous, 0);

    QTest::mouseClick(calendar->TitleLabel().LeftButton(), Qt::LeftButton);
    EXPECT_EQ(calendar->GetSelectedDate(), day(2024, 5, 15));
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(next, 1);

    // In the month view the selection keeps within the shorter month.
    calendar->SetWorkType(EMonthWork);
    calendar->SetWorkDate(day(2024, 1, 31));
    calendar->SelectDate(day(2024, 1, 31));
    // ShowNext pages the same way the right arrow does. The selection from January 31 lands on
    // February 29, the last day of February 2024, a leap year.
    calendar->ShowNext();
    EXPECT_EQ(calendar->GetSelectedDate(), day(2024, 2, 29));
    EXPECT_EQ(calendar->TitleLabel().Caption(), QStringLiteral("2024年02月"));
}

// The owner failing to answer a new range still leaves the cells on that range's days, empty,
// repainted and laid out for the view.
TEST_F(Calendar, ALoadThatFailsLeavesTheCellsOnTheNewRangeEmptyAndRepainted) {
    answer(kMayEntries);
    calendar->SetWorkType(EWeekWork);
    calendar->SetWorkDate(day(2024, 5, 1));
    // Sizing the calendar to the host puts every cell on screen, so each can get paint events.
    calendar->resize(host.size());  // every cell on the screen
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ASSERT_EQ(shownTexts(*cellOf(day(2024, 5, 3))).size(), 2);
    // From here every load throws, as an owner that cannot read its data would.
    calendar->OnGetCalendarData = [](QObject*, TDateTime, TDateTime, CalendarInfoArray&) {
        throw Exception(QStringLiteral("读取日程失败"));
    };

    // Paints of the cells' drawing surfaces, by cell.
    class PaintCounter : public QObject {
    public:
        std::map<const QObject*, int> Paints;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++Paints[watched];
            return false;
        }
    } counter;
    // The filter counts paints for all 42 cells, hidden or shown, but only the week's seven are
    // checked.
    for (int i = 0; i < calendar->WorkPanelLayout().PanelCount(); ++i)
        calendar->GetWorkPanel(i)->PaintPanel()->installEventFilter(&counter);

    // The exception reaches the caller, yet the range has already moved to the next week.
    // Processing events lets the repaints queued before the throw arrive.
    EXPECT_THROW(calendar->ShowNext(), Exception);
    QApplication::processEvents();
    ASSERT_EQ(calendar->FirstDate(), day(2024, 5, 5));
    for (int i = 0; i < 7; ++i) {
        TWorkPanel* cell = calendar->GetWorkPanel(i);
        EXPECT_EQ(cell->Date(), day(2024, 5, 5 + i));
        EXPECT_EQ(cell->EntryCount(), 0) << i;
        EXPECT_GT(counter.Paints[cell->PaintPanel()], 0) << "cell " << i << " kept its old day";
    }

    // Switching to the month view throws the same way but still lays out the five weeks of May.
    // The work date is 05-08 after the week paging, and its view runs to 06-01.
    EXPECT_THROW(calendar->SetWorkType(EMonthWork), Exception);
    EXPECT_EQ(visibleCells(), 35) << "the cells of May's five weeks";
    EXPECT_EQ(calendar->GetWorkPanel(34)->Date(), day(2024, 6, 1));
}

TEST_F(Calendar, SelectDateOnlyWithinTheRange) {
    calendar->SetWorkType(EWeekWork);
    calendar->SetWorkDate(day(2024, 5, 15));
    calendar->SelectDate(day(2024, 5, 13));
    // 05-30 is outside the shown week (05-12 to 05-18), so this call leaves the selection
    // unchanged.
    calendar->SelectDate(EncodeDateTime(2024, 5, 30, 12, 0, 0));
    EXPECT_EQ(calendar->GetSelectedDate(), day(2024, 5, 13));
    EXPECT_TRUE(cellOf(day(2024, 5, 13))->Selected());
    // The time of day is ignored: 23:00 on 05-14 selects the cell of 05-14 and deselects the
    // previous cell.
    calendar->SelectDate(EncodeDateTime(2024, 5, 14, 23, 0, 0));
    EXPECT_FALSE(cellOf(day(2024, 5, 13))->Selected());
    EXPECT_EQ(calendar->SelectedPanel(), cellOf(day(2024, 5, 14)));
    // Reloading keeps the selected day.
    calendar->RefreshData();
    EXPECT_EQ(calendar->GetSelectedDate(), day(2024, 5, 14));
}

TEST_F(Calendar, EntryLinesOfTheDayView) {
    QFont small = calendar->font();
    // An 8-pixel font keeps the text at most 12 pixels tall, the line height the rectangles below
    // assume. The assertion stops the test if the platform's font is taller.
    small.setPixelSize(8);
    calendar->setFont(small);
    ASSERT_LE(calendar->GetWorkPanel(0)->PaintPanel()->fontMetrics().height(), 12);
    calendar->LabelsLayOut().SetLineHeight(12);
    TWorkPanelLabelLayout& lines = calendar->LabelsLayOut();
    // The same five lines as the geometry test: 13-pixel rows 15 apart, from 6 down to 79.
    EXPECT_EQ(lines.FitCount(), 5);
    EXPECT_EQ(lines.LabelRect(0), (TWorkRect{6, 6, 75, 19}));
    EXPECT_EQ(lines.LabelRect(4), (TWorkRect{6, 66, 75, 79}));
    try {
        lines.LabelRect(5);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("out of range for getting labelrect"));
    }

    CalendarInfoArray five;
    for (int i = 1; i <= 5; ++i)
        five.push_back({i, day(2024, 5, 17), TDateTime(), QStringLiteral("事%1").arg(i)});
    answer(five);
    calendar->RefreshData();
    TWorkPanel& cell = *calendar->GetWorkPanel(0);
    // Five entries show four captions and the overflow text. The fifth line is the overflow line
    // whenever it is reached, as LayoutLineText gives.
    EXPECT_EQ(shownTexts(cell),
              (QStringList{u"事1"_qs, u"事2"_qs, u"事3"_qs, u"事4"_qs, u"更多>>"_qs}));
    const TWorkLabel& overflow = *cell.GetEntry(4);
    EXPECT_TRUE(overflow.IsOverflow());
    EXPECT_EQ(overflow.Alignment(), TLineAlignment::Right);
    EXPECT_EQ(overflow.GetRect(), (TWorkRect{6, 66, 75, 79}));

    // With four entries, four captions fill four lines and no overflow line is created. The cell
    // holds exactly four entries, so index 4 throws.
    five.pop_back();
    answer(five);
    calendar->RefreshData();
    EXPECT_EQ(shownTexts(cell), (QStringList{u"事1"_qs, u"事2"_qs, u"事3"_qs, u"事4"_qs}));
    for (int i = 0; i < cell.EntryCount(); ++i)
        EXPECT_FALSE(cell.GetEntry(i)->IsOverflow());
    EXPECT_THROW(cell.GetEntry(4), Exception);
}

TEST_F(Calendar, LongCaptionsEndInDotsWithoutSplittingACharacter) {
    answer({{1, day(2024, 5, 17), TDateTime(),
             QStringLiteral("08:30:00:开会讨论预算和明年的销售计划")}});
    calendar->RefreshData();
    const TWorkLabel& entry = *calendar->GetWorkPanel(0)->GetEntry(0);
    EXPECT_TRUE(entry.Text().endsWith(QStringLiteral("...")));
    // The dots are removed and trailing spaces are trimmed, so the check holds wherever the cut
    // fell among the caption's characters.
    EXPECT_TRUE(QStringLiteral("08:30:00:开会讨论预算和明年的销售计划")
                    .startsWith(entry.Text().chopped(3).trimmed()));
    const QFontMetrics metrics = calendar->GetWorkPanel(0)->PaintPanel()->fontMetrics();
    // The kept text plus the two 5-pixel line margins must fit the 80-pixel cell, measured with
    // the cell's own font.
    EXPECT_LE(metrics.horizontalAdvance(entry.Text().chopped(3)) + 10, 80);
}

TEST_F(Calendar, EntriesGoToTheirDaysWhateverTheOrder) {
    calendar->SetWorkType(EMonthWork);
    calendar->SetWorkDate(day(2024, 5, 17));
    // No OnGetCalendarData handler is set yet, so loading gives every cell an empty list.
    for (int i = 0; i < calendar->DayCount(); ++i)
        EXPECT_EQ(calendar->GetWorkPanel(i)->EntryCount(), 0) << "no handler, cell " << i;

    answer(kMayEntries);
    calendar->RefreshData();
    // Entry a on 05-01 lands in that day's cell. Entry x, dated 04-01, is dropped, leaving 3
    // entries across the view.
    EXPECT_EQ(shownTexts(*cellOf(day(2024, 5, 1))), QStringList{u"a"_qs});
    const TWorkPanel& third = *cellOf(day(2024, 5, 3));
    ASSERT_EQ(third.EntryCount(), 2);
    EXPECT_EQ(third.GetEntry(0)->Caption(), QStringLiteral("b"));
    EXPECT_EQ(third.GetEntry(1)->Caption(), QStringLiteral("c"));
    int listed = 0;
    for (int i = 0; i < calendar->DayCount(); ++i) {
        const TWorkPanel& cell = *calendar->GetWorkPanel(i);
        listed += cell.EntryCount();
        for (int k = 0; k < cell.EntryCount(); ++k)
            EXPECT_NE(cell.GetEntry(k)->Caption(), QStringLiteral("x"));
    }
    EXPECT_EQ(listed, 3);
}

TEST_F(Calendar, DayNumbersAndWeekHeaders) {
    calendar->SetWorkType(EMonthWork);
    calendar->SetWorkDate(day(2024, 5, 17));
    const char16_t* names[] = {u"星期日", u"星期一", u"星期二", u"星期三",
                               u"星期四", u"星期五", u"星期六"};
    for (int i = 0; i < calendar->DayCount(); ++i) {
        const TWorkPanel& cell = *calendar->GetWorkPanel(i);
        const QDate date = ToQDate(cell.Date());
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        EXPECT_TRUE(cell.DayNumberVisible());
        EXPECT_EQ(cell.DayNumberText(), QString::number(date.day()));
        // Days of the month in view are red and the padding days of April and June are black.
        EXPECT_EQ(cell.DayNumberColor(), date.month() == 5 ? QColor(Qt::red) : QColor(Qt::black));
        EXPECT_EQ(cell.HeaderVisible(), i < 7);
        if (i < 7) {
            EXPECT_EQ(cell.HeaderText(), QString::fromUtf16(names[i]));
            // Row 0's cells grow by a 20-pixel weekday header, and the drawing surface sits below
            // it.
            EXPECT_EQ(cell.height(), 95 + 20);
            EXPECT_EQ(cell.PaintPanel()->geometry(), QRect(0, 20, 80, 95));
        }
    }
    EXPECT_EQ(calendar->GetWorkPanel(2)->DayNumberColor(), QColor(Qt::black));   // 04-30
    EXPECT_EQ(calendar->GetWorkPanel(34)->DayNumberColor(), QColor(Qt::black));  // 06-01
    // Row 0 takes the mouse below its header only.
    const TWorkPanel* first = calendar->GetWorkPanel(0);
    // A point 5 pixels down lies in the header and hits no cell; one 25 pixels down is below the
    // 20-pixel header and hits the cell.
    EXPECT_EQ(calendar->WorkPanelLayout().PanelAt(first->geometry().topLeft() + QPoint(3, 5)),
              nullptr);
    EXPECT_EQ(calendar->WorkPanelLayout().PanelAt(first->geometry().topLeft() + QPoint(3, 25)),
              first);

    calendar->SetWorkType(EWeekWork);
    // The week of 05-17 runs 05-12 to 05-18, all in May, so its first day number is red.
    EXPECT_EQ(calendar->GetWorkPanel(0)->DayNumberColor(), QColor(Qt::red));
    calendar->SetWorkType(EDayWork);
    EXPECT_FALSE(calendar->GetWorkPanel(0)->DayNumberVisible());
    EXPECT_FALSE(calendar->GetWorkPanel(0)->HeaderVisible());
}

TEST_F(Calendar, ResizeFitsTheCells) {
    calendar->SetWorkType(EMonthWork);
    // The month-view cell width is (1000 - 10 - 6 * 2) / 7 rounded down, or 139. Cell 8 in row 1
    // takes the fitted size.
    ResizeCalendar(*calendar, 1000, 800);
    EXPECT_EQ(calendar->size(), QSize(1000, 800));
    EXPECT_EQ(calendar->WorkPanelWidth(), 139);
    EXPECT_EQ(calendar->WorkPanelHeight(), 112);
    EXPECT_EQ(calendar->GetWorkPanel(8)->size(), QSize(139, 112));
    // Smaller than the margins: empty cells, not negative ones.
    ResizeCalendar(*calendar, 10, 4);
    EXPECT_EQ(calendar->WorkPanelWidth(), 0);
    EXPECT_EQ(calendar->WorkPanelHeight(), 0);
}

// The month view of May 2024 with the entries of kMayEntries and five on 2024-05-10.
class CalendarMouse : public Calendar {
protected:
    // The five entries on 05-10 exceed that cell's caption lines, so it ends with an overflow
    // line. The window is exposed before any mouse event is sent.
    void SetUp() override {
        CalendarInfoArray all = kMayEntries;
        for (int i = 0; i < 5; ++i)
            all.push_back({20 + i, day(2024, 5, 10), TDateTime(), QStringLiteral("会%1").arg(i)});
        answer(all);
        calendar->SetWorkType(EMonthWork);
        calendar->SetWorkDate(day(2024, 5, 17));
        calendar->OnLabelClick = [this](QObject*, int id, TDateTime date) {
            clicks.push_back({id, date});
        };
        calendar->OnLabelDbClick = [this](QObject*, int id, TDateTime date) {
            doubleClicks.push_back({id, date});
        };
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        third = cellOf(day(2024, 5, 3));
        b = third->GetEntry(0);
        c = third->GetEntry(1);
        ASSERT_EQ(b->Caption(), QStringLiteral("b"));
        ASSERT_TRUE(c->Visible());
    }

    TWorkPanel* third = nullptr;
    TWorkLabel* b = nullptr;
    TWorkLabel* c = nullptr;
    std::vector<std::pair<int, TDateTime>> clicks;
    std::vector<std::pair<int, TDateTime>> doubleClicks;
};

TEST_F(CalendarMouse, ClicksOnEntriesAndCells) {
    // Clicking entry b reports its id and day and selects both the entry and its cell.
    QTest::mouseClick(third->PaintPanel(), Qt::LeftButton, {}, centerOf(b->GetRect()));
    ASSERT_EQ(clicks.size(), 1U);
    EXPECT_EQ(clicks[0], std::make_pair(2, day(2024, 5, 3)));
    EXPECT_EQ(calendar->SelectedPanel(), third);
    EXPECT_EQ(calendar->SelectedLabel(), b);
    EXPECT_TRUE(b->Selected());
    EXPECT_EQ(calendar->GetSelectedDate(), day(2024, 5, 3));

    // The overflow line.
    TWorkPanel* tenth = cellOf(day(2024, 5, 10));
    const int last = calendar->LabelsLayOut().FitCount() - 1;
    const TWorkLabel* overflow = tenth->GetEntry(last);
    ASSERT_TRUE(overflow->IsOverflow());
    QTest::mouseClick(tenth->PaintPanel(), Qt::LeftButton, {}, centerOf(overflow->GetRect()));
    // The overflow line reports id 0 with its cell's date, and it takes over the selection from b.
    EXPECT_EQ(clicks.back(), std::make_pair(0, day(2024, 5, 10)));
    EXPECT_FALSE(b->Selected());
    EXPECT_EQ(calendar->SelectedLabel(), overflow);

    // An empty part of a cell.
    TWorkPanel* empty = cellOf(day(2024, 5, 20));
    // A point below the entry lines of an empty cell reports id -1, selects the cell and clears
    // the selected entry.
    QTest::mouseClick(empty->PaintPanel(), Qt::LeftButton, {}, QPoint(40, 90));
    EXPECT_EQ(clicks.back(), std::make_pair(-1, day(2024, 5, 20)));
    EXPECT_EQ(calendar->SelectedPanel(), empty);
    EXPECT_EQ(calendar->SelectedLabel(), nullptr);
    // Each single click raised exactly one event.
    EXPECT_EQ(clicks.size(), 3U);

    // A double click raises its event once and leaves the selection.
    QTest::mouseDClick(third->PaintPanel(), Qt::LeftButton, {}, centerOf(c->GetRect()));
    ASSERT_EQ(doubleClicks.size(), 1U);
    EXPECT_EQ(doubleClicks[0], std::make_pair(3, day(2024, 5, 3)));
}

TEST_F(CalendarMouse, RightButtonReleaseReportsTheScreenPointAndTheEntry) {
    struct Up {
        Qt::MouseButton Button;
        QPoint Point;
        TWorkLabel* Entry;
    };
    std::vector<Up> ups;
    calendar->OnMouseUp = [&](QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                              int y, TWorkLabel* entry) {
        EXPECT_EQ(sender, calendar);
        ups.push_back({button, {x, y}, entry});
    };
    const QPoint at = centerOf(b->GetRect());
    // A release with no press before it produces no click event. The point is reported in global
    // screen coordinates, not in the cell's coordinates.
    QTest::mouseRelease(third->PaintPanel(), Qt::RightButton, {}, at);
    ASSERT_EQ(ups.size(), 1U);
    EXPECT_EQ(ups[0].Button, Qt::RightButton);
    EXPECT_EQ(ups[0].Point, third->PaintPanel()->mapToGlobal(at));
    EXPECT_EQ(ups[0].Entry, b);
    EXPECT_TRUE(clicks.empty());
}

// Counts the events that reach the calendar and its children.
class EventCounter : public QObject {
public:
    // Installed on the application, so every event delivered to any object passes through
    // eventFilter for as long as the counter lives.
    explicit EventCounter(const QWidget& root) : root_(root) { qApp->installEventFilter(this); }
    ~EventCounter() override { qApp->removeEventFilter(this); }
    EventCounter(const EventCounter&) = delete;
    EventCounter& operator=(const EventCounter&) = delete;
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent*) override {
        const auto* widget = qobject_cast<const QWidget*>(watched);
        // Only the host and its descendant widgets count; events for other windows or plain
        // objects are ignored.
        if (widget && (widget == &root_ || root_.isAncestorOf(widget))) ++Count;
        return false;
    }

private:
    const QWidget& root_;
};

TEST_F(CalendarMouse, HoverFromTheIdlePass) {
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&host);
    ASSERT_TRUE(IsCalendarActive(*calendar));
    QPoint mouse = third->PaintPanel()->mapToGlobal(centerOf(b->GetRect()));
    // The lambda reads mouse by reference, so later assignments to mouse move the cursor the
    // calendar sees.
    ScopedCursorPosOverride cursor([&] { return mouse; });

    // The idle pass, not a mouse event, finds the entry under the cursor, colours it blue and sets
    // the hand cursor.
    Application().Idle();
    EXPECT_TRUE(b->Hovered());
    EXPECT_EQ(calendar->HoveredLabel(), b);
    EXPECT_EQ(calendar->HoveredDate(), day(2024, 5, 3));
    EXPECT_EQ(Screen().Cursor(), crHandPoint);
    EXPECT_EQ(b->TextColor(), QColor(Qt::blue));
    EXPECT_TRUE(drawnBlue(*third, *b));
    EXPECT_FALSE(drawnBlue(*third, *c));

    // The mouse still: nothing to repaint, nothing posted, the loop may sleep. A repaint
    // would be posted to the window or wait on its update timer.
    QWindow* window = host.windowHandle();
    ASSERT_NE(window, nullptr);
    const auto pendingUpdate = [&] {
        return !QAbstractEventDispatcher::instance()->registeredTimers(window).isEmpty();
    };
    // Waits until no update timer is pending on the window, so the counts below begin from a quiet
    // state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pendingUpdate(); }));
    QCoreApplication::sendPostedEvents();
    int repaints = 0;
    for (int i = 0; i < calendar->DayCount(); ++i)
        repaints += calendar->GetWorkPanel(i)->PaintPanel()->RepaintRequests();
    {
        EventCounter events(host);
        // A second pass with the mouse unmoved must neither queue a repaint nor send any event to
        // the calendar.
        Application().Idle();
        EXPECT_FALSE(pendingUpdate());
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(events.Count, 0);
    }
    int repaintsAfter = 0;
    for (int i = 0; i < calendar->DayCount(); ++i)
        repaintsAfter += calendar->GetWorkPanel(i)->PaintPanel()->RepaintRequests();
    EXPECT_EQ(repaintsAfter, repaints);

    // Another window active: the idle pass changes nothing.
    QApplication::setActiveWindow(&other);
    ASSERT_FALSE(IsCalendarActive(*calendar));
    mouse = third->PaintPanel()->mapToGlobal(centerOf(c->GetRect()));
    // With another window active the idle pass is skipped, so b stays hovered although the cursor
    // is now over c.
    Application().Idle();
    EXPECT_TRUE(b->Hovered());
    EXPECT_FALSE(c->Hovered());

    // The mouse leaves the cell.
    QEvent leave(QEvent::Leave);
    // A leave event clears the hover directly, with no idle pass, and puts the default cursor
    // back.
    QApplication::sendEvent(third->PaintPanel(), &leave);
    EXPECT_EQ(calendar->HoveredDate(), TDateTime());
    EXPECT_FALSE(b->Hovered());
    EXPECT_EQ(Screen().Cursor(), crDefault);
}

// The editor an entry's double click opens covers the calendar: the entry under the mouse
// leaves, so its hand cursor does not stay over the editor.
TEST_F(CalendarMouse, AModalWindowOverTheCalendarTakesTheHoverAway) {
    QApplication::setActiveWindow(&host);
    const QPoint mouse = third->PaintPanel()->mapToGlobal(centerOf(b->GetRect()));
    ScopedCursorPosOverride cursor([&] { return mouse; });
    Application().Idle();
    ASSERT_EQ(Screen().Cursor(), crHandPoint);

    int cursorInEditor = crHandPoint;
    bool hoveredInEditor = true;
    // Runs inside ExecModal while the editor is open. It records the cursor and b's hover state
    // there, then rejects the editor so ExecModal returns.
    const ScopedModalHook editing([&](QDialog& editor) {
        cursorInEditor = Screen().Cursor();
        hoveredInEditor = b->Hovered();
        editor.reject();
    });
    QDialog editor(&host);
    ExecModal(editor);
    EXPECT_EQ(cursorInEditor, crDefault);
    EXPECT_FALSE(hoveredInEditor);
    EXPECT_EQ(calendar->HoveredLabel(), nullptr);

    // Closed, the mouse hovers the entry again.
    QApplication::setActiveWindow(&host);
    // Reactivating the host and running the idle pass restores the hover from the unchanged cursor
    // position.
    Application().Idle();
    EXPECT_TRUE(b->Hovered());
    EXPECT_EQ(Screen().Cursor(), crHandPoint);
}

TEST_F(CalendarMouse, ActiveThroughAnActiveOwnerWindow) {
    QWidget owner;
    owner.show();
    // The host becomes a dialog owned by owner. The calendar counts as active while its owner
    // window is the active one, and it stops counting once its own window is hidden.
    host.setParent(&owner, Qt::Dialog);
    host.show();
    QApplication::setActiveWindow(&owner);
    EXPECT_TRUE(IsCalendarActive(*calendar));
    host.hide();
    EXPECT_FALSE(IsCalendarActive(*calendar));
    // owner is a local destroyed before the fixture, and while host is its child that destruction
    // would delete host too.
    host.setParent(nullptr);  // the fixture owns it
}

}  // namespace
}  // namespace yb
