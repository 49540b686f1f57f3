// Geometry of the base grid: where cells lie on the viewport (over the axis layouts of
// core/utlGridGeometry.h), the column widths and row heights, which screen areas a change
// repaints, and scrolling: the top-left cell, the scroll bars and their ranges, resizing.

#include "lib/UIclassic/utlGrids.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/win/Finally.h"

#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>

namespace yb {

namespace {

// An empty TgaRect becomes a null QRect; otherwise width and height are Right minus Left and
// Bottom minus Top. For example, Left 10, Right 50, Top 5 and Bottom 25 give a rect at (10, 5) of
// size 40 by 20.
QRect ToQRect(const TgaRect& r) {
    if (r.IsEmpty()) return {};
    return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

}  // namespace

// --- Geometry ---------------------------------------------------------------------------------

int TgaCustomGrid::LineWidthFor(TgaGridOptions fixedOption, TgaGridOptions dataOption) const {
    // Both the fixed and the data line option feed one width for the axis: if either is set, the
    // axis layout counts gridLineWidth_ between cells, and if neither is set it counts no gap at
    // all.
    return (options_ & (fixedOption | dataOption)) ? gridLineWidth_ : 0;
}

// The footer's height comes from GetRowHeight(-1) and is cut from the bottom only while it is
// shown. For example, a 300 px viewport with a 20 px footer leaves 280 px for rows.
int TgaCustomGrid::RowGridExtent() const {
    const int height = viewport()->height();
    return footerVisible_ ? height - GetRowHeight(-1) : height;
}

// Columns are laid out from the first scrolling column topLeft_.X across the whole viewport width.
// Widths are read through the callback, so custom widths in colWidths_ are used as soon as they
// are set.
TgaAxisLayout TgaCustomGrid::CalcColAxis() const {
    return CalcAxisLayout({LineWidthFor(goFixedVertLine, goVertLine), fixedCols_, frozenCols_,
                           topLeft_.X, colCount_, viewport()->width(),
                           [this](int i) { return GetColumnWidth(i); }});
}

// Rows get RowGridExtent rather than the viewport height, so the footer strip is never counted as
// room for rows.
TgaAxisLayout TgaCustomGrid::CalcRowAxis() const {
    return CalcAxisLayout({LineWidthFor(goFixedHorzLine, goHorzLine), fixedRows_, frozenRows_,
                           topLeft_.Y, rowCount_, RowGridExtent(),
                           [this](int i) { return GetRowHeight(i); }});
}

// In right-to-left mode x is reflected about the viewport width. For example, x 10 and width 30 in
// a 200 px viewport become x 160; empty rects come back as they are.
QRect TgaCustomGrid::Mirrored(const QRect& rect) const {
    if (!isRightToLeft() || rect.isEmpty()) return rect;
    return {viewport()->width() - rect.x() - rect.width(), rect.y(), rect.width(), rect.height()};
}

QRect TgaCustomGrid::ScreenRect(const TgaCellRange& range, bool includeLine) const {
    // A range with Top and Bottom both -1 addresses the footer. Its columns are laid out as usual,
    // but the strip is pinned to the viewport bottom and mirrored here, while CellRangeRect gets
    // the right-to-left flag passed in itself.
    if (range.Top == -1 && range.Bottom == -1) {
        if (!footerVisible_) return {};
        int left = 0, right = 0;
        // There is no footer rect when the footer is hidden or when AxisSpan reports that the
        // columns lie off screen.
        if (!AxisSpan(CalcColAxis(), range.Left, range.Right, includeLine, left, right)) return {};
        const int height = viewport()->height();
        return Mirrored(QRect(left, height - GetRowHeight(-1), right - left, GetRowHeight(-1)));
    }
    // includeLine decides whether the grid lines that border the range are counted into the rect.
    return ToQRect(CellRangeRect(CalcColAxis(), CalcRowAxis(), range, includeLine, isRightToLeft(),
                                 viewport()->width()));
}

QRect TgaCustomGrid::GetCellRect(int column, int row) const {
    // The cell's own area without its grid lines; this is where the in-place editor is placed.
    return ScreenRect({column, row, column, row}, false);
}

TgaCoord TgaCustomGrid::MouseCoord(int x, int y) const {
    // CellAtPoint gets the right-to-left flag and the viewport width, so the x is mirrored there
    // rather than here.
    return CellAtPoint(CalcColAxis(), CalcRowAxis(), x, y, isRightToLeft(), viewport()->width());
}

// --- Sizes ------------------------------------------------------------------------------------

void TgaCustomGrid::SetDefaultRowHeight(int value) {
    // A new default drops every per-row height, so all rows take the new value, including rows
    // that were sized by hand.
    if (value == defaultRowHeight_) return;
    rowHeights_.Clear();
    defaultRowHeight_ = value;
    RowHeightsChanged();
    InvalidateGrid();
}

void TgaCustomGrid::SetColWidth(int index, int value) {
    // Per-column storage is created on the first width set, with every entry filled with
    // defaultColWidth_. The columns that are not set keep reading the default.
    if (index < 0 || index >= colCount_) InvalidGridOp(SGridIndexOutOfRange());
    if (!colWidths_.Present()) colWidths_.Create(colCount_, defaultColWidth_);
    // Setting a width to its current value is a no-op and requests no repaint.
    if (colWidths_[index] == value) return;
    InvalidateGrid();
    colWidths_.Set(index, value);
    // The change is announced only after the new width is stored.
    ColumnWidthsChanged();
}

void TgaCustomGrid::SetRowHeight(int index, int value) {
    if (index < 0 || index >= rowCount_) InvalidGridOp(SGridIndexOutOfRange());
    if (!rowHeights_.Present()) rowHeights_.Create(rowCount_, defaultRowHeight_);
    if (rowHeights_[index] == value) return;
    InvalidateGrid();
    rowHeights_.Set(index, value);
    RowHeightsChanged();
}

std::optional<QList<int>> TgaCustomGrid::WriteColWidths() const {
    // Nothing is written unless saving extents is enabled and some width was set. Otherwise the
    // list holds one width per column, read through GetColumnWidth.
    if (!saveExtents_ || !colWidths_.Present()) return std::nullopt;
    QList<int> widths;
    widths.reserve(colCount_);
    for (int i = 0; i < colCount_; ++i)
        widths.append(GetColumnWidth(i));
    return widths;
}

void TgaCustomGrid::ReadColWidths(const QList<int>& widths) {
    // Entries past colCount_ are ignored, and a shorter list leaves the remaining columns as they
    // are. Each value goes through SetColWidth, so equal widths cost nothing.
    for (int i = 0; i < widths.size() && i < colCount_; ++i)
        SetColWidth(i, widths[i]);
}

std::optional<QList<int>> TgaCustomGrid::WriteRowHeights() const {
    // This mirrors WriteColWidths: it returns nothing unless saving is on and some row height was
    // set, and otherwise one height per row.
    if (!saveExtents_ || !rowHeights_.Present()) return std::nullopt;
    QList<int> heights;
    heights.reserve(rowCount_);
    for (int i = 0; i < rowCount_; ++i)
        heights.append(GetRowHeight(i));
    return heights;
}

// --- Invalidation -----------------------------------------------------------------------------

void TgaCustomGrid::InvalidateScreen(const QRect& rect) {
    // Repaints asked for while painting would only paint again what is being painted.
    if (painting_ || rect.isEmpty()) return;
    // The update is only queued, so several invalidations before the next paint merge into one
    // repaint.
    viewport()->update(rect);
}

void TgaCustomGrid::InvalidateCell(int column, int row) {
    InvalidateRect({column, row, column, row});
}

void TgaCustomGrid::InvalidateCol(int column) {
    // The row range 0..rowCount_-1 does not reach the footer, which is addressed by Top -1, so the
    // column's footer cell is repainted separately.
    InvalidateRect({column, 0, column, rowCount_ - 1});
    if (footerVisible_) InvalidateScreen(ScreenRect({column, -1, column, -1}, true));
}

void TgaCustomGrid::InvalidateRow(int row) {
    InvalidateRect({0, row, colCount_ - 1, row});
}

void TgaCustomGrid::InvalidateRect(const TgaCellRange& range) {
    // Grid lines are included so that borders around the range are redrawn too.
    InvalidateScreen(ScreenRect(range, true));
}

void TgaCustomGrid::InvalidateFooter() {
    if (!footerVisible_) return;
    const int height = viewport()->height();
    // The whole footer strip is repainted across the full width, whatever the columns are.
    InvalidateScreen(QRect(0, height - GetRowHeight(-1), viewport()->width(), GetRowHeight(-1)));
}

void TgaCustomGrid::InvalidateGrid() {
    if (!painting_) viewport()->update();
}

// --- Scrolling --------------------------------------------------------------------------------

void TgaCustomGrid::SetTopLeft(int column, int row) {
    // The old corner is kept so that ScrollMoved can shift the pixels that are already painted
    // instead of repainting everything.
    if (column == topLeft_.X && row == topLeft_.Y) return;
    const TgaCoord old = topLeft_;
    topLeft_ = {column, row};
    ScrollMoved(old);
}

void TgaCustomGrid::ScrollIntoView(TgaCoord cell) {
    const TgaAxisLayout cols = CalcColAxis();
    const TgaAxisLayout rows = CalcRowAxis();
    // Each axis gets the first cell that brings the cell into view; if neither changes, nothing
    // scrolls.
    const TgaCoord target{ScrollIntoViewTarget(cols, cell.X), ScrollIntoViewTarget(rows, cell.Y)};
    if (target == topLeft_) return;
    const TgaCoord old = topLeft_;
    topLeft_ = target;
    ScrollMoved(old);
}

void TgaCustomGrid::ScrollMoved(TgaCoord oldTopLeft) {
    // The bars are synced first. Then the pixel distance between the old and the new first cell is
    // measured within the scrolling area, which is the extent minus the fixed boundary.
    UpdateScrollPos();
    const TgaAxisLayout cols = CalcColAxis();
    const TgaAxisLayout rows = CalcRowAxis();
    const int colArea = cols.GridExtent - cols.FixedBoundary;
    const int rowArea = rows.GridExtent - rows.FixedBoundary;
    const int dx = ScrollDistance(cols, oldTopLeft.X, topLeft_.X, colArea);
    const int dy = ScrollDistance(rows, oldTopLeft.Y, topLeft_.Y, rowArea);
    // A distance larger than the scrolling area leaves no painted pixels to reuse, so the whole
    // grid is repainted.
    if (dx > colArea || dy > rowArea) {
        InvalidateGrid();
    } else if (!painting_) {
        // Moving the top-left cell forward shifts the content toward the origin, which gives a
        // negative step. Right-to-left mode flips the horizontal direction.
        int sx = topLeft_.X > oldTopLeft.X ? -dx : dx;
        const int sy = topLeft_.Y > oldTopLeft.Y ? -dy : dy;
        if (isRightToLeft()) sx = -sx;
        const int width = viewport()->width();
        const int bottom = rows.GridExtent;
        QWidget* port = viewport();
        // Vertical scrolling moves three blocks: the fixed header rows scroll only sideways, the
        // fixed columns only up and down, and the data area both ways. The fixed corner and the
        // footer below rows.GridExtent stay in place.
        if (sy != 0) {
            if (sx != 0)
                port->scroll(sx, 0,
                             Mirrored(QRect(cols.FixedBoundary, 0, width - cols.FixedBoundary,
                                            rows.FixedBoundary)));
            port->scroll(0, sy,
                         Mirrored(QRect(0, rows.FixedBoundary, cols.FixedBoundary,
                                        bottom - rows.FixedBoundary)));
            port->scroll(sx, sy,
                         Mirrored(QRect(cols.FixedBoundary, rows.FixedBoundary,
                                        width - cols.FixedBoundary, bottom - rows.FixedBoundary)));
        } else if (sx != 0) {
            // A purely horizontal scroll moves everything right of the fixed columns over the full
            // height, including the fixed rows and the footer.
            port->scroll(
                sx, 0,
                Mirrored(QRect(cols.FixedBoundary, 0, width - cols.FixedBoundary, port->height())));
        }
    }
    // With goRowSelect the selection is repainted after every move.
    if (options_.testFlag(goRowSelect)) InvalidateRect(Selection());
    // The footer is repainted because the vertical scrolls above exclude it.
    InvalidateFooter();
    ScrollPositionChanged();
}

int TgaCustomGrid::LargestColOffset(int clientWidth) const {
    // A single column scrolls by pixels, and its largest offset is how far it overflows the
    // client. For example, a 500 px column in a 300 px client gives 200; the value is 0 when it
    // fits.
    return std::max(0, GetColumnWidth(0) - clientWidth);
}

void TgaCustomGrid::UpdateScrollPos() {
    // With a single column the horizontal bar holds the pixel offset. Otherwise it holds the first
    // scrolling column mapped between fixedCols_ and LargestFirstCell.
    if (scrollBars_ == ssNone) return;
    if (colCount_ == 1)
        horizontalScrollBar()->setValue(colOffset_);
    else
        horizontalScrollBar()->setValue(
            ScrollBarPosition(topLeft_.X, fixedCols_, LargestFirstCell(CalcColAxis())));
    // A vertical bar the grid does not allow is its owner's (the data grid's view sets it).
    if (scrollBars_ == ssVertical || scrollBars_ == ssBoth)
        verticalScrollBar()->setValue(
            ScrollBarPosition(topLeft_.Y, fixedRows_, LargestFirstCell(CalcRowAxis())));
}

void TgaCustomGrid::UpdateScrollRange() {
    // Nothing happens while the grid is hidden (showEvent runs this again) or while a range update
    // is already in progress.
    if (scrollBars_ == ssNone || !isVisible() || updatingRange_) return;
    // Setting a range shows or hides a bar, which resizes the viewport and comes back here.
    updatingRange_ = true;
    // The guard flag is reset even if something below throws, so later range updates are not
    // blocked.
    const Finally rangeDone([this] { updatingRange_ = false; });
    const TgaCoord old = topLeft_;
    const bool hAllowed = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    const bool vAllowed = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    QScrollBar* hBar = horizontalScrollBar();
    QScrollBar* vBar = verticalScrollBar();
    // The client as if no bar were shown.
    int width = viewport()->width() + (vBar->isVisible() ? vBar->width() : 0);
    int height = viewport()->height() + (hBar->isVisible() ? hBar->height() : 0);
    // The size hint gives the thickness of a bar that is not shown yet.
    const int vThickness = vBar->sizeHint().width();
    const int hThickness = hBar->sizeHint().height();
    const int footer = footerVisible_ ? GetRowHeight(-1) : 0;

    // This lays out the columns for a trial client width without touching the viewport.
    auto colAxisFor = [&](int clientWidth) {
        return CalcAxisLayout({LineWidthFor(goFixedVertLine, goVertLine), fixedCols_, frozenCols_,
                               topLeft_.X, colCount_, clientWidth,
                               [this](int i) { return GetColumnWidth(i); }});
    };
    // This reports whether a horizontal bar is needed at that width and sets its maximum. A single
    // column needs one when it overflows; otherwise the bar is needed when the largest first cell
    // lies past fixedCols_.
    auto columnRange = [&](int clientWidth, int& largest) {
        if (colCount_ == 1) {
            largest = LargestColOffset(clientWidth);
            return largest > 0;
        }
        largest = LargestFirstCell(colAxisFor(clientWidth));
        return largest > fixedCols_;
    };
    int maxCol = 0;
    // The horizontal bar is decided first, and if it is needed it takes height from the rows. If a
    // vertical bar is then needed it takes width, and the horizontal need is checked again. For
    // example, columns that fit 400 px exactly overflow once a 16 px vertical bar leaves 384.
    bool needH = hAllowed && columnRange(width, maxCol);
    if (needH) height -= hThickness;
    const TgaAxisLayout rows = CalcAxisLayout(
        {LineWidthFor(goFixedHorzLine, goHorzLine), fixedRows_, frozenRows_, topLeft_.Y, rowCount_,
         height - footer, [this](int i) { return GetRowHeight(i); }});
    const int maxRow = LargestFirstCell(rows);
    const bool needV = vAllowed && maxRow > fixedRows_;
    if (needV) {
        width -= vThickness;
        needH = hAllowed && columnRange(width, maxCol);
    }

    if (colCount_ == 1) {
        // In pixel mode the range is the overflow. One step is the width of a '0' in the grid
        // font, and one page is the room right of the fixed columns.
        hBar->setRange(0, needH ? maxCol : 0);
        hBar->setSingleStep(QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')));
        hBar->setPageStep(std::max(1, width - CalcColAxis().FixedBoundary));
        // The offset is clamped to the new maximum, for example after the column has become
        // narrower.
        colOffset_ = std::min(colOffset_, maxCol);
    } else {
        // Cell mode uses a fixed scale up to ScrollBarMax. The first column is pulled back when it
        // lies past the new largest first cell, but never below fixedCols_.
        hBar->setRange(0, needH ? ScrollBarMax : 0);
        if (topLeft_.X > maxCol) topLeft_.X = std::max(maxCol, fixedCols_);
    }
    // The vertical range is set only when the grid owns that bar; the row clamp below applies
    // either way.
    if (vAllowed) vBar->setRange(0, needV ? ScrollBarMax : 0);
    if (topLeft_.Y > maxRow) topLeft_.Y = std::max(maxRow, fixedRows_);
    UpdateScrollPos();
    // When clamping moved the corner, ScrollMoved shifts or repaints the content to match.
    if (!(topLeft_ == old)) ScrollMoved(old);
}

void TgaCustomGrid::ScrollColumnOffset(int offset) {
    if (offset == colOffset_) return;
    // delta is positive when the offset shrinks, which moves the content right, toward its start;
    // right-to-left mode flips the direction.
    const int delta = colOffset_ - offset;
    colOffset_ = offset;
    const TgaAxisLayout cols = CalcColAxis();
    if (!painting_)
        viewport()->scroll(
            isRightToLeft() ? -delta : delta, 0,
            Mirrored(QRect(cols.FixedBoundary, 0, viewport()->width() - cols.FixedBoundary,
                           viewport()->height())));
    // Column 0's fixed rows are repainted as well.
    InvalidateRect({0, 0, 0, fixedRows_ - 1});
    UpdateScrollPos();
}

void TgaCustomGrid::ScrollBy(Qt::Orientation axis, TgaScrollCode code, int position) {
    // A scroll request takes the focus when the grid is visible, enabled, accepts tab focus and
    // does not have the focus yet.
    if (isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus) != 0 && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    const bool tracking = options_.testFlag(goThumbTracking);
    // For a single column, one line is the width of a '0' in the grid font and one page is the
    // room right of the fixed columns.
    if (axis == Qt::Horizontal && colCount_ == 1) {
        const TgaAxisLayout cols = CalcColAxis();
        const int space = viewport()->width() - cols.FixedBoundary;
        ScrollColumnOffset(PixelScrollTarget(
            code, position, colOffset_, LargestColOffset(viewport()->width()),
            QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')), space, tracking));
        return;
    }
    const TgaAxisLayout layout = axis == Qt::Horizontal ? CalcColAxis() : CalcRowAxis();
    // Otherwise the code and the position become a new first scrolling cell on the chosen axis,
    // clamped by LargestFirstCell.
    const int target = ScrollTarget(layout, code, position, LargestFirstCell(layout), tracking);
    if (axis == Qt::Horizontal)
        SetTopLeft(target, topLeft_.Y);
    else
        SetTopLeft(topLeft_.X, target);
}

void TgaCustomGrid::OnBarAction(QScrollBar* bar, Qt::Orientation axis, int action) {
    RunGuarded([&] {
        // Slider actions that are not listed stay as scEndScroll. A SliderMove while the thumb is
        // held counts as tracking; without a held thumb it counts as a jump to the position.
        TgaScrollCode code = scEndScroll;
        switch (action) {
            case QAbstractSlider::SliderSingleStepAdd:
                code = scLineDown;
                break;
            case QAbstractSlider::SliderSingleStepSub:
                code = scLineUp;
                break;
            case QAbstractSlider::SliderPageStepAdd:
                code = scPageDown;
                break;
            case QAbstractSlider::SliderPageStepSub:
                code = scPageUp;
                break;
            case QAbstractSlider::SliderToMinimum:
                code = scTop;
                break;
            case QAbstractSlider::SliderToMaximum:
                code = scBottom;
                break;
            case QAbstractSlider::SliderMove:
                code = bar->isSliderDown() ? scTrack : scPosition;
                break;
            default:
                break;
        }
        // A dragged thumb stays where the mouse has it until the grid follows it.
        if (code == scTrack && !options_.testFlag(goThumbTracking)) return;
        ScrollBy(axis, code, bar->sliderPosition());
    });
    // The bar shows the grid's position, whatever the action would have made of it.
    if (axis == Qt::Horizontal && colCount_ == 1)
        bar->setSliderPosition(colOffset_);
    else if (!(action == QAbstractSlider::SliderMove && bar->isSliderDown() &&
               !options_.testFlag(goThumbTracking)))
        bar->setSliderPosition(bar->value());
}

// The default implementation would shift the viewport pixels a second time on each bar change.
void TgaCustomGrid::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The grid scrolls itself in ScrollMoved.
}

// --- Resizing ---------------------------------------------------------------------------------

void TgaCustomGrid::resizeEvent(QResizeEvent* event) {
    // The base class handles the event first. New ranges follow the new size, and in right-to-left
    // mode, or with the bottom-anchored footer, painted positions move with the size, so
    // everything is repainted.
    QAbstractScrollArea::resizeEvent(event);
    RunGuarded([&] {
        UpdateScrollRange();
        if (isRightToLeft() || footerVisible_) InvalidateGrid();
    });
}

void TgaCustomGrid::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    // Ranges are skipped while the grid is hidden, so they are computed when it is shown.
    RunGuarded([&] { UpdateScrollRange(); });
}

}  // namespace yb
