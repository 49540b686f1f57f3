// The base grid against a bare QTableView over the same 100,000 x 10 texts, in the same run:
// page paints, line and page steps and thumb jumps through the scroll bar, each with the
// paint it causes. Then the grid alone at 1,000 / 100,000 / 10,000,000 rows, to show that
// its work does not grow with the row count. Prints figures and ratios.

#include "bench/BenchTiming.h"
#include "lib/UIclassic/utlEditer.h"
#include "lib/UIclassic/utlGrids.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using namespace yb;

namespace {

constexpr int kRows = 100'000;
// Both sides show 100,000 data rows by 10 columns; the grid adds a title row and a number column
// to these.
constexpr int kCols = 10;

// Deterministic cell texts: a pool of Chinese and ASCII texts picked by a hash of the cell.
class TTexts {
public:
    // The pool holds 4096 texts cycling through four kinds by i % 4. The kinds are a surname with
    // one or two given names; "13" plus nine zero-padded digits; a piece of kText starting at one
    // of its first ten characters, 6 to 25 characters long, cut short by mid at the text's end;
    // and "Item-N ok". The fixed seed keeps the pool the same on every run.
    TTexts() {
        static const QString kSurnames = u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗"_s;
        static const QString kGiven = u"伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞平刚桂"_s;
        static const QString kText =
            u"尊敬的客户您好，您本月的账单已经生成，请及时登录系统查看并按时缴费。"_s;
        std::mt19937 rng(20080517);
        for (int i = 0; i < 4096; ++i) {
            switch (i % 4) {
                case 0: {
                    QString name(kSurnames[rng() % kSurnames.size()]);
                    for (unsigned k = 0, n = 1 + rng() % 2; k < n; ++k)
                        name += kGiven[rng() % kGiven.size()];
                    pool_.append(name);
                    break;
                }
                case 1:
                    pool_.append(u"13%1"_s.arg(rng() % 1'000'000'000, 9, 10, QChar(u'0')));
                    break;
                case 2:
                    pool_.append(kText.mid(rng() % 10, 6 + rng() % 20));
                    break;
                default:
                    pool_.append(u"Item-%1 ok"_s.arg(rng() % 100000));
                    break;
            }
        }
        for (int c = 0; c < kCols; ++c)
            titles_.append(u"标题%1 Title"_s.arg(c + 1));
    }
    // No text is stored per cell. Row and column are mixed by two multiplications and an XOR, the
    // low seven bits dropped and the rest taken modulo the pool size, so the same (row, col)
    // always gives the same text and 10,000,000 rows need no more memory than 100. The text is
    // returned by reference.
    const QString& Cell(int row, int col) const {
        const std::uint32_t h = static_cast<std::uint32_t>(row) * 2654435761U ^
                                static_cast<std::uint32_t>(col) * 40503U;
        return pool_[static_cast<qsizetype>((h >> 7) % pool_.size())];
    }
    const QString& Title(int col) const { return titles_[col]; }

private:
    QStringList pool_;
    QStringList titles_;
};

// Created on first use and shared by the grid and the model, so both draw the same strings.
const TTexts& Texts() {
    static const TTexts texts;
    return texts;
}

class TBenchGrid : public TgaCustomGrid {
public:
    // One extra column and one extra row hold the number column and the title row.
    TBenchGrid() {
        SetColCount(kCols + 1);
        SetRowCount(kRows + 1);
    }
    // Counts GetRowHeight calls; main resets and reads it to show how many row heights one set of
    // operations touches. It is mutable because GetRowHeight is const.
    mutable long long HeightCalls = 0;

protected:
    // No inplace editor is made.
    std::unique_ptr<TgaInplaceEdit> CreateInplaceEditor() override { return nullptr; }
    // Grid cell (column, row) shows model cell (column - 1, row - 1). The corner cell stays empty,
    // and the number column shows the grid row, which equals the model row plus one as the view's
    // vertical header shows it.
    void PaintCell(int column, int row, const QRect& rect, TgaGridDrawState) override {
        QString number;
        const QString* text = &number;
        if (row == 0)
            text = column == 0 ? &number : &Texts().Title(column - 1);
        else if (column == 0)
            number = QString::number(row);
        else
            text = &Texts().Cell(row - 1, column - 1);
        // The two-pixel inset on each side keeps the text off the cell edges.
        Canvas().drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, *text);
    }
    // Counts each call, then takes the height from the base grid.
    int GetRowHeight(int index) const override {
        ++HeightCalls;
        return TgaCustomGrid::GetRowHeight(index);
    }
};

class TBenchModel : public QAbstractTableModel {
public:
    // Only the root index has rows and columns, making this a flat table.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : kCols;
    }
    // Only the display role gets an answer; other roles get an empty variant, so the view draws
    // only the plain text the grid draws.
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return Texts().Cell(index.row(), index.column());
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        // Vertical headers number rows from 1, the same numbers the grid paints in its column 0.
        return orientation == Qt::Horizontal ? QVariant(Texts().Title(section))
                                             : QVariant(section + 1);
    }
};

