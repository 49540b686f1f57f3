#include "lib/UIclassic/utlGrids.h"

#include "lib/UIclassic/utlEditer.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTimerEvent>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <exception>
#include <utility>
#include <vector>

namespace yb {

namespace {

QRect ToQRect(const TgaRect& r) {
    if (r.IsEmpty()) return {};
    return {r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
}

const QColor kSilver(192, 192, 192);
constexpr int kMouseTimerInterval = 60;  // ms
constexpr int kWheelStep = 120;          // angle units of one wheel notch
constexpr int kMoveLineWidth = 5;
const QColor kGrey(128, 128, 128);

// Sets a flag for the lifetime of a scope.
class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TFlagScope() { flag_ = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& flag_;
};

}  // namespace

// One band of an axis: the pixels it covers and the cells it starts with.
struct TgaCustomGrid::TBand {
    int Start = 0;      // pixel of the first cell
    int End = 0;        // far edge of the band
    int FirstCell = 0;  // first cell of the band
    int EndCell = 0;    // one past its last cell
};

// Everything a count change may alter, kept to undo a failed one.
struct TgaCustomGrid::TSnapshot {
    int ColCount = 0, RowCount = 0, FixedCols = 0, FixedRows = 0, FrozenCols = 0;
    TgaCoord Current, Anchor, TopLeft;
    TgaExtents ColWidths, RowHeights, TabStops;
};

TgaCustomGrid::TgaCustomGrid(QWidget* parent) : QAbstractScrollArea(parent) {
    fixedColor_ = palette().color(QPalette::Button);
    color_ = palette().color(QPalette::Base);
    // Every pixel is painted each time; the backing store is the double buffer.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    for (auto [bar, axis] : {std::pair{horizontalScrollBar(), Qt::Horizontal},
                             std::pair{verticalScrollBar(), Qt::Vertical}}) {
        bar->setRange(0, 0);
        bar->setTracking(false);
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, bar = bar, axis = axis](int action) { OnBarAction(bar, axis, action); });
    }
    // The cursor follows the sizing lines under the mouse.
    viewport()->setMouseTracking(true);
    setAttribute(Qt::WA_InputMethodEnabled);
    resize(colCount_ * defaultColWidth_, rowCount_ * defaultRowHeight_);
    InitializeCells();
    if (qApp != nullptr)
        focusConnection_ = connect(
            qApp, &QApplication::focusChanged, this,
            [this](QWidget* old, QWidget* now) { RunGuarded([&] { FocusChanged(old, now); }); });
}

TgaCustomGrid::~TgaCustomGrid() {
    // Nothing calls back into a grid that is going: the view answers as the null view and
    // the editor goes first, writing nothing back.
    destroying_ = true;
    disconnect(focusConnection_);
    if (auto view = std::dynamic_pointer_cast<TgaCustomGridView>(view_)) view->ReleaseGrid();
    editor_.reset();
}

// --- Overridable operations -------------------------------------------------------------------

bool TgaCustomGrid::IsEditorAlwaysShown(int /*column*/) {
    return options_.testFlag(goAlwaysShowEditor);
}

TgaSizingInfo TgaCustomGrid::HitTestSizing(int x, int y, const TgaAxisLayout& cols,
                                           const TgaAxisLayout& rows) {
    if (isRightToLeft()) x = viewport()->width() - 1 - x;
    const TgaSizingHit hit = HitTestSizingAt(cols, rows, x, y, options_.testFlag(goRowSizing),
                                             options_.testFlag(goColSizing));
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
    return options_.testFlag(goEditing) && !options_.testFlag(goRowSelect) && editorMode_ &&
           (IsEditorAlwaysShown(current_.X) || HasInputFocus());
}

void TgaCustomGrid::RemoveColumn(int index) {
    MoveColumn(index, colCount_ - 1);
    SetColCount(colCount_ - 1);
}

void TgaCustomGrid::RemoveRow(int index) {
    MoveRow(index, rowCount_ - 1);
    SetRowCount(rowCount_ - 1);
}

int TgaCustomGrid::GetColumnWidth(int index) const {
    if (index >= 0 && index < colWidths_.Count()) return colWidths_[index];
    return defaultColWidth_;
}

TgaGridViewClass TgaCustomGrid::GetViewClass() {
    return [](TgaCustomGrid& grid) { return std::make_shared<TgaCustomGridView>(grid); };
}

IgaGridViewPtr TgaCustomGrid::GetView() {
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
    return editor != nullptr && (widget == editor || widget->parentWidget() == editor);
}

bool TgaCustomGrid::HasInputFocus() const {
    const QWidget* form = window();
    if (form == this) {
        const QWidget* focused = QApplication::focusWidget();
        return focused != nullptr && (focused == this || isAncestorOf(focused));
    }
    return InFocusGroup(form->focusWidget());
}

bool TgaCustomGrid::CanSelectCell(int /*column*/, int /*row*/) {
    return true;
}

void TgaCustomGrid::ShowInplaceEditor() {
    editorMode_ = true;
    UpdateEditor();
}

void TgaCustomGrid::ChangeLineCount(int index, int amount, bool rows) {
    if (amount == 0) return;
    const int count = rows ? rowCount_ : colCount_;
    if (index < 0 || index > count) InvalidGridOp(SGridIndexOutOfRange());
    const std::int64_t newCount = std::int64_t{count} + amount;
    // A grid keeps at least one line.
    if (newCount < index || newCount < 1) InvalidGridOp(STooManyDeleted());
    if (newCount > INT_MAX) InvalidGridOp(SGridTooLarge());
    if ((rows ? rowHeights_ : colWidths_).Present() || (!rows && tabStops_.Present()))
        CheckExtentsChange(count, index, amount);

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
        ClampFixedCounts();
        TgaCoord cell = current_;
        (rows ? cell.Y : cell.X) = shifted(rows ? current_.Y : current_.X);
        TgaCoord anchor = anchor_;
        (rows ? anchor.Y : anchor.X) = std::min(shifted(rows ? anchor_.Y : anchor_.X), newSize - 1);
        int& first = rows ? topLeft_.Y : topLeft_.X;
        first = std::clamp(first, rows ? fixedRows_ : fixedCols_, newSize - 1);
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
    const TgaCoord cell =
        TimerStep(anchor_, directions, fixedCols_, fixedRows_, colCount_, rowCount_);
    if (!(cell == anchor_)) MoveAnchorCell(cell);
}

