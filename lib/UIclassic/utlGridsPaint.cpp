// Painting of the base grid: the three column and row bands, their grid lines, each cell
// through PaintCell, the focus rectangle, and the sizing and move lines drawn over the cells
// while a column or row is sized or moved.

#include "lib/UIclassic/utlGrids.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/win/Finally.h"

#include <QCoreApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include <exception>
#include <vector>

namespace yb {

namespace {

// Data-area grid lines are silver, switching to grey when the grid colour itself is silver so the
// lines stay visible; silver also colours the footer separator over the data columns.
const QColor kSilver(192, 192, 192);
const QColor kGrey(128, 128, 128);
// Centred on the cell edge: half is 2, so the strip runs from edge - 2 and is 5 pixels wide.
constexpr int kMoveLineWidth = 5;

}  // namespace

// One band of an axis: the pixels it covers and the cells it starts with.
struct TgaCustomGrid::TBand {
    int Start = 0;      // pixel of the first cell
    int End = 0;        // far edge of the band
    int FirstCell = 0;  // first cell of the band
    int EndCell = 0;    // one past its last cell
};

// Valid only during Paint: paintEvent sets canvas_ before painting and clears it afterwards.
QPainter& TgaCustomGrid::Canvas() const {
    YB_ASSERT(canvas_ != nullptr);
    return *canvas_;
}

// Every exception from Paint is caught here so none leaves the Qt event handler; the Finally
// resets painting_ on every path out of the block.
void TgaCustomGrid::paintEvent(QPaintEvent* event) {
    std::exception_ptr error;
    {
        QPainter painter(viewport());
        painting_ = true;
        const Finally paintDone([this] { painting_ = false; });
        canvas_ = &painter;
        try {
            Paint(painter, event->region());
        } catch (...) {
            error = std::current_exception();
        }
        // Cleared while the painter still exists, before the closing brace destroys it, so
        // Canvas() never hands out a destroyed painter.
        canvas_ = nullptr;
    }
    // A box opened inside a paint would paint the grid again: the failure ends this paint and
    // is handled once the paint event is over.
    if (error) {
        // Queued on the application object, so the handler runs on a later pass of the event loop,
        // after this paint has returned.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [error] { HandleException(error); },
            Qt::QueuedConnection);
    }
}

// --- Sizing and move lines --------------------------------------------------------------------

QRect TgaCustomGrid::SizingLineRect() const {
    // A 1-pixel vertical line at sizingPos_ down to the row axis's grid boundary; row sizing gives
    // a 1-pixel horizontal line across to the column boundary.
    if (gridState_ == gsColSizing)
        return Mirrored(QRect(sizingPos_, 0, 1, CalcRowAxis().GridBoundary));
    return Mirrored(QRect(0, sizingPos_, CalcColAxis().GridBoundary, 1));
}

QRect TgaCustomGrid::MoveLineRect() const {
    const bool columns = gridState_ == gsColMoving;
    const TgaAxisLayout axis = columns ? CalcColAxis() : CalcRowAxis();
    // An empty rect hides the line when movePos_ lies beyond one past the last fully visible cell,
    // or among the cells scrolled out between the fixed cells and the first grid cell.
    if (movePos_ > axis.LastFullVisibleCell + 1 ||
        (movePos_ >= axis.FixedCellCount && movePos_ < axis.FirstGridCell))
        return {};
    // Along the near edge when moving toward lower indexes, else along the far edge.
    int edge = static_cast<int>(AxisCellStart(axis, movePos_));
    // For example, with moveOrigin_ 3, a movePos_ of 5 puts the line on the far edge of cell 5,
    // while a movePos_ of 1 puts it on the near edge of cell 1.
    if (movePos_ >= moveOrigin_) edge += axis.GetExtent(movePos_);
    const int half = kMoveLineWidth / 2;
    // Column lines are mirrored; a row line spans the whole viewport width and is returned
    // unmirrored.
    if (columns) return Mirrored(QRect(edge - half, 0, kMoveLineWidth, viewport()->height()));
    return {0, edge - half, viewport()->width(), kMoveLineWidth};
}

