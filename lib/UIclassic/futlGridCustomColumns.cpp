/*
 * Turns a grid's leaf columns into rows of a three-column string grid (number, caption, visible
 * mark) and lets the user toggle the marks. ColumnRows builds the rows and their group colours.
 * SetRows copies them into rows_ and the grid cells and recounts the marks, and the cell delegate
 * paints each row on the colour RowColor reads back from rows_. The toggle button and a double
 * click on the mark column both go through btnSwitchVisibleClick, which edits the grid cell
 * through ToggleColumnMark; rows_ keeps the marks SetRows was given.
 */
#include "lib/UIclassic/futlGridCustomColumns.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/Grids.h"
#include "ui_futlGridCustomColumns.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace yb {

namespace {

// The single fixed header row: grid row r is rows_ entry r - kHeaderRows.
constexpr int kHeaderRows = 1;

// The class library's colour numbers are blue-green-red.
QColor fromColorRef(unsigned bgr) {
    // Example: 0xDBF6E5 gives red 0xE5 (229), green 0xF6 (246), blue 0xDB (219).
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

QColor groupColor(int group) {
    static const QColor colors[3] = {fromColorRef(0xFFFFFF), fromColorRef(0xDBF6E5),
                                     fromColorRef(0xDEEFF8)};
    // Groups cycle through the three colours; since ColumnRows numbers groups from 1, group 1
    // takes the second colour and group 3 takes white.
    return colors[group % 3];
}

const QString kMark = QStringLiteral("*");

// Paints the cells of the column grid on their row's colour.
class TColumnCellDelegate : public QStyledItemDelegate {
public:
    TColumnCellDelegate(TfmGridCustomColumns& dialog, TStringGrid& grid)
        : QStyledItemDelegate(&grid), dialog_(&dialog), grid_(&grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const TStringGridModel& model = grid_->Model();
        const int col = index.column();
        // The view's index leaves out the fixed header, so adding FixedRows gives the grid row
        // that Cells and RowColor expect.
        const int row = index.row() + model.FixedRows();
        QColor background = dialog_->RowColor(row);
        QColor pen = option.palette.color(QPalette::Text);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        const bool focused = option.state.testFlag(QStyle::State_HasFocus);
        // The dialog sets goRangeSelect, so here any selected cell is highlighted whether or not
        // it has focus.
        if (selected &&
            (!focused || model.HasOption(goRowSelect) || model.HasOption(goRangeSelect))) {
            background = option.palette.color(QPalette::Highlight);
            pen = option.palette.color(QPalette::HighlightedText);
        } else if (col < model.FixedCols()) {
            // Reached only for fixed columns, and the dialog sets none.
            background = option.palette.color(QPalette::Button);
        }
        const QRect rect = option.rect;
        painter->save();
        painter->fillRect(rect, background);
        painter->setClipRect(rect);
        painter->setPen(pen);
        painter->setFont(option.font);
        QString text = model.Cells(col, row);
        // "a\r\nb" becomes "a\rb" and splits into two lines; each line is drawn below the previous
        // one at its own height, 2 pixels in from the cell's top left, and clipped to the cell.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
        int y = rect.top() + 2;
        for (const QString& line : text.split(u'\r')) {
            const QRect bounds = painter->fontMetrics().boundingRect(line);
            painter->drawText(QRect(rect.left() + 2, y, rect.width() - 2, bounds.height()),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line);
            y += bounds.height();
        }
        painter->restore();
    }

private:
    TfmGridCustomColumns* dialog_;
    TStringGrid* grid_;
};

}  // namespace

std::vector<TgaColumnRow> ColumnRows(const std::vector<TgaListedColumn>& columns) {
    std::vector<TgaColumnRow> rows;
    int group = 0;
    const TgaColumn* lastParent = nullptr;
    for (const TgaListedColumn& column : columns) {
        if (column.HasChildren) continue;
        // Example: A without parent, B and C under P, D under Q give groups 1, 2, 2, 3. Two
        // top-level columns in a row get separate groups.
        if (column.Parent == nullptr || column.Parent != lastParent) ++group;
        lastParent = column.Parent;
        // The number is taken before the push, so it is 1-based and counts only leaf rows; skipped
        // parent columns leave no gaps.
        rows.push_back({column.Column, QString::number(rows.size() + 1), column.Caption,
                        column.Visible ? kMark : QString(), groupColor(group)});
    }
    return rows;
}

bool ToggleColumnMark(QString& mark, int& visibleCount) {
    if (mark.isEmpty()) {
        mark = kMark;
        ++visibleCount;
        return true;
    }
    // Refusing to clear the last mark keeps at least one column shown; the mark and the count stay
    // unchanged.
    if (visibleCount <= 1) return false;
    mark.clear();
    --visibleCount;
    return true;
}

TfmGridCustomColumns::TfmGridCustomColumns(QWidget* parent)
    : TgaDialog(parent), ui_(std::make_unique<Ui::TfmGridCustomColumns>()) {
    ui_->setupUi(this);
    TStringGrid& grid = *ui_->stgrdColumns;
    TStringGridModel& model = grid.Model();
    // Three plain columns, one header row and one empty data row. MoveTo puts the current cell on
    // the first data row, not the header.
    model.SetFixedCols(0);
    model.SetColCount(3);
    model.SetFixedRows(kHeaderRows);
    model.SetRowCount(2);
    model.SetOptions(goRangeSelect | goColSizing);
    model.MoveTo(0, kHeaderRows);
    const int widths[] = {64, 204, 87};
    for (int col = 0; col < 3; ++col)
        model.SetColWidth(col, widths[col]);
    model.SetCells(0, 0, QStringLiteral("行号"));
    model.SetCells(1, 0, QStringLiteral("列名"));
    model.SetCells(2, 0, QStringLiteral("是否显示"));
    grid.setItemDelegate(new TColumnCellDelegate(*this, grid));
    connect(&grid, &QTableView::doubleClicked, this, Guarded([this](const QModelIndex& index) {
        // Same offset as the delegate: converts the view row into a grid row.
        stgrdColumnsDblClick(index.column(), index.row() + ui_->stgrdColumns->Model().FixedRows());
    }));
    connect(ui_->btnSwitchVisible, &QPushButton::clicked, this,
            Guarded([this] { btnSwitchVisibleClick(); }));
    connect(ui_->Button1, &QPushButton::clicked, this, Guarded([this] { Button1Click(); }));
    connect(ui_->Button2, &QPushButton::clicked, this, Guarded([this] { Button2Click(); }));
}

TfmGridCustomColumns::~TfmGridCustomColumns() = default;

TStringGrid* TfmGridCustomColumns::stgrdColumns() const {
    return ui_->stgrdColumns;
}

void TfmGridCustomColumns::SetRows(const std::vector<TgaColumnRow>& rows) {
    TStringGridModel& model = ui_->stgrdColumns->Model();
    rows_ = rows;
    visibleCount_ = 0;
    // At least one data row is always kept, so an empty list shows the header and one blank row.
    model.SetRowCount(std::max(static_cast<int>(rows.size()), 1) + kHeaderRows);
    // Blanks the first data row so that, when rows is empty, the blank row keeps no text from an
    // earlier fill.
    for (int col = 0; col < 3; ++col)
        model.SetCells(col, kHeaderRows, {});
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const int row = static_cast<int>(i) + kHeaderRows;
        model.SetCells(0, row, rows[i].Number);
        model.SetCells(1, row, rows[i].Caption);
        model.SetCells(2, row, rows[i].Mark);
        // visibleCount_ counts the non-empty marks, which is the figure ToggleColumnMark guards.
        if (!rows[i].Mark.isEmpty()) ++visibleCount_;
    }
    // The delegate reads colours from rows_, so a repaint is needed to show them.
    ui_->stgrdColumns->viewport()->update();
}

