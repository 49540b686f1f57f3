#pragma once

#include "lib/UIclassic/utlUtility.h"

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

namespace Ui {
class TfmGridCustomColumns;
}

namespace yb {

class TgaColumn;
class TStringGrid;

// A column as the column dialog lists it.
struct TgaListedColumn {
    TgaColumn* Column = nullptr;
    QString Caption;
    bool Visible = false;
    // The parent column (nullptr at the top) and whether the column has children.
    const TgaColumn* Parent = nullptr;
    bool HasChildren = false;
};

// One row of the column dialog: the column, its 1-based number, title, visible mark and the
// background of its group.
struct TgaColumnRow {
    TgaColumn* Column = nullptr;
    QString Number;
    QString Caption;
    QString Mark;
    QColor Color;
};

// The rows of the columns without children, in column order. A group starts at every column
// without parent and wherever the parent changes; the groups take white, RGB (229, 246, 219)
// and RGB (248, 239, 222) in turn, starting with the second.
std::vector<TgaColumnRow> ColumnRows(const std::vector<TgaListedColumn>& columns);

// Toggles a visible mark: an empty mark becomes "*", a "*" goes only while another row is
// marked, so one column always stays shown. Returns whether it changed.
bool ToggleColumnMark(QString& mark, int& visibleCount);

// The grid's column dialog: which columns show. Closes accepted for "确定", rejected for
// "取消"; nothing applies the marks.
class TfmGridCustomColumns : public TgaDialog {
public:
    explicit TfmGridCustomColumns(QWidget* parent = nullptr);
    ~TfmGridCustomColumns() override;

    TStringGrid* stgrdColumns() const;
    // Fills the column grid (the header and one empty row without columns).
    void SetRows(const std::vector<TgaColumnRow>& rows);
    // The column and colour a data row carries (none past the rows).
    TgaColumn* RowColumn(int row) const;
    QColor RowColor(int row) const;
    int VisibleCount() const { return visibleCount_; }

    // Toggles the mark of the current row.
    void btnSwitchVisibleClick();
    // A double click on a data cell of the third column toggles like the button.
    void stgrdColumnsDblClick(int col, int row);
    void Button1Click();
    void Button2Click();

private:
    std::unique_ptr<Ui::TfmGridCustomColumns> ui_;
    // Row r of the grid is entry r - 1.
    std::vector<TgaColumnRow> rows_;
    int visibleCount_ = 0;
};

}  // namespace yb
