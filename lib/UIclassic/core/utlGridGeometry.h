#pragma once

// Geometry of the base grid without any widget: per-axis layout, point to cell, cell range to
// rectangle, sizing hit test, scrolling arithmetic and the arrays of column widths and row
// heights. Everything here does work proportional to the visible cells, never to the count.
// Also the key moves of the grid, the routing of keys between editor and grid, and the
// drop-down list's placement and search. The base grid (lib/UIclassic/utlGrids) places,
// scrolls and moves with it, and so the data-aware grid derived from it; the in-place editor
// (lib/UIclassic/utlEditer) routes keys and drops its list with it.

#include "platform/win/SysUtils.h"

#include <QFlags>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace yb {

YB_DECLARE_EXCEPTION(EgaInvalidGridOperation, Exception);

// Error texts of the grid.
QString SGridIndexOutOfRange();  // "Grid index out of range"
QString STooManyDeleted();       // "Too many rows or columns deleted"
QString SGridTooLarge();         // "Grid too large for operation"
QString SFixedColTooBig();       // "Fixed column count must be less than column count"
QString SFixedRowTooBig();       // "Fixed row count must be less than row count"
[[noreturn]] void InvalidGridOp(const QString& message);

// Largest element count of an extents array.
inline constexpr int MaxExtentsCount = 134217725;

// A cell or a point: column/x, row/y.
struct TgaCoord {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TgaCoord&, const TgaCoord&) = default;
};

// A screen rectangle; Right and Bottom are the far edges (outside the rectangle).
struct TgaRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    friend bool operator==(const TgaRect&, const TgaRect&) = default;
};

// A range of cells, both corners included.
struct TgaCellRange {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    friend bool operator==(const TgaCellRange&, const TgaCellRange&) = default;
};

// Per-index widths, heights or tab stops; "none" means every index has the default.
class TgaExtents {
public:
    bool Present() const { return present_; }
    int Count() const { return static_cast<int>(values_.size()); }
    int operator[](int index) const { return values_[static_cast<std::size_t>(index)]; }
    void Set(int index, int value) { values_[static_cast<std::size_t>(index)] = value; }
    // Creates the array with `count` elements of `defaultValue`.
    void Create(int count, int defaultValue);
    void Clear();
    // Inserts (amount > 0) or removes (amount < 0) elements at index; new ones get the default.
    // Raises on an index outside 0..Count() or a resulting count outside 0..MaxExtentsCount;
    // nothing changes then. A missing array only has its limits checked.
    void Modify(int index, int amount, int defaultValue);
    // Sets the count (the same limits).
    void Resize(int count, int defaultValue);
    // Moves one element; those between shift by one toward the origin.
    void Move(int from, int to);
    std::vector<int> Values() const { return values_; }

private:
    std::vector<int> values_;
    bool present_ = false;
};

// Checks a count change of `oldCount` at `index` by `amount` against the limits above.
void CheckExtentsChange(int oldCount, int index, int amount);

// Extent of one index on an axis: the grid's width or height function.
using TgaExtentFunc = std::function<int(int)>;

// What the layout of one axis is computed from.
struct TgaAxisInput {
    int LineWidth = 0;  // effective line width
    int FixedCount = 0;
    int FrozenCount = 0;
    int FirstScrolling = 0;
    int Count = 0;
    int GridExtent = 0;  // client width, or client height less a shown footer
    TgaExtentFunc Extent;
};

// The computed layout of one axis.
struct TgaAxisLayout {
    int EffectiveLineWidth = 0;
    int FixedBoundary = 0;
    int FixedBandBoundary = 0;
    int GridBoundary = 0;
    int GridExtent = 0;
    int LastFullVisibleCell = 0;
    int FullVisBoundary = 0;
    int FixedCellCount = 0;
    int FirstFrozenCell = 0;
    int FirstGridCell = 0;
    int GridCellCount = 0;
    TgaExtentFunc GetExtent;

    int Step(int index) const { return GetExtent(index) + EffectiveLineWidth; }
};

