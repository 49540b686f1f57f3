// The calendar's month view of March 2024 (42 cells) at 1000 x 800 with 50 entries on each
// of the month's days: reloading the entries, and paging forward and back, each with the
// control rendered into an image. For scale, a bare QPainter loop draws the same cells,
// day numbers and already cut lines into an image of the same size. The program then
// prints the best times, their ratios to that loop (goal: at most 3 each), and the same
// reload with 500 entries a day (goal: the same number of text-width measurements, at
// most 1.5 times the time).

#include "bench/BenchTiming.h"
#include "client/shell/uWorkOfDay.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

using namespace yb;
using yb::bench::bestMilliseconds;

// The calendar and every image in this file use this size, so the control's render and the bare
// loop cover the same pixel area.
constexpr int kWidth = 1000;
constexpr int kHeight = 800;

// Deterministic captions "hh:nn:ss:" and 8 to 40 Chinese characters, per day of month;
// entry i of a day reads the same whatever the number of entries.
std::vector<QString> makeCaptions(int perDay) {
    // Caption characters are picked one at a time from this text at random positions, so its size
    // bounds each index taken from rng().
    static const QString kText =
        u"尊敬的客户您好本月账单已经生成请及时登录系统查看并按时缴费如有疑问请拨打客服电话咨询"
        u"我们将竭诚为您服务感谢您的支持与信任祝您工作顺利生活愉快明天上午开会讨论预算和销售计划"_s;
    std::vector<QString> captions;
    // Captions are made for all 31 possible days, even though March 2024 uses all of them and
    // other months fewer.
    captions.reserve(31U * static_cast<std::size_t>(perDay));
    for (int dayOfMonth = 1; dayOfMonth <= 31; ++dayOfMonth) {
        for (int i = 0; i < perDay; ++i) {
            // A fresh generator per entry, seeded with dayOfMonth * 1000 + i, makes entry i of a
            // day read the same whatever perDay is; for example, day 3 entry 7 seeds 3007, and the
            // seeds stay distinct while i is below 1000.
            std::mt19937 rng(static_cast<unsigned>(dayOfMonth * 1000 + i));
            // This gives 28800 to 64799 seconds, that is 08:00:00 to 17:59:59.
            const int seconds = 8 * 3600 + static_cast<int>(rng() % 36000U);
            // For example, 30605 seconds gives 30605 / 3600 = 8, 30605 / 60 % 60 = 30 and 30605 %
            // 60 = 5, so the caption starts "08:30:05:".
            QString caption = u"%1:%2:%3:"_s.arg(seconds / 3600, 2, 10, QChar(u'0'))
                                  .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                                  .arg(seconds % 60, 2, 10, QChar(u'0'));
            // This gives 8 to 40 characters after the time prefix.
            const int length = 8 + static_cast<int>(rng() % 33);
            for (int k = 0; k < length; ++k)
                caption += kText[static_cast<qsizetype>(rng() % kText.size())];
            captions.push_back(caption);
        }
    }
    return captions;
}

// A month-view calendar whose handler answers perDay entries for each day of the shown
// month.
class MonthCalendar {
public:
    // captions_ must be filled before the handler below runs, because the constructor's
    // RefreshData already calls it.
    explicit MonthCalendar(int perDay) : perDay_(perDay), captions_(makeCaptions(perDay)) {
        // The handler is asked for the range of shown days. It fills only the days in the current
        // date's month, so cells from neighbouring months stay empty.
        calendar_.OnGetCalendarData = [this](QObject*, TDateTime first, TDateTime last,
                                             CalendarInfoArray& entries) {
            const QDate current = ToQDate(calendar_.CurrentDate());
            for (QDate day = ToQDate(first); day <= ToQDate(last); day = day.addDays(1)) {
                if (day.month() != current.month()) continue;
                for (int i = 0; i < perDay_; ++i) {
                    // Captions are laid out day by day. With perDay 50, day 15 entry 3 reads index
                    // 14 * 50 + 3 = 703.
                    const auto& caption = captions_.at(static_cast<std::size_t>(day.day() - 1) *
                                                           static_cast<std::size_t>(perDay_) +
                                                       static_cast<std::size_t>(i));
                    // Each entry gets id i + 1 and the same 08:00 time; the time prefix exists
                    // only in the caption text.
                    entries.push_back({i + 1, FromQDate(day), EncodeTime(8, 0, 0), caption});
                }
            }
        };
        // Order matters: month view and date first, then the size, then RefreshData, so entries
        // and layout exist before the first render or pictureOf.
        calendar_.SetWorkType(EMonthWork);
        calendar_.SetWorkDate(EncodeDate(2024, 3, 15));
        ResizeCalendar(calendar_, kWidth, kHeight);
        calendar_.RefreshData();
    }

