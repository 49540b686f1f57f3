/*
 * Ties a data controller to a dataset. The link receives the dataset's events (activation,
 * scrolls, edit state, layout, field changes) and turns them into controller refreshes, focus
 * syncs and record re-reads. The provider wraps the dataset's operations and keeps the state both
 * sides share: the store index of the cursor's record (currentRecord_), and the pending marks
 * (pinned_, after_, before_, inserted_) of a record being edited or inserted. A load runs between
 * BeginLoad and EndLoad, with SavePosition before reading, RecordLoaded for each record and
 * RestorePosition after.
 */
#include "lib/UIclassic/core/utlDbDataProvider.h"

#include "lib/UIclassic/core/utlDbDataController.h"
#include "platform/win/Finally.h"
#include "platform/win/ScopedOverride.h"

#include <utility>

namespace yb {

// ---- TtlDbDataLink

void TtlDbDataLink::ActiveChanged() {
    TtlDbDataProvider& p = *provider_;
    TtlCustomDbDataController& c = p.Controller();
    const bool active = Active();
    // Taken before the handler runs, so a load the handler triggers shows as a changed count.
    const std::uint64_t loads = c.loads_;
    if (c.OnDatasetChange) {
        TtlActiveChange change(active);
        c.OnDatasetChange(c, change);
    }
    // A handler that laid its view out may have loaded this activation's records already;
    // loading them a second time would give the same store.
    if (!(active && c.loads_ != loads && c.loadIsCurrent())) c.Refresh(active);
    // Runs on every activation change, whether or not Refresh ran.
    p.ResetPendingMarks();
    TDataSet* ds = DataSet();
    // Fields are unbound only on deactivation, and only when the dataset uses its default fields.
    if (!active && ds != nullptr && ds->DefaultFields()) c.unbindFields();
}

void TtlDbDataLink::DataEvent(TDataEvent event, const TDataEventInfo& info) {
    // Every event is counted; the controller compares this count with the one saved at its last
    // load to tell whether that load is still current.
    ++events_;
    TDataLink::DataEvent(event, info);
    // A load's own release of the controls changes no layout; laying out from it would read
    // rows that the load has not rebuilt yet.
    if (event == deDisabledStateChange && info.Distance == 0 && !provider_->Loading()) {
        // The layout is not handled here; the next DataSetChanged sees the flag and calls
        // LayoutChanged instead.
        layoutPending_ = true;
    }
}

void TtlDbDataLink::DataSetChanged() {
    TtlDbDataProvider& p = *provider_;
    TtlCustomDbDataController& c = p.Controller();
    // Events from MoveToRecNo's own cursor move are ignored; MoveToRecNo syncs the focus itself.
    if (p.ownRecNoMove_) return;
    if (layoutPending_) {
        LayoutChanged();
        return;
    }
    const TtlCustomDbDataControllerInfo& info = c.Info();
    // While the info is locked with updates pending and no load has cancelled an edit, the event
    // is handled as a zero-distance scroll. Only the current record and focus are synced, and the
    // full pass waits for the update's end.
    if (info.Locked() && info.Flags() != 0 && !p.changed_) {
        DataSetScrolled(0);
        return;
    }
    TDataSet* ds = DataSet();
    if (ds == nullptr) return;
    if (!p.Editing()) {
        // Outside editing, the change reaches the controller unless a load is running, and the
        // pending marks are dropped.
        p.DataChanged(4, -1, -1);
        p.pinned_ = tlNoRecord;
    }
    // An insert begun on the dataset gets its store record only once. inserted_ and
    // creatingPending_ stop a second creation while CreatePendingRecord is running or after it has
    // run.
    if (ds->State() == dsInsert && !p.inserted_ && p.IsActiveAndBidirectional() &&
        !p.creatingPending_) {
        p.CreatePendingRecord(ds->Eof());
    }
}

void TtlDbDataLink::DataSetScrolled(int distance) {
    // The provider's current record must move first, so the controller syncs its focus to the new
    // index.
    provider_->MoveCurrentRecord(distance);
    provider_->Controller().syncFocusedRecord();
}

void TtlDbDataLink::EditingChanged() {
    TtlDbDataProvider& p = *provider_;
    if (!p.IsActiveAndBidirectional()) return;
    TDataSet* ds = DataSet();
    // Entering edit pins the focused record. Leaving both edit and insert clears the marks, and an
    // insert leaves them as they are.
    if (Active() && ds->State() == dsEdit) {
        p.PinEditedRecord();
    } else if (!p.Editing()) {
        p.ResetPendingMarks();
    }
}

void TtlDbDataLink::LayoutChanged() {
    TtlDbDataProvider& p = *provider_;
    TtlCustomDbDataController& c = p.Controller();
    TDataSet* ds = DataSet();
    // During an insert, a layout change is handled as a data change, so the pending inserted
    // record survives instead of being reloaded.
    if (ds != nullptr && ds->State() == dsInsert) {
        layoutPending_ = false;
        DataSetChanged();
        return;
    }
    if (c.OnDatasetChange) {
        TtlLayoutChange change;
        c.OnDatasetChange(c, change);
    }
    layoutPending_ = false;
    c.Refresh(c.canLoad());
}

void TtlDbDataLink::RecordChanged(TField* field) {
    TtlDbDataProvider& p = *provider_;
    p.RecordChanged(field);
}

void TtlDbDataLink::UpdateData() {
    // Nothing of the controller holds unposted values of its own.
}

// ---- TtlDbDataProvider

TtlDbDataProvider::TtlDbDataProvider(TtlCustomDbDataController& controller)
    : controller_(&controller) {}

TtlDbDataProvider::~TtlDbDataProvider() = default;

TtlDbDataLink& TtlDbDataProvider::DataLink() {
    // Made on first use. Until then DataSource and DataSet return nullptr.
    if (!link_) link_ = std::make_unique<TtlDbDataLink>(*this);
    return *link_;
}

TDataSource* TtlDbDataProvider::DataSource() const {
    return link_ ? link_->DataSource() : nullptr;
}

void TtlDbDataProvider::SetDataSource(TDataSource* source) {
    DataLink().SetDataSource(source);
}

TDataSet* TtlDbDataProvider::DataSet() const {
    return link_ ? link_->DataSet() : nullptr;
}

bool TtlDbDataProvider::IsActiveAndBidirectional() {
    TDataSet* ds = DataSet();
    return ds != nullptr && ds->Active() && !ds->IsUniDirectional();
}

bool TtlDbDataProvider::CanModify() {
    TDataSet* ds = DataSet();
    return ds != nullptr && ds->Active() && ds->CanModify();
}

bool TtlDbDataProvider::CanDelete() {
    // CanModify has already ensured a dataset exists.
    return CanModify() && !DataSet()->IsEmpty();
}

bool TtlDbDataProvider::Editing() {
    TDataSet* ds = DataSet();
    return ds != nullptr && (ds->State() == dsEdit || ds->State() == dsInsert);
}

bool TtlDbDataProvider::Modified() {
    TDataSet* ds = DataSet();
    return ds != nullptr && ds->Modified();
}

bool TtlDbDataProvider::Eof() {
    TDataSet* ds = DataSet();
    return ds == nullptr || ds->Eof();
}

bool TtlDbDataProvider::BookmarkValid(const TBookmark& bookmark) {
    TDataSet* ds = DataSet();
    return ds != nullptr && !bookmark.isEmpty() && ds->BookmarkValid(bookmark);
}

int TtlDbDataProvider::CompareBookmarks(const TBookmark& a, const TBookmark& b) {
    // Without an active link every pair compares as -1.
    if (!link_ || !link_->Active()) return -1;
    return DataSet()->CompareBookmarks(a, b);
}

void TtlDbDataProvider::DataChanged(int kind, int item, int record) {
    // Marks are reset even when a load suppresses the report.
    if (!Loading()) controller_->DataChanged(kind, item, record);
    ResetPendingMarks();
}

int TtlDbDataProvider::CurrentRecordIndex() {
    TDataSet* ds = DataSet();
    // During an insert, the current record is the pinned new record, not the cursor's.
    if (ds != nullptr && ds->State() == dsInsert) return pinned_;
    return currentRecord_;
}

void TtlDbDataProvider::ResetPendingMarks() {
    pinned_ = after_ = before_ = tlNoRecord;
    inserted_ = false;
}

void TtlDbDataProvider::BeginLoad() {
    ++loadLock_;
    TDataSet* ds = DataSet();
    ds->DisableControls();
    // An open edit is cancelled and changed_ is set, which keeps DataSetChanged off its
    // scroll-only path.
    if (ds->Active() && Editing()) {
        changed_ = true;
        ds->Cancel();
    }
}

void TtlDbDataProvider::EndLoad() {
    TDataSet* ds = DataSet();
    // The lock is released even if EnableControls throws.
    const Finally release([this] { --loadLock_; });
    if (ds != nullptr) ds->EnableControls();
}

void TtlDbDataProvider::SavePosition() {
    TDataSet* ds = DataSet();
    savedPos_ = {};
    savedPos_.Bookmark = ds->GetBookmark();
    savedPos_.Bof = ds->Bof();
    savedPos_.Eof = ds->Eof();
    // The dataset keeps no buffer window: its current record is always buffer row 0.
    savedPos_.ActiveRecord = 0;
    // Stays -1 until RecordLoaded meets the saved bookmark. The scroll handlers are detached so
    // the load's cursor moves fire none of them.
    currentRecord_ = -1;
    savedBeforeScroll_ = std::exchange(ds->BeforeScroll, nullptr);
    savedAfterScroll_ = std::exchange(ds->AfterScroll, nullptr);
    handlersSaved_ = true;
}

void TtlDbDataProvider::RestorePosition() {
    TDataSet* ds = DataSet();
    if (ds == nullptr || !handlersSaved_) return;
    // The handlers are put back on every exit, including an invalid bookmark or a failed move.
    const Finally handlers([this, ds] {
        ds->BeforeScroll = std::exchange(savedBeforeScroll_, nullptr);
        ds->AfterScroll = std::exchange(savedAfterScroll_, nullptr);
        handlersSaved_ = false;
    });
    if (savedPos_.Bookmark.isEmpty() || !BookmarkValid(savedPos_.Bookmark)) return;
    try {
        ds->GotoBookmark(savedPos_.Bookmark);
        // This restores the ends as well. Saved at Eof on the last record, for example:
        // GotoBookmark lands on that record and Next sets Eof again.
        if (savedPos_.Bof && !ds->Bof()) ds->Prior();
        if (savedPos_.Eof && !ds->Eof()) ds->Next();
    } catch (const EDatabaseError&) {  // NOLINT(bugprone-empty-catch): a gone record stays gone
    }
}

void TtlDbDataProvider::RecordLoaded(int recordIndex) {
    if (savedPos_.Bookmark.isEmpty()) return;
    // Equal bookmarks name the same record; their bytes are compared without a lookup.
    if (DataSet()->AtBookmark(savedPos_.Bookmark)) {
        currentRecord_ = recordIndex;
    }
}

void TtlDbDataProvider::BeginScroll() {
    ++scrollLock_;
    // Scrolls nest by count; one started while editing marks changed_.
    if (Editing()) changed_ = true;
}

void TtlDbDataProvider::EndScroll() {
    --scrollLock_;
}

void TtlDbDataProvider::MoveToRecNo(int recNo) {
    TDataSet* ds = DataSet();
    {
        // The override covers only the cursor move and ends before the focus sync.
        const TScopedOverride<bool> own(ownRecNoMove_, true);
        const int old = ds->RecNo();
        ds->SetRecNo(recNo);
        // Shifted by how far the cursor actually moved. For example, RecNo 5 to 8 turns
        // currentRecord_ 10 into 13.
        currentRecord_ += ds->RecNo() - old;
    }
    controller_->syncFocusedRecord();
}

void TtlDbDataProvider::Append() {
    TDataSet* ds = DataSet();
    // A pending insert is posted through the controller and an edit is written back before the new
    // append starts.
    if (ds->State() == dsInsert) {
        controller_->Post();
    } else if (ds->State() == dsEdit) {
        DataLink().UpdateRecord();
    }
    ds->Append();
}

void TtlDbDataProvider::Insert() {
    TDataSet* ds = DataSet();
    if (ds->State() == dsInsert) {
        controller_->Post();
    } else if (ds->State() == dsEdit) {
        DataLink().UpdateRecord();
    }
    ds->Insert();
}

void TtlDbDataProvider::Cancel() {
    if (TDataSet* ds = DataSet()) ds->Cancel();
}

int TtlDbDataProvider::PrepareDelete() {
    TtlCustomDbDataController& c = *controller_;
    const int row = c.FocusedRowIndex();
    const int count = c.RowCount();
    // With no focus or at most one row this gives -1. Otherwise it gives the next row's record, or
    // the previous one when the last row is focused: 3 rows focused on row 2 gives row 1's record.
    if (row < 0 || count <= 1) return -1;
    return c.GetRowRecordIndex(row < count - 1 ? row + 1 : row - 1);
}

void TtlDbDataProvider::Delete() {
    TDataSet* ds = DataSet();
    ds->DisableControls();
    const Finally enable([ds] { ds->EnableControls(); });
    ds->Delete();
    const int restore = controller_->restoreFocusRecord_;
    // RecNo counts from 1, so record index restore is RecNo restore + 1.
    if (restore >= 0 && !ds->IsEmpty()) ds->SetRecNo(restore + 1);
}

void TtlDbDataProvider::AfterDelete() {
    TtlCustomDbDataController& c = *controller_;
    // Read and cleared at once, and focused only while still in range.
    const int restore = std::exchange(c.restoreFocusRecord_, -1);
    if (restore >= 0 && restore < c.RecordCount()) c.FocusRecord(restore);
}

void TtlDbDataProvider::CreatePendingRecord(bool append) {
    TtlCustomDbDataController& c = *controller_;
    const TScopedOverride<bool> creating(creatingPending_, true);
    {
        // The store changes happen inside an info update, so the rows are rebuilt once, at the
        // update's end.
        c.Info().BeginUpdate();
        const Finally close([&c] { c.Info().EndUpdate(); });
        const int rows = static_cast<int>(c.Info().Rows().size());
        int record = 0;
        if (append) {
            // The new record follows the last row's record (-1 with no rows).
            after_ = rows > 0 ? c.Info().Rows().back() : -1;
            record = c.Storage().AppendRecord();
        } else {
            const int focused = c.FocusedRowIndex();
            // The new record goes in at the focused row's record index (0 without focus), and
            // before_ is set one past it: focus on record 4 gives before_ 5.
            const int b = focused >= 0 ? c.Info().Rows()[static_cast<std::size_t>(focused)] : 0;
            record = c.Storage().InsertRecord(b);
            before_ = b + 1;
        }
        c.DataChanged(2, -1, record);
        pinned_ = record;
        TtlValueDefDBReader reader;
        c.Storage().ReadRecord(record, reader);
        c.RecordLoaded(record);
        c.addChanges(dccRecord);
        c.MarkRecalculation(false);
        inserted_ = true;
    }
    // Focused after the update closes, so the rows already hold the new record.
    c.FocusRecord(pinned_);
}

void TtlDbDataProvider::PinEditedRecord() {
    TtlCustomDbDataController& c = *controller_;
    pinned_ = c.FocusedRecordIndex();
    if (pinned_ >= 0) {
        after_ = before_ = tlNoRecord;
        const int r = c.FocusedRowIndex();
        const auto& rows = c.Info().Rows();
        if (r >= 0) {
            // The pinned record's neighbour is the next row's record, or, on the last row, the
            // previous row's record (the row's own record when it is the only row).
            if (r < static_cast<int>(rows.size()) - 1) {
                before_ = rows[static_cast<std::size_t>(r) + 1];
            } else {
                after_ = rows[static_cast<std::size_t>(r > 0 ? r - 1 : 0)];
            }
        }
    }
    c.addChanges(dccRecord);
}

void TtlDbDataProvider::RecordChanged(TField* field) {
    TtlCustomDbDataController& c = *controller_;
    // The store copy is re-read only while a pinned record is being edited.
    if (Editing() && pinned_ != tlNoRecord) {
        c.ReReadRecord(pinned_);
        c.addChanges(dccRecord);
        c.MarkRecalculation(false);
    }
    if (c.OnDatasetChange) {
        TtlRecordChange change(field);
        c.OnDatasetChange(c, change);
    }
    // Reported after the handler, so changes it adds go out in the same report.
    c.reportChanges();
}

void TtlDbDataProvider::RecordRemoved(int recordIndex) {
    // Marks that name the removed record are cleared.
    if (pinned_ == recordIndex) pinned_ = tlNoRecord;
    if (currentRecord_ == recordIndex) currentRecord_ = -1;
}

}  // namespace yb