void TgaCustomGrid::ScrollPositionChanged() {
    if (editorMode_ && editor_) editor_->MoveTo(GetCellRect(current_.X, current_.Y), false);
}

// --- Properties -------------------------------------------------------------------------------

void TgaCustomGrid::SetColCount(int value) {
    value = std::max(value, 1);
    if (value == colCount_) return;
    ChangeSize(value, rowCount_);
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
    if (value >= colCount_) InvalidGridOp(SFixedColTooBig());
    fixedCols_ = value;
    frozenCols_ = std::min(frozenCols_, fixedCols_);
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
    if (value >= colCount_ || value > fixedCols_) InvalidGridOp(SFixedColTooBig());
    frozenCols_ = value;
    InitializeCells();
    InvalidateGrid();
}

void TgaCustomGrid::SetDefaultColWidth(int value) {
    if (value == defaultColWidth_) return;
    colWidths_.Clear();
    defaultColWidth_ = value;
    ColumnWidthsChanged();
    InvalidateGrid();
}

void TgaCustomGrid::SetDefaultRowHeight(int value) {
    if (value == defaultRowHeight_) return;
    rowHeights_.Clear();
    defaultRowHeight_ = value;
    RowHeightsChanged();
    InvalidateGrid();
}

void TgaCustomGrid::SetGridLineWidth(int value) {
    if (value == gridLineWidth_) return;
    gridLineWidth_ = value;
    ColumnWidthsChanged();
    RowHeightsChanged();
    InvalidateGrid();
}

void TgaCustomGrid::SetColWidth(int index, int value) {
    if (index < 0 || index >= colCount_) InvalidGridOp(SGridIndexOutOfRange());
    if (!colWidths_.Present()) colWidths_.Create(colCount_, defaultColWidth_);
    if (colWidths_[index] == value) return;
    InvalidateGrid();
    colWidths_.Set(index, value);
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

bool TgaCustomGrid::TabStop(int index) const {
    return !tabStops_.Present() || index < 0 || index >= tabStops_.Count() || tabStops_[index] != 0;
}

void TgaCustomGrid::SetTabStop(int index, bool value) {
    if (index < 0 || index >= colCount_) InvalidGridOp(SGridIndexOutOfRange());
    if (!tabStops_.Present()) tabStops_.Create(colCount_, 1);
    tabStops_.Set(index, value ? 1 : 0);
}

std::optional<QList<int>> TgaCustomGrid::WriteColWidths() const {
    if (!saveExtents_ || !colWidths_.Present()) return std::nullopt;
    QList<int> widths;
    widths.reserve(colCount_);
    for (int i = 0; i < colCount_; ++i)
        widths.append(GetColumnWidth(i));
    return widths;
}

void TgaCustomGrid::ReadColWidths(const QList<int>& widths) {
    for (int i = 0; i < widths.size() && i < colCount_; ++i)
        SetColWidth(i, widths[i]);
}

std::optional<QList<int>> TgaCustomGrid::WriteRowHeights() const {
    if (!saveExtents_ || !rowHeights_.Present()) return std::nullopt;
    QList<int> heights;
    heights.reserve(rowCount_);
    for (int i = 0; i < rowCount_; ++i)
        heights.append(GetRowHeight(i));
    return heights;
}

void TgaCustomGrid::ReadRowHeights(const QList<int>& heights) {
    for (int i = 0; i < heights.size() && i < rowCount_; ++i)
        SetRowHeight(i, heights[i]);
}

void TgaCustomGrid::SetOptions(TgaGridOptions value) {
    if (value.testFlag(goRowSelect)) value.setFlag(goAlwaysShowEditor, false);
    if (value == options_) return;
    options_ = value;
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()})
        bar->setTracking(options_.testFlag(goThumbTracking));
    if (!editorMode_) {
        if (IsEditorAlwaysShown(current_.X))
            ShowInplaceEditor();
        else
            HideInplaceEditor();
    }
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
    InvalidateFooter();
}