void TgaCustomGrid::ShowLine(bool shown) {
    const bool sizing = gridState_ == gsRowSizing || gridState_ == gsColSizing;
    const bool moving = gridState_ == gsRowMoving || gridState_ == gsColMoving;
    // Outside sizing or moving, only the flag is cleared and nothing is invalidated.
    if (!sizing && !moving) {
        lineShown_ = false;
        return;
    }
    // The strip comes from the current sizingPos_ or movePos_, so the line has to be hidden before
    // that position changes; otherwise the old strip is never repainted and the line stays on
    // screen.
    lineShown_ = shown;
    // The line is drawn over the cells by the paint; repainting its strip erases it.
    InvalidateScreen(sizing ? SizingLineRect() : MoveLineRect());
}

void TgaCustomGrid::DrawLineOverlays(QPainter& painter) const {
    if (!lineShown_) return;
    const bool sizing = gridState_ == gsRowSizing || gridState_ == gsColSizing;
    const bool moving = gridState_ == gsRowMoving || gridState_ == gsColMoving;
    if (!sizing && !moving) return;
    const QRect line = sizing ? SizingLineRect() : MoveLineRect();
    if (line.isEmpty()) return;
    // A dotted line that inverts what lies beneath.
    painter.save();
    // Drawn last over the finished cells, so the XOR inverts their final pixels.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(line, QBrush(Qt::white, Qt::Dense4Pattern));
    painter.restore();
}

// --- Painting ---------------------------------------------------------------------------------

void TgaCustomGrid::Paint(QPainter& painter, const QRegion& clip) {
    // Both layouts are computed once per paint and passed down to DrawLines.
    const TgaAxisLayout cols = CalcColAxis();
    const TgaAxisLayout rows = CalcRowAxis();
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Three bands per axis: cells 0 to FirstFrozenCell, then the frozen cells up to
    // FixedCellCount, then the scrolling cells from FirstGridCell. Only the column bands subtract
    // colOffset_ from FixedBoundary.
    const TBand colBands[3] = {{0, cols.FixedBandBoundary, 0, cols.FirstFrozenCell},
                               {cols.FixedBandBoundary, cols.FixedBoundary - colOffset_,
                                cols.FirstFrozenCell, cols.FixedCellCount},
                               {cols.FixedBoundary - colOffset_, cols.GridBoundary,
                                cols.FirstGridCell, cols.GridCellCount}};
    const TBand rowBands[3] = {
        {0, rows.FixedBandBoundary, 0, rows.FirstFrozenCell},
        {rows.FixedBandBoundary, rows.FixedBoundary, rows.FirstFrozenCell, rows.FixedCellCount},
        {rows.FixedBoundary, rows.GridBoundary, rows.FirstGridCell, rows.GridCellCount}};

    // The lines are drawn into the gaps between cells; an area counts as a title area when it lies
    // in the first band of either axis.
    if (cols.EffectiveLineWidth > 0 || rows.EffectiveLineWidth > 0) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                DrawLines(painter, colBands[c], rowBands[r], c == 0 || r == 0, cols, rows);
        // Frozen columns get a 3-pixel black bar beginning one pixel left of FixedBoundary and
        // running down the data rows.
        if (frozenCols_ > 0)
            painter.fillRect(Mirrored(QRect(cols.FixedBoundary - 1, rows.FixedBoundary, 3,
                                            rows.GridBoundary - rows.FixedBoundary)),
                             Qt::black);
    }

    // Title bands first, then the data areas.
    const std::pair<int, int> fixedAreas[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}};
    // Title areas are the first band of either axis, drawn with gddFixed and fixedColor_; the
    // remaining four areas are data, drawn with no base state and color_.
    for (auto [c, r] : fixedAreas)
        DrawCells(painter, clip, colBands[c], rowBands[r], gddFixed, fixedColor_);
    const std::pair<int, int> dataAreas[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    for (auto [c, r] : dataAreas)
        DrawCells(painter, clip, colBands[c], rowBands[r], {}, color_);

    if (footerVisible_) {
        const int height = viewport()->height();
        // The footer band sits at the bottom of the viewport with the height of row -1, and its
        // cell range -1 to 0 covers exactly that row.
        const TBand footer{height - GetRowHeight(-1), height, -1, 0};
        if (cols.EffectiveLineWidth > 0) {
            for (int c = 0; c < 3; ++c)
                DrawLines(painter, colBands[c], footer, c == 0, cols, rows);
        }
        DrawCells(painter, clip, colBands[0], footer, gddFixed | gddFooter, fixedColor_);
        DrawCells(painter, clip, colBands[1], footer, gddFooter, footerColor_);
        DrawCells(painter, clip, colBands[2], footer, gddFooter, footerColor_);
        // The separator along the top of the footer: black over the fixed columns.
        if (gridLineWidth_ > 0) {
            // The separator occupies the gridLineWidth_ pixels directly above the footer band.
            const int top = footer.Start - gridLineWidth_;
            painter.fillRect(Mirrored(QRect(0, top, cols.FixedBoundary, gridLineWidth_)),
                             Qt::black);
            painter.fillRect(
                Mirrored(QRect(cols.FixedBoundary, top, viewport()->width() - cols.FixedBoundary,
                               gridLineWidth_)),
                kSilver);
        }
    }

    // With row selection, the focus frame is drawn once around the whole selection, after all the
    // cells.
    if (options_.testFlag(goRowSelect) && defaultDrawing_ && HasInputFocus())
        DrawFocusRect(painter, ScreenRect(Selection(), false));

    const int width = viewport()->width();
    // Space to the right of the last column and below the last row is filled with the grid colour,
    // stopping above the footer separator when the footer is shown.
    const int bottom = footerVisible_ ? rows.GridExtent - gridLineWidth_ : viewport()->height();
    if (cols.GridBoundary < width)
        painter.fillRect(
            Mirrored(QRect(cols.GridBoundary, 0, width - cols.GridBoundary, rows.GridBoundary)),
            color_);
    if (rows.GridBoundary < bottom)
        painter.fillRect(Mirrored(QRect(0, rows.GridBoundary, width, bottom - rows.GridBoundary)),
                         color_);
    // Overlays come last so that the XOR line inverts the finished picture.
    DrawLineOverlays(painter);
}

