#pragma once

// The plain string grid: a cell model without widgets (sparse cells, one fixed row and one
// fixed column, cursor, options, selection) and the widget that shows and edits it.
//
//   TStringGrid grid;                        // row 0 is the header, column 0 read-only
//   TStringGridModel& g = grid.Model();
//   g.SetColCount(3);
//   g.SetCells(1, 0, u"姓名"_s);
//   g.SetColWidth(3, 0);                     // width 0: hidden
//   grid.OnKeyPress = [](QChar& key) { if (key == u'x') key = QChar(0); };
//
// Every plain string grid of the program uses it; logic is written against the model, so
// it runs without a window.

#include "platform/win/SysUtils.h"

#include <QBasicTimer>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QTableView>

class QPainter;

#include <functional>
#include <memory>
#include <vector>

namespace yb {

YB_DECLARE_EXCEPTION(EInvalidGridOperation, Exception);

// The cursor of a string grid, as the receiver grids move it.
class IGridCursor {
public:
    virtual ~IGridCursor() = default;
    virtual int ColCount() const = 0;
    virtual int RowCount() const = 0;
    virtual int FixedCols() const = 0;
    virtual int ColWidth(int col) const = 0;
    virtual int Col() const = 0;
    virtual int Row() const = 0;
    virtual void MoveTo(int col, int row) = 0;
    virtual void AppendRow() = 0;  // one more row at the end
};

enum TGridOption : unsigned {
    goEditing = 1u << 0,
    goRowSelect = 1u << 1,
    goRangeSelect = 1u << 2,
    goRowSizing = 1u << 3,
    goColSizing = 1u << 4,
    goAlwaysShowEditor = 1u << 5,
};
using TGridOptions = unsigned;

// How a cell is shown when it is drawn.
enum TGridDrawStateItem : unsigned {
    gdSelected = 1u << 0,
    gdFocused = 1u << 1,
    gdFixed = 1u << 2,
};
using TGridDrawState = unsigned;

// A block of cells, inclusive.
struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

// What the widget is told by its model.
class IStringGridView {
public:
    virtual void GridRowCountChanged() = 0;
    virtual void GridColCountChanged() = 0;
    virtual void GridCellChanged(int col, int row) = 0;
    // The title row came or went.
    virtual void GridFixedRowsChanged() = 0;
    // Widths, row height, options.
    virtual void GridLayoutChanged() = 0;
    // Col, Row, TopRow, selection.
    virtual void GridCursorChanged() = 0;

protected:
    ~IStringGridView() = default;
};

class TStringGridModel : public IGridCursor {
public:
    static constexpr int kDefaultColWidth = 64;

    TStringGridModel(int colCount = 5, int rowCount = 5);

    int ColCount() const override { return colCount_; }
    // A smaller count keeps the cells of the columns it hides.
    void SetColCount(int count);
    int RowCount() const override { return rowCount_; }
    // A smaller count drops the cells of the rows it removes.
    void SetRowCount(int count);
    // One fixed row (the titles) and one fixed column by default; a grid may have none.
    int FixedCols() const override { return fixedCols_; }
    void SetFixedCols(int count);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int count);

    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);
    // 0 hides the column.
    int ColWidth(int col) const override;
    void SetColWidth(int col, int width);

    // The current cell: a non-fixed cell while the grid has one.
    int Col() const override { return col_; }
    int Row() const override { return row_; }
    // Raises EInvalidGridOperation outside the non-fixed cells.
    void MoveTo(int col, int row) override;
    void SetRow(int row) { MoveTo(col_, row); }
    void AppendRow() override { SetRowCount(rowCount_ + 1); }
    // The first non-fixed row in view.
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);

    TGridOptions Options() const { return options_; }
    void SetOptions(TGridOptions options);
    bool HasOption(TGridOption option) const { return (options_ & option) != 0; }
    void Include(TGridOption option) { SetOptions(options_ | option); }
    void Exclude(TGridOption option) { SetOptions(options_ & ~TGridOptions(option)); }

    // The selected block (the current cell alone after a move).
    TGridRect Selection() const { return selection_; }
    void SetSelection(const TGridRect& selection);
    // Rows of the selection, top to bottom.
    std::vector<int> SelectedRows() const;

    // Any cell may hold a text, also past the column count.
    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);

    // The widget, told of every change (none for a model alone).
    void SetView(IStringGridView* view) { view_ = view; }

