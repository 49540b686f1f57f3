#pragma once

// The calendar's arithmetic without widgets: shown ranges, titles, cell and line geometry,
// the cut of entry texts and the distribution of entries to cells.

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

namespace yb {

// The calendar's views, in the order the published property counts them.
enum EWorkType { ENonWork, EDayWork, EWeekWork, EMonthWork };

// A rectangle as the class library counts it: right and bottom lie just outside.
struct TWorkRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    bool operator==(const TWorkRect&) const = default;
};

// The six spaces of a control layout.
struct TLayoutSpaces {
    int LeftSpace = 0;
    int TopSpace = 0;
    int RightSpace = 0;
    int BottomSpace = 0;
    int RowSpace = 0;
    int ColumnSpace = 0;
};

inline constexpr int kWeekHeaderHeight = 20;
inline constexpr int kMaxCells = 42;

// Day of week with Sunday as 1 and Saturday as 7.
int DayOfWeekSunday(QDate date);
// "星期日".."星期六".
QString WeekdayName(QDate date);

struct TDateRange {
    QDate First;
    QDate Last;

    int DayCount() const { return static_cast<int>(First.daysTo(Last)) + 1; }
    bool Contains(QDate date) const { return date >= First && date <= Last; }
};

// The days a view shows around the current date; weeks run Sunday to Saturday. The day
// view (and the empty view) shows the current date alone.
TDateRange ComputeRange(EWorkType view, QDate current);

// The title bar's text: "2024年05月17日星期五", "2024年05月12日至2024年05月18日", "2024年05月".
QString TitleText(EWorkType view, QDate current, const TDateRange& range);

// The current date one page on (forward) or back: a day, seven days or a month, a month
// step keeping the day but not going beyond the month's last day.
QDate PageDate(EWorkType view, QDate date, bool forward);

// Width of the cells: none without cells, one cell in the day view, a week row otherwise.
int CellsWidth(EWorkType view, bool hasCells, int cellWidth, int columnSpace);

// Left of the title bar centred over the cells, never negative; 0 when the control is
// narrower than the title.
int TitleLeft(int cellsWidth, int titleWidth, int leftSpace, int controlWidth);

struct TNeededSize {
    int Width = 0;
    int Height = 0;
};
TNeededSize NeededSize(EWorkType view, int dayCount, int cellWidth, int cellHeight,
                       const TLayoutSpaces& spaces, int titleWidth, int titleHeight);

// Cell size for a control of width x height, never negative.
struct TCellSize {
    int Width = 0;
    int Height = 0;
};
TCellSize FitCellSize(int width, int height, EWorkType view, const TLayoutSpaces& spaces);

// Where cell i sits: its bounds and the part that takes the mouse. With the weekday header
// the cells of row 0 are 20 higher and take the mouse only below the header, and the later
// rows move down by the header.
struct TCellPlace {
    TWorkRect Bounds;
    TWorkRect Hit;
    bool Header = false;
};
TCellPlace CellPlace(int index, int cellWidth, int cellHeight, const TLayoutSpaces& spaces,
                     int titleHeight, bool showWeekHeader);

// Rectangles of the entry lines that fit in a cell; none while the line height is 0.
std::vector<TWorkRect> ComputeLineRects(const TLayoutSpaces& spaces, int dayLabelHeight,
                                        bool showDayNumber, int lineHeight, int cellWidth,
                                        int cellHeight);

using TTextWidth = std::function<int(const QString& text)>;

// The display text of an entry line: the caption while it fits the cell width with the
// margins and border, else cut on GBK characters and ended by "...". A cell narrower than
// its margins shows "...".
QString CutLineText(const QString& caption, int cellWidth, int leftSpace, int rightSpace,
                    int border, const TTextWidth& width);
// The same cut one byte at a time, the way the text is defined; kept to check the one above.
QString CutLineTextByteLoop(const QString& caption, int cellWidth, int leftSpace, int rightSpace,
                            int border, const TTextWidth& width);

inline const QString kOverflowText = QStringLiteral("更多>>");

enum class TLineAlignment { Left = 0, Right = 1, Center = 2 };

// One entry line laid out: hidden beyond the fitting lines; the last fitting line is the
// overflow line "更多>>" whether more entries follow or not.
struct TLineLayout {
    bool Visible = false;
    bool IsOverflow = false;
    TLineAlignment Alignment = TLineAlignment::Left;
    TWorkRect Rect;
    QString Text;
};
TLineLayout LayoutLineText(const QString& caption, int index, const std::vector<TWorkRect>& rects,
                           int cellWidth, int leftSpace, int rightSpace, int border,
                           const TTextWidth& width);

// The cell of each entry day in a range of dayCount days from first: cells[i] lists the
// entry indexes of day first + i in the order given. Days outside the range are left out.
std::vector<std::vector<int>> DistributeEntries(const std::vector<QDate>& entryDays, QDate first,
                                                int dayCount);

}  // namespace yb
