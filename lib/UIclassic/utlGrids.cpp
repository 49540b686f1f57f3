// The base grid's state: construction, the overridable defaults, the properties, the
// column and row counts and the current cell. Its geometry and scrolling are in
// utlGridsGeometry.cpp, its painting in utlGridsPaint.cpp, and keys, mouse, focus and the
// in-place editor in utlGridsInteract.cpp.

#include "lib/UIclassic/utlGrids.h"

#include "lib/UIclassic/utlEditer.h"
#include "platform/ui/ExceptionGuard.h"

#include <QApplication>
#include <QPalette>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <utility>

namespace yb {

// Everything a count change may alter, kept to undo a failed one.
struct TgaCustomGrid::TSnapshot {
    int ColCount = 0, RowCount = 0, FixedCols = 0, FixedRows = 0, FrozenCols = 0;
    TgaCoord Current, Anchor, TopLeft;
    TgaExtents ColWidths, RowHeights, TabStops;
};

// The fixed band starts with the palette's button colour and the data area with its base colour;
// SetFixedColor and SetColor replace them later.
TgaCustomGrid::TgaCustomGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    fixedColor_ = palette().color(QPalette::Button);
    color_ = palette().color(QPalette::Base);
    // Every pixel is painted each time; the backing store is the double buffer.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // Each bar starts with an empty range and no tracking; SetOptions turns tracking on with
    // goThumbTracking. Every bar action goes to OnBarAction along with the bar and its axis.
    for (auto [bar, axis] : {std::pair{horizontalScrollBar(), Qt::Horizontal},
                             std::pair{verticalScrollBar(), Qt::Vertical}}) {
        bar->setRange(0, 0);
        // Without tracking, a dragged thumb changes the bar's value only when it is released.
        bar->setTracking(false);
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, bar = bar, axis = axis](int action) { OnBarAction(bar, axis, action); });
    }
    // The cursor follows the sizing lines under the mouse.
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    // With the defaults this is 5 × 64 by 5 × 18, or 320 by 90 pixels.
    resize(colCount_ * defaultColWidth_, rowCount_ * defaultRowHeight_);
    // With one fixed column and one fixed row, the top-left, current and anchor cells all start at
    // (1, 1).
    InitializeCells();
    // The connection is made only when an application object exists. Each focus change then runs
    // FocusChanged under RunGuarded.
    if (qApp != nullptr)
        focusConnection_ = connect(
            qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { RunGuarded([&] { FocusChanged(old, now); }); });
}

TgaCustomGrid::~TgaCustomGrid() {
    // Nothing calls back into a grid that is going: the view answers as the null view and
    // the editor goes first, writing nothing back.
    destroying_ = true;
    // Disconnecting before the editor is reset keeps focus changes caused by its destruction away
    // from FocusChanged.
    disconnect(focusConnection_);
    // Only a view of the library's own view type is released; any other view is just dropped with
    // view_.
    if (auto view = std::dynamic_pointer_cast<TgaCustomGridView>(view_)) view->ReleaseGrid();
    editor_.reset();
}

// --- Overridable operations -------------------------------------------------------------------

bool TgaCustomGrid::IsEditorAlwaysShown(int /*column*/) {
    // By default every column gives the same answer, taken from goAlwaysShowEditor.
    return options_.testFlag(goAlwaysShowEditor);
}

TgaSizingInfo TgaCustomGrid::HitTestSizing(int x, int y, const TgaAxisLayout& cols,
                                           const TgaAxisLayout& rows) {
    // In right-to-left layout, x is mirrored so the hit test works in left-to-right terms; with a
    // 300-pixel viewport, x = 10 becomes 289.
    if (isRightToLeft()) x = viewport()->width() - 1 - x;
    const TgaSizingHit hit = HitTestSizingAt(cols, rows, x, y, options_.testFlag(goRowSizing),
                                             options_.testFlag(goColSizing));
    // A hit on either axis becomes the matching sizing gesture; no hit gives the default answer,
    // gsNormal with index -1.
    switch (hit.Axis) {
        case TgaSizingHit::Columns:
            return {gsColSizing, hit.Index, hit.Position, hit.Offset};
        case TgaSizingHit::Rows:
            return {gsRowSizing, hit.Index, hit.Position, hit.Offset};
        case TgaSizingHit::None:
            break;
    }
    return {};
}

