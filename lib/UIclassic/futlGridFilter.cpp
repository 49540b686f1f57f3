/*
 * Builds the conditions of the grid's filter dialog. The column list stores each showing column's
 * pointer. Choosing a column sets kind_ from the column's field and shows only the matching
 * condition panel. The filter button snapshots the controls through Input, turns them into
 * conditions_ with BuildFilterConditions and closes the dialog accepted. Cancel closes it rejected
 * and leaves conditions_ as it was.
 */
#include "lib/UIclassic/futlGridFilter.h"

#include "lib/UIclassic/utlDbGrids.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/win/Clock.h"
#include "platform/win/SysUtils.h"
#include "ui_futlGridFilter.h"

namespace yb {

namespace {

// A bound's value is its text as an integer, 0 for any other text.
void addBound(std::vector<TgaFilterCondition>& conditions, const QString& text,
              TtlFilterOperatorKind op) {
    if (text.isEmpty()) return;
    // The displayed text stays untrimmed. Example: " 12 " gives value 12, while "1.5" or "abc"
    // give 0.
    conditions.push_back({text, op, text.trimmed().toInt()});
}

}  // namespace

std::vector<TgaColumnChoice> ColumnChoices(TgaDBGridColumns& columns) {
    std::vector<TgaColumnChoice> choices;
    for (int i = 0; i < columns.Count(); ++i) {
        TgaColumn& column = columns[i];
        // Columns have no parents here, so the full caption is the column's own.
        if (column.Showing()) choices.push_back({column.Title().Caption(), &column});
    }
    return choices;
}

void FillColumnList(QComboBox& list, const std::vector<TgaColumnChoice>& choices) {
    list.clear();
    for (const TgaColumnChoice& choice : choices)
        list.addItem(choice.Caption, QVariant::fromValue(static_cast<void*>(choice.Column)));
    // On an empty list no item becomes current, so ChosenColumnOf yields nullptr, which
    // FilterKindOf treats as text.
    list.setCurrentIndex(0);
}

TgaColumn* ChosenColumnOf(const QComboBox& list) {
    return static_cast<TgaColumn*>(list.currentData().value<void*>());
}

TgaFilterKind FilterKindOf(TgaColumn* column) {
    if (column == nullptr) return TgaFilterKind::Text;
    // Numeric is tested before date-time, so a field that reports both filters as numeric.
    if (column->FieldAdapter().IsNumeric()) return TgaFilterKind::Numeric;
    if (column->FieldAdapter().IsDateTime()) return TgaFilterKind::DateTime;
    return TgaFilterKind::Text;
}

std::vector<TgaFilterCondition> BuildFilterConditions(const TgaFilterInput& input) {
    std::vector<TgaFilterCondition> conditions;
    // Range 2 (the "none" button) gives an empty list. Any other value builds conditions,
    // including -1, which checkedId returns when no button is checked.
    if (input.Range == 2) return conditions;
    switch (input.Kind) {
        case TgaFilterKind::Text:
            if (input.Like) {
                // Example: "abc" becomes "%abc%" for both the display and the value.
                const QString pattern = u'%' + input.Text + u'%';
                conditions.push_back({pattern, foLike, pattern});
            } else {
                conditions.push_back({input.Text, foEqual, input.Text});
            }
            break;
        case TgaFilterKind::Numeric:
            // Either bound may be empty; with both empty, no condition is added.
            addBound(conditions, input.Min, foGreaterEqual);
            addBound(conditions, input.Max, foLessEqual);
            break;
        case TgaFilterKind::DateTime:
            // Both date bounds are always added, and both are strict: Begin and End themselves do
            // not match.
            conditions.push_back(
                {DateTimeToStr(input.Begin), foGreater, QVariant::fromValue(input.Begin)});
            conditions.push_back(
                {DateTimeToStr(input.End), foLess, QVariant::fromValue(input.End)});
            break;
    }
    return conditions;
}

TfmGridFilter::TfmGridFilter(QWidget* parent)
    : TgaDialog(parent), ui_(std::make_unique<Ui::TfmGridFilter>()) {
    ui_->setupUi(this);
    // The button ids are the Range values that BuildFilterConditions checks.
    rangeGroup_.addButton(ui_->rbFilterAll, 0);
    rangeGroup_.addButton(ui_->rbFilterCurrent, 1);
    rangeGroup_.addButton(ui_->rbFilterNone, 2);
    const QDateTime now = ToQDateTime(Now());
    ui_->dtpBegin->setDateTime(now);
    ui_->dtpEnd->setDateTime(now);
    // This runs before SetColumns fills the list, so the text panel shows first. kind_ is
    // recomputed only here and on activated, which Qt emits for user choices and not when
    // SetColumns fills the list.
    cbbFilterChange();
    connect(ui_->cbbFilter, &QComboBox::activated, this, Guarded([this] { cbbFilterChange(); }));
    connect(ui_->btnFilter, &QPushButton::clicked, this, Guarded([this] { btnFilterClick(); }));
    connect(ui_->btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));
}

TfmGridFilter::~TfmGridFilter() = default;

QComboBox* TfmGridFilter::cbbFilter() const {
    return ui_->cbbFilter;
}

void TfmGridFilter::SetColumns(const std::vector<TgaColumnChoice>& choices) {
    FillColumnList(*ui_->cbbFilter, choices);
}

TgaColumn* TfmGridFilter::ChosenColumn() const {
    return ChosenColumnOf(*ui_->cbbFilter);
}

int TfmGridFilter::FilterRange() const {
    return rangeGroup_.checkedId();
}

TgaFilterInput TfmGridFilter::Input() const {
    TgaFilterInput input;
    input.Range = FilterRange();
    input.Kind = kind_;
    input.Text = ui_->edtFilter->text();
    input.Like = ui_->chkLike->isChecked();
    input.Min = ui_->edtMin->text();
    input.Max = ui_->edtMax->text();
    input.Begin = FromQDateTime(ui_->dtpBegin->dateTime());
    input.End = FromQDateTime(ui_->dtpEnd->dateTime());
    return input;
}

void TfmGridFilter::cbbFilterChange() {
    kind_ = FilterKindOf(ChosenColumn());
    ui_->pnlTextCondition->setVisible(kind_ == TgaFilterKind::Text);
    ui_->pnlNumericCondition->setVisible(kind_ == TgaFilterKind::Numeric);
    ui_->pnlDatetimeCondition->setVisible(kind_ == TgaFilterKind::DateTime);
}

void TfmGridFilter::btnFilterClick() {
    // conditions_ is assigned only here, just before the dialog is accepted.
    conditions_ = BuildFilterConditions(Input());
    done(Accepted);
}

void TfmGridFilter::btnCancelClick() {
    done(Rejected);
}

}  // namespace yb