void TgaCustomGrid::DrawLines(QPainter& painter, const TBand& cols, const TBand& rows,
                              bool fixedArea, const TgaAxisLayout& colAxis,
                              const TgaAxisLayout& rowAxis) const {
    const QRect area(cols.Start, rows.Start, cols.End - cols.Start, rows.End - rows.Start);
    if (area.isEmpty()) return;
    // Title areas are governed by the goFixed* options, data areas by the plain line options.
    const bool vertOn = options_.testFlag(fixedArea ? goFixedVertLine : goVertLine);
    const bool horzOn = options_.testFlag(fixedArea ? goFixedHorzLine : goHorzLine);
    const QColor dataLine = color_ == kSilver ? kGrey : kSilver;
    const QColor onColor = fixedArea ? QColor(Qt::black) : dataLine;
    // A disabled line is still filled, in the band's background colour, so it overwrites what was
    // there.
    const QColor offColor = fixedArea ? fixedColor_ : color_;

    auto pass = [&](bool vertical) {
        const TgaAxisLayout& axis = vertical ? colAxis : rowAxis;
        const TBand& band = vertical ? cols : rows;
        const int lw = axis.EffectiveLineWidth;
        if (lw <= 0) return;
        std::vector<QRect> lines;
        std::vector<QRect> gaps;  // lines of cells without extent stay in the grid colour
        int pos = band.Start;
        // Stops as soon as a line would start at or beyond the band's far edge, so no line is
        // drawn past the band.
        for (int i = band.FirstCell; i < band.EndCell && pos < band.End; ++i) {
            const int extent = axis.GetExtent(i);
            const int line = pos + extent;
            if (line >= band.End) break;
            const QRect r = vertical ? QRect(line, area.top(), lw, area.height())
                                     : QRect(area.left(), line, area.width(), lw);
            (extent > 0 ? lines : gaps).push_back(Mirrored(r));
            pos = line + lw;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush((vertical ? vertOn : horzOn) ? onColor : offColor);
        painter.drawRects(lines.data(), static_cast<int>(lines.size()));
        if (!gaps.empty()) {
            painter.setBrush(color_);
            painter.drawRects(gaps.data(), static_cast<int>(gaps.size()));
        }
    };
    // Both passes always run. When horizontal lines are enabled they are drawn second and win at
    // crossings; when they are disabled they are drawn first and the vertical lines cover the
    // crossings.
    pass(horzOn);
    pass(!horzOn);
}

void TgaCustomGrid::DrawCells(QPainter& painter, const QRegion& clip, const TBand& cols,
                              const TBand& rows, TgaGridDrawState baseState, const QColor& color) {
    // These widths are the steps between cells and must match the spacing DrawLines uses.
    const int colLw = LineWidthFor(goFixedVertLine, goVertLine);
    const int rowLw = LineWidthFor(goFixedHorzLine, goHorzLine);
    const TgaCellRange sel = Selection();
    const bool focused = HasInputFocus();
    const bool editing = options_.testFlag(goEditing) && editorMode_;
    const QPalette& pal = palette();
    int y = rows.Start;
    for (int r = rows.FirstCell; r < rows.EndCell && y < rows.End; ++r) {
        const int height = GetRowHeight(r);
        int x = cols.Start;
        for (int c = cols.FirstCell; c < cols.EndCell && x < cols.End; ++c) {
            const int width = GetColumnWidth(c);
            const QRect cell(x, y, width, height);
            // x advances before the skip tests, so skipped cells still keep their space.
            x += width + colLw;
            const QRect rect = Mirrored(cell);
            // Cells of zero width, and cells outside the clip region, are neither erased nor
            // painted.
            if (width <= 0 || !clip.intersects(rect)) continue;
            TgaGridDrawState state = baseState;
            const bool isFocused = focused && c == current_.X && r == current_.Y;
            if (isFocused) state |= gddFocused;
            const bool selected =
                c >= sel.Left && c <= sel.Right && r >= sel.Top && r <= sel.Bottom;
            if (selected) state |= gddSelected;
            // The editor covers the current cell.
            if (isFocused && editing) continue;
            if (defaultDrawing_) {
                if (painter.font() != font()) painter.setFont(font());
                // Selected cells are highlighted, except the focused cell, which is highlighted
                // only under goDrawFocusSelected or goRowSelect.
                const bool highlighted =
                    selected && (!isFocused || options_.testFlag(goDrawFocusSelected) ||
                                 options_.testFlag(goRowSelect));
                painter.fillRect(rect, highlighted ? pal.color(QPalette::Highlight) : color);
                const QColor& text =
                    pal.color(highlighted ? QPalette::HighlightedText : QPalette::Text);
                // The pen is replaced only when it differs from a solid 1-pixel pen in the text
                // colour.
                if (painter.pen().style() != Qt::SolidLine || painter.pen().color() != text ||
                    painter.pen().widthF() != 1.0)
                    painter.setPen(text);
            } else {
                // The cell starts erased to the grid colour; the subclass paints the rest.
                painter.fillRect(rect, color_);
            }
            PaintCell(c, r, rect, state);
            // Cells painted by a subclass get no bevel and no focus frame.
            if (!defaultDrawing_) continue;
            // Fixed cells get a bevel, dark on the right and bottom and light on the left and top.
            // When a line option is off, the cell rect is extended over that line's width so the
            // bevel covers it.
            if (state.testFlag(gddFixed)) {
                const bool vert = options_.testFlag(goFixedVertLine);
                const bool horz = options_.testFlag(goFixedHorzLine);
                QRect t = cell;
                if (!vert) t.setRight(t.right() + colLw);
                if (!horz) t.setBottom(t.bottom() + rowLw);
                const QColor dark = pal.color(QPalette::Dark);
                const QColor light = pal.color(QPalette::Light);
                if (vert)
                    painter.fillRect(Mirrored(QRect(t.right(), t.top(), 1, t.height())), dark);
                if (horz)
                    painter.fillRect(Mirrored(QRect(t.left(), t.bottom(), t.width(), 1)), dark);
                if (vert)
                    painter.fillRect(Mirrored(QRect(t.left(), t.top(), 1, t.height())), light);
                if (horz) painter.fillRect(Mirrored(QRect(t.left(), t.top(), t.width(), 1)), light);
            }
            // The per-cell frame is skipped under row selection, where Paint frames the whole
            // selection, and in columns whose editor is always shown.
            if (isFocused && !options_.testFlag(goRowSelect) &&
                !(options_.testFlag(goEditing) && IsEditorAlwaysShown(c)))
                DrawFocusRect(painter, rect);
        }
        y += height + rowLw;
    }
}

void TgaCustomGrid::DrawFocusRect(QPainter& painter, const QRect& rect) const {
    if (rect.isEmpty()) return;
    // A dotted frame that inverts what lies beneath, as the platform's focus rectangle.
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white, 0);
    // Alternating 1-pixel dashes and gaps of the cosmetic pen.
    pen.setDashPattern({1.0, 1.0});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one pixel because a rectangle drawn with a 1-pixel pen extends one pixel past its
    // right and bottom, so the frame stays inside rect.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

}  // namespace yb