TgaColumn* TfmGridCustomColumns::RowColumn(int row) const {
    const int index = row - kHeaderRows;
    // Gives nullptr for the header and for the blank row of an empty list.
    return index >= 0 && index < static_cast<int>(rows_.size())
               ? rows_[static_cast<std::size_t>(index)].Column
               : nullptr;
}

QColor TfmGridCustomColumns::RowColor(int row) const {
    const int index = row - kHeaderRows;
    // A row without columns has no colour of its own.
    return index >= 0 && index < static_cast<int>(rows_.size())
               ? rows_[static_cast<std::size_t>(index)].Color
               : QColor(Qt::white);
}

void TfmGridCustomColumns::btnSwitchVisibleClick() {
    TStringGridModel& model = ui_->stgrdColumns->Model();
    const int row = model.Row();
    // Rows without a column (header, blank row) are never toggled.
    if (RowColumn(row) == nullptr) return;
    // The current mark is read from the grid cell, not from rows_, so repeated toggles see each
    // other's result.
    QString mark = model.Cells(2, row);
    if (ToggleColumnMark(mark, visibleCount_)) model.SetCells(2, row, mark);
}

void TfmGridCustomColumns::stgrdColumnsDblClick(int col, int row) {
    // Toggles the current row. Clicks on the header or on other columns do nothing.
    if (col == 2 && row >= kHeaderRows) btnSwitchVisibleClick();
}

void TfmGridCustomColumns::Button1Click() {
    done(Accepted);
}

void TfmGridCustomColumns::Button2Click() {
    done(Rejected);
}

}  // namespace yb