private:
    friend class TStringGrid;  // keeps the cursor as the user moves it, without echo
    void clampCursor();

    int colCount_;
    int rowCount_;
    int fixedCols_ = 1;  // 0 or 1
    int fixedRows_ = 1;
    int defaultRowHeight_ = 24;
    std::vector<int> colWidths_;
    int col_ = 1;
    int row_ = 1;
    int topRow_ = 1;
    TGridOptions options_ = 0;
    TGridRect selection_{1, 1, 1, 1};
    std::vector<QStringList> rows_;  // index = row; each list index = column
    IStringGridView* view_ = nullptr;
};

class TStringGridAdapter;

// The widget over a model: the fixed row as the header, the fixed column read-only,
// width-0 columns hidden, a line editor in place. The editor writes into the model as it changes,
// so the model holds the typed text when the key hook and the exit handler run.
class TStringGrid : public QTableView, private IStringGridView {
public:
    explicit TStringGrid(QWidget* parent = nullptr);
    ~TStringGrid() override;

    TStringGridModel& Model() { return model_; }
    const TStringGridModel& Model() const { return model_; }

    // Every typed character, in the editor too (Enter #13, Backspace #8, Ctrl+C #3, Ctrl+V
    // #22); a key set to QChar(0) is dropped. The editor's other ways in go through it as
    // their keys: its menu's undo #26, redo #25, cut #24 and paste #22, a drop as #22, and
    // input-method text character by character.
    std::function<void(QChar& key)> OnKeyPress;
    // The user changed the text of a cell in the editor (the model holds it).
    std::function<void(int col, int row)> OnCellEdited;
    // Draws a body cell itself (column, row, the cell's rectangle in the viewport, its state)
    // and answers true; false leaves the cell to the grid's own drawing.
    std::function<bool(QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state)>
        OnDrawCell;
    // The grid's click: a click on a cell, and also a key or a wheel notch that moves the
    // current cell, so that what follows the current row follows the keyboard and the wheel too.
    std::function<void()> OnClick;
    // Focus comes into the grid (editor included) or leaves it.
    std::function<void()> OnEnter;
    std::function<void()> OnExit;

    // Lets the key hook see a typed character; false when it was dropped.
    bool DispatchKey(QChar& key);

    // With goAlwaysShowEditor: opens the editor on the current cell unless it is open.
    void ShowEditor();

    // Tab leaves the grid, editor included, for the window's next (or previous) control: a
    // string grid here never moves between its cells with Tab.
    void FocusNextControl(bool next);

    // The view's edit(index) stays public beside the edit override below.
    using QTableView::edit;

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void scrollContentsBy(int dx, int dy) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(
        const QModelIndex& index, const QEvent* event = nullptr) const override;

private:
    void GridRowCountChanged() override;
    void GridColCountChanged() override;
    void GridCellChanged(int col, int row) override;
    void GridFixedRowsChanged() override;
    void GridLayoutChanged() override;
    void GridCursorChanged() override;
    void selectCursorBlock();
    void moveCurrentRow(int step);
    bool takesRangeWithMouse() const;
    void restoreCurrent(const QModelIndex& kept);
    void focusMoved(QWidget* old, QWidget* now);
    void columnResized(int col, int width);
    bool owns(const QWidget* widget) const;

    TStringGridModel model_;
    std::unique_ptr<TStringGridAdapter> adapter_;
    QMetaObject::Connection focusConnection_;
    bool syncing_ = false;
    // A click on the selected current cell opens its editor once no double click can follow.
    QBasicTimer clickEdit_;
    QPersistentModelIndex clickEditIndex_;
    EditTrigger lastEditTrigger_ = NoEditTriggers;
    int wheelDelta_ = 0;  // angle units short of a whole notch
    // A left press on a data cell of a grid that does not edit, until its release, and
    // whether the view clicked since.
    bool selectingFromPress_ = false;
    bool clickedSincePress_ = false;
};

// Characters of a key event as the grid's key hook sees them ("\0" for none); the platform's
// copy, cut and paste shortcuts count as Ctrl+C, Ctrl+X and Ctrl+V.
QChar GridKeyChar(const QKeyEvent& event);

}  // namespace yb
