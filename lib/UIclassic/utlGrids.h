#pragma once

// The library's base grid: a scroll area that shows a rectangular array of owner-painted
// cells. It knows nothing about data; a subclass paints each cell in PaintCell. Three column
// bands (fixed titles, frozen data columns, scrolling data) and the same three row bands.
// Its state and properties are in utlGrids.cpp, geometry and scrolling in utlGridsGeometry.cpp,
// painting in utlGridsPaint.cpp, keys, mouse, focus and the in-place editor in
// utlGridsInteract.cpp.

#include "lib/UIclassic/core/utlGridGeometry.h"
#include "lib/UIclassic/utlGridsIntf.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QFlags>
#include <QList>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QRegion;
class QScrollBar;

namespace yb {

class TgaInplaceEdit;

// Grid options; the bit of each is its position in the set. Their own inline namespace lets a
// unit include the plain string grid too, whose options share some of these names (such a unit
// names them through their enum: TgaGridOption::goEditing).
inline namespace ga_grid_options {
enum TgaGridOption : std::uint16_t {
    goFixedVertLine = 1 << 0,
    goFixedHorzLine = 1 << 1,
    goVertLine = 1 << 2,
    goHorzLine = 1 << 3,
    goRangeSelect = 1 << 4,
    goDrawFocusSelected = 1 << 5,
    goRowSizing = 1 << 6,
    goColSizing = 1 << 7,
    goRowMoving = 1 << 8,
    goColMoving = 1 << 9,
    goEditing = 1 << 10,
    goTabs = 1 << 11,
    goRowSelect = 1 << 12,
    goAlwaysShowEditor = 1 << 13,
    goThumbTracking = 1 << 14,
};
}  // namespace ga_grid_options
Q_DECLARE_FLAGS(TgaGridOptions, TgaGridOption)

enum TgaGridDrawStateFlag : std::uint8_t {
    gddSelected = 1 << 0,
    gddFocused = 1 << 1,
    gddFixed = 1 << 2,
    gddFooter = 1 << 3,
};
Q_DECLARE_FLAGS(TgaGridDrawState, TgaGridDrawStateFlag)

// Mouse gesture under way.
enum TgaGridState : std::uint8_t {
    gsNormal = 0,
    gsSelecting = 1,
    gsRowSizing = 2,
    gsColSizing = 3,
    gsRowMoving = 4,
    gsColMoving = 5,
};

enum TgaBorderStyle : std::uint8_t { bsNone, bsSingle };
enum TgaScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TgaEditStyle : std::uint8_t { esSimple = 0, esEllipsis = 1, esPickList = 2 };

// Answer of the sizing hit test.
struct TgaSizingInfo {
    TgaGridState State = gsNormal;
    int Index = -1;
    int Position = 0;
    int Offset = 0;
};

// Makes the view of a grid; stands for the view class a grid names.
using TgaGridViewClass = std::function<IgaGridViewPtr(TgaCustomGrid&)>;

class TgaCustomGrid : public QAbstractScrollArea {
    friend class TgaCustomGridView;

public:
    explicit TgaCustomGrid(QWidget* parent = nullptr);
    ~TgaCustomGrid() override;
    TgaCustomGrid(const TgaCustomGrid&) = delete;
    TgaCustomGrid& operator=(const TgaCustomGrid&) = delete;