bool TgaCustomGrid::CanShowEditor() {
    // All four conditions must hold: editing on, row select off and editor mode set. On top of
    // that, either the current column always shows its editor or the grid's focus group holds the
    // input focus.
    return options_.testFlag(goEditing) && !options_.testFlag(goRowSelect) && editorMode_ &&
           (IsEditorAlwaysShown(current_.X) || HasInputFocus());
}

void TgaCustomGrid::RemoveColumn(int index) {
    // The column is first moved to the last place, then the last column is dropped, so the columns
    // after it close up. With one column left, SetColCount raises the count back to 1 and nothing
    // is removed.
    MoveColumn(index, colCount_ - 1);
    SetColCount(colCount_ - 1);
}

void TgaCustomGrid::RemoveRow(int index) {
    MoveRow(index, rowCount_ - 1);
    SetRowCount(rowCount_ - 1);
}

int TgaCustomGrid::GetColumnWidth(int index) const {
    // An index outside the stored widths gets the default width.
    if (index >= 0 && index < colWidths_.Count()) return colWidths_[index];
    return defaultColWidth_;
}

TgaGridViewClass TgaCustomGrid::GetViewClass() {
    return [](TgaCustomGrid& grid) { return std::make_shared<TgaCustomGridView>(grid); };
}

IgaGridViewPtr TgaCustomGrid::GetView() {
    // The view is built on the first request and kept, so an override of GetViewClass only matters
    // before that first call.
    if (!view_) view_ = GetViewClass()(*this);
    return view_;
}

int TgaCustomGrid::GetRowHeight(int index) const {
    // Row -1 is the footer row; other negative indexes have the default height.
    if (index == -1) return footerRowHeight_ != 0 ? footerRowHeight_ : defaultRowHeight_;
    if (index >= 0 && index < rowHeights_.Count()) return rowHeights_[index];
    return defaultRowHeight_;
}

void TgaCustomGrid::HideInplaceEditor() {
    editorMode_ = false;
    HideEditorWindow();
}

bool TgaCustomGrid::InFocusGroup(const QWidget* widget) const {
    if (widget == nullptr) return false;
    if (widget == this) return true;
    // The editor holding the focus counts as the grid, and so does its drop-down.
    const QWidget* editor = editor_.get();
    // The second test covers a drop-down whose parent widget is the editor.
    return editor != nullptr && (widget == editor || widget->parentWidget() == editor);
}

bool TgaCustomGrid::HasInputFocus() const {
    const QWidget* form = window();
    // When the grid is its own window, the application's focus widget must be the grid or one of
    // its descendants. Otherwise the window's focus widget is the one that last took focus inside
    // it, so it is still set while the window is inactive.
    if (form == this) {
        const QWidget* focused = QApplication::focusWidget();
        return focused != nullptr && (focused == this || isAncestorOf(focused));
    }
    return InFocusGroup(form->focusWidget());
}

// EnterCell asks this only when it is called with allowVeto.
bool TgaCustomGrid::CanSelectCell(int /*column*/, int /*row*/) {
    return true;
}

void TgaCustomGrid::ShowInplaceEditor() {
    editorMode_ = true;
    UpdateEditor();
}

