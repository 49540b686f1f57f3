/*
 * Incremental search over the controller's rows. Locate picks the search field and text, searches
 * from the focused row to the end, then wraps to the rows above it. LocateNext steps forward or
 * backward from the focused row without wrapping. Both use FindRow, which tests each row's display
 * text with MatchesText, and FocusRecordOfRow. The search field, text and active flag are kept on
 * the controller.
 */
#include "lib/UIclassic/core/utlDbSearch.h"

#include "lib/UIclassic/core/ugdClasses.h"
#include "lib/UIclassic/core/utlDbDataController.h"
#include "platform/win/Finally.h"

#include <algorithm>

namespace yb {

// ---- TtlDataControllerSearch

void TtlDataControllerSearch::FocusRecordOfRow(int rowIndex) {
    TtlCustomDbDataController& c = *controller_;
    c.BeginUpdate();
    // Finally runs EndUpdate even if FocusRow or ApplyPending throws, so every BeginUpdate is
    // matched.
    const Finally close([&c] { c.EndUpdate(); });
    c.FocusRow(rowIndex, true);
    c.info_->ApplyPending();
    c.addChanges(dccSearch);
}

int TtlDataControllerSearch::FindRow(int start, int end, bool forward, const QString& text) {
    TtlCustomDbDataController& c = *controller_;
    // An end of -1 means the last row when searching forward, or row 0 when searching backward.
    if (end == -1) end = forward ? c.RowCount() - 1 : 0;
    const int item = c.searchItem_ != nullptr ? c.searchItem_->ItemIndex() : -1;
    // With no search field set, nothing can match.
    if (item < 0) return -1;
    const int step = forward ? 1 : -1;
    for (int row = start; forward ? row <= end : row >= end; row += step) {
        if (MatchesText(c.GetItemDisplayText(c.GetRowRecordIndex(row), item), text, true)) {
            return row;
        }
    }
    return -1;
}

bool TtlDataControllerSearch::Locate(int itemIndex, const QString& text) {
    TtlCustomDbDataController& c = *controller_;
    if (text.isEmpty() || c.RowCount() == 0) return false;
    c.CheckItemIndex(itemIndex);
    c.searchItem_ = &c.Fields().Items(itemIndex);
    const int focused = c.FocusedRecordIndex();
    // If the focused record is at row 7, rows 7 to the last are searched, then rows 0 to 6.
    // std::max turns a row index of -1 into 0.
    const int start = focused >= 0 ? std::max(c.GetRecordRowIndex(focused), 0) : 0;
    int row = FindRow(start, -1, true, text);
    if (row < 0 && start > 0) row = FindRow(0, start - 1, true, text);
    if (row < 0) return false;
    // The active flag and the text are set only when a match is found.
    c.searchActive_ = true;
    c.searchText_ = text;
    FocusRecordOfRow(row);
    return true;
}

bool TtlDataControllerSearch::LocateNext(bool forward) {
    TtlCustomDbDataController& c = *controller_;
    if (!c.searchActive_ || c.searchText_.isEmpty() || c.searchItem_ == nullptr ||
        c.RowCount() == 0 || c.FocusedRecordIndex() < 0) {
        return false;
    }
    const int focused = c.GetRecordRowIndex(c.FocusedRecordIndex());
    if (focused < 0) return false;
    int row = -1;
    if (forward) {
        // The search stops at the first or last row and does not wrap around.
        if (focused + 1 < c.RowCount()) row = FindRow(focused + 1, -1, true, c.searchText_);
    } else if (focused > 0) {
        row = FindRow(focused - 1, 0, false, c.searchText_);
    }
    if (row < 0) return false;
    FocusRecordOfRow(row);
    return true;
}

}  // namespace yb