void TgaCustomGrid::SetBorderStyle(TgaBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    setFrameStyle(value == bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void TgaCustomGrid::SetScrollBars(TgaScrollStyle value) {
    if (value == scrollBars_) return;
    scrollBars_ = value;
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
    if (value != current_.X) FocusCell(value, current_.Y, true);
}

void TgaCustomGrid::SetRow(int value) {
    if (value != current_.Y) FocusCell(current_.X, value, true);
}

void TgaCustomGrid::SetTopRow(int value) {
    SetTopLeft(topLeft_.X, value);
}

bool TgaCustomGrid::WholeRowSelection() const {
    return options_.testFlag(goRowSelect) && !options_.testFlag(goEditing) && !editorMode_;
}

TgaCellRange TgaCustomGrid::Selection() const {
    return SelectionRange(current_, anchor_, WholeRowSelection(), fixedCols_ - frozenCols_);
}

void TgaCustomGrid::SetEditorMode(bool value) {
    if (!value) {
        HideInplaceEditor();
        return;
    }
    ShowInplaceEditor();
    if (editor_) editor_->CaretToEnd();
}

// --- Geometry ---------------------------------------------------------------------------------

int TgaCustomGrid::LineWidthFor(TgaGridOptions fixedOption, TgaGridOptions dataOption) const {
    return (options_ & (fixedOption | dataOption)) ? gridLineWidth_ : 0;
}

int TgaCustomGrid::RowGridExtent() const {
    const int height = viewport()->height();
    return footerVisible_ ? height - GetRowHeight(-1) : height;
}

TgaAxisLayout TgaCustomGrid::CalcColAxis() const {
    return CalcAxisLayout({LineWidthFor(goFixedVertLine, goVertLine), fixedCols_, frozenCols_,
                           topLeft_.X, colCount_, viewport()->width(),
                           [this](int i) { return GetColumnWidth(i); }});
}

TgaAxisLayout TgaCustomGrid::CalcRowAxis() const {
    return CalcAxisLayout({LineWidthFor(goFixedHorzLine, goHorzLine), fixedRows_, frozenRows_,
                           topLeft_.Y, rowCount_, RowGridExtent(),
                           [this](int i) { return GetRowHeight(i); }});
}

QRect TgaCustomGrid::Mirrored(const QRect& rect) const {
    if (!isRightToLeft() || rect.isEmpty()) return rect;
    return {viewport()->width() - rect.x() - rect.width(), rect.y(), rect.width(), rect.height()};
}

QRect TgaCustomGrid::ScreenRect(const TgaCellRange& range, bool includeLine) const {
    if (range.Top == -1 && range.Bottom == -1) {
        if (!footerVisible_) return {};
        int left = 0, right = 0;
        if (!AxisSpan(CalcColAxis(), range.Left, range.Right, includeLine, left, right)) return {};
        const int height = viewport()->height();
        return Mirrored(QRect(left, height - GetRowHeight(-1), right - left, GetRowHeight(-1)));
    }
    return ToQRect(CellRangeRect(CalcColAxis(), CalcRowAxis(), range, includeLine, isRightToLeft(),
                                 viewport()->width()));
}

QRect TgaCustomGrid::GetCellRect(int column, int row) const {
    return ScreenRect({column, row, column, row}, false);
}

TgaCoord TgaCustomGrid::MouseCoord(int x, int y) const {
    return CellAtPoint(CalcColAxis(), CalcRowAxis(), x, y, isRightToLeft(), viewport()->width());
}

QPainter& TgaCustomGrid::Canvas() const {
    YB_ASSERT(canvas_ != nullptr);
    return *canvas_;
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
    const int oldLastCol = CalcColAxis().LastFullVisibleCell;
    const int oldLastRow = CalcRowAxis().LastFullVisibleCell;
    try {
        colCount_ = newColCount;
        rowCount_ = newRowCount;
        ClampFixedCounts();
        colWidths_.Resize(colCount_, defaultColWidth_);
        tabStops_.Resize(colCount_, 1);
        rowHeights_.Resize(rowCount_, defaultRowHeight_);
        topLeft_ = {std::clamp(topLeft_.X, fixedCols_, colCount_ - 1),
                    std::clamp(topLeft_.Y, fixedRows_, rowCount_ - 1)};
        const TgaCoord clamped{std::min(current_.X, colCount_ - 1),
                               std::min(current_.Y, rowCount_ - 1)};
        if (!(clamped == current_)) EnterCell(clamped, true, true, false);
        anchor_ = {std::min(anchor_.X, colCount_ - 1), std::min(anchor_.Y, rowCount_ - 1)};
        if (repaintOnResize_ || !(topLeft_ == before.TopLeft)) {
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
            InvalidateScreen(right.isEmpty()
                                 ? right
                                 : right.adjusted(0, 0, viewport()->width(), viewport()->height()));
            InvalidateScreen(below.isEmpty()
                                 ? below
                                 : below.adjusted(0, 0, viewport()->width(), viewport()->height()));
        }
        UpdateScrollRange();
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
    if (options_.testFlag(goRowSelect)) anchor_.X = colCount_ - 1;
}

// --- Cells ------------------------------------------------------------------------------------

void TgaCustomGrid::EnterCell(TgaCoord cell, bool moveAnchor, bool show, bool allowVeto) {
    if (allowVeto && !CanSelectCell(cell.X, cell.Y)) return;
    const QRect oldSelection = ScreenRect(Selection(), true);
    const TgaCoord oldCurrent = current_;
    current_ = cell;
    if (!IsEditorAlwaysShown(cell.X)) HideInplaceEditor();
    if (moveAnchor || !options_.testFlag(goRangeSelect)) SetAnchor(current_);
    if (show) ScrollIntoView(current_);
    const QRegion changed = QRegion(oldSelection).xored(ScreenRect(Selection(), true));
    for (const QRect& r : changed)
        InvalidateScreen(r);
    InvalidateCell(oldCurrent.X, oldCurrent.Y);
    InvalidateCell(current_.X, current_.Y);
}

void TgaCustomGrid::MoveCurrentCell(int column, int row, bool moveAnchor, bool show) {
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
    colWidths_.Move(from, to);
    tabStops_.Move(from, to);
    current_.X = ShiftMovedIndex(current_.X, from, to);
    anchor_.X = ShiftMovedIndex(anchor_.X, from, to);
    if (editorCol_ >= 0) editorCol_ = ShiftMovedIndex(editorCol_, from, to);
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
    if (rowHeights_.Present()) RowHeightsChanged();
    UpdateEditor();
}

// --- Editor hosting ---------------------------------------------------------------------------

void TgaCustomGrid::UpdateEditor() {
    if (!CanShowEditor()) return;
    auto bind = [this] {
        editorCol_ = current_.X;
        editorRow_ = current_.Y;
        editor_->UpdateContents();
        canModify_ = editor_->MaxLength() != -1;
        editor_->selectAll();
    };
    if (!editor_) {
        editor_ = CreateInplaceEditor();
        if (!editor_) return;
        editor_->hide();
        editor_->setParent(viewport());
        editor_->setFont(font());
        // The cell follows each edit of the user; a reload (which empties the text first)
        // writes nothing.
        QObject::connect(editor_.get(), &QLineEdit::textEdited, this,
                         Guarded([this](const QString&) { WriteBackEditorText(); }));
        bind();
    } else if (editorCol_ != current_.X || editorRow_ != current_.Y) {
        HideEditorWindow();
        bind();
    }
    if (CanShowEditor()) editor_->MoveTo(GetCellRect(current_.X, current_.Y), true);
}

void TgaCustomGrid::HideEditorWindow() {
    if (!editor_) {
        editorCol_ = -1;
        editorRow_ = -1;
        return;
    }
    auto unbind = [this] {
        editorCol_ = -1;
        editorRow_ = -1;
        editor_->Hide();
    };
    try {
        WriteBackEditorText();
    } catch (...) {
        unbind();
        throw;
    }
    unbind();
}

void TgaCustomGrid::WriteBackEditorText() {
    if (!editor_ || editorCol_ == -1 || editorRow_ == -1) return;
    // Only what the user changed since the last write goes back; a write that fails stays
    // pending.
    if (!editor_->isModified()) return;
    SetEditorText(editorCol_, editorRow_, editor_->text());
    editor_->setModified(false);
}

void TgaCustomGrid::InvalidateEditor() {
    editorCol_ = -1;
    editorRow_ = -1;
    UpdateEditor();
}

// --- Invalidation -----------------------------------------------------------------------------

void TgaCustomGrid::InvalidateScreen(const QRect& rect) {
    // Repaints asked for while painting would only paint again what is being painted.
    if (painting_ || rect.isEmpty()) return;
    viewport()->update(rect);
}

void TgaCustomGrid::InvalidateCell(int column, int row) {
    InvalidateRect({column, row, column, row});
}

void TgaCustomGrid::InvalidateCol(int column) {
    InvalidateRect({column, 0, column, rowCount_ - 1});
    if (footerVisible_) InvalidateScreen(ScreenRect({column, -1, column, -1}, true));
}

void TgaCustomGrid::InvalidateRow(int row) {
    InvalidateRect({0, row, colCount_ - 1, row});
}

void TgaCustomGrid::InvalidateRect(const TgaCellRange& range) {
    InvalidateScreen(ScreenRect(range, true));
}

void TgaCustomGrid::InvalidateFooter() {
    if (!footerVisible_) return;
    const int height = viewport()->height();
    InvalidateScreen(QRect(0, height - GetRowHeight(-1), viewport()->width(), GetRowHeight(-1)));
}

void TgaCustomGrid::InvalidateGrid() {
    if (!painting_) viewport()->update();
}

// --- Scrolling --------------------------------------------------------------------------------

void TgaCustomGrid::SetTopLeft(int column, int row) {
    if (column == topLeft_.X && row == topLeft_.Y) return;
    const TgaCoord old = topLeft_;
    topLeft_ = {column, row};
    ScrollMoved(old);
}

void TgaCustomGrid::ScrollIntoView(TgaCoord cell) {
    const TgaAxisLayout cols = CalcColAxis();
    const TgaAxisLayout rows = CalcRowAxis();
    const TgaCoord target{ScrollIntoViewTarget(cols, cell.X), ScrollIntoViewTarget(rows, cell.Y)};
    if (target == topLeft_) return;
    const TgaCoord old = topLeft_;
    topLeft_ = target;
    ScrollMoved(old);
}

void TgaCustomGrid::ScrollMoved(TgaCoord oldTopLeft) {
    UpdateScrollPos();
    const TgaAxisLayout cols = CalcColAxis();
    const TgaAxisLayout rows = CalcRowAxis();
    const int colArea = cols.GridExtent - cols.FixedBoundary;
    const int rowArea = rows.GridExtent - rows.FixedBoundary;
    const int dx = ScrollDistance(cols, oldTopLeft.X, topLeft_.X, colArea);
    const int dy = ScrollDistance(rows, oldTopLeft.Y, topLeft_.Y, rowArea);
    if (dx > colArea || dy > rowArea) {
        InvalidateGrid();
    } else if (!painting_) {
        int sx = topLeft_.X > oldTopLeft.X ? -dx : dx;
        const int sy = topLeft_.Y > oldTopLeft.Y ? -dy : dy;
        if (isRightToLeft()) sx = -sx;
        const int width = viewport()->width();
        const int bottom = rows.GridExtent;
        QWidget* port = viewport();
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
            port->scroll(
                sx, 0,
                Mirrored(QRect(cols.FixedBoundary, 0, width - cols.FixedBoundary, port->height())));
        }
    }
    if (options_.testFlag(goRowSelect)) InvalidateRect(Selection());
    InvalidateFooter();
    ScrollPositionChanged();
}

int TgaCustomGrid::LargestColOffset(int clientWidth) const {
    return std::max(0, GetColumnWidth(0) - clientWidth);
}

void TgaCustomGrid::UpdateScrollPos() {
    if (scrollBars_ == ssNone) return;
    if (colCount_ == 1)
        horizontalScrollBar()->setValue(colOffset_);
    else
        horizontalScrollBar()->setValue(
            ScrollBarPosition(topLeft_.X, fixedCols_, LargestFirstCell(CalcColAxis())));
    verticalScrollBar()->setValue(
        ScrollBarPosition(topLeft_.Y, fixedRows_, LargestFirstCell(CalcRowAxis())));
}

void TgaCustomGrid::UpdateScrollRange() {
    if (scrollBars_ == ssNone || !isVisible() || updatingRange_) return;
    // Setting a range shows or hides a bar, which resizes the viewport and comes back here.
    const TFlagScope guard(updatingRange_);
    const TgaCoord old = topLeft_;
    const bool hAllowed = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
    const bool vAllowed = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
    QScrollBar* hBar = horizontalScrollBar();
    QScrollBar* vBar = verticalScrollBar();
    // The client as if no bar were shown.
    int width = viewport()->width() + (vBar->isVisible() ? vBar->width() : 0);
    int height = viewport()->height() + (hBar->isVisible() ? hBar->height() : 0);
    const int vThickness = vBar->sizeHint().width();
    const int hThickness = hBar->sizeHint().height();
    const int footer = footerVisible_ ? GetRowHeight(-1) : 0;

    auto colAxisFor = [&](int clientWidth) {
        return CalcAxisLayout({LineWidthFor(goFixedVertLine, goVertLine), fixedCols_, frozenCols_,
                               topLeft_.X, colCount_, clientWidth,
                               [this](int i) { return GetColumnWidth(i); }});
    };
    auto columnRange = [&](int clientWidth, int& largest) {
        if (colCount_ == 1) {
            largest = LargestColOffset(clientWidth);
            return largest > 0;
        }
        largest = LargestFirstCell(colAxisFor(clientWidth));
        return largest > fixedCols_;
    };
    int maxCol = 0;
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
        hBar->setRange(0, needH ? maxCol : 0);
        hBar->setSingleStep(QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')));
        hBar->setPageStep(std::max(1, width - CalcColAxis().FixedBoundary));
        colOffset_ = std::min(colOffset_, maxCol);
    } else {
        hBar->setRange(0, needH ? ScrollBarMax : 0);
        if (topLeft_.X > maxCol) topLeft_.X = std::max(maxCol, fixedCols_);
    }
    vBar->setRange(0, needV ? ScrollBarMax : 0);
    if (topLeft_.Y > maxRow) topLeft_.Y = std::max(maxRow, fixedRows_);
    UpdateScrollPos();
    if (!(topLeft_ == old)) ScrollMoved(old);
}

void TgaCustomGrid::ScrollColumnOffset(int offset) {
    if (offset == colOffset_) return;
    const int delta = colOffset_ - offset;
    colOffset_ = offset;
    const TgaAxisLayout cols = CalcColAxis();
    if (!painting_)
        viewport()->scroll(
            isRightToLeft() ? -delta : delta, 0,
            Mirrored(QRect(cols.FixedBoundary, 0, viewport()->width() - cols.FixedBoundary,
                           viewport()->height())));
    InvalidateRect({0, 0, 0, fixedRows_ - 1});
    UpdateScrollPos();
}

void TgaCustomGrid::ScrollBy(Qt::Orientation axis, TgaScrollCode code, int position) {
    if (isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus) != 0 && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    const bool tracking = options_.testFlag(goThumbTracking);
    if (axis == Qt::Horizontal && colCount_ == 1) {
        const TgaAxisLayout cols = CalcColAxis();
        const int space = viewport()->width() - cols.FixedBoundary;
        ScrollColumnOffset(PixelScrollTarget(
            code, position, colOffset_, LargestColOffset(viewport()->width()),
            QFontMetrics(font()).horizontalAdvance(QLatin1Char('0')), space, tracking));
        return;
    }
    const TgaAxisLayout layout = axis == Qt::Horizontal ? CalcColAxis() : CalcRowAxis();
    const int target = ScrollTarget(layout, code, position, LargestFirstCell(layout), tracking);
    if (axis == Qt::Horizontal)
        SetTopLeft(target, topLeft_.Y);
    else
        SetTopLeft(topLeft_.X, target);
}

void TgaCustomGrid::OnBarAction(QScrollBar* bar, Qt::Orientation axis, int action) {
    RunGuarded([&] {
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

void TgaCustomGrid::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The grid scrolls itself in ScrollMoved.
}

// --- Events -----------------------------------------------------------------------------------

void TgaCustomGrid::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    RunGuarded([&] {
        UpdateScrollRange();
        if (isRightToLeft() || footerVisible_) InvalidateGrid();
    });
}

void TgaCustomGrid::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    RunGuarded([&] { UpdateScrollRange(); });
}

void TgaCustomGrid::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (destroying_) return;
    RunGuarded([&] {
        if (event->type() == QEvent::FontChange && editor_) editor_->setFont(font());
        if (event->type() == QEvent::ActivationChange && !isActiveWindow()) CancelMode();
    });
}

void TgaCustomGrid::paintEvent(QPaintEvent* event) {
    std::exception_ptr error;
    {
        QPainter painter(viewport());
        const TFlagScope painting(painting_);
        canvas_ = &painter;
        try {
            Paint(painter, event->region());
        } catch (...) {
            error = std::current_exception();
        }
        canvas_ = nullptr;
    }
    // A box opened inside a paint would paint the grid again: the failure ends this paint and
    // is handled once the paint event is over.
    if (error) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [error] { HandleException(error); },
            Qt::QueuedConnection);
    }
}