    // Events. OnClick fires when FocusCell moved the current cell and after a click.
    using TNotifyEvent = std::function<void(TgaCustomGrid&)>;
    using TKeyEvent = std::function<void(TgaCustomGrid&, int& key, Qt::KeyboardModifiers)>;
    using TKeyPressEvent = std::function<void(TgaCustomGrid&, QChar& key)>;
    using TMouseEvent =
        std::function<void(TgaCustomGrid&, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>;
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKeyEvent OnKeyUp;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // --- Counts and sizes ---
    int ColCount() const { return colCount_; }
    void SetColCount(int value);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int value);
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int value);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int value);
    int FrozenCols() const { return frozenCols_; }
    void SetFrozenCols(int value);
    int DefaultColWidth() const { return defaultColWidth_; }
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int value);
    int GridLineWidth() const { return gridLineWidth_; }
    void SetColWidth(int index, int value);
    void SetRowHeight(int index, int value);
    bool TabStop(int index) const;
    void SetTabStop(int index, bool value);

    // The widths and heights as lists, one entry per column or row; none while no size is
    // stored (or the grid does not save them). Reading sets each index in turn.
    std::optional<QList<int>> WriteColWidths() const;
    void ReadColWidths(const QList<int>& widths);
    std::optional<QList<int>> WriteRowHeights() const;

    // --- Looks ---
    TgaGridOptions Options() const { return options_; }
    void SetOptions(TgaGridOptions value);
    QColor Color() const { return color_; }
    void SetColor(const QColor& value);
    QColor FixedColor() const { return fixedColor_; }
    void SetFixedColor(const QColor& value);
    TgaBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TgaBorderStyle value);
    void SetScrollBars(TgaScrollStyle value);
    // The footer row (row -1), pinned to the bottom edge.
    bool FooterVisible() const { return footerVisible_; }
    void SetFooterVisible(bool value);
    void SetFooterColor(const QColor& value);
    bool DefaultDrawing() const { return defaultDrawing_; }
    void SetDefaultDrawing(bool value);
    void SetSaveExtents(bool value) { saveExtents_ = value; }

    // --- Cells ---
    int Col() const { return current_.X; }
    void SetCol(int value);
    int Row() const { return current_.Y; }
    void SetRow(int value);
    TgaCoord Anchor() const { return anchor_; }
    int LeftCol() const { return topLeft_.X; }
    int TopRow() const { return topLeft_.Y; }
    void SetTopRow(int value);
    TgaCellRange Selection() const;
    bool EditorMode() const { return editorMode_; }
    void SetEditorMode(bool value);
    TgaGridState GridState() const { return gridState_; }
    int ColOffset() const { return colOffset_; }

    // Client rectangle of one cell; empty when it is not visible.
    QRect GetCellRect(int column, int row) const;
    // Client rectangle of a cell range (row -1: the footer); empty when not visible.
    QRect ScreenRect(const TgaCellRange& range, bool includeLine) const;
    // Cell under a client point, (-1, -1) when none.
    TgaCoord MouseCoord(int x, int y) const;
    TgaAxisLayout CalcColAxis() const;
    TgaAxisLayout CalcRowAxis() const;
    // The painter of the cells; valid while the grid paints.
    QPainter& Canvas() const;

    // --- Operations ---
    void MoveCurrentCell(int column, int row, bool moveAnchor, bool show);
    void FocusCell(int column, int row, bool moveAnchor);
    void MoveAnchorCell(TgaCoord cell);
    void SetTopLeft(int column, int row);
    void ScrollIntoView(TgaCoord cell);
    void MoveColumn(int from, int to);
    void MoveRow(int from, int to);
    void UpdateEditor();
    void HideEditorWindow();
    void WriteBackEditorText();
    void InvalidateEditor();
    // The view of the grid, made on first request.
    IgaGridViewPtr GetView();

    // Key handling: the key tables and OnKeyDown; the character step (Enter and
    // OnKeyPress); OnKeyUp. A cleared key (0) goes no further. The in-place editor hands its
    // moving keys to KeyDown and its characters to KeyPress, so a derived grid's own key
    // handling gets them too.
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void KeyPress(QChar& key);
    void KeyUp(int& key, Qt::KeyboardModifiers shift);
    void DblClick();
    void UpdateScrollRange();
    // A scroll bar request with the platform's code; `position` is the bar position.
    virtual void ScrollBy(Qt::Orientation axis, TgaScrollCode code, int position);

    void InvalidateCell(int column, int row);
    void InvalidateCol(int column);
    void InvalidateRow(int row);
    void InvalidateRect(const TgaCellRange& range);
    void InvalidateFooter();
    void InvalidateGrid();