TgaAxisLayout CalcAxisLayout(const TgaAxisInput& input);

// Cell under a position along the axis, -1 when none.
int AxisCellAt(const TgaAxisLayout& axis, int position);
// Start of a cell that lies before or within the page (at most last fully visible + 1).
std::int64_t AxisCellStart(const TgaAxisLayout& axis, int index);
// Screen span of the cells lo..hi; false when nothing of it is visible.
bool AxisSpan(const TgaAxisLayout& axis, int lo, int hi, bool includeLine, int& nearEdge,
              int& farEdge);

// Point to cell; x is mirrored against the client width first when rightToLeft.
TgaCoord CellAtPoint(const TgaAxisLayout& cols, const TgaAxisLayout& rows, int x, int y,
                     bool rightToLeft, int clientWidth);
// Cell range to screen rectangle (empty when not visible); mirrored when rightToLeft.
TgaRect CellRangeRect(const TgaAxisLayout& cols, const TgaAxisLayout& rows,
                      const TgaCellRange& range, bool includeLine, bool rightToLeft,
                      int clientWidth);

// Result of the sizing hit test.
struct TgaSizingHit {
    enum TAxis { None, Rows, Columns };
    TAxis Axis = None;
    int Index = -1;
    int Position = 0;
    int Offset = 0;
    friend bool operator==(const TgaSizingHit&, const TgaSizingHit&) = default;
};
TgaSizingHit HitTestSizingAt(const TgaAxisLayout& cols, const TgaAxisLayout& rows, int x, int y,
                             bool rowSizing, bool colSizing);

// Smallest first scrolling cell from which `cell` still fits whole on the page.
int FirstCellShowing(const TgaAxisLayout& axis, int cell);
// Largest first scrolling cell: the one that still shows the last cell whole.
int LargestFirstCell(const TgaAxisLayout& axis);
// First scrolling cell that brings `cell` into view.
int ScrollIntoViewTarget(const TgaAxisLayout& axis, int cell);

// The current cell and anchor spanned as a range; with whole-row selection the left edge is
// the first frozen column.
TgaCellRange SelectionRange(TgaCoord current, TgaCoord anchor, bool wholeRows,
                            int firstFrozenColumn);

// Multiplies and divides with a 64-bit intermediate, rounding halves away from zero.
int MulDivRound(int value, int numerator, int denominator);

// Scroll bar scale.
inline constexpr int ScrollBarMax = 127;
int ScrollBarPosition(int first, int minimum, int maximum);
int FirstCellFromBar(int position, int minimum, int maximum);

// Scroll bar requests (the platform's codes).
enum TgaScrollCode {
    scLineUp = 0,
    scLineDown = 1,
    scPageUp = 2,
    scPageDown = 3,
    scPosition = 4,
    scTrack = 5,
    scTop = 6,
    scBottom = 7,
    scEndScroll = 8
};

// New first scrolling cell for a bar request; `maximum` is the largest first cell.
int ScrollTarget(const TgaAxisLayout& axis, TgaScrollCode code, int position, int maximum,
                 bool thumbTracking);
// New pixel offset of a one-column grid; `space` is the room right of the fixed columns.
int PixelScrollTarget(TgaScrollCode code, int position, int offset, int largest, int lineStep,
                      int space, bool thumbTracking);

// Pixels between two first scrolling cells, summed only up to `limit` (then limit + 1).
int ScrollDistance(const TgaAxisLayout& axis, int from, int to, int limit);

// Index of a line after moving line `from` to `to`.
int ShiftMovedIndex(int index, int from, int to);

// --- Decisions of the interaction, without widgets ---------------------------------------------

// Modifier keys held with a key.
struct TgaShift {
    bool Shift = false;
    bool Ctrl = false;
    bool Alt = false;
};