// A positive amount inserts lines before index; a negative one removes -amount lines starting at
// index. An index equal to the count appends.
void TgaCustomGrid::ChangeLineCount(int index, int amount, bool rows) {
    if (amount == 0) return;
    const int count = rows ? rowCount_ : colCount_;
    if (index < 0 || index > count) InvalidGridOp(SGridIndexOutOfRange());
    // The sum is taken in 64 bits so it cannot overflow before the checks. For example, count 5
    // with amount -5 gives 0 and is rejected. Count 5 with index 4 and amount -2 gives 3, which is
    // below 4 and also rejected.
    const std::int64_t newCount = std::int64_t{count} + amount;
    // A grid keeps at least one line.
    if (newCount < index || newCount < 1) InvalidGridOp(STooManyDeleted());
    if (newCount > INT_MAX) InvalidGridOp(SGridTooLarge());
    // CheckExtentsChange runs only when stored widths, heights or tab stops exist.
    if ((rows ? rowHeights_ : colWidths_).Present() || (!rows && tabStops_.Present()))
        CheckExtentsChange(count, index, amount);

    // The snapshot is taken before anything changes, so the catch below can put everything back.
    const TSnapshot before = TakeSnapshot();
    const int newSize = static_cast<int>(newCount);
    auto shifted = [&](int at) {
        if (at < index) return at;
        if (amount < 0 && at < index - amount)  // among the removed lines
            return std::min(index, newSize - 1);
        return at + amount;
    };
    try {
        if (rows) {
            rowHeights_.Modify(index, amount, defaultRowHeight_);
            rowCount_ = newSize;
        } else {
            colWidths_.Modify(index, amount, defaultColWidth_);
            tabStops_.Modify(index, amount, 1);
            colCount_ = newSize;
        }
        // The fixed counts are clamped first, so the clamp of the first scrolling line below
        // always has a lower bound that does not exceed its upper bound.
        ClampFixedCounts();
        TgaCoord cell = current_;
        (rows ? cell.Y : cell.X) = shifted(rows ? current_.Y : current_.X);
        TgaCoord anchor = anchor_;
        (rows ? anchor.Y : anchor.X) = std::min(shifted(rows ? anchor_.Y : anchor_.X), newSize - 1);
        int& first = rows ? topLeft_.Y : topLeft_.X;
        first = std::clamp(first, rows ? fixedRows_ : fixedCols_, newSize - 1);
        // moved is tested before current_ is overwritten. EnterCell then runs with the new cell
        // once the scroll range matches the new count.
        const bool moved = !(cell == current_);
        current_ = cell;
        anchor_ = anchor;
        InvalidateGrid();
        UpdateScrollRange();
        SizeChanged(before.ColCount, before.RowCount);
        if (moved) EnterCell(current_, true, true, false);
    } catch (...) {
        Restore(before);
        throw;
    }
}

bool TgaCustomGrid::BeginColumnMove(int& /*origin*/, int& /*destination*/, const QPoint&) {
    return true;
}
bool TgaCustomGrid::BeginRowMove(int& /*origin*/, int& /*destination*/, const QPoint&) {
    return true;
}
bool TgaCustomGrid::CanEditorAcceptKey(QChar /*key*/) {
    return true;
}
bool TgaCustomGrid::CanEditorModify() {
    // canModify_ starts true, so the editor may modify by default.
    return canModify_;
}
bool TgaCustomGrid::CanGridAcceptKey(int /*key*/, Qt::KeyboardModifiers) {
    return true;
}
bool TgaCustomGrid::CheckColumnMove(int, int, const QPoint&) {
    return true;
}
bool TgaCustomGrid::CheckRowMove(int, int, const QPoint&) {
    return true;
}
void TgaCustomGrid::ColumnMoved(int /*from*/, int /*to*/) {}

void TgaCustomGrid::ColumnWidthsChanged() {
    // The scroll range and the editor's placement follow the new extents.
    UpdateScrollRange();
    UpdateEditor();
}

bool TgaCustomGrid::EndColumnMove(int, int, const QPoint&) {
    return true;
}
bool TgaCustomGrid::EndRowMove(int, int, const QPoint&) {
    return true;
}
int TgaCustomGrid::GetEditorMaxLength() {
    return 0;
}
QString TgaCustomGrid::GetEditorMask(int, int) {
    return {};
}
TgaEditStyle TgaCustomGrid::GetEditorStyle(int /*column*/, int /*row*/) {
    return esSimple;
}
QString TgaCustomGrid::GetEditorText(int, int) {
    return {};
}

void TgaCustomGrid::RowHeightsChanged() {
    UpdateScrollRange();
    UpdateEditor();
}