// --- Keys -------------------------------------------------------------------------------------

void TgaCustomGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (key == Qt::Key_Backtab) {
        key = Qt::Key_Tab;
        shift |= Qt::ShiftModifier;
    }
    if (!CanGridAcceptKey(key, shift)) key = 0;
    if (key == 0) return;
    NavigateKey(key, shift);
    if (OnKeyDown) OnKeyDown(*this, key, shift);
}

void TgaCustomGrid::NavigateKey(int key, Qt::KeyboardModifiers shift) {
    const TgaAxisLayout cols = CalcColAxis();
    const TgaAxisLayout rows = CalcRowAxis();
    TgaKeyInput in;
    in.Key = key;
    in.Shift = {shift.testFlag(Qt::ShiftModifier), shift.testFlag(Qt::ControlModifier),
                shift.testFlag(Qt::AltModifier)};
    in.Current = current_;
    in.TopLeft = topLeft_;
    in.ColCount = colCount_;
    in.RowCount = rowCount_;
    in.FixedCols = fixedCols_;
    in.FixedRows = fixedRows_;
    in.LastFullVisible = {cols.LastFullVisibleCell, rows.LastFullVisibleCell};
    in.MaxTopLeft = {LargestFirstCell(cols), LargestFirstCell(rows)};
    in.RowSelect = options_.testFlag(goRowSelect);
    in.RightToLeft = isRightToLeft();
    in.TabStop = [this](int column) { return TabStop(column); };
    const TgaKeyResult r = GridKeyMove(in);
    if (r.EditorMode) SetEditorMode(true);
    if (!(r.TopLeft == topLeft_)) SetTopLeft(r.TopLeft.X, r.TopLeft.Y);
    if (!(r.Current == current_)) FocusCell(r.Current.X, r.Current.Y, r.MoveAnchor);
    if (r.RepaintAll) InvalidateGrid();
}