// Runs pending events, so work posted by a scroll, such as the update it schedules, happens inside
// the timed span.
void Deliver() {
    QCoreApplication::processEvents();
}

// The best of several batches, in milliseconds per run of `op`; `prepare` is not timed. The
// best figure is the one least disturbed by other work on the machine.
double Time(const std::function<void()>& prepare, const std::function<void()>& op, int reps) {
    // The prepare step runs before the timer starts.
    if (prepare) prepare();
    QElapsedTimer timer;
    timer.start();
    for (int r = 0; r < reps; ++r)
        op();
    // Total time divided by reps: 20 reps taking 30 ms give 1.5 ms per run.
    return static_cast<double>(timer.nsecsElapsed()) / 1e6 / reps;
}

// Runs `batches` batches and keeps the lowest per-run figure; 1e300 lets the first batch set it.
double Measure(int batches, int reps, const std::function<void()>& prepare,
               const std::function<void()>& op) {
    double best = 1e300;
    for (int b = 0; b < batches; ++b)
        best = std::min(best, Time(prepare, op, reps));
    return best;
}

// Grid and view timed in turn, batch by batch, so that both see the same machine.
std::pair<double, double> MeasureBoth(int batches, int reps,
                                      const std::function<void()>& prepareGrid,
                                      const std::function<void()>& gridOp,
                                      const std::function<void()>& prepareView,
                                      const std::function<void()>& viewOp) {
    double grid = 1e300, view = 1e300;
    for (int b = 0; b < batches; ++b) {
        grid = std::min(grid, Time(prepareGrid, gridOp, reps));
        view = std::min(view, Time(prepareView, viewOp, reps));
    }
    return {grid, view};
}