void TgaCustomGrid::RowMoved(int /*from*/, int /*to*/) {}
void TgaCustomGrid::SetEditorText(int, int, const QString&) {}
void TgaCustomGrid::SizeChanged(int /*oldColCount*/, int /*oldRowCount*/) {}

void TgaCustomGrid::ScrollByTimer(TgaScrollDirections directions) {
    // TimerStep gives the next cell from the anchor in the given directions, bounded by the fixed
    // lines and the counts. If the cell is unchanged, nothing moves.
    const TgaCoord cell =
        TimerStep(anchor_, directions, fixedCols_, fixedRows_, colCount_, rowCount_);
    if (!(cell == anchor_)) MoveAnchorCell(cell);
}

void TgaCustomGrid::ScrollPositionChanged() {
    // After a scroll, a shown editor is placed over the current cell's new rectangle.
    if (editorMode_ && editor_) editor_->MoveTo(GetCellRect(current_.X, current_.Y), false);
}

// --- Properties -------------------------------------------------------------------------------

void TgaCustomGrid::SetColCount(int value) {
    // Counts below 1 are raised to 1, and an unchanged count does no work.
    value = std::max(value, 1);
    if (value == colCount_) return;
    ChangeSize(value, rowCount_);
    // In row-select mode, the anchor stays in the last column so the selection spans whole rows.
    if (options_.testFlag(goRowSelect)) SetAnchor({colCount_ - 1, anchor_.Y});
}

void TgaCustomGrid::SetRowCount(int value) {
    value = std::max(value, 1);
    if (value == rowCount_) return;
    ChangeSize(colCount_, value);
}

void TgaCustomGrid::SetFixedCols(int value) {
    if (value == fixedCols_) return;
    if (value < 0) InvalidGridOp(SGridIndexOutOfRange());
    // At least one scrolling column must remain: with 5 columns, the fixed count goes up to 4.
    if (value >= colCount_) InvalidGridOp(SFixedColTooBig());
    fixedCols_ = value;
    // The frozen count never exceeds the fixed count.
    frozenCols_ = std::min(frozenCols_, fixedCols_);
    // InitializeCells moves the current cell, anchor and top-left back to the first scrolling
    // cell, so the selection is lost.
    InitializeCells();
    InvalidateGrid();
    UpdateScrollRange();
}

void TgaCustomGrid::SetFixedRows(int value) {
    if (value == fixedRows_) return;
    if (value < 0) InvalidGridOp(SGridIndexOutOfRange());
    if (value >= rowCount_) InvalidGridOp(SFixedRowTooBig());
    fixedRows_ = value;
    frozenRows_ = std::min(frozenRows_, fixedRows_);
    InitializeCells();
    InvalidateGrid();
    UpdateScrollRange();
}

void TgaCustomGrid::SetFrozenCols(int value) {
    if (value == frozenCols_) return;
    if (value < 0) InvalidGridOp(SGridIndexOutOfRange());
    // The frozen count must lie between 0 and the fixed count.
    if (value >= colCount_ || value > fixedCols_) InvalidGridOp(SFixedColTooBig());
    frozenCols_ = value;
    InitializeCells();
    InvalidateGrid();
}

bool TgaCustomGrid::TabStop(int index) const {
    // Without stored stops, or for an index outside them, a column is a tab stop; only a stored 0
    // makes it not one.
    return !tabStops_.Present() || index < 0 || index >= tabStops_.Count() || tabStops_[index] != 0;
}

void TgaCustomGrid::SetTabStop(int index, bool value) {
    if (index < 0 || index >= colCount_) InvalidGridOp(SGridIndexOutOfRange());
    // The stops are created on the first change, one entry per current column, all set to 1.
    if (!tabStops_.Present()) tabStops_.Create(colCount_, 1);
    tabStops_.Set(index, value ? 1 : 0);
}