void TgaCustomGrid::KeyPress(QChar& key) {
    // Enter opens and closes the editor, unless it is always shown.
    if (key == u'\r' && !IsEditorAlwaysShown(current_.X)) {
        if (editorMode_)
            HideInplaceEditor();
        else
            ShowInplaceEditor();
        key = QChar();
    }
    if (!key.isNull() && OnKeyPress) OnKeyPress(*this, key);
}

void TgaCustomGrid::KeyUp(int& key, Qt::KeyboardModifiers shift) {
    if (OnKeyUp) OnKeyUp(*this, key, shift);
}

void TgaCustomGrid::DblClick() {
    if (OnDblClick) OnDblClick(*this);
}

void TgaCustomGrid::TypeCharacter(QChar ch) {
    // The first character typed starts editing and goes into the editor.
    if (!options_.testFlag(goEditing) || (ch != u'\b' && ch < u' ')) return;
    ShowInplaceEditor();
    if (editor_ && editor_->isVisible()) editor_->TypeCharacter(ch);
}

void TgaCustomGrid::keyPressEvent(QKeyEvent* event) {
    if (destroying_) return;
    // Without editing, Enter and Esc belong to the dialog's buttons.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
         event->key() == Qt::Key_Escape) &&
        !options_.testFlag(goEditing)) {
        event->ignore();
        return;
    }
    event->accept();
    RunGuarded([&] {
        int key = event->key();
        KeyDown(key, event->modifiers());
        QChar ch = TypedChar(event);
        if (ch.isNull()) return;
        KeyPress(ch);
        if (!ch.isNull()) TypeCharacter(ch);
    });
}