// What a key decides from: the grid around the current cell. Keys are the platform's key
// codes (Qt::Key).
struct TgaKeyInput {
    int Key = 0;
    TgaShift Shift;
    TgaCoord Current;
    TgaCoord TopLeft;
    int ColCount = 0;
    int RowCount = 0;
    int FixedCols = 0;
    int FixedRows = 0;
    TgaCoord LastFullVisible;  // last fully visible column and row
    TgaCoord MaxTopLeft;       // largest first scrolling column and row
    bool RowSelect = false;
    bool RightToLeft = false;
    std::function<bool(int)> TabStop;  // whether a column is a tab stop
};

// What the grid does with a key.
struct TgaKeyResult {
    TgaCoord Current;         // clamped into the non-fixed range
    TgaCoord TopLeft;         // clamped between the fixed counts and the largest first cell
    bool MoveAnchor = true;   // false: the anchor stays (Shift extends the selection)
    bool EditorMode = false;  // F2
    bool RepaintAll = false;  // Ctrl+Home/End under right-to-left reading
};

TgaKeyResult GridKeyMove(const TgaKeyInput& input);

// Where the mouse timer scrolls while selecting; x and y are client coordinates.
enum TgaScrollDirection : std::uint8_t { sdLeft = 1, sdRight = 2, sdUp = 4, sdDown = 8 };
Q_DECLARE_FLAGS(TgaScrollDirections, TgaScrollDirection)

TgaScrollDirections TimerDirections(const TgaAxisLayout& cols, const TgaAxisLayout& rows, int x,
                                    int y, bool rightToLeft, int clientWidth);
// The anchor after one timer step in the given directions, within the non-fixed cells.
TgaCoord TimerStep(TgaCoord anchor, TgaScrollDirections directions, int fixedCols, int fixedRows,
                   int colCount, int rowCount);

// One step of the line move tracker along an axis; `mouse` is the mouse position along the
// axis (mirrored for columns under right-to-left reading) and `mouseCell` the cell under it.
struct TgaMoveStep {
    enum TTarget { None, MouseCell, FirstScrolling, LastFullVisible };
    TTarget Target = None;  // None: the position stays and the line is left alone
    int Scroll = 0;         // cells to scroll first: -1 back, +1 on
};
TgaMoveStep MoveTrackerStep(const TgaAxisLayout& axis, int position, int mouse, int mouseCell);

// The size a sizing line leaves: line position less the cell's start; 0 when it is 1 pixel
// or less (nothing is stored then).
int SizingSize(int linePosition, int cellStart);

// What the attached text editor does with a key.
enum class TgaEditorKeyRoute { Edit, Grid, Cleared };
struct TgaEditorKeyInput {
    int Key = 0;
    TgaShift Shift;
    int Caret = 0;  // character index of the caret
    int TextLength = 0;
    int SelLength = 0;  // selected characters
    bool MovesWithEditor = false;
    bool CanModify = true;
};
TgaEditorKeyRoute RouteEditorKey(const TgaEditorKeyInput& input);

// Height of a drop-down list of `itemCount` items; `rows` 0 shows them all.
int DropDownHeight(int itemCount, int rows, int itemHeight);
// Top of a drop-down list placed below the editor, or above it when it would pass the bottom
// of the screen.
int DropDownTop(int editorTop, int editorBottom, int listHeight, int screenBottom);

// The button of a list editor inside its widget.
TgaRect EditButtonRect(int width, int height, int style, bool readOnly, bool rightToLeft,
                       bool bordered, int buttonWidth);

// Incremental search of a drop-down list: typed text and the tick of the last key.
struct TgaListSearch {
    QString Text;
    std::int64_t LastTick = 0;
};
inline constexpr int ListSearchPause = 2000;  // ms after which typing starts a new search
inline constexpr int ListSearchMaxLength = 32;
// Adds a typed character and answers the first item starting with the text (-1: none).
int ListSearchKey(TgaListSearch& search, QChar ch, std::int64_t tick, const QStringList& items);

// The pick-list item after the one equal to `text` (after the last the first; the first when
// none is equal); -1 without items.
int NextPickItem(const QStringList& items, const QString& text);

}  // namespace yb

Q_DECLARE_OPERATORS_FOR_FLAGS(yb::TgaScrollDirections)
