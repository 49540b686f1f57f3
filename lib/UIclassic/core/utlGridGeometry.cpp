/*
 * Holds the geometry and input logic of a grid control: extent arrays per line, a layout per axis
 * computed from fixed, frozen and scrolling counts, and functions that map pixels to cells, cells
 * to rectangles, mouse positions to sizing lines, and scroll codes or keys to a new first or
 * current cell. CalcAxisLayout lays out columns and rows separately, and every later query reads
 * only that TgaAxisLayout, so it must be recalculated after extents, counts, the first scrolling
 * cell or the grid extent change. The axes meet only in the point, rectangle, sizing, key and
 * timer functions, which apply right-to-left mirroring by flipping x against the client width.
 */
#include "lib/UIclassic/core/utlGridGeometry.h"

#include <algorithm>
#include <cstdlib>

#include <Qt>

using namespace Qt::StringLiterals;

namespace yb {

QString SGridIndexOutOfRange() {
    return u"Grid index out of range"_s;
}
QString STooManyDeleted() {
    return u"Too many rows or columns deleted"_s;
}
QString SGridTooLarge() {
    return u"Grid too large for operation"_s;
}
QString SFixedColTooBig() {
    return u"Fixed column count must be less than column count"_s;
}
QString SFixedRowTooBig() {
    return u"Fixed row count must be less than row count"_s;
}

// Every failed extents check reports through here, so callers see failure as an
// EgaInvalidGridOperation exception, never as a return value.
void InvalidGridOp(const QString& message) {
    throw EgaInvalidGridOperation(message);
}

// --- Extents arrays ---------------------------------------------------------------------------

void CheckExtentsChange(int oldCount, int index, int amount) {
    // index may equal oldCount, which means appending at the end, but may not exceed it.
    if (index < 0 || index > oldCount) InvalidGridOp(SGridIndexOutOfRange());
    // Computed in 64 bits so oldCount + amount cannot overflow int before the range checks.
    const std::int64_t newCount = std::int64_t{oldCount} + amount;
    // A negative amount deletes -amount entries from index on; with oldCount 5, index 3 and amount
    // -3 it would need entries 3 to 5, and 3 + 3 > 5, so it throws.
    if (newCount < 0 || (amount < 0 && std::int64_t{index} - amount > oldCount))
        InvalidGridOp(STooManyDeleted());
    if (newCount > MaxExtentsCount) InvalidGridOp(SGridTooLarge());
}

void TgaExtents::Create(int count, int defaultValue) {
    // Checked as an insertion of count entries into an empty array, so a negative count or one
    // above MaxExtentsCount throws before anything is allocated.
    CheckExtentsChange(0, 0, count);
    values_.assign(static_cast<std::size_t>(count), defaultValue);
    present_ = true;
}

void TgaExtents::Clear() {
    // Marks the array absent; Modify, Resize and Move then do nothing until Create runs again.
    values_ = {};
    present_ = false;
}

void TgaExtents::Modify(int index, int amount, int defaultValue) {
    if (!present_) return;
    // The check runs before the iterator arithmetic, so it stays inside the vector: amount > 0
    // inserts that many copies of defaultValue before index, amount < 0 erases -amount entries
    // from index, and zero changes nothing.
    CheckExtentsChange(Count(), index, amount);
    const auto at = values_.begin() + index;
    if (amount > 0)
        values_.insert(at, static_cast<std::size_t>(amount), defaultValue);
    else
        values_.erase(at, at - amount);
}

void TgaExtents::Resize(int count, int defaultValue) {
    if (!present_) return;
    // Shrinking cuts the tail from position count and growing appends, so existing values keep
    // their indices; 4 entries resized to 2 call Modify(2, -2).
    if (count < Count())
        Modify(count, count - Count(), defaultValue);
    else
        Modify(Count(), count - Count(), defaultValue);
}

void TgaExtents::Move(int from, int to) {
    // Moves one entry and shifts those between by one: on [a,b,c,d], from 1 to 3 gives [a,c,d,b]
    // and from 3 to 1 gives [a,d,b,c]. Both indices must be below Count(), as nothing here checks
    // them.
    if (!present_ || from == to) return;
    const auto f = values_.begin() + from;
    const auto t = values_.begin() + to;
    if (from < to)
        std::rotate(f, f + 1, t + 1);
    else
        std::rotate(t, f, f + 1);
}

// --- Axis layout ------------------------------------------------------------------------------

TgaAxisLayout CalcAxisLayout(const TgaAxisInput& input) {
    TgaAxisLayout a;
    a.EffectiveLineWidth = input.LineWidth;
    a.FixedCellCount = input.FixedCount;
    // The frozen cells are the last FrozenCount of the fixed cells; 3 fixed with 1 frozen gives
    // FirstFrozenCell 2.
    a.FirstFrozenCell = input.FixedCount - input.FrozenCount;
    a.FirstGridCell = input.FirstScrolling;
    a.GridCellCount = input.Count;
    a.GridExtent = input.GridExtent;
    a.GetExtent = input.Extent;

    int boundary = 0;
    a.FixedBandBoundary = 0;
    // Step(i) is the advance of cell i. With fixed steps 20, 20, 20 and FirstFrozenCell 2,
    // FixedBandBoundary ends at 40, where the frozen cell starts, and FixedBoundary at 60.
    for (int i = 0; i < a.FixedCellCount; ++i) {
        boundary += a.Step(i);
        if (i < a.FirstFrozenCell) a.FixedBandBoundary = boundary;
    }
    a.FixedBoundary = boundary;
    // With no frozen cells the band covers every fixed cell.
    if (a.FirstFrozenCell >= a.FixedCellCount) a.FixedBandBoundary = boundary;

    a.GridBoundary = boundary;
    a.FullVisBoundary = boundary;
    // If no scrolling cell fits at all, LastFullVisibleCell still names the first scrolling cell
    // and FullVisBoundary stays at the fixed boundary.
    a.LastFullVisibleCell = a.FirstGridCell;
    for (int i = a.FirstGridCell; i < a.GridCellCount; ++i) {
        const std::int64_t next = std::int64_t{a.GridBoundary} + a.Step(i);
        if (next > std::int64_t{a.GridExtent} + a.EffectiveLineWidth) {
            a.GridBoundary = a.GridExtent;
            break;
        }
        a.GridBoundary = static_cast<int>(next);
        a.LastFullVisibleCell = i;
        a.FullVisBoundary = a.GridBoundary;
    }
    return a;
}

int AxisCellAt(const TgaAxisLayout& axis, int position) {
    // Positions in the fixed area walk from cell 0; positions at or past FixedBoundary jump to
    // FirstGridCell, so scrolled-off cells are never hit. With FixedBoundary 60, FirstGridCell 10
    // and steps of 20, position 70 returns 10. Misses return -1.
    if (position < 0) return -1;
    std::int64_t start = 0;
    int i = 0;
    if (position >= axis.FixedBoundary) {
        start = axis.FixedBoundary;
        i = axis.FirstGridCell;
    }
    // Beyond the grid extent nothing is shown, so the walk ends there.
    for (; i < axis.GridCellCount && start <= axis.GridExtent; ++i) {
        start += axis.Step(i);
        if (position < start) return i;
    }
    return -1;
}

std::int64_t AxisCellStart(const TgaAxisLayout& axis, int index) {
    std::int64_t start = 0;
    int i = 0;
    // Uses the same jump as AxisCellAt; an index among the scrolled-off cells gets FixedBoundary,
    // and cells past the view get starts beyond GridExtent.
    if (index >= axis.FixedCellCount) {
        start = axis.FixedBoundary;
        i = axis.FirstGridCell;
    }
    for (; i < index; ++i)
        start += axis.Step(i);
    return start;
}

bool AxisSpan(const TgaAxisLayout& axis, int lo, int hi, bool includeLine, int& nearEdge,
              int& farEdge) {
    if (lo > hi || lo < 0 || lo >= axis.GridCellCount) return false;
    // A span may start at most one cell after the last fully shown one, which is the partly shown
    // cell.
    if (lo > axis.LastFullVisibleCell + 1) return false;
    const bool hidden = lo >= axis.FixedCellCount && lo < axis.FirstGridCell;
    // Scrolled-off cells have no position; the span is clipped to start at FirstGridCell, or
    // rejected when it lies wholly among them.
    if (hidden) {
        if (hi < axis.FirstGridCell) return false;
        lo = axis.FirstGridCell;
    }
    hi = std::min(hi, axis.GridCellCount - 1);
    // A span that starts among fixed cells and ends among scrolled-off ones is cut at the last
    // fixed cell.
    if (lo < axis.FixedCellCount && hi >= axis.FixedCellCount && hi < axis.FirstGridCell)
        hi = axis.FixedCellCount - 1;
    const std::int64_t nearPos = AxisCellStart(axis, lo);
    if (nearPos >= axis.GridExtent) return false;
    std::int64_t farPos = axis.GridExtent;
    // Fixed and fully shown cells end where their extent ends; a partly shown or off-screen last
    // cell is cut at GridExtent.
    if (hi <= axis.LastFullVisibleCell || hi < axis.FixedCellCount)
        farPos =
            std::min<std::int64_t>(AxisCellStart(axis, hi) + axis.GetExtent(hi), axis.GridExtent);
    // The line width is added after the cut, so the far edge may lie past GridExtent.
    if (includeLine) farPos += axis.EffectiveLineWidth;
    nearEdge = static_cast<int>(nearPos);
    farEdge = static_cast<int>(farPos);
    return true;
}

TgaCoord CellAtPoint(const TgaAxisLayout& cols, const TgaAxisLayout& rows, int x, int y,
                     bool rightToLeft, int clientWidth) {
    // Mirrors x so column 0 sits at the right: with client width 200, x 10 becomes 189.
    if (rightToLeft) x = clientWidth - 1 - x;
    const int col = AxisCellAt(cols, x);
    const int row = AxisCellAt(rows, y);
    // A miss on either axis returns {-1, -1}, never a half-valid coordinate.
    if (col < 0 || row < 0) return {-1, -1};
    return {col, row};
}

TgaRect CellRangeRect(const TgaAxisLayout& cols, const TgaAxisLayout& rows,
                      const TgaCellRange& range, bool includeLine, bool rightToLeft,
                      int clientWidth) {
    TgaRect r;
    if (!AxisSpan(cols, range.Left, range.Right, includeLine, r.Left, r.Right) ||
        !AxisSpan(rows, range.Top, range.Bottom, includeLine, r.Top, r.Bottom))
        return {};
    // Mirroring swaps the edges: columns spanning 0 to 50 in width 200 become 150 to 200. A failed
    // axis returns an empty rectangle.
    if (rightToLeft) r = {clientWidth - r.Right, r.Top, clientWidth - r.Left, r.Bottom};
    return r;
}

// --- Sizing -----------------------------------------------------------------------------------

namespace {

// Lines thinner than the zone get a 7-pixel zone centred on them; wider lines are the zone.
constexpr int kSizingZone = 7;

bool InZone(int position, int line, int lineWidth) {
    if (lineWidth >= kSizingZone) return position >= line && position < line + lineWidth;
    // For line width 1 the start is line - 3, so the zone covers line - 3 to line + 3.
    const int start = line - (kSizingZone - lineWidth) / 2;
    return position >= start && position < start + kSizingZone;
}

TgaSizingHit ScanSizing(const TgaAxisLayout& axis, int position, TgaSizingHit::TAxis kind) {
    const int lw = axis.EffectiveLineWidth;
    std::int64_t line = axis.FixedBoundary;
    // line is where cell i ends and its grid line begins, so GetExtent is added before the zone
    // test and the line width after it. The hit carries the cell, the line position and the offset
    // from the mouse to the line.
    for (int i = axis.FirstGridCell; i < axis.GridCellCount; ++i) {
        line += axis.GetExtent(i);
        if (line > axis.GridBoundary) break;
        const int at = static_cast<int>(line);
        if (InZone(position, at, lw)) return {kind, i, at, at - position};
        line += lw;
    }
    // When a partly shown cell is cut at GridExtent, that edge can still be dragged and is
    // reported as the cell after LastFullVisibleCell.
    if (axis.GridBoundary == axis.GridExtent && position < axis.GridExtent &&
        InZone(position, axis.GridExtent, lw))
        return {kind, axis.LastFullVisibleCell + 1, axis.GridExtent, axis.GridExtent - position};
    return {};
}

}  // namespace

TgaSizingHit HitTestSizingAt(const TgaAxisLayout& cols, const TgaAxisLayout& rows, int x, int y,
                             bool rowSizing, bool colSizing) {
    // Column lines are caught only in the band of fixed rows and right of the fixed columns; row
    // lines are caught the other way round. Columns are tested first.
    if (colSizing && x >= cols.FixedBoundary && y < rows.FixedBoundary)
        return ScanSizing(cols, x, TgaSizingHit::Columns);
    if (rowSizing && y >= rows.FixedBoundary && x < cols.FixedBoundary)
        return ScanSizing(rows, y, TgaSizingHit::Rows);
    return {};
}

// --- Scrolling --------------------------------------------------------------------------------

int FirstCellShowing(const TgaAxisLayout& axis, int cell) {
    // room allows one extra line width, as in CalcAxisLayout, so the trailing line may be cut.
    const std::int64_t room =
        std::int64_t{axis.GridExtent} + axis.EffectiveLineWidth - axis.FixedBoundary;
    std::int64_t used = axis.Step(cell);
    int first = cell;
    // Grows back from cell while earlier cells fit, never into the fixed cells: with room 101 and
    // steps of 21, from cell 20 the sums are 21, 42, 63, 84 and then 105, which does not fit, so
    // first is 17.
    while (first - 1 >= axis.FixedCellCount) {
        const std::int64_t more = used + axis.Step(first - 1);
        if (more > room) break;
        used = more;
        --first;
    }
    return first;
}

int LargestFirstCell(const TgaAxisLayout& axis) {
    // Without scrolling cells this is FixedCellCount; otherwise it is the first cell that still
    // shows the last cell fully, which is the largest useful first cell.
    if (axis.GridCellCount - 1 < axis.FixedCellCount) return axis.FixedCellCount;
    return FirstCellShowing(axis, axis.GridCellCount - 1);
}

int ScrollIntoViewTarget(const TgaAxisLayout& axis, int cell) {
    // Fixed and fully shown cells keep the current first cell; a cell scrolled off before becomes
    // the first; a cell after the view becomes the last, with as many cells before it as fit.
    if (cell < axis.FixedCellCount) return axis.FirstGridCell;
    if (cell < axis.FirstGridCell) return cell;
    if (cell > axis.LastFullVisibleCell) return FirstCellShowing(axis, cell);
    return axis.FirstGridCell;
}

TgaCellRange SelectionRange(TgaCoord current, TgaCoord anchor, bool wholeRows,
                            int firstFrozenColumn) {
    TgaCellRange r{std::min(current.X, anchor.X), std::min(current.Y, anchor.Y),
                   std::max(current.X, anchor.X), std::max(current.Y, anchor.Y)};
    // Whole-row selection widens Left to firstFrozenColumn and keeps the computed Right.
    if (wholeRows) r.Left = firstFrozenColumn;
    return r;
}

int MulDivRound(int value, int numerator, int denominator) {
    if (denominator == 0) return 0;
    const std::int64_t product = std::int64_t{value} * numerator;
    // Rounds half away from zero in 64 bits: value 5 times 3 divided by 2 gives (30 + 2) / 4 = 8,
    // so 7.5 becomes 8. A zero denominator gives 0.
    const std::int64_t magnitude =
        (2 * std::llabs(product) + std::llabs(denominator)) / (2 * std::llabs(denominator));
    const bool negative = (product < 0) != (denominator < 0);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int ScrollBarPosition(int first, int minimum, int maximum) {
    // A grid whose last cell already shows from the first scrolling cell has no range.
    if (maximum <= minimum) return 0;
    // Maps first from [minimum, maximum] onto 0 to ScrollBarMax.
    return MulDivRound(first - minimum, ScrollBarMax, maximum - minimum);
}

int FirstCellFromBar(int position, int minimum, int maximum) {
    // Inverse of ScrollBarPosition, rounded to the nearest cell; when minimum equals maximum it
    // always yields minimum.
    return MulDivRound(position, maximum - minimum, ScrollBarMax) + minimum;
}

int ScrollTarget(const TgaAxisLayout& axis, TgaScrollCode code, int position, int maximum,
                 bool thumbTracking) {
    // minimum is the first non-fixed cell; maximum is the largest first cell allowed.
    const int minimum = axis.FixedCellCount;
    const int first = axis.FirstGridCell;
    int target = first;
    int direction = 0;
    switch (code) {
        case scLineUp:
            target = first - 1;
            direction = -1;
            break;
        case scLineDown:
            target = first + 1;
            direction = 1;
            break;
        case scPageUp:
            // Moves to the first cell of the page that ends at the current first cell, and at
            // least one cell back; if that page starts at 14 while first is 17, the target is 14.
            target = std::min(first - 1, first > minimum ? FirstCellShowing(axis, first) : first);
            direction = -1;
            break;
        case scPageDown:
            // Advances by the number of cells from first to the last fully shown one, and at least
            // one.
            target = first + std::max(1, axis.LastFullVisibleCell - first);
            direction = 1;
            break;
        case scTrack:
            if (thumbTracking) target = FirstCellFromBar(position, minimum, maximum);
            break;
        case scPosition:
            target = FirstCellFromBar(position, minimum, maximum);
            break;
        case scTop:
            target = minimum;
            break;
        case scBottom:
            target = maximum;
            break;
        case scEndScroll:
            break;
    }
    // Lines without extent cannot be the first shown; step over them.
    if (direction != 0)
        while (target >= minimum && target <= maximum && target < axis.GridCellCount &&
               axis.GetExtent(target) <= 0)
            target += direction;
    // std::max keeps the upper bound from falling below minimum, so the result is then minimum.
    return std::clamp(target, minimum, std::max(minimum, maximum));
}

int PixelScrollTarget(TgaScrollCode code, int position, int offset, int largest, int lineStep,
                      int space, bool thumbTracking) {
    // Works in pixels: the target is clamped to 0 to largest, and a negative largest counts as 0.
    // It is computed in 64 bits so offset plus space cannot overflow.
    std::int64_t target = offset;
    switch (code) {
        case scLineUp:
            target = std::int64_t{offset} - lineStep;
            break;
        case scLineDown:
            target = std::int64_t{offset} + lineStep;
            break;
        case scPageUp:
            target = std::int64_t{offset} - space;
            break;
        case scPageDown:
            target = std::int64_t{offset} + space;
            break;
        case scTrack:
            if (thumbTracking) target = position;
            break;
        case scPosition:
            target = position;
            break;
        case scTop:
            target = 0;
            break;
        case scBottom:
            target = largest;
            break;
        case scEndScroll:
            break;
    }
    return static_cast<int>(std::clamp<std::int64_t>(target, 0, std::max(0, largest)));
}

int ScrollDistance(const TgaAxisLayout& axis, int from, int to, int limit) {
    const int lo = std::min(from, to);
    const int hi = std::max(from, to);
    std::int64_t sum = 0;
    for (int i = lo; i < hi; ++i) {
        sum += axis.Step(i);
        // Stops summing once past limit and returns limit + 1, so a caller can tell "farther than
        // limit" without the full sum.
        if (sum > limit) return limit + 1;
    }
    return static_cast<int>(sum);
}

int ShiftMovedIndex(int index, int from, int to) {
    // Where index ends up after TgaExtents::Move(from, to): moving 1 to 3 turns 2 into 1 and 3
    // into 2, and moving 3 to 1 turns 1 into 2.
    if (index == from) return to;
    if (from < to && index > from && index <= to) return index - 1;
    if (from > to && index >= to && index < from) return index + 1;
    return index;
}

// --- Keys -------------------------------------------------------------------------------------

namespace {

// The next (or previous) column of a Tab walk, wrapping into the next (previous) row and from
// the last row to the first non-fixed one.
TgaCoord TabStep(TgaCoord cell, bool back, const TgaKeyInput& in) {
    if (back) {
        if (--cell.X < in.FixedCols) {
            cell.X = in.ColCount - 1;
            if (--cell.Y < in.FixedRows) cell.Y = in.RowCount - 1;
        }
    } else if (++cell.X >= in.ColCount) {
        cell.X = in.FixedCols;
        if (++cell.Y >= in.RowCount) cell.Y = in.FixedRows;
    }
    return cell;
}

}  // namespace

TgaKeyResult GridKeyMove(const TgaKeyInput& in) {
    TgaKeyResult r;
    TgaCoord cur = in.Current;
    TgaCoord top = in.TopLeft;
    // rf reverses the horizontal arrows in right-to-left layout.
    const int rf = in.RightToLeft ? -1 : 1;
    // A page is the number of cells from the top-left cell to the last fully shown one, and at
    // least one.
    const int colPage = std::max(1, in.LastFullVisible.X - in.TopLeft.X);
    const int rowPage = std::max(1, in.LastFullVisible.Y - in.TopLeft.Y);
    // Shift keeps the anchor so the move extends the selection; Tab resets the anchor even when
    // Shift is held.
    r.MoveAnchor = !in.Shift.Shift;
    if (in.Shift.Ctrl) {
        switch (in.Key) {
            case Qt::Key_PageUp:
                cur.Y = top.Y;
                break;
            case Qt::Key_PageDown:
                cur.Y = in.LastFullVisible.Y;
                break;
            case Qt::Key_Home:
                cur = {in.FixedCols, in.FixedRows};
                r.RepaintAll = in.RightToLeft;
                break;
            case Qt::Key_End:
                cur = {in.ColCount - 1, in.RowCount - 1};
                r.RepaintAll = in.RightToLeft;
                break;
            case Qt::Key_Left:
            case Qt::Key_Right:
                if (!in.RowSelect) {
                    const int step = (in.Key == Qt::Key_Left ? -rf : rf) * colPage;
                    cur.X += step;
                    top.X += step;
                }
                break;
            case Qt::Key_Up:
                // Ctrl+Up and Ctrl+Down scroll the view one row and leave the current cell in
                // place.
                --top.Y;
                break;
            case Qt::Key_Down:
                ++top.Y;
                break;
            default:
                break;
        }
    } else {
        switch (in.Key) {
            case Qt::Key_Tab:
                if (!in.Shift.Alt) {
                    const bool back = in.Shift.Shift;
                    const int start = cur.X;
                    // Columns that are no tab stop are passed over, unless the walk comes
                    // back to where it started.
                    do
                        cur = TabStep(cur, back, in);
                    while (in.TabStop && !in.TabStop(cur.X) && cur.X != start);
                    r.MoveAnchor = true;
                }
                break;
            case Qt::Key_PageUp:
                cur.Y -= rowPage;
                top.Y -= rowPage;
                break;
            case Qt::Key_PageDown:
                cur.Y += rowPage;
                top.Y += rowPage;
                break;
            case Qt::Key_Home:
                (in.RowSelect ? cur.Y : cur.X) = in.RowSelect ? in.FixedRows : in.FixedCols;
                break;
            case Qt::Key_End:
                (in.RowSelect ? cur.Y : cur.X) = in.RowSelect ? in.RowCount - 1 : in.ColCount - 1;
                break;
            case Qt::Key_Left:
                (in.RowSelect ? cur.Y : cur.X) -= rf;
                break;
            case Qt::Key_Right:
                (in.RowSelect ? cur.Y : cur.X) += rf;
                break;
            case Qt::Key_Up:
                --cur.Y;
                break;
            case Qt::Key_Down:
                ++cur.Y;
                break;
            case Qt::Key_F2:
                r.EditorMode = true;
                break;
            default:
                break;
        }
    }
    // TopLeft is clamped between the fixed cells and MaxTopLeft, and Current to the non-fixed
    // cells, so Ctrl+Up at the top gives FixedRows again. std::max keeps the bounds ordered when
    // no scrolling cells exist.
    r.TopLeft = {std::clamp(top.X, in.FixedCols, std::max(in.FixedCols, in.MaxTopLeft.X)),
                 std::clamp(top.Y, in.FixedRows, std::max(in.FixedRows, in.MaxTopLeft.Y))};
    r.Current = {std::clamp(cur.X, in.FixedCols, std::max(in.FixedCols, in.ColCount - 1)),
                 std::clamp(cur.Y, in.FixedRows, std::max(in.FixedRows, in.RowCount - 1))};
    return r;
}

// --- Mouse timer and line moves ---------------------------------------------------------------

TgaScrollDirections TimerDirections(const TgaAxisLayout& cols, const TgaAxisLayout& rows, int x,
                                    int y, bool rightToLeft, int clientWidth) {
    if (rightToLeft) x = clientWidth - 1 - x;
    TgaScrollDirections d;
    // Each axis gives at most one direction: before the fixed boundary or past the last fully
    // shown cell. A corner position yields two directions.
    if (x < cols.FixedBoundary)
        d |= sdLeft;
    else if (x > cols.FullVisBoundary)
        d |= sdRight;
    if (y < rows.FixedBoundary)
        d |= sdUp;
    else if (y > rows.FullVisBoundary)
        d |= sdDown;
    return d;
}

TgaCoord TimerStep(TgaCoord anchor, TgaScrollDirections directions, int fixedCols, int fixedRows,
                   int colCount, int rowCount) {
    // Moves the anchor one cell for each direction, never into the fixed cells or past the last
    // cell.
    if (directions.testFlag(sdLeft) && anchor.X > fixedCols) --anchor.X;
    if (directions.testFlag(sdRight) && anchor.X < colCount - 1) ++anchor.X;
    if (directions.testFlag(sdUp) && anchor.Y > fixedRows) --anchor.Y;
    if (directions.testFlag(sdDown) && anchor.Y < rowCount - 1) ++anchor.Y;
    return anchor;
}

TgaMoveStep MoveTrackerStep(const TgaAxisLayout& axis, int position, int mouse, int mouseCell) {
    const bool beforeFixed = mouse < axis.FixedBoundary;
    // Already where the mouse is, or at an end the mouse is beyond.
    if (position == mouseCell || (position == axis.FixedCellCount && beforeFixed) ||
        (position == axis.GridCellCount - 1 && mouse > axis.GridBoundary))
        return {};
    TgaMoveStep step;
    if (beforeFixed) {
        // Over the fixed cells it scrolls back one cell only when the line is at the first shown
        // cell and cells are scrolled off.
        if (position == axis.FirstGridCell && axis.FirstGridCell > axis.FixedCellCount)
            step.Scroll = -1;
        step.Target = TgaMoveStep::FirstScrolling;
    } else if (mouse >= axis.FullVisBoundary) {
        // Past the fully shown cells it scrolls forward only when the line sits at the last fully
        // shown cell and more cells follow.
        if (position == axis.LastFullVisibleCell && position < axis.GridCellCount - 1)
            step.Scroll = 1;
        step.Target = TgaMoveStep::LastFullVisible;
    } else if (mouseCell >= 0) {
        step.Target = TgaMoveStep::MouseCell;
    }
    return step;
}

int SizingSize(int linePosition, int cellStart) {
    const int size = linePosition - cellStart;
    // A size of 1 or less, including a line dragged before the cell start, gives 0: a line at 101
    // over a cell starting at 100 gives 0.
    return size > 1 ? size : 0;
}

// --- Editors ----------------------------------------------------------------------------------

TgaEditorKeyRoute RouteEditorKey(const TgaEditorKeyInput& in) {
    // A key that moves the caret goes on to the grid once the caret can go no further.
    const bool wholeOrNone = in.SelLength == 0 || in.SelLength == in.TextLength;
    const bool plain = !in.Shift.Shift && !in.Shift.Ctrl && !in.Shift.Alt;
    switch (in.Key) {
        case Qt::Key_Tab:
            return in.Shift.Alt ? TgaEditorKeyRoute::Edit : TgaEditorKeyRoute::Grid;
        case Qt::Key_Escape:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return TgaEditorKeyRoute::Grid;
        case Qt::Key_End:
        case Qt::Key_Right:
            // End and Right go to the grid when the editor moves with it and either Ctrl is held
            // or the caret is at the end with no partial selection; with text length 5, caret 5
            // and no selection, that gives Grid.
            return in.MovesWithEditor &&
                           (in.Shift.Ctrl || (in.Caret == in.TextLength && wholeOrNone))
                       ? TgaEditorKeyRoute::Grid
                       : TgaEditorKeyRoute::Edit;
        case Qt::Key_Home:
        case Qt::Key_Left:
            return in.MovesWithEditor && (in.Shift.Ctrl || (in.Caret == 0 && wholeOrNone))
                       ? TgaEditorKeyRoute::Grid
                       : TgaEditorKeyRoute::Edit;
        case Qt::Key_Insert:
            if (plain) return TgaEditorKeyRoute::Grid;
            // Shift alone with Insert on an editor that cannot modify returns Cleared.
            if (in.Shift.Shift && !in.Shift.Ctrl && !in.Shift.Alt && !in.CanModify)
                return TgaEditorKeyRoute::Cleared;
            return TgaEditorKeyRoute::Edit;
        case Qt::Key_Delete:
            if (in.Shift.Ctrl) return TgaEditorKeyRoute::Grid;
            // Ctrl+Delete goes to the grid; other Delete keys edit only when modification is
            // allowed.
            return in.CanModify ? TgaEditorKeyRoute::Edit : TgaEditorKeyRoute::Cleared;
        default:
            return TgaEditorKeyRoute::Edit;
    }
}

int DropDownHeight(int itemCount, int rows, int itemHeight) {
    // Shows rows items when at least that many exist, otherwise every item; rows of 0 or less
    // shows every item. Three items with 8 rows and height 16 give 3 * 16 + 4 = 52.
    const int shown = rows > 0 && itemCount >= rows ? rows : itemCount;
    return shown * itemHeight + 4;
}

int DropDownTop(int editorTop, int editorBottom, int listHeight, int screenBottom) {
    // The list opens above the editor when below it would pass the screen bottom: bottom 700 with
    // height 120 and screen 768 gives editorTop - 120.
    return editorBottom + listHeight > screenBottom ? editorTop - listHeight : editorBottom;
}

TgaRect EditButtonRect(int width, int height, int style, bool readOnly, bool rightToLeft,
                       bool bordered, int buttonWidth) {
    // Read-only editors and style 0 get an empty rectangle, meaning no button.
    if (readOnly || style == 0) return {};
    if (rightToLeft) return {0, 0, buttonWidth, height};
    // In right-to-left layout the button sits at the left edge with full height, before any border
    // adjustment; otherwise a border takes 4 pixels off the width and the height first.
    if (bordered) {
        width -= 4;
        height -= 4;
    }
    // The ellipsis button is square.
    const int buttonExtent = style == 1 ? height : buttonWidth;
    return {width - buttonExtent, 0, width, height};
}

int ListSearchKey(TgaListSearch& search, QChar ch, std::int64_t tick, const QStringList& items) {
    // Backspace and Escape reset the search text; other control characters are ignored and keep
    // it.
    if (ch == u'\b' || ch == QChar(0x1B)) {
        search.Text.clear();
        return -1;
    }
    if (ch < u' ') return -1;
    // A pause longer than ListSearchPause starts a new prefix; the prefix stops growing at
    // ListSearchMaxLength but is still searched.
    if (tick - search.LastTick > ListSearchPause) search.Text.clear();
    search.LastTick = tick;
    if (search.Text.size() < ListSearchMaxLength) search.Text += ch;
    // Returns the first item starting with the prefix, ignoring case: typing b and then l quickly
    // on Apple, Banana, Blue gives "bl" and index 2.
    for (int i = 0; i < items.size(); ++i)
        if (items[i].startsWith(search.Text, Qt::CaseInsensitive)) return i;
    return -1;
}

int NextPickItem(const QStringList& items, const QString& text) {
    if (items.isEmpty()) return -1;
    const auto at = items.indexOf(text);
    // Cycles through the items: unknown text gives 0, and the last item wraps to 0.
    return at < 0 ? 0 : static_cast<int>((at + 1) % items.size());
}

}  // namespace yb