void TgaCustomGrid::keyReleaseEvent(QKeyEvent* event) {
    if (destroying_) return;
    RunGuarded([&] {
        int key = event->key();
        KeyUp(key, event->modifiers());
    });
}

void TgaCustomGrid::inputMethodEvent(QInputMethodEvent* event) {
    if (destroying_) return;
    event->accept();
    // Committed text counts as typed.
    RunGuarded([&] {
        for (QChar ch : event->commitString()) {
            KeyPress(ch);
            if (!ch.isNull()) TypeCharacter(ch);
        }
    });
}

bool TgaCustomGrid::focusNextPrevChild(bool next) {
    // Tab moves between cells with goTabs.
    if (options_.testFlag(goTabs) && !options_.testFlag(goRowSelect)) return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// --- Focus ------------------------------------------------------------------------------------

void TgaCustomGrid::DoEnter() {
    if (OnEnter) OnEnter(*this);
}

void TgaCustomGrid::DoExit() {
    if (OnExit) OnExit(*this);
    if (!IsEditorAlwaysShown(current_.X)) HideInplaceEditor();
}

void TgaCustomGrid::FocusChanged(QWidget* old, QWidget* now) {
    if (destroying_) return;
    const bool has = HasInputFocus();
    if (has != hadFocus_) {
        hadFocus_ = has;
        if (has)
            DoEnter();
        else
            DoExit();
    }
    QWidget* editor = editor_.get();
    if (now == this && (old == nullptr || old != editor)) {
        InvalidateRect(Selection());
        UpdateEditor();
    } else if (old == this && (now == nullptr || now != editor)) {
        InvalidateRect(Selection());
        if (editor_) editor_->Hide();
    }
}

void TgaCustomGrid::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    if (destroying_ || gridState_ == gsNormal) return;
    RunGuarded([&] { CancelMode(); });
}

void TgaCustomGrid::CancelMode() {
    if (editor_) editor_->CancelMode();
    switch (gridState_) {
        case gsSelecting:
            timer_.stop();
            break;
        case gsRowSizing:
        case gsColSizing:
            ShowLine(false);
            break;
        case gsRowMoving:
        case gsColMoving:
            ShowLine(false);
            timer_.stop();
            break;
        case gsNormal:
            break;
    }
    gridState_ = gsNormal;
    UpdateCursor();
}

// --- Mouse ------------------------------------------------------------------------------------

void TgaCustomGrid::StartTimer() {
    timer_.start(kMouseTimerInterval, this);
}

void TgaCustomGrid::mousePressEvent(QMouseEvent* event) {
    if (destroying_) return;
    RunGuarded([&] { MouseDown(event); });
}

void TgaCustomGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    if (destroying_) return;
    RunGuarded([&] { MouseDown(event); });
}

void TgaCustomGrid::MouseDown(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers shift = event->modifiers();
    if (isVisible() && isEnabled()) {
        setFocus(Qt::MouseFocusReason);
        if (!HasInputFocus()) return;
    }
    if (button == Qt::LeftButton) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            DblClick();
        } else {
            const TgaSizingInfo sizing = HitTestSizing(p.x(), p.y(), CalcColAxis(), CalcRowAxis());
            if (sizing.State != gsNormal) {
                gridState_ = sizing.State;
                sizingIndex_ = sizing.Index;
                sizingPos_ = sizing.Position;
                sizingOffset_ = sizing.Offset;
                ShowLine(true);
                return;
            }
            const TgaCoord cell = MouseCoord(p.x(), p.y());
            const bool fixedCol = cell.X < fixedCols_;
            const bool fixedRow = cell.Y < fixedRows_;
            if (cell.X < 0) {
                // Nowhere on the cells.
            } else if (fixedCol || fixedRow) {
                int origin = fixedCol ? cell.Y : cell.X;
                int destination = origin;
                if (options_.testFlag(goRowMoving) && fixedCol && !fixedRow &&
                    BeginRowMove(origin, destination, p)) {
                    gridState_ = gsRowMoving;
                } else if (options_.testFlag(goColMoving) && fixedRow && !fixedCol &&
                           BeginColumnMove(origin, destination, p)) {
                    gridState_ = gsColMoving;
                }
                if (gridState_ != gsNormal) {
                    moveOrigin_ = origin;
                    movePos_ = destination;
                    ShowLine(true);
                    StartTimer();
                }
            } else if (options_.testFlag(goEditing)) {
                if (cell == current_) {
                    ShowInplaceEditor();
                } else {
                    MoveCurrentCell(cell.X, cell.Y, true, true);
                    UpdateEditor();
                }
                if (OnClick) OnClick(*this);
            } else {
                gridState_ = gsSelecting;
                StartTimer();
                if (shift.testFlag(Qt::ShiftModifier))
                    MoveAnchorCell(cell);
                else
                    MoveCurrentCell(cell.X, cell.Y, true, true);
            }
            if (CanShowEditor()) ShowInplaceEditor();
        }
        // The editor's own double-click detection counts from this press.
        if (editor_) editor_->SetClickTime(event->timestamp());
    }
    try {
        if (OnMouseDown) OnMouseDown(*this, button, shift, p.x(), p.y());
    } catch (...) {
        if (lineShown_ && (gridState_ == gsRowMoving || gridState_ == gsColMoving)) ShowLine(false);
        throw;
    }
}

void TgaCustomGrid::mouseMoveEvent(QMouseEvent* event) {
    if (destroying_) return;
    RunGuarded(
        [&] { MouseMove(event->button(), event->modifiers(), event->position().toPoint()); });
}

void TgaCustomGrid::MouseMove(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint p) {
    lastHitPoint_ = p;
    switch (gridState_) {
        case gsRowSizing:
        case gsColSizing: {
            ShowLine(false);
            const int x = isRightToLeft() ? viewport()->width() - 1 - p.x() : p.x();
            sizingPos_ = (gridState_ == gsColSizing ? x : p.y()) + sizingOffset_;
            ShowLine(true);
            break;
        }
        case gsSelecting: {
            const TgaCoord cell = MouseCoord(p.x(), p.y());
            const TgaAxisLayout cols = CalcColAxis();
            const TgaAxisLayout rows = CalcRowAxis();
            if (cell.X >= fixedCols_ && cell.Y >= fixedRows_ &&
                cell.X <= cols.LastFullVisibleCell + 1 && cell.Y <= rows.LastFullVisibleCell + 1 &&
                !(cell == anchor_))
                MoveAnchorCell(cell);
            break;
        }
        case gsRowMoving:
        case gsColMoving:
            MoveTracker(p);
            break;
        case gsNormal:
            break;
    }
    UpdateCursor();
    if (gridState_ != gsRowSizing && gridState_ != gsColSizing && OnMouseMove)
        OnMouseMove(*this, button, shift, p.x(), p.y());
}