void TgaCustomGrid::SetOptions(TgaGridOptions value) {
    // Row select and always-show editor exclude each other. The flag is cleared before the
    // comparison, so asking for both equals asking for row select alone.
    if (value.testFlag(goRowSelect)) value.setFlag(goAlwaysShowEditor, false);
    if (value == options_) return;
    options_ = value;
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setTracking(options_.testFlag(goThumbTracking));
    // Only when editor mode is off is the editor brought in line with the new options: shown if
    // the current column always shows it, hidden otherwise.
    if (!editorMode_) {
        if (IsEditorAlwaysShown(current_.X))
            ShowInplaceEditor();
        else
            HideInplaceEditor();
    }
    // The current cell is re-entered without the veto, which pins the anchor to the last column
    // and repaints the row.
    if (options_.testFlag(goRowSelect)) EnterCell(current_, true, false, true);
    InvalidateGrid();
}

void TgaCustomGrid::SetColor(const QColor& value) {
    if (value == color_) return;
    color_ = value;
    InvalidateGrid();
}

void TgaCustomGrid::SetFixedColor(const QColor& value) {
    if (value == fixedColor_) return;
    fixedColor_ = value;
    InvalidateGrid();
}

void TgaCustomGrid::SetFooterVisible(bool value) {
    if (value == footerVisible_) return;
    footerVisible_ = value;
    UpdateScrollRange();
    InvalidateGrid();
}

void TgaCustomGrid::SetFooterColor(const QColor& value) {
    if (value == footerColor_) return;
    footerColor_ = value;
    // Only the footer is repainted.
    InvalidateFooter();
}