    TDvnCalendar& Calendar() { return calendar_; }

    // The same image is cleared and reused on each call, so a timed render allocates no new image.
    void Render() {
        image_.fill(Qt::white);
        calendar_.render(&image_);
    }

private:
    int perDay_;
    std::vector<QString> captions_;
    TDvnCalendar calendar_;
    QImage image_{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
};

// What the bare loop draws: the shown cells with their day numbers and cut lines.
struct CellPicture {
    QRect Panel;
    QColor Color;
    QColor DayColor;
    QRect DayRect;
    QString Day;
    std::vector<std::pair<QRect, QString>> Lines;
};

// This takes a snapshot of the current layout. Each panel is placed in calendar coordinates by
// adding its offset to the cell's top-left, and only visible entries are kept.
std::vector<CellPicture> pictureOf(TDvnCalendar& calendar) {
    std::vector<CellPicture> cells;
    for (int i = 0; i < calendar.DayCount(); ++i) {
        const TWorkPanel& cell = *calendar.GetWorkPanel(i);
        const TPaintPanel& panel = *cell.PaintPanel();
        CellPicture picture{
            QRect(cell.geometry().topLeft() + panel.geometry().topLeft(), panel.size()),
            panel.Color(),
            cell.DayNumberColor(),
            cell.DayNumberRect(),
            cell.DayNumberText(),
            {}};
        for (int k = 0; k < cell.EntryCount(); ++k) {
            const TWorkLabel& entry = *cell.GetEntry(k);
            if (!entry.Visible()) continue;
            const TWorkRect r = entry.GetRect();
            // Line rects are shifted right by one pixel and narrowed by one. They stay relative to
            // the panel, and paintBare translates them by the panel's top-left, as it does the day
            // rect.
            picture.Lines.emplace_back(QRect(r.Left + 1, r.Top, r.Width() - 1, r.Height()),
                                       entry.Text());
        }
        cells.push_back(std::move(picture));
    }
    return cells;
}

// The day number is drawn in the cell's own colour with the plain font; entries are drawn
// underlined in black. The font is switched twice per cell, as the control would have to.
void paintBare(QImage& image, const QFont& font, const std::vector<CellPicture>& cells) {
    image.fill(Qt::white);
    QPainter canvas(&image);
    QFont underlined = font;
    underlined.setUnderline(true);
    for (const CellPicture& cell : cells) {
        canvas.fillRect(cell.Panel, cell.Color);
        canvas.setFont(font);
        canvas.setPen(cell.DayColor);
        canvas.drawText(cell.DayRect.translated(cell.Panel.topLeft()),
                        Qt::AlignLeft | Qt::AlignVCenter, cell.Day);
        canvas.setFont(underlined);
        canvas.setPen(Qt::black);
        for (const auto& [rect, text] : cell.Lines)
            canvas.drawText(rect.translated(cell.Panel.topLeft()), Qt::AlignLeft | Qt::AlignVCenter,
                            text);
    }
}

// One shared calendar with 50 entries a day serves the benchmarks and printComparison. It is built
// on first use, which in main comes after the QApplication exists.
MonthCalendar& month50() {
    static MonthCalendar calendar(50);
    return calendar;
}

void BM_RefreshAndRender(benchmark::State& state) {
    MonthCalendar& month = month50();
    for (auto _ : state) {
        month.Calendar().RefreshData();
        month.Render();
    }
}
BENCHMARK(BM_RefreshAndRender)->Unit(benchmark::kMillisecond);

// ShowPrevious returns to March after ShowNext, so every iteration starts from the same month.
void BM_NextAndPreviousWithRenders(benchmark::State& state) {
    MonthCalendar& month = month50();
    for (auto _ : state) {
        month.Calendar().ShowNext();
        month.Render();
        month.Calendar().ShowPrevious();
        month.Render();
    }
}
BENCHMARK(BM_NextAndPreviousWithRenders)->Unit(benchmark::kMillisecond);

// This calendar is separate from month50 and only reloads, without rendering.
void BM_Refresh500ADay(benchmark::State& state) {
    static MonthCalendar month(500);
    for (auto _ : state)
        month.Calendar().RefreshData();
}
BENCHMARK(BM_Refresh500ADay)->Unit(benchmark::kMillisecond);

// The snapshot is taken outside the loop, so only the painting is timed.
void BM_BarePainterLoop(benchmark::State& state) {
    MonthCalendar& month = month50();
    const auto cells = pictureOf(month.Calendar());
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QFont font = month.Calendar().font();
    for (auto _ : state)
        paintBare(image, font, cells);
}
BENCHMARK(BM_BarePainterLoop)->Unit(benchmark::kMillisecond);

void printComparison() {
    constexpr int kRepeats = 15;
    MonthCalendar& month = month50();
    TDvnCalendar& calendar = month.Calendar();
    const auto cells = pictureOf(calendar);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    const QFont font = calendar.font();
    // The baseline is measured first, on the layout month50 has at this point.
    const double bare = bestMilliseconds([&] { paintBare(image, font, cells); }, kRepeats);
    const double refresh = bestMilliseconds(
        [&] {
            calendar.RefreshData();
            month.Render();
        },
        kRepeats);
    const double refreshOnly = bestMilliseconds([&] { calendar.RefreshData(); }, kRepeats);
    const double renderOnly = bestMilliseconds([&] { month.Render(); }, kRepeats);
    double next = 1e300;
    double previous = 1e300;
    // Each step is timed on its own, one run at a time, alternating with the other. Every ShowNext
    // is followed by a ShowPrevious, so each pair leaves the calendar back on March.
    for (int i = 0; i < kRepeats; ++i) {
        next = std::min(next, bestMilliseconds(
                                  [&] {
                                      calendar.ShowNext();
                                      month.Render();
                                  },
                                  1));
        previous = std::min(previous, bestMilliseconds(
                                          [&] {
                                              calendar.ShowPrevious();
                                              month.Render();
                                          },
                                          1));
    }

    // The layout's counter counts text-width measurements; the difference around a single
    // RefreshData is one reload's count.
    const TWorkPanelLabelLayout& lines50 = calendar.LabelsLayOut();
    qint64 before = lines50.WidthMeasurements();
    calendar.RefreshData();
    const qint64 measured50 = lines50.WidthMeasurements() - before;

    // Its constructor already did one RefreshData, so the counted call below is a reload, as the
    // 50-a-day one is.
    MonthCalendar month500(500);
    TDvnCalendar& calendar500 = month500.Calendar();
    before = calendar500.LabelsLayOut().WidthMeasurements();
    calendar500.RefreshData();
    const qint64 measured500 = calendar500.LabelsLayOut().WidthMeasurements() - before;
    const double refresh500 = bestMilliseconds(
        [&] {
            calendar500.RefreshData();
            month500.Render();
        },
        kRepeats);

    std::printf(
        "\nMonth view of March 2024, %d cells, %d x %d, fitting lines per cell: %d, best of %d:\n"
        "  bare QPainter loop (baseline):        %8.2f ms\n"
        "    of which RefreshData alone:         %8.2f ms\n"
        "    of which the render alone:          %8.2f ms\n"
        "  text-width measurements per reload:   %lld with 50 a day, %lld with 500 a day\n",
        calendar.DayCount(), kWidth, kHeight, calendar.LabelsLayOut().FitCount(), kRepeats, bare,
        refreshOnly, renderOnly, static_cast<long long>(measured50),
        static_cast<long long>(measured500));
    // Each goal line divides the first time by the second; the first three must stay within three
    // times the bare loop.
    bench::PrintGoal("RefreshData + render, 50 a day / bare", refresh, bare, 3.0);
    bench::PrintGoal("ShowNext + render / bare", next, bare, 3.0);
    bench::PrintGoal("ShowPrevious + render / bare", previous, bare, 3.0);
    // Ten times the entries may cost at most 1.5 times the 50-a-day reload with render.
    bench::PrintGoal("500 a day / 50 a day", refresh500, refresh, 1.5);
    // A ratio above 1.0 would mean more text widths are measured with 500 entries a day than with
    // 50.
    bench::PrintRatioGoal("text widths measured, 500 a day / 50 a day",
                          double(measured500) / double(measured50), 1.0);
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    // Without a platform chosen by the caller, Qt renders offscreen, so no display is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // StartBenchmark has already removed any "--cold=" argument; any argument Google Benchmark
    // does not recognise ends the program with exit code 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The comparison runs after the benchmarks and reuses month50 as they left it.
    printComparison();
    return 0;
}