void TgaCustomGrid::MoveTracker(QPoint p) {
    const bool columns = gridState_ == gsColMoving;
    TgaAxisLayout axis = columns ? CalcColAxis() : CalcRowAxis();
    const int mouse = columns ? (isRightToLeft() ? viewport()->width() - 1 - p.x() : p.x()) : p.y();
    const int mouseCell = AxisCellAt(axis, mouse);
    const TgaMoveStep step = MoveTrackerStep(axis, movePos_, mouse, mouseCell);
    if (step.Target == TgaMoveStep::None) return;
    ShowLine(false);
    if (step.Scroll != 0) {
        ScrollBy(columns ? Qt::Horizontal : Qt::Vertical, step.Scroll < 0 ? scLineUp : scLineDown,
                 0);
        axis = columns ? CalcColAxis() : CalcRowAxis();
    }
    int target = mouseCell;
    if (step.Target == TgaMoveStep::FirstScrolling) target = axis.FirstGridCell;
    if (step.Target == TgaMoveStep::LastFullVisible) target = axis.LastFullVisibleCell;
    if (columns ? CheckColumnMove(moveOrigin_, target, p) : CheckRowMove(moveOrigin_, target, p))
        movePos_ = target;
    ShowLine(true);
}

void TgaCustomGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (destroying_) return;
    RunGuarded([&] {
        try {
            MouseUp(event);
        } catch (...) {
            gridState_ = gsNormal;
            throw;
        }
        gridState_ = gsNormal;
        UpdateCursor();
    });
}

void TgaCustomGrid::MouseUp(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    switch (gridState_) {
        case gsSelecting:
            MouseMove(Qt::NoButton, event->modifiers(), p);
            timer_.stop();
            UpdateEditor();
            if (OnClick) OnClick(*this);
            break;
        case gsRowSizing:
        case gsColSizing: {
            ShowLine(false);
            const bool columns = gridState_ == gsColSizing;
            const TgaAxisLayout axis = columns ? CalcColAxis() : CalcRowAxis();
            const int size =
                SizingSize(sizingPos_, static_cast<int>(AxisCellStart(axis, sizingIndex_)));
            if (size > 0) {
                if (columns)
                    SetColWidth(sizingIndex_, size);
                else
                    SetRowHeight(sizingIndex_, size);
            }
            break;
        }
        case gsRowMoving:
        case gsColMoving: {
            // The line goes to where the button came up.
            MoveTracker(p);
            ShowLine(false);
            timer_.stop();
            const bool columns = gridState_ == gsColMoving;
            if (columns ? EndColumnMove(moveOrigin_, movePos_, p)
                        : EndRowMove(moveOrigin_, movePos_, p)) {
                if (moveOrigin_ != movePos_) {
                    if (columns)
                        MoveColumn(moveOrigin_, movePos_);
                    else
                        MoveRow(moveOrigin_, movePos_);
                }
            }
            UpdateEditor();
            break;
        }
        case gsNormal:
            UpdateEditor();
            break;
    }
    if (OnMouseUp) OnMouseUp(*this, event->button(), event->modifiers(), p.x(), p.y());
}

void TgaCustomGrid::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    if (destroying_) return;
    RunGuarded([&] {
        const QPoint p = viewport()->mapFromGlobal(Screen().CursorPos());
        if (gridState_ == gsSelecting) {
            const TgaScrollDirections directions = TimerDirections(
                CalcColAxis(), CalcRowAxis(), p.x(), p.y(), isRightToLeft(), viewport()->width());
            if (directions) ScrollByTimer(directions);
        } else if (gridState_ == gsRowMoving || gridState_ == gsColMoving) {
            MoveTracker(p);
        } else {
            timer_.stop();
        }
    });
}

void TgaCustomGrid::wheelEvent(QWheelEvent* event) {
    // Handled whether or not the current row moves; the bars do not scroll by themselves.
    event->accept();
    if (destroying_) return;
    RunGuarded([&] {
        wheelDelta_ += event->angleDelta().y();
        for (; wheelDelta_ <= -kWheelStep; wheelDelta_ += kWheelStep)
            if (current_.Y < rowCount_ - 1) SetRow(current_.Y + 1);
        for (; wheelDelta_ >= kWheelStep; wheelDelta_ -= kWheelStep)
            if (current_.Y > fixedRows_) SetRow(current_.Y - 1);
    });
}

