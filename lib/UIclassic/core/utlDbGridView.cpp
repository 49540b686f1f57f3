/*
 * Implements the grid's data controller, the value readers, the view that pages controller rows,
 * and the selected-row list. The view owns its controller and subscribes to the controller's
 * focus, data and dataset events in its constructor. Navigation first posts any pending edit
 * through finishEdit, then moves the controller's focus with focusRow. The focus event that
 * follows recomputes topIndex_ and currentRow_, then tells the host. The readers turn an item into
 * a TtlDbField and read it from the controller by record index. TgaBookmarkList keeps its
 * bookmarks in dataset order, with TgaDataSelection holding the record identity at the same index.
 */
#include "lib/UIclassic/core/utlDbGridView.h"

#include "lib/UIclassic/core/utlDbConsts.h"
#include "platform/data/DBClient.h"
#include "platform/win/Finally.h"
#include "platform/win/Variants.h"

#include <algorithm>
#include <exception>

namespace yb {

namespace {

// Throws EInvalidCast when the item is not a TtlDbField, so a reader given any other item fails
// instead of returning an empty value.
TtlDbField& fieldOf(TObject* item) {
    auto* field = dynamic_cast<TtlDbField*>(item);
    if (field == nullptr) throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return *field;
}

// A field without a view is never a lookup.
bool columnIsLookup(const TtlDbField& field) {
    return field.View() != nullptr && field.View()->IsLookup();
}

}  // namespace

// ---- TgaDbGridController

void TgaDbGridController::SortColumn(IgaColumn& column, int order) {
    // A column with no controller field is not sorted.
    if (TtlDbField* field = column.GetDataControllerField()) ChangeSorting(field, order);
}

// The reference cast throws std::bad_cast if the controller's criteria are of another type.
TtlDataFilterCriteria& TgaGridFilter::criteria() {
    return dynamic_cast<TtlDataFilterCriteria&>(*controller_->FilterCriteria());
}

// The condition goes at the top level (null parent), with the value's string form as its display
// value; the operator kind is cast to the enum unchecked.
void TgaGridFilter::AddCondition(IgaColumn& column, int operatorKind, const QVariant& value) {
    criteria().AddItem(nullptr, column.GetDataControllerField(),
                       static_cast<TtlFilterOperatorKind>(operatorKind), value, VarToStr(value));
}

std::shared_ptr<IgaDisplayTextValueReader> TgaDbGridController::GetValueReader(int recordIndex) {
    return std::make_shared<TgaDataControllerValueReader>(*this, recordIndex);
}

// An index out of range, or a field without a view, gets the base answer; otherwise display text
// is used when the option asks for it or the column is a lookup.
bool TgaDbGridController::ViewSortsByDisplayText(int itemIndex, bool displayTextSortOption) {
    if (itemIndex < 0 || itemIndex >= Fields().Count() ||
        Fields().Items(itemIndex).View() == nullptr) {
        return TtlCustomDbDataController::ViewSortsByDisplayText(itemIndex, displayTextSortOption);
    }
    return displayTextSortOption || columnIsLookup(Fields().Items(itemIndex));
}

bool TgaDbGridController::KeepDisplayTextsOverride(TtlDbField& field) {
    if (field.View() == nullptr) return TtlCustomDbDataController::KeepDisplayTextsOverride(field);
    return columnIsLookup(field);
}

// ---- readers

void TgaGridViewValueReader::GetDisplayText(TObject* item, QString& text) {
    text = view_->DisplayText(fieldOf(item));
}

void TgaGridViewValueReader::GetValue(TObject* item, QVariant& value) {
    value = view_->Value(fieldOf(item));
}

std::shared_ptr<IgaValueField> TgaGridViewValueReader::GetValueField(IgaColumn* column) {
    TtlDbField* item = column != nullptr ? column->GetDataControllerField() : nullptr;
    return std::make_shared<TgaValueField>(shared_from_this(), item);
}

// Returns -1 when the position lies outside 0..RowCount-1. This happens after GoNext past the last
// row, or after GoLast on an empty controller (position -1); the readers then give an empty string
// or null.
int TgaDataControllerValueReader::recordAtPosition() {
    if (position_ < 0 || position_ >= count()) return -1;
    return controller_->GetRowRecordIndex(position_);
}

void TgaDataControllerValueReader::GetDisplayText(TObject* item, QString& text) {
    const int record = recordAtPosition();
    text = record >= 0 ? controller_->GetDisplayText(record, fieldOf(item)) : QString();
}

void TgaDataControllerValueReader::GetValue(TObject* item, QVariant& value) {
    const int record = recordAtPosition();
    value = record >= 0 ? controller_->GetValue(record, fieldOf(item)) : VarNull();
}

// A null column still gets a value field, but one with no item.
std::shared_ptr<IgaValueField> TgaDataControllerValueReader::GetValueField(IgaColumn* column) {
    if (column == nullptr) return std::make_shared<TgaValueField>(shared_from_this(), nullptr);
    return std::make_shared<TgaDataControllerValueField>(shared_from_this(), *column);
}

// Integer, float and large-integer fields give their raw value as a string, so the display format
// is skipped; every other field, and a missing field, gives the display text.
QString TgaDataControllerValueField::Text() {
    const TtlDbField* item = Item();
    const TField* field = item != nullptr ? item->Field() : nullptr;
    if (field != nullptr &&
        (IsIntegerFieldType(field->DataType()) || IsFloatFieldType(field->DataType()) ||
         field->DataType() == ftLargeint)) {
        return VarToStr(AsVariant());
    }
    return DisplayText();
}

// ---- TgaCustomDbGridView

TgaCustomDbGridView::TgaCustomDbGridView(IgaDbGridHost& host)
    : host_(&host), controller_(std::make_unique<TgaDbGridController>(*this)) {
    // By default the reader reads the view's current row; SetValueReader may replace it.
    valueReader_ = std::make_shared<TgaGridViewValueReader>(*this);
    controller_->OnFocusedRecordChanged = [this](TtlCustomDbDataController&) {
        focusedRecordChanged();
    };
    controller_->OnDataChanged = [this](TtlCustomDbDataController&,
                                        TtlDataControllerChanges changes) { dataChanged(changes); };
    controller_->OnDatasetChange = [this](TtlCustomDbDataController&, TtlDatasetChange& change) {
        datasetChanged(change);
    };
}

// Members are destroyed after this body, controller_ among them, so handlers that capture this
// must be gone before then.
TgaCustomDbGridView::~TgaCustomDbGridView() {
    // The controller may still report while it lets its dataset go.
    controller_->OnFocusedRecordChanged = nullptr;
    controller_->OnDataChanged = nullptr;
    controller_->OnDatasetChange = nullptr;
}

// Clamps the row to 0..RowCount-1: with 10 rows, 12 becomes 9; with no rows, any value becomes 0.
void TgaCustomDbGridView::focusRow(int row) {
    controller_->SetFocusedRowIndex(std::clamp(row, 0, std::max(rowCount() - 1, 0)));
}

// Does nothing when empty or already on the first row, so no focus event is raised.
void TgaCustomDbGridView::First() {
    if (rowCount() > 0 && controller_->FocusedRowIndex() != 0) focusRow(0);
}

void TgaCustomDbGridView::Last() {
    if (rowCount() > 0 && controller_->FocusedRowIndex() != rowCount() - 1)
        focusRow(rowCount() - 1);
}

bool TgaCustomDbGridView::finishEdit() {
    // Returns false at once unless one of the two low bits of EditState is set.
    if ((controller_->EditState() & 3) == 0) return false;
    const int before = controller_->FocusedRecordIndex();
    host_->PostEditor();
    TtlExpressionCalculator* calculator = controller_->ExpressionCalculator();
    // With calculator definitions, the edited record is recalculated and posted. Otherwise the
    // edit is ended only on the last row or in an empty grid.
    if (calculator != nullptr && calculator->HasDefinitions()) {
        calculator->RecalculateEdited();
        controller_->Post();
    } else {
        const int row = controller_->FocusedRowIndex();
        if (rowCount() == 0 || row == rowCount() - 1) controller_->EndEdit();
    }
    return controller_->FocusedRecordIndex() != before;
}

// Movement is skipped when posting the edit moved the focus.
void TgaCustomDbGridView::MoveBy(int distance) {
    if (rowCount() == 0 || !hasFocusedRecord()) return;
    if (finishEdit()) return;
    // The sum is taken in long long so a distance near the int limits cannot overflow. Example:
    // focused row 3 with distance -10 gives -7, clamped to row 0.
    const long long target = static_cast<long long>(controller_->FocusedRowIndex()) + distance;
    focusRow(static_cast<int>(std::clamp<long long>(target, 0, rowCount() - 1)));
}

// On the last row Next either appends a record or does nothing.
void TgaCustomDbGridView::Next() {
    if (!hasFocusedRecord()) return;
    host_->ClearSelection();
    if (finishEdit()) return;
    const int row = controller_->FocusedRowIndex();
    if (row < rowCount() - 1) {
        focusRow(row + 1);
        return;
    }
    // Only a grid that edits appends: a blank record in a list nobody edits is never stored.
    if (!host_->ReadOnly() && host_->Editing() && controller_->Provider().CanModify()) {
        controller_->Append();
    }
}

void TgaCustomDbGridView::Prior() {
    if (!hasFocusedRecord()) return;
    host_->ClearSelection();
    if (finishEdit()) return;
    const int row = controller_->FocusedRowIndex();
    if (row > 0) focusRow(row - 1);
}

// The number is 1-based; focusRow clamps it, so 0 or a negative number goes to the first row.
void TgaCustomDbGridView::GoToNumber(int number) {
    if (finishEdit()) return;
    if (rowCount() > 0) focusRow(number - 1);
}

void TgaCustomDbGridView::SetCurrentRow(int row) {
    // Keeps the row inside the rows below topIndex_. Example: 20 rows, top 15, row 8 gives min(8,
    // 4) = 4; a negative bound becomes 0.
    currentRow_ = std::max(0, std::min(row, rowCount() - 1 - topIndex_));
}

void TgaCustomDbGridView::SetVisibleCount(int count) {
    visibleCount_ = count;
    updateTopIndex();
    // The focused record stays the current row also when the top index moved.
    const int focused = controller_->FocusedRowIndex();
    if (focused >= 0) {
        currentRow_ = focused - topIndex_;
    } else if (currentRow_ >= count) {
        currentRow_ = std::max(count - 1, 0);
    }
}

// Scrolls just enough to show the focused row. Example: 10 visible rows, top 0, focused 14 gives
// top 5. With no focused row (-1) neither branch applies, and only the clamp below can change the
// top.
void TgaCustomDbGridView::updateTopIndex() {
    const int focused = controller_->FocusedRowIndex();
    // A visible count of 0 counts as one row.
    const int visible = std::max(visibleCount_, 1);
    if (focused >= topIndex_ + visible) {
        topIndex_ = focused - visible + 1;
    } else if (focused >= 0 && focused < topIndex_) {
        topIndex_ = focused;
    }
    // The page stays full: one that would run past the last record starts earlier (a page
    // made while the grid showed fewer rows, or before records went away).
    topIndex_ = std::clamp(topIndex_, 0, std::max(rowCount() - visible, 0));
}

// Always at least 1, even when no rows remain.
int TgaCustomDbGridView::ShownRows() {
    return std::max(std::min(visibleCount_, rowCount() - topIndex_), 1);
}

// Returns -1 when the current row lies outside the controller's rows.
int TgaCustomDbGridView::CurrentRecord() {
    const int row = topIndex_ + currentRow_;
    if (row < 0 || row >= rowCount()) return -1;
    return controller_->GetRowRecordIndex(row);
}

QString TgaCustomDbGridView::DisplayText(TtlDbField& field) {
    const int record = CurrentRecord();
    return record >= 0 ? controller_->GetDisplayText(record, field) : QString();
}

QVariant TgaCustomDbGridView::Value(TtlDbField& field) {
    const int record = CurrentRecord();
    return record >= 0 ? controller_->GetValue(record, field) : VarNull();
}

void TgaCustomDbGridView::SetValueReader(std::shared_ptr<IgaValueReader> reader) {
    valueReader_ = std::move(reader);
}

void TgaCustomDbGridView::SortByColumn(IgaColumn& column, bool dropOthers) {
    TtlDbField* field = column.GetDataControllerField();
    if (field == nullptr) return;
    // Order 1 becomes 2; any other order, unsorted included, becomes 1.
    const int order = field->SortOrder() == 1 ? 2 : 1;
    if (dropOthers) controller_->ClearSorting();
    controller_->SortColumn(column, order);
}

void TgaCustomDbGridView::UpdateScrollBar() {
    if (!host_->HasScrollBar()) return;
    host_->BeginUpdate();
    // EndUpdate runs even if setting the bar throws.
    const Finally end([this] { host_->EndUpdate(); });
    TgaScrollBarValues values;
    const int count = rowCount();
    // The values stay all zero, which hides the bar, when every row fits or nothing is visible.
    // Example: 50 rows, 10 visible, current number 12 gives {1, 50, 10, 12}.
    if (count > visibleCount_ && visibleCount_ > 0) {
        // A range of 1..count+page-1 with page rows per page, as the bar's own maximum.
        values = {1, count, visibleCount_, CurrentNumber()};
    }
    // The bar is set only when its values differ, which avoids needless updates.
    if (!(host_->ScrollBar() == values)) host_->SetScrollBar(values);
}

void TgaCustomDbGridView::focusedRecordChanged() {
    updateTopIndex();
    const int focused = controller_->FocusedRowIndex();
    // With no focused record, the current row is 0.
    currentRow_ = focused >= 0 ? focused - topIndex_ : 0;
    UpdateScrollBar();
    host_->RowsChanged();
}

void TgaCustomDbGridView::dataChanged(TtlDataControllerChanges changes) {
    // A sort or reload may put the focused record on another row.
    updateTopIndex();
    const int focused = controller_->FocusedRowIndex();
    currentRow_ = focused >= 0 ? focused - topIndex_ : 0;
    // The grid's current cell follows the focused record to its row (a sort moves it too).
    if ((changes & (dccData | dccSorting)) != 0) {
        host_->RowsChanged();
        UpdateScrollBar();
    }
    // Other records on the rows: a delete or a reload may leave the row count and the top
    // as they were (the grid keeps one blank row when the last record goes).
    if ((changes & (dccData | dccSorting)) != 0) host_->InvalidateGrid();
    // A focus-only change moves the bar but repaints nothing.
    if ((changes & dccFocus) != 0) UpdateScrollBar();
}

void TgaCustomDbGridView::datasetChanged(TtlDatasetChange& change) {
    if (auto* active = dynamic_cast<TtlActiveChange*>(&change)) {
        // The link's data source is synced before the link is activated.
        if (controller_->DataSource() != host_->LinkDataSource()) {
            host_->SetLinkDataSource(controller_->DataSource());
        }
        host_->LinkActive(active->Active);
    } else if (dynamic_cast<TtlLayoutChange*>(&change) != nullptr) {
        // IgnoringWidths is true only while LayoutChanged runs; Finally resets it even on an
        // exception. Any other change type is ignored.
        ignoreWidths_ = true;
        const Finally reset([this] { ignoreWidths_ = false; });
        host_->LayoutChanged(true);
    } else if (auto* record = dynamic_cast<TtlRecordChange*>(&change)) {
        host_->RecordChanged(record->Field);
    }
}

// ---- TgaDataSelection

bool TgaDataSelection::Contains(int record) const {
    // Negative identities are searched in records_, and only when at least one is counted. A
    // non-negative identity past the end of counts_ is not selected.
    if (record < 0)
        return negatives_ > 0 &&
               std::find(records_.begin(), records_.end(), record) != records_.end();
    const auto at = static_cast<std::size_t>(record);
    return at < counts_.size() && counts_[at] > 0;
}

// counts_ grows on demand; the sum goes through int so that a negative step can lower the count.
void TgaDataSelection::count(int record, int by) {
    if (record < 0) {
        negatives_ += by;
        return;
    }
    const auto at = static_cast<std::size_t>(record);
    if (at >= counts_.size()) counts_.resize(at + 1);
    counts_[at] = static_cast<std::uint32_t>(static_cast<int>(counts_[at]) + by);
}

// records_ stays in step with the bookmark list, so the index must be the one used for the
// bookmark.
void TgaDataSelection::Insert(int index, int record) {
    records_.insert(records_.begin() + index, record);
    count(record, 1);
}

void TgaDataSelection::Delete(int index) {
    const auto at = records_.begin() + index;
    count(*at, -1);
    records_.erase(at);
}

void TgaDataSelection::Clear() {
    records_.clear();
    counts_.clear();
    negatives_ = 0;
}

// ---- TgaBookmarkList

TDataSet& TgaBookmarkList::dataSet() {
    // InvalidGridOp is raised while the list is inactive or the controller has no dataset, so
    // every bookmark operation needs Activate(true) first.
    TDataSet* ds = view_->Controller().DataSet();
    if (!active_ || ds == nullptr) InvalidGridOp(SDataSetClosed);
    return *ds;
}

TBookmark TgaBookmarkList::currentBookmark() {
    return dataSet().GetBookmark();
}

int TgaBookmarkList::currentRecord() {
    TDataSet& ds = dataSet();
    // While a window walks the dataset with its controls disabled the controller does not
    // follow the cursor; between reloads a client dataset's store record is its position.
    if (ds.ControlsDisabled() && ds.State() != dsInsert && dynamic_cast<TClientDataSet*>(&ds)) {
        return ds.RecNo() - 1;
    }
    return view_->CurrentRecord();
}

bool TgaBookmarkList::CurrentRowSelected() {
    return selection_.Contains(currentRecord());
}

void TgaBookmarkList::SetCurrentRowSelected(bool value) {
    const TBookmark bookmark = currentBookmark();
    // An empty bookmark (no current record) selects nothing.
    if (bookmark.isEmpty()) return;
    int index = 0;
    // Find gives the bookmark's place; when the row already has the wanted state, nothing changes
    // and nothing is repainted.
    if (Find(bookmark, index) == value) return;
    if (value) {
        const int record = currentRecord();
        list_.insert(list_.begin() + index, bookmark);
        selection_.Insert(index, record);
    } else {
        list_.erase(list_.begin() + index);
        selection_.Delete(index);
    }
    // Indexes have shifted, so the cached Find result is dropped.
    changed();
    host_->InvalidateCurrentRow();
}

void TgaBookmarkList::Clear() {
    if (list_.empty()) return;
    list_.clear();
    selection_.Clear();
    changed();
    host_->InvalidateGrid();
}

void TgaBookmarkList::Activate(bool value) {
    // Clears in the old state; Clear needs no dataset.
    Clear();
    active_ = value;
}

int TgaBookmarkList::Compare(const TBookmark& a, const TBookmark& b) {
    return dataSet().CompareBookmarks(a, b);
}

bool TgaBookmarkList::Find(const TBookmark& bookmark, int& index) {
    // A repeat lookup of the same bookmark reuses the last answer until changed() resets
    // cacheIndex_.
    if (cacheIndex_ != -1 && bookmark == cache_) {
        index = cacheIndex_;
        return cacheFound_;
    }
    // Marking rows in the dataset's order adds each after the last: one comparison.
    if (!list_.empty() && Compare(list_.back(), bookmark) < 0) {
        cache_ = bookmark;
        cacheIndex_ = Count();
        cacheFound_ = false;
        index = cacheIndex_;
        return false;
    }
    int lo = 0;
    int hi = Count() - 1;
    bool found = false;
    // A lower-bound search: on a match, lo takes mid and hi drops below it, so the loop ends
    // there. Example: four bookmarks, the target equal to item 2: mid 1 compares less, so lo
    // becomes 2; mid 2 matches, so hi becomes 1 and index 2 is found. A target between items 1 and
    // 2 gives 2, not found.
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = Compare(list_[static_cast<std::size_t>(mid)], bookmark);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                lo = mid;
            }
        }
    }
    cache_ = bookmark;
    cacheIndex_ = lo;
    cacheFound_ = found;
    index = lo;
    return found;
}

void TgaBookmarkList::DeleteAll() {
    TDataSet& ds = dataSet();
    ds.DisableControls();
    const Finally enable([&ds] { ds.EnableControls(); });
    // Walks backwards so that erasing entry i leaves the entries still to visit in place. If
    // Delete throws, the current entry and all earlier ones stay listed, and controls are enabled
    // again.
    for (int i = Count() - 1; i >= 0; --i) {
        ds.GotoBookmark(list_[static_cast<std::size_t>(i)]);
        view_->Controller().Provider().Delete();
        list_.erase(list_.begin() + i);
        selection_.Delete(i);
        changed();
    }
}

}  // namespace yb