protected:
    // Overridable operations, in their fixed order.
    virtual bool IsEditorAlwaysShown(int column);
    virtual TgaSizingInfo HitTestSizing(int x, int y, const TgaAxisLayout& cols,
                                        const TgaAxisLayout& rows);
    virtual bool CanShowEditor();
    virtual std::unique_ptr<TgaInplaceEdit> CreateInplaceEditor() = 0;
    virtual void RemoveColumn(int index);
    virtual void RemoveRow(int index);
    virtual void PaintCell(int column, int row, const QRect& rect, TgaGridDrawState state) = 0;
    virtual int GetColumnWidth(int index) const;
    virtual TgaGridViewClass GetViewClass();
    virtual int GetRowHeight(int index) const;
    virtual void HideInplaceEditor();
    virtual bool HasInputFocus() const;
    virtual bool CanSelectCell(int column, int row);
    virtual void ShowInplaceEditor();

    virtual void ChangeLineCount(int index, int amount, bool rows);
    virtual bool BeginColumnMove(int& origin, int& destination, const QPoint& point);
    virtual bool BeginRowMove(int& origin, int& destination, const QPoint& point);
    virtual bool CanEditorAcceptKey(QChar key);
    virtual bool CanEditorModify();
    virtual bool CanGridAcceptKey(int key, Qt::KeyboardModifiers shift);
    virtual bool CheckColumnMove(int origin, int destination, const QPoint& point);
    virtual bool CheckRowMove(int origin, int destination, const QPoint& point);
    virtual void ColumnMoved(int from, int to);
    virtual void ColumnWidthsChanged();
    virtual bool EndColumnMove(int origin, int destination, const QPoint& point);
    virtual bool EndRowMove(int origin, int destination, const QPoint& point);
    virtual int GetEditorMaxLength();
    virtual QString GetEditorMask(int column, int row);
    virtual TgaEditStyle GetEditorStyle(int column, int row);
    virtual QString GetEditorText(int column, int row);
    virtual void RowHeightsChanged();
    virtual void RowMoved(int from, int to);
    virtual void SetEditorText(int column, int row, const QString& text);
    virtual void SizeChanged(int oldColCount, int oldRowCount);
    virtual void ScrollByTimer(TgaScrollDirections directions);
    virtual void ScrollPositionChanged();

    // The key table's move of the current cell, without OnKeyDown.
    void NavigateKey(int key, Qt::KeyboardModifiers shift);
    // A typed character starts editing and goes into the editor.
    void TypeCharacter(QChar ch);
    // Runs after the first scrolling cell changed from `oldTopLeft`.
    void ScrollMoved(TgaCoord oldTopLeft);
    TgaInplaceEdit* InplaceEditor() const { return editor_.get(); }
    // Enter and leave of the group of the grid and its editor.
    void DoEnter();
    virtual void DoExit();
    // A gesture under way stops: the window went inactive or the focus left.
    void CancelMode();
    int MouseTimerId() const { return timer_.timerId(); }

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct TBand;
    struct TSnapshot;

    void Paint(QPainter& painter, const QRegion& clip);
    void DrawLines(QPainter& painter, const TBand& cols, const TBand& rows, bool fixedArea,
                   const TgaAxisLayout& colAxis, const TgaAxisLayout& rowAxis) const;
    void DrawCells(QPainter& painter, const QRegion& clip, const TBand& cols, const TBand& rows,
                   TgaGridDrawState baseState, const QColor& color);
    void DrawFocusRect(QPainter& painter, const QRect& rect) const;
    QRect Mirrored(const QRect& rect) const;
    int LineWidthFor(TgaGridOptions fixedOption, TgaGridOptions dataOption) const;
    int RowGridExtent() const;

    void ChangeSize(int newColCount, int newRowCount);
    TSnapshot TakeSnapshot() const;
    void Restore(const TSnapshot& snapshot);
    void ClampFixedCounts();
    void InitializeCells();
    void EnterCell(TgaCoord cell, bool moveAnchor, bool show, bool allowVeto);
    void InvalidateScreen(const QRect& rect);
    void SetAnchor(TgaCoord cell);
    bool WholeRowSelection() const;

    void MouseDown(QMouseEvent* event);
    void MouseMove(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint point);
    void MouseUp(QMouseEvent* event);
    void MoveTracker(QPoint point);
    void StartTimer();
    void UpdateCursor();
    // The strips the sizing and move lines cover; repainting one erases its line.
    QRect SizingLineRect() const;
    QRect MoveLineRect() const;
    void DrawLineOverlays(QPainter& painter) const;
    void ShowLine(bool shown);
    bool InFocusGroup(const QWidget* widget) const;
    void FocusChanged(QWidget* old, QWidget* now);

    void UpdateScrollPos();
    void OnBarAction(QScrollBar* bar, Qt::Orientation axis, int action);
    void ScrollColumnOffset(int offset);
    int LargestColOffset(int clientWidth) const;

    TgaCoord anchor_;
    TgaBorderStyle borderStyle_ = bsSingle;
    bool canModify_ = true;
    int colCount_ = 5;
    int colOffset_ = 0;
    TgaExtents colWidths_;
    TgaCoord current_;
    int defaultColWidth_ = 64;
    bool defaultDrawing_ = true;
    int defaultRowHeight_ = 18;
    bool editorMode_ = false;
    int frozenCols_ = 0;
    int frozenRows_ = 0;
    QColor fixedColor_;
    QColor color_;
    int fixedCols_ = 1;
    int fixedRows_ = 1;
    QColor footerColor_{Qt::black};
    bool footerVisible_ = false;
    int footerRowHeight_ = 0;
    int gridLineWidth_ = 1;
    QPoint lastHitPoint_;
    int editorCol_ = 0;
    std::unique_ptr<TgaInplaceEdit> editor_;
    int editorRow_ = 0;
    int moveOrigin_ = 0;
    int movePos_ = 0;
    TgaGridOptions options_ = TgaGridOptions(goFixedVertLine | goFixedHorzLine | goVertLine |
                                             goHorzLine | TgaGridOption::goRangeSelect);
    bool painting_ = false;
    int rowCount_ = 5;
    TgaExtents rowHeights_;
    TgaScrollStyle scrollBars_ = ssBoth;
    int sizingIndex_ = 0;
    int sizingOffset_ = 0;
    int sizingPos_ = 0;
    TgaExtents tabStops_;
    TgaCoord topLeft_;
    TgaGridState gridState_ = gsNormal;
    bool saveExtents_ = true;

    IgaGridViewPtr view_;
    QBasicTimer timer_;
    bool lineShown_ = false;  // the sizing or move line is on the screen
    int wheelDelta_ = 0;
    bool hadFocus_ = false;
    bool destroying_ = false;
    QMetaObject::Connection focusConnection_;

    QPainter* canvas_ = nullptr;
    bool updatingRange_ = false;
};

}  // namespace yb

Q_DECLARE_OPERATORS_FOR_FLAGS(yb::TgaGridOptions)
Q_DECLARE_OPERATORS_FOR_FLAGS(yb::TgaGridDrawState)