bool TgaCustomGrid::event(QEvent* event) {
    // A wheel event sent to the grid itself (an editor passes its own on) is handled as one
    // over the cells.
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void TgaCustomGrid::UpdateCursor() {
    TgaGridState state = gridState_;
    if (state == gsNormal)
        state =
            HitTestSizing(lastHitPoint_.x(), lastHitPoint_.y(), CalcColAxis(), CalcRowAxis()).State;
    if (state == gsRowSizing)
        viewport()->setCursor(Qt::SplitVCursor);
    else if (state == gsColSizing)
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
}

// --- Sizing and move lines --------------------------------------------------------------------

QRect TgaCustomGrid::SizingLineRect() const {
    if (gridState_ == gsColSizing)
        return Mirrored(QRect(sizingPos_, 0, 1, CalcRowAxis().GridBoundary));
    return Mirrored(QRect(0, sizingPos_, CalcColAxis().GridBoundary, 1));
}

QRect TgaCustomGrid::MoveLineRect() const {
    const bool columns = gridState_ == gsColMoving;
    const TgaAxisLayout axis = columns ? CalcColAxis() : CalcRowAxis();
    if (movePos_ > axis.LastFullVisibleCell + 1 ||
        (movePos_ >= axis.FixedCellCount && movePos_ < axis.FirstGridCell))
        return {};
    // Along the near edge when moving toward lower indexes, else along the far edge.
    int edge = static_cast<int>(AxisCellStart(axis, movePos_));
    if (movePos_ >= moveOrigin_) edge += axis.GetExtent(movePos_);
    const int half = kMoveLineWidth / 2;
    if (columns) return Mirrored(QRect(edge - half, 0, kMoveLineWidth, viewport()->height()));
    return {0, edge - half, viewport()->width(), kMoveLineWidth};
}

void TgaCustomGrid::ShowLine(bool shown) {
    const bool sizing = gridState_ == gsRowSizing || gridState_ == gsColSizing;
    const bool moving = gridState_ == gsRowMoving || gridState_ == gsColMoving;
    if (!sizing && !moving) {
        lineShown_ = false;
        return;
    }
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
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(line, QBrush(Qt::white, Qt::Dense4Pattern));
    painter.restore();
}

// --- Painting ---------------------------------------------------------------------------------

void TgaCustomGrid::Paint(QPainter& painter, const QRegion& clip) {
    const TgaAxisLayout cols = CalcColAxis();
    const TgaAxisLayout rows = CalcRowAxis();
    painter.setRenderHint(QPainter::Antialiasing, false);

    const TBand colBands[3] = {{0, cols.FixedBandBoundary, 0, cols.FirstFrozenCell},
                               {cols.FixedBandBoundary, cols.FixedBoundary - colOffset_,
                                cols.FirstFrozenCell, cols.FixedCellCount},
                               {cols.FixedBoundary - colOffset_, cols.GridBoundary,
                                cols.FirstGridCell, cols.GridCellCount}};
    const TBand rowBands[3] = {
        {0, rows.FixedBandBoundary, 0, rows.FirstFrozenCell},
        {rows.FixedBandBoundary, rows.FixedBoundary, rows.FirstFrozenCell, rows.FixedCellCount},
        {rows.FixedBoundary, rows.GridBoundary, rows.FirstGridCell, rows.GridCellCount}};

    if (cols.EffectiveLineWidth > 0 || rows.EffectiveLineWidth > 0) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                DrawLines(painter, colBands[c], rowBands[r], c == 0 || r == 0, cols, rows);
        if (frozenCols_ > 0)
            painter.fillRect(Mirrored(QRect(cols.FixedBoundary - 1, rows.FixedBoundary, 3,
                                            rows.GridBoundary - rows.FixedBoundary)),
                             Qt::black);
    }

    // Title bands first, then the data areas.
    const std::pair<int, int> fixedAreas[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {0, 2}};
    for (auto [c, r] : fixedAreas)
        DrawCells(painter, clip, colBands[c], rowBands[r], gddFixed, fixedColor_);
    const std::pair<int, int> dataAreas[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    for (auto [c, r] : dataAreas)
        DrawCells(painter, clip, colBands[c], rowBands[r], {}, color_);

    if (footerVisible_) {
        const int height = viewport()->height();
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
            const int top = footer.Start - gridLineWidth_;
            painter.fillRect(Mirrored(QRect(0, top, cols.FixedBoundary, gridLineWidth_)),
                             Qt::black);
            painter.fillRect(
                Mirrored(QRect(cols.FixedBoundary, top, viewport()->width() - cols.FixedBoundary,
                               gridLineWidth_)),
                kSilver);
        }
    }

    if (options_.testFlag(goRowSelect) && defaultDrawing_ && HasInputFocus())
        DrawFocusRect(painter, ScreenRect(Selection(), false));

    const int width = viewport()->width();
    const int bottom = footerVisible_ ? rows.GridExtent - gridLineWidth_ : viewport()->height();
    if (cols.GridBoundary < width)
        painter.fillRect(
            Mirrored(QRect(cols.GridBoundary, 0, width - cols.GridBoundary, rows.GridBoundary)),
            color_);
    if (rows.GridBoundary < bottom)
        painter.fillRect(Mirrored(QRect(0, rows.GridBoundary, width, bottom - rows.GridBoundary)),
                         color_);
    DrawLineOverlays(painter);
}

void TgaCustomGrid::DrawLines(QPainter& painter, const TBand& cols, const TBand& rows,
                              bool fixedArea, const TgaAxisLayout& colAxis,
                              const TgaAxisLayout& rowAxis) const {
    const QRect area(cols.Start, rows.Start, cols.End - cols.Start, rows.End - rows.Start);
    if (area.isEmpty()) return;
    const bool vertOn = options_.testFlag(fixedArea ? goFixedVertLine : goVertLine);
    const bool horzOn = options_.testFlag(fixedArea ? goFixedHorzLine : goHorzLine);
    const QColor dataLine = color_ == kSilver ? kGrey : kSilver;
    const QColor onColor = fixedArea ? QColor(Qt::black) : dataLine;
    const QColor offColor = fixedArea ? fixedColor_ : color_;

    auto pass = [&](bool vertical) {
        const TgaAxisLayout& axis = vertical ? colAxis : rowAxis;
        const TBand& band = vertical ? cols : rows;
        const int lw = axis.EffectiveLineWidth;
        if (lw <= 0) return;
        std::vector<QRect> lines;
        std::vector<QRect> gaps;  // lines of cells without extent stay in the grid colour
        int pos = band.Start;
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
    pass(horzOn);
    pass(!horzOn);
}

void TgaCustomGrid::DrawCells(QPainter& painter, const QRegion& clip, const TBand& cols,
                              const TBand& rows, TgaGridDrawState baseState, const QColor& color) {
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
            x += width + colLw;
            const QRect rect = Mirrored(cell);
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
                const bool highlighted =
                    selected && (!isFocused || options_.testFlag(goDrawFocusSelected) ||
                                 options_.testFlag(goRowSelect));
                painter.fillRect(rect, highlighted ? pal.color(QPalette::Highlight) : color);
                const QColor& text =
                    pal.color(highlighted ? QPalette::HighlightedText : QPalette::Text);
                if (painter.pen().style() != Qt::SolidLine || painter.pen().color() != text ||
                    painter.pen().widthF() != 1.0)
                    painter.setPen(text);
            } else {
                // The cell starts erased to the grid colour; the subclass paints the rest.
                painter.fillRect(rect, color_);
            }
            PaintCell(c, r, rect, state);
            if (!defaultDrawing_) continue;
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
    pen.setDashPattern({1.0, 1.0});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

}  // namespace yb