struct TPair {
    const char* Name;
    double Grid, View;
};

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Both widgets take the application font, so text costs the same to lay out on each side.
    const QFont font = QApplication::font();

    TBenchGrid grid;
    grid.setFont(font);
    grid.resize(1000, 700);
    grid.show();

    TBenchModel model;
    QTableView view;
    view.setFont(font);
    view.setModel(&model);
    view.setShowGrid(true);
    // The view gets fixed sizes: 64-pixel columns, 18-pixel rows, an 18-pixel title row and a
    // 64-pixel number column. Its rows cannot be resized, so its layout does not depend on
    // content.
    view.horizontalHeader()->setMinimumSectionSize(1);
    view.horizontalHeader()->setDefaultSectionSize(64);
    view.horizontalHeader()->setFixedHeight(18);
    view.verticalHeader()->setMinimumSectionSize(1);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setDefaultSectionSize(18);
    view.verticalHeader()->setFixedWidth(64);
    view.resize(1000, 700);
    view.show();
    // Lets both windows finish showing and laying out before any timing starts.
    Deliver();

    QScrollBar* gridBar = grid.verticalScrollBar();
    QScrollBar* viewBar = view.verticalScrollBar();
    // The largest row the grid can place at the top, which is the first row of its last page.
    const int gridLast = LargestFirstCell(grid.CalcRowAxis());

    // Grid row r (the title row is 0) shows model row r - 1.
    auto gridTop = [&](int row) {
        grid.SetTopLeft(1, row);
        Deliver();
    };
    // Scroll value row - 1 puts model row row - 1 at the top, the same row gridTop(row) shows
    // under the title row.
    auto viewTop = [&](int row) {
        viewBar->setValue(row - 1);
        Deliver();
    };

    std::vector<TPair> pairs;
    // 0 stands for the last page. The grid uses gridLast and the view uses maximum() + 1, which
    // viewTop turns back into maximum().
    const int paintRows[] = {1, kRows / 2, 0};
    const char* paintNames[] = {"page paint, row 1", "page paint, row 50,000",
                                "page paint, last page"};
    for (int i = 0; i < 3; ++i) {
        const int gridRow = paintRows[i] != 0 ? paintRows[i] : gridLast;
        const int viewRow = paintRows[i] != 0 ? paintRows[i] : viewBar->maximum() + 1;
        // 40 batches of 20 repaints each; only the repaint is timed, not the placing of the top
        // row.
        const auto [g, v] = MeasureBoth(
            40, 20, [&] { gridTop(gridRow); }, [&] { grid.repaint(); }, [&] { viewTop(viewRow); },
            [&] { view.repaint(); });
        pairs.push_back({paintNames[i], g, v});
    }

    // Each step is followed by Deliver, so the scroll and its paint finish before the next step.
    auto steps = [&](QScrollBar* bar, QAbstractSlider::SliderAction action, int count) {
        for (int i = 0; i < count; ++i) {
            bar->triggerAction(action);
            Deliver();
        }
    };
    // Nine batches of one run each, since every run moves the page and prepare has to put both
    // sides back at row 1.
    const auto lines = MeasureBoth(
        9, 1, [&] { gridTop(1); },
        [&] { steps(gridBar, QAbstractSlider::SliderSingleStepAdd, 100); }, [&] { viewTop(1); },
        [&] { steps(viewBar, QAbstractSlider::SliderSingleStepAdd, 100); });
    pairs.push_back({"100 line-down steps", lines.first, lines.second});
    const auto pages = MeasureBoth(
        9, 1, [&] { gridTop(1); }, [&] { steps(gridBar, QAbstractSlider::SliderPageStepAdd, 20); },
        [&] { viewTop(1); }, [&] { steps(viewBar, QAbstractSlider::SliderPageStepAdd, 20); });
    pairs.push_back({"20 page-down steps", pages.first, pages.second});

    // Twenty jumps over the whole range, to rows the grid's 128 positions can reach.
    std::vector<int> positions, rows;
    for (int i = 0; i < 20; ++i) {
        // 53 and 128 share no factor, so the twenty positions are all different: 7, 60, 113, 38
        // and so on.
        positions.push_back((i * 53 + 7) % 128);
        // The grid row each position shows. The view jumps to that row - 1, so both sides show the
        // same rows after each jump.
        rows.push_back(FirstCellFromBar(positions.back(), 1, gridLast));
    }
    auto jump = [](QScrollBar* bar, int position) {
        // The position is set and then applied through the SliderMove action, the way a drag
        // reports it.
        bar->setSliderPosition(position);
        bar->triggerAction(QAbstractSlider::SliderMove);
        Deliver();
    };
    const auto jumps = MeasureBoth(
        9, 1, [&] { gridTop(1); },
        [&] {
            for (int p : positions)
                jump(gridBar, p);
        },
        [&] { viewTop(1); },
        [&] {
            for (int r : rows)
                jump(viewBar, r - 1);
        });
    pairs.push_back({"20 thumb jumps", jumps.first, jumps.second});

    std::printf("GridPaintBench: %d rows x %d columns, window 1000 x 700, platform %s\n\n", kRows,
                kCols, qPrintable(QGuiApplication::platformName()));
    std::printf("%-26s %14s %14s %8s  %s\n", "operation", "TgaCustomGrid", "QTableView", "ratio",
                "goal");
    // The ratio is grid time over view time; Verdict compares it with 1.2.
    for (const TPair& p : pairs)
        std::printf("%-26s %11.3f ms %11.3f ms %8.2f  goal <= 1.20  %s\n", p.Name, p.Grid, p.View,
                    p.Grid / p.View, bench::Verdict(p.Grid / p.View, 1.2));

    // The grid alone: the same set of lookups, scrolls and paints at three row counts, one
    // grid each, timed in turn batch by batch so that all see the same machine.
    view.hide();
    // Hiding both leaves only the case grids on screen, so only their paints are measured.
    grid.hide();
    // One measured position in one grid. Top is the first row placed before each set, Best the
    // lowest time found, and Calls the row-height calls of a single set.
    struct TCase {
        TBenchGrid* Grid;
        int Count, Top;
        const char* Where;
        double Best = 1e300;
        long long Calls = 0;
    };
    // Each grid is held by unique_ptr, so its address stays fixed as the vector grows and the raw
    // pointer in each TCase stays valid.
    std::vector<std::unique_ptr<TBenchGrid>> grids;
    std::vector<TCase> cases;
    // Three grids, each with a top, a middle and an end case: nine cases in all.
    for (int count : {1000, 100'000, 10'000'000}) {
        auto& g = grids.emplace_back(std::make_unique<TBenchGrid>());
        g->setFont(font);
        // Replaces the 100,001 rows the constructor set.
        g->SetRowCount(count + 1);
        g->resize(1000, 700);
        g->show();
        Deliver();
        const int last = LargestFirstCell(g->CalcRowAxis());
        cases.push_back({g.get(), count, 1, "top"});
        cases.push_back({g.get(), count, count / 2, "middle"});
        cases.push_back({g.get(), count, last, "end"});
    }
    auto runSet = [&](TCase& c) {
        TBenchGrid& g = *c.Grid;
        // One set recomputes both axes and does ten point lookups on a diagonal from (5, 5) to
        // (815, 545). It then takes the screen rectangle of column 1 across all rows, scrolls to
        // the last cell and back to the top, jumps to both ends of the scroll bar, and paints. If
        // the grid's work follows only the visible rows, the set takes the same time at any row
        // count.
        g.CalcColAxis();
        g.CalcRowAxis();
        for (int i = 0; i < 10; ++i)
            g.MouseCoord(90 * i + 5, 60 * i + 5);
        g.ScreenRect({1, 1, 1, c.Count}, false);
        g.ScrollIntoView({g.ColCount() - 1, c.Count});
        g.SetTopLeft(1, 1);
        Deliver();
        jump(g.verticalScrollBar(), 0);
        jump(g.verticalScrollBar(), ScrollBarMax);
        g.repaint();
    };
    auto placeAt = [&](TCase& c) {
        c.Grid->SetTopLeft(1, c.Top);
        Deliver();
    };
    // 25 rounds over all nine cases, three sets per timing, with placeAt run untimed before each
    // timing.
    for (int b = 0; b < 25; ++b)
        for (TCase& c : cases)
            c.Best = std::min(c.Best, Time([&] { placeAt(c); }, [&] { runSet(c); }, 3));
    std::printf("\n%-34s %11s %8s %14s\n", "O(visible) set", "time", "ratio", "height calls");
    for (TCase& c : cases) {
        // One more untimed set per case, to count the row-height calls of a single set.
        placeAt(c);
        c.Grid->HeightCalls = 0;
        runSet(c);
        c.Calls = c.Grid->HeightCalls;
        // Each case is compared with the first one, 1,000 rows with the first row at the top.
        const double ratio = c.Best / cases.front().Best;
        // The longest label, "10000000 rows, first row at middle", has 34 characters, within the
        // 64-byte buffer.
        char label[64];
        std::snprintf(label, sizeof label, "%d rows, first row at %s", c.Count, c.Where);
        std::printf("%-34s %8.3f ms %8.2f %14lld  goal <= 1.10  %s\n", label, c.Best, ratio,
                    c.Calls, bench::Verdict(ratio, 1.1));
    }
    // Destroys the case grids before the last measurement, so only the main grid remains.
    grids.clear();
    grid.show();
    grid.SetRowCount(kRows + 1);
    // 25 batches of 20 repaints with row 1 at the top; this is the reference for the last-page
    // figure.
    const double row1 = Measure(
        25, 20, [&] { gridTop(1); }, [&] { grid.repaint(); });
    // Row 99,990 lies on the last page; the grid shows that page from its largest first row.
    const int endTop = std::min(99'990, LargestFirstCell(grid.CalcRowAxis()));
    const double row99990 = Measure(
        25, 20, [&] { gridTop(endTop); }, [&] { grid.repaint(); });
    std::printf("%-34s %8.3f ms %8.2f\n", "page paint at row 1", row1, 1.0);
    std::printf("%-34s %8.3f ms %8.2f  goal <= 1.10  %s\n", "page paint at row 99,990", row99990,
                row99990 / row1, bench::Verdict(row99990 / row1, 1.1));
    std::printf("(row 99,990 shown on the page from row %d)\n", endTop);
    return 0;
}