void TgaCustomGrid::SetBorderStyle(TgaBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    // bsSingle gives a sunken styled panel; bsNone gives no frame.
    setFrameStyle(value == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void TgaCustomGrid::SetScrollBars(TgaScrollStyle value) {
    if (value == scrollBars_) return;
    scrollBars_ = value;
    // ssBoth turns on both bars, each shown as needed; ssNone turns both off.
    const bool h = value == ssHorizontal || value == ssBoth;
    const bool v = value == ssVertical || value == ssBoth;
    setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(v ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    UpdateScrollRange();
}

void TgaCustomGrid::SetDefaultDrawing(bool value) {
    if (value == defaultDrawing_) return;
    defaultDrawing_ = value;
    InvalidateGrid();
}

void TgaCustomGrid::SetCol(int value) {
    // FocusCell moves the anchor with the cell, scrolls it into view, updates the editor and fires
    // OnClick.
    if (value != current_.X) FocusCell(value, current_.Y, true);
}

void TgaCustomGrid::SetRow(int value) {
    if (value != current_.Y) FocusCell(current_.X, value, true);
}

void TgaCustomGrid::SetTopRow(int value) {
    SetTopLeft(topLeft_.X, value);
}

bool TgaCustomGrid::WholeRowSelection() const {
    // Whole rows are selected only with row select on, editing off and the editor not in edit
    // mode.
    return options_.testFlag(goRowSelect) && !options_.testFlag(goEditing) && !editorMode_;
}

TgaCellRange TgaCustomGrid::Selection() const {
    // The last argument is the fixed columns less the frozen ones; with the defaults that is 1 - 0
    // = 1.
    return SelectionRange(current_, anchor_, WholeRowSelection(), fixedCols_ - frozenCols_);
}

void TgaCustomGrid::SetEditorMode(bool value) {
    if (!value) {
        HideInplaceEditor();
        return;
    }
    ShowInplaceEditor();
    // After the editor is shown, the caret goes to the end of its text.
    if (editor_) editor_->CaretToEnd();
}

// --- Counts -----------------------------------------------------------------------------------

TgaCustomGrid::TSnapshot TgaCustomGrid::TakeSnapshot() const {
    return {colCount_, rowCount_, fixedCols_, fixedRows_,  frozenCols_, current_,
            anchor_,   topLeft_,  colWidths_, rowHeights_, tabStops_};
}

void TgaCustomGrid::Restore(const TSnapshot& s) {
    colCount_ = s.ColCount;
    rowCount_ = s.RowCount;
    fixedCols_ = s.FixedCols;
    fixedRows_ = s.FixedRows;
    frozenCols_ = s.FrozenCols;
    current_ = s.Current;
    anchor_ = s.Anchor;
    topLeft_ = s.TopLeft;
    colWidths_ = s.ColWidths;
    rowHeights_ = s.RowHeights;
    tabStops_ = s.TabStops;
    // Counts and extents may have changed, so the grid is repainted and its scroll range
    // recomputed.
    InvalidateGrid();
    UpdateScrollRange();
}

void TgaCustomGrid::ClampFixedCounts() {
    // A lower fixed count takes the frozen count down with it.
    fixedCols_ = std::min(fixedCols_, colCount_ - 1);
    fixedRows_ = std::min(fixedRows_, rowCount_ - 1);
    frozenCols_ = std::min(frozenCols_, fixedCols_);
    frozenRows_ = std::min(frozenRows_, fixedRows_);
}

void TgaCustomGrid::ChangeSize(int newColCount, int newRowCount) {
    const TSnapshot before = TakeSnapshot();
    // The last fully visible cells are measured before the counts change, so only the area that
    // may differ is repainted later.
    const int oldLastCol = CalcColAxis().LastFullVisibleCell;
    const int oldLastRow = CalcRowAxis().LastFullVisibleCell;
    try {
        colCount_ = newColCount;
        rowCount_ = newRowCount;
        ClampFixedCounts();
        // New entries take the default extents and new columns are tab stops.
        colWidths_.Resize(colCount_, defaultColWidth_);
        tabStops_.Resize(colCount_, 1);
        rowHeights_.Resize(rowCount_, defaultRowHeight_);
        topLeft_ = {std::clamp(topLeft_.X, fixedCols_, colCount_ - 1),
                    std::clamp(topLeft_.Y, fixedRows_, rowCount_ - 1)};
        const TgaCoord clamped{std::min(current_.X, colCount_ - 1),
                               std::min(current_.Y, rowCount_ - 1)};
        // The current cell is moved into range without the veto, because a cell past the end
        // cannot stay current.
        if (!(clamped == current_)) EnterCell(clamped, true, true, false);
        anchor_ = {std::min(anchor_.X, colCount_ - 1), std::min(anchor_.Y, rowCount_ - 1)};
        // A changed top-left needs a full repaint. Otherwise only the area right of the smaller
        // last-visible column and below the smaller last-visible row is repainted, stretched past
        // the viewport's far edges.
        if (!(topLeft_ == before.TopLeft)) {
            InvalidateGrid();
        } else {
            const TgaAxisLayout cols = CalcColAxis();
            const TgaAxisLayout rows = CalcRowAxis();
            const QRect right = ScreenRect(
                {std::min(oldLastCol, cols.LastFullVisibleCell), 0, colCount_ - 1, rowCount_ - 1},
                true);
            const QRect below = ScreenRect(
                {0, std::min(oldLastRow, rows.LastFullVisibleCell), colCount_ - 1, rowCount_ - 1},
                true);
            // An empty rectangle is passed on as it is rather than being stretched.
            InvalidateScreen(right.isEmpty()
                                 ? right
                                 : right.adjusted(0, 0, viewport()->width(), viewport()->height()));
            InvalidateScreen(below.isEmpty()
                                 ? below
                                 : below.adjusted(0, 0, viewport()->width(), viewport()->height()));
        }
        UpdateScrollRange();
        // The subclass gets the counts as they were before the change.
        SizeChanged(before.ColCount, before.RowCount);
    } catch (...) {
        Restore(before);
        throw;
    }
}

void TgaCustomGrid::InitializeCells() {
    topLeft_ = {fixedCols_, fixedRows_};
    current_ = topLeft_;
    SetAnchor(current_);
}

void TgaCustomGrid::SetAnchor(TgaCoord cell) {
    anchor_ = cell;
    // In row-select mode, the anchor's column is pinned to the last column.
    if (options_.testFlag(goRowSelect)) anchor_.X = colCount_ - 1;
}

// --- Cells ------------------------------------------------------------------------------------

void TgaCustomGrid::EnterCell(TgaCoord cell, bool moveAnchor, bool show, bool allowVeto) {
    // A vetoed cell leaves the current cell, anchor and painting unchanged.
    if (allowVeto && !CanSelectCell(cell.X, cell.Y)) return;
    // The old selection's rectangle must be taken before current_ changes, so the XOR below can
    // find what differs.
    const QRect oldSelection = ScreenRect(Selection(), true);
    const TgaCoord oldCurrent = current_;
    current_ = cell;
    // The editor is hidden unless the new column always shows it.
    if (!IsEditorAlwaysShown(cell.X)) HideInplaceEditor();
    // Without goRangeSelect the anchor always follows, so the selection stays a single cell, or a
    // single row in row-select mode.
    if (moveAnchor || !options_.testFlag(goRangeSelect)) SetAnchor(current_);
    if (show) ScrollIntoView(current_);
    // Only the region where the old and new selections differ is repainted; growing the selection
    // by one row repaints just that row.
    const QRegion changed = QRegion(oldSelection).xored(ScreenRect(Selection(), true));
    for (const QRect& r : changed)
        InvalidateScreen(r);
    // Both the old and the new current cells are repainted so the focus mark moves.
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(current_.X, current_.Y);
}

void TgaCustomGrid::MoveCurrentCell(int column, int row, bool moveAnchor, bool show) {
    // Out-of-range cells throw through InvalidGridOp.
    if (column < 0 || row < 0 || column >= colCount_ || row >= rowCount_)
        InvalidGridOp(SGridIndexOutOfRange());
    EnterCell({column, row}, moveAnchor, show, true);
}

void TgaCustomGrid::FocusCell(int column, int row, bool moveAnchor) {
    MoveCurrentCell(column, row, moveAnchor, true);
    UpdateEditor();
    if (OnClick) OnClick(*this);
}

void TgaCustomGrid::MoveAnchorCell(TgaCoord cell) {
    // With range select and no editing, only the anchor moves and the current cell stays;
    // otherwise the current cell moves and the anchor goes with it.
    if (options_.testFlag(goRangeSelect) && !options_.testFlag(goEditing)) {
        const QRect oldSelection = ScreenRect(Selection(), true);
        SetAnchor(cell);
        ScrollIntoView(cell);
        const QRegion changed = QRegion(oldSelection).xored(ScreenRect(Selection(), true));
        for (const QRect& r : changed)
            InvalidateScreen(r);
    } else {
        MoveCurrentCell(cell.X, cell.Y, true, true);
    }
}

void TgaCustomGrid::MoveColumn(int from, int to) {
    if (from < 0 || to < 0 || from >= colCount_ || to >= colCount_)
        InvalidGridOp(SGridIndexOutOfRange());
    if (from == to) return;
    // The width and tab stop travel with the column.
    colWidths_.Move(from, to);
    tabStops_.Move(from, to);
    // The current cell, anchor and editor column are remapped for the move.
    current_.X = ShiftMovedIndex(current_.X, from, to);
    anchor_.X = ShiftMovedIndex(anchor_.X, from, to);
    if (editorCol_ >= 0) editorCol_ = ShiftMovedIndex(editorCol_, from, to);
    // Every row of the columns between from and to is repainted, since all of them shifted.
    InvalidateRect({std::min(from, to), 0, std::max(from, to), rowCount_ - 1});
    ColumnMoved(from, to);
    if (colWidths_.Present()) ColumnWidthsChanged();
    UpdateEditor();
}

void TgaCustomGrid::MoveRow(int from, int to) {
    if (from < 0 || to < 0 || from >= rowCount_ || to >= rowCount_)
        InvalidGridOp(SGridIndexOutOfRange());
    if (from == to) return;
    rowHeights_.Move(from, to);
    current_.Y = ShiftMovedIndex(current_.Y, from, to);
    anchor_.Y = ShiftMovedIndex(anchor_.Y, from, to);
    if (editorRow_ >= 0) editorRow_ = ShiftMovedIndex(editorRow_, from, to);
    RowMoved(from, to);
    // RowHeightsChanged runs only when row heights are stored.
    if (rowHeights_.Present()) RowHeightsChanged();
    UpdateEditor();
}

}  // namespace yb
