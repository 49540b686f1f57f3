#pragma once

#include "lib/UIclassic/core/utlFilter.h"
#include "lib/UIclassic/utlUtility.h"
#include "platform/win/DateTime.h"

#include <QButtonGroup>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QWidget;

namespace Ui {
class TfmGridFilter;
}

namespace yb {

class TgaColumn;
class TgaDBGridColumns;

// One condition the filter dialog builds: the text it shows, a filter operator and the value.
struct TgaFilterCondition {
    QString DisplayText;
    TtlFilterOperatorKind Operator = foEqual;
    QVariant Value;
    friend bool operator==(const TgaFilterCondition&, const TgaFilterCondition&) = default;
};

// A column offered by the grid's dialogs, under its full caption.
struct TgaColumnChoice {
    QString Caption;
    TgaColumn* Column = nullptr;
};

// The columns the locate and filter lists offer: the shown ones, in column order.
std::vector<TgaColumnChoice> ColumnChoices(TgaDBGridColumns& columns);

// Fills a drop-down list with the columns (each with its column), item 0 chosen.
void FillColumnList(QComboBox& list, const std::vector<TgaColumnChoice>& choices);
// The column of a list's chosen item.
TgaColumn* ChosenColumnOf(const QComboBox& list);

// Which condition panel a column takes.
enum class TgaFilterKind { Text, Numeric, DateTime };
TgaFilterKind FilterKindOf(TgaColumn* column);

// What the filter dialog's controls hold.
struct TgaFilterInput {
    // 0 from everything, 1 from the current rows, 2 cancel every filter.
    int Range = 0;
    TgaFilterKind Kind = TgaFilterKind::Text;
    QString Text;
    bool Like = false;
    QString Min;
    QString Max;
    TDateTime Begin;
    TDateTime End;
};

// The conditions the inputs give: none when every filter is cancelled; a text alike
// ("%text%", like) or equal; numeric bounds at least / at most, each only when it is a
// number; a date-time range after the begin and before the end.
std::vector<TgaFilterCondition> BuildFilterConditions(const TgaFilterInput& input);

// The grid's filter dialog: a column, a condition by the column's kind and a range. Closes
// accepted for "确定" with the conditions built, rejected for "取  消"; nothing applies
// them.
class TfmGridFilter : public TgaDialog {
public:
    explicit TfmGridFilter(QWidget* parent = nullptr);
    ~TfmGridFilter() override;

    QComboBox* cbbFilter() const;
    // The columns offered, item 0 chosen.
    void SetColumns(const std::vector<TgaColumnChoice>& choices);
    TgaColumn* ChosenColumn() const;
    // The chosen item of rgFilterRange.
    int FilterRange() const;
    TgaFilterInput Input() const;
    const std::vector<TgaFilterCondition>& Conditions() const { return conditions_; }

    // Shows the condition panel of the chosen column's kind.
    void cbbFilterChange();
    void btnFilterClick();
    void btnCancelClick();

private:
    std::unique_ptr<Ui::TfmGridFilter> ui_;
    QButtonGroup rangeGroup_;
    std::vector<TgaFilterCondition> conditions_;
    TgaFilterKind kind_ = TgaFilterKind::Text;
};

}  // namespace yb
