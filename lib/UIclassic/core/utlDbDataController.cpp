/*
 * Keeps records read from a dataset in a store, plus a row list that maps visible row positions to
 * record indexes. The info object collects update flags while it is locked. When the last lock is
 * released, update() rebuilds the rows from all records, filters and sorts them, recalculates
 * summaries, rechecks the focus, and turns the flags into change bits; reportChanges passes these
 * to OnDataChanged only when nothing is locked or pending. Records are read either all at once or
 * in slices of loadSlice_, with a bookmark marking the rest. LoadNextSlice continues only while
 * the link's event count and the store layout match the last load. FocusRow moves the focus and
 * can move the dataset cursor.
 */
#include "lib/UIclassic/core/utlDbDataController.h"

#include "lib/UIclassic/core/utlDbConsts.h"
#include "platform/data/DBClient.h"
#include "platform/win/Finally.h"
#include "platform/win/ScopedOverride.h"

#include <algorithm>
#include <utility>

namespace yb {

// ---- TtlCustomDbDataControllerInfo

TtlCustomDbDataControllerInfo::TtlCustomDbDataControllerInfo(TtlCustomDbDataController& controller)
    : controller_(&controller), current_(*this), previous_(*this) {
    // A change in sort order marks the next pass to sort the rows again.
    sorting_.OnChanged = [this] { AddFlags(tlUpdateSort); };
}

void TtlCustomDbDataControllerInfo::EndUpdate() {
    // An unmatched call cannot push the count below zero. The pass runs only when the last lock is
    // released and some flag is set.
    if (lockCount_ > 0) --lockCount_;
    if (lockCount_ == 0 && flags_ != 0) update();
}

void TtlCustomDbDataControllerInfo::update() {
    TtlCustomDbDataController& c = *controller_;
    // Focus moves made by the pass itself join this pass.
    ++lockCount_;
    const bool summaries = (flags_ & tlUpdateSummaries) != 0;
    // Runs even when a step throws. For example, flags tlUpdateRows and tlUpdateSort become
    // dccData and dccSorting; then the flags are cleared and the lock is released.
    const Finally finish([this, &c, summaries] {
        (void)summaries;
        TtlDataControllerChanges changes = 0;
        if ((flags_ & (tlUpdateRecalc | tlUpdateSort)) != 0) changes |= dccSorting;
        if ((flags_ & (tlUpdateReserved | 2 | tlUpdateRows)) != 0) changes |= dccData;
        if ((flags_ & (tlUpdateSelection | tlUpdateFocusedRecord | tlUpdateFocus)) != 0) {
            changes |= dccFocus;
        }
        if ((flags_ & tlUpdateReserved2) != 0) changes |= dccReserved;
        if ((flags_ & tlUpdateSummaries) != 0) changes |= dccSummary;
        flags_ = 0;
        --lockCount_;
        c.addChanges(changes);
        c.sortingChanged_ = false;
        c.focusedRecordCheckPending_ = false;
    });
    if ((flags_ & tlUpdateRows) != 0) {
        const int count = c.RecordCount();
        // Starts with every record in store order (5 records give rows 0 to 4); filtering may then
        // leave, for example, [0, 1, 3, 4].
        rows_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            rows_[static_cast<std::size_t>(i)] = i;
        c.filterRows();
    }
    if ((flags_ & tlUpdateSort) != 0) c.sortRows();
    if (summaries) c.CalculateSummaries();
    // Jumps to the first row only when the option is set and the sort order itself changed, not
    // after every resort.
    if ((flags_ & tlUpdateSort) != 0 && (c.options_ & dcoFocusFirstRowAfterSort) != 0 &&
        c.sortingChanged_) {
        current_.Reset();
        c.FocusRow(0, true);
    }
    // The focus is checked after rows, order and summaries are final, so it sees the finished row
    // list.
    c.focusCheck();
}

// ---- TtlCustomDbDataController

TtlCustomDbDataController::TtlCustomDbDataController()
    : provider_(std::make_unique<TtlDbDataProvider>(*this)),
      info_(std::make_unique<TtlCustomDbDataControllerInfo>(*this)),
      storage_(std::make_unique<TtlDataStorage>()),
      fields_(std::make_unique<TtlCustomDataFieldList>(*this)),
      displayTextReader_(std::make_shared<TtlDbDataControllerDisplayTextReader>(*this)) {}

TtlCustomDbDataController::~TtlCustomDbDataController() {
    // The flag is set before anything is released. The members then go in this fixed order, with
    // the store, info and provider last.
    destroying_ = true;
    search_.reset();
    calculator_.reset();
    fields_.reset();
    filterCriteria_.reset();
    extraFilters_.Clear();
    storage_.reset();
    info_.reset();
    provider_.reset();
}

TObject* TtlCustomDbDataController::Calculator() {
    // Created on first use; if NewCalculator gives nothing, the next call tries again.
    if (!calculator_) calculator_ = NewCalculator();
    return calculator_.get();
}

TObject* TtlCustomDbDataController::FilterCriteria() {
    if (!filterCriteria_) filterCriteria_ = NewFilterCriteria();
    return filterCriteria_.get();
}

TObject* TtlCustomDbDataController::CreateExtraFilterCriteria() {
    std::unique_ptr<TObject> criteria = NewFilterCriteria();
    // A null result adds nothing and returns null.
    return criteria ? extraFilters_.Add(std::move(criteria)) : nullptr;
}

TObject* TtlCustomDbDataController::ItemById(int id) {
    for (int i = 0; i < IdItemCount(); ++i) {
        TObject* item = IdItem(i);
        const auto* field = dynamic_cast<const TtlDbField*>(item);
        // Items that are not TtlDbField are skipped, and the first field with a matching id wins.
        if (field != nullptr && ItemId(*field) == id) return item;
    }
    return nullptr;
}

TObject* TtlCustomDbDataController::Search() {
    if (!search_) search_ = NewSearch();
    return search_.get();
}

std::unique_ptr<TtlDbField> TtlCustomDbDataController::NewField(bool internal) {
    return std::make_unique<TtlDbField>(*this, internal);
}

std::unique_ptr<TtlDbDataProvider> TtlCustomDbDataController::NewProvider() {
    return std::make_unique<TtlDbDataProvider>(*this);
}

TtlDbField& TtlCustomDbDataController::CreateField() {
    TtlDbField& field = fields_->Add(NewField(false));
    // Ids come from a counter that only grows, so each field created here gets a new id.
    field.SetItemId(nextItemId_++);
    return field;
}

TtlDbField& TtlCustomDbDataController::CreateInternalField() {
    TtlDbField& field = fields_->Add(NewField(true));
    field.SetItemId(nextItemId_++);
    return field;
}

TObject* TtlCustomDbDataController::IdItem(int index) {
    return &fields_->Items(index);
}

QString TtlCustomDbDataController::ItemCaption(int itemId) {
    const TtlDbField* field = fields_->FieldByItemId(itemId);
    if (field == nullptr) return {};
    // A bound field gives its dataset display label, an unbound one its name, and an unknown id
    // gives an empty string.
    return field->Field() != nullptr ? field->Field()->DisplayLabel() : field->FieldName();
}

QString TtlCustomDbDataController::ItemFieldName(int itemId) {
    const TtlDbField* field = fields_->FieldByItemId(itemId);
    return field != nullptr ? field->FieldName() : QString();
}

bool TtlCustomDbDataController::HasLoadCalculations() {
    const auto* calc = dynamic_cast<const TtlExpressionCalculator*>(calculator_.get());
    return calc != nullptr && calc->HasLoadTimeDefinitions();
}

void TtlCustomDbDataController::CalculateOnLoad() {
    if (auto* calc = dynamic_cast<TtlExpressionCalculator*>(calculator_.get())) {
        calc->CalculateLoadTime();
    }
}

bool TtlCustomDbDataController::CriteriaAccept(int recordIndex) {
    const auto* criteria = dynamic_cast<const TtlDataFilterCriteria*>(filterCriteria_.get());
    // Without criteria, or while they filter nothing, every record passes.
    return criteria == nullptr || !criteria->IsFiltering() ||
           criteria->IsRecordMatched(recordIndex);
}

TDataSource* TtlCustomDbDataController::DataSource() const {
    return provider_->DataSource();
}

void TtlCustomDbDataController::SetDataSource(TDataSource* source) {
    provider_->SetDataSource(source);
}

TDataSet* TtlCustomDbDataController::DataSet() const {
    return provider_->DataSet();
}

void TtlCustomDbDataController::BeginUpdate() {
    // Only the outermost call locks the info object; nested calls just count.
    if (lockCount_++ == 0) info_->BeginUpdate();
}

void TtlCustomDbDataController::EndUpdate() {
    // An extra EndUpdate is ignored. The last one may run the update pass and then reports
    // changes.
    if (lockCount_ == 0) return;
    if (--lockCount_ == 0) {
        info_->EndUpdate();
        reportChanges();
    }
}

bool TtlCustomDbDataController::canLoad() const {
    TDataSet* ds = DataSet();
    return ds != nullptr && ds->Active() && !ds->ControlsDisabled();
}

void TtlCustomDbDataController::Refresh(bool force) {
    // A refresh started during a refresh is ignored.
    if (refreshing_) return;
    // When an update is already pending, the reload below is skipped and reportChanges performs
    // the refresh later, once the update pass is done.
    if (info_->Locked() && info_->Flags() != 0) refreshRequestedDuringUpdate_ = true;
    {
        refreshing_ = true;
        info_->BeginUpdate();
        const Finally close([this] {
            refreshing_ = false;
            info_->EndUpdate();
        });
        TDataSet* ds = DataSet();
        // Fields are bound when forced, or when the dataset has fields and is either active or
        // uses persistent rather than default fields.
        if (force ||
            (ds != nullptr && ds->FieldCount() > 0 && (ds->Active() || !ds->DefaultFields()))) {
            BindFields();
        }
        if (!refreshRequestedDuringUpdate_) reloadAll();
        markDataChanged();
    }
    // Reports only after the Finally above has released the info lock, so the pass it started has
    // run.
    reportChanges();
}

void TtlCustomDbDataController::reloadAll() {
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    // The store, the temporary record and any pending slice are dropped before reading; if the
    // dataset cannot load, the store stays empty.
    storage_->Clear(false);
    temporaryRecord_ = 0;
    pendingLoad_.clear();
    if (canLoad()) loadRecords(true);
    syncFocusedRecord();
    addChanges(dccData);
    provider_->ClearChanged();
}

void TtlCustomDbDataController::loadRecords(bool fromFirst) {
    TDataSet& ds = *DataSet();
    TtlDbDataProvider& p = *provider_;
    // The current record may lie in a slice read before.
    const int knownCurrent = fromFirst ? -1 : p.CurrentRecordIndex();
    // Clears pendingLoad_, so it is set again only if this load stops at a slice boundary.
    const TBookmark from = std::exchange(pendingLoad_, TBookmark());
    p.BeginLoad();
    try {
        p.SavePosition();
        if (fromFirst)
            ds.First();
        else
            ds.GotoBookmark(from);
        TtlValueDefDBReader reader;
        BeforeLoad(reader);
        // A filtered count would run the record filter once more per record.
        if (fromFirst && !ds.Filtered()) storage_->ReserveRecords(ds.RecordCount());
        {
            const Finally after([this] { AfterLoad(); });
            for (int read = 0; !ds.Eof(); ++read) {
                // With loadSlice_ 100, records 0 to 99 are read, and the 101st record's bookmark
                // is kept for the next slice; a loadSlice_ of 0 reads to the end.
                if (loadSlice_ > 0 && read == loadSlice_) {
                    pendingLoad_ = ds.GetBookmark();
                    break;
                }
                if (HasLoadCalculations()) {
                    // The record is put into edit so the load-time definitions can write their
                    // result fields before the store reads the record.
                    ds.Edit();
                    CalculateOnLoad();
                }
                const int record = storage_->AppendRecord();
                storage_->ReadRecord(record, reader);
                RecordLoaded(record);
                ds.Next();
            }
        }
        p.RestorePosition();
        // Only a slice load sets knownCurrent, and it is applied only when the restored cursor no
        // longer maps to a record.
        if (knownCurrent >= 0 && p.CurrentRecordIndex() < 0) p.SetCurrentRecord(knownCurrent);
    } catch (...) {
        pendingLoad_.clear();
        // A failed load still puts the cursor and the form's scroll handlers back.
        try {
            p.RestorePosition();
        } catch (...) {  // NOLINT(bugprone-empty-catch): the load's error is reported
        }
        p.EndLoad();
        throw;
    }
    p.EndLoad();
    ++loads_;
    // These snapshots let loadIsCurrent tell whether the dataset or the store layout changed since
    // this load.
    eventsAtLoad_ = provider_->DataLink().events_;
    layoutAtLoad_ = storage_->LayoutSerial();
}

void TtlCustomDbDataController::LoadNextSlice() {
    if (!LoadPending()) return;
    if (!canLoad()) {
        pendingLoad_.clear();
        return;
    }
    // If the dataset or layout changed, or the bookmark is no longer valid, the whole set is read
    // again instead.
    if (!loadIsCurrent() || !provider_->BookmarkValid(pendingLoad_)) {
        Refresh(true);
        return;
    }
    // The same brackets as a refresh: the rows, their order and the focus are made again
    // once, when the slice is in.
    {
        refreshing_ = true;
        info_->BeginUpdate();
        const Finally close([this] {
            refreshing_ = false;
            info_->EndUpdate();
        });
        BeginUpdate();
        const Finally unlock([this] { EndUpdate(); });
        loadRecords(false);
        syncFocusedRecord();
        addChanges(dccData);
        provider_->ClearChanged();
        markDataChanged();
    }
    reportChanges();
}

bool TtlCustomDbDataController::loadIsCurrent() {
    if (refreshing_ || refreshRequestedDuringUpdate_ || info_->Locked() || !canLoad()) {
        return false;
    }
    if (provider_->DataLink().events_ != eventsAtLoad_) return false;
    // Binding can change the store layout, so it runs before the layout serial is compared.
    BindFields();
    return storage_->LayoutSerial() == layoutAtLoad_;
}

void TtlCustomDbDataController::syncFocusedRecord() {
    info_->BeginUpdate();
    const Finally close([this] { info_->EndUpdate(); });
    // When the provider is scrolling as part of a focus change, FocusRow sets the focused record
    // itself.
    if (!(provider_->Scrolling() && info_->FocusChanging())) {
        info_->current_.SetRecordIndex(CurrentRecordIndex());
        info_->AddFlags(tlUpdateFocusedRecord);
    }
}

void TtlCustomDbDataController::markDataChanged() {
    std::uint16_t flags = tlUpdateRows;
    // Summaries wait while the provider is still loading.
    if (!provider_->Loading()) flags |= tlUpdateSummaries;
    if (info_->sorting_.Count() > 0) flags |= tlUpdateSort;
    info_->AddFlags(flags);
}

void TtlCustomDbDataController::reportChanges() {
    // Held back while locked or while flags are pending, because the pass will add its own
    // changes.
    if (info_->Locked() || info_->Flags() != 0) return;
    if (changes_ == 0) return;
    if (refreshRequestedDuringUpdate_) {
        // The flag is cleared before Refresh so its own reportChanges does not refresh again. That
        // nested call may already send the changes, leaving changes_ at zero here, so nothing is
        // sent twice.
        refreshRequestedDuringUpdate_ = false;
        Refresh(canLoad());
    }
    const TtlDataControllerChanges changes = std::exchange(changes_, 0);
    if (changes != 0 && OnDataChanged) OnDataChanged(*this, changes);
}

void TtlCustomDbDataController::filterRows() {
    const bool event = HasFilterRecordEvent();
    auto& rows = info_->rows_;
    const int pinned = provider_->PinnedRecord();
    const std::size_t before = rows.size();
    std::erase_if(rows, [&](int record) {
        if (record == pinned) return false;  // a record being edited stays visible
        if (!CriteriaAccept(record)) return true;
        return event && !FilterRecord(record);
    });
    // After an edit has ended or a refresh was requested, a filter that removes rows triggers one
    // focus check, and the flag is then cleared.
    if (rows.size() != before && checkFocusAfterDataChange_) {
        checkFocusAfterDataChange_ = false;
        focusedRecordCheckPending_ = true;
    }
}

bool TtlCustomDbDataController::FilterRecord(int recordIndex) {
    bool accept = true;
    // accept stays true unless the handler clears it.
    if (OnFilterRecord) OnFilterRecord(*this, recordIndex, accept);
    return accept;
}

void TtlCustomDbDataController::focusCheck() {
    TtlDataFocusingInfo& cur = info_->current_;
    const int rows = static_cast<int>(info_->rows_.size());
    const int found = GetRecordRowIndex(cur.RecordIndex());
    const int focused = cur.RowIndex();
    // The focused row is kept while it still shows the focused record; otherwise the row found by
    // searching is used, and -1 if none.
    if (found != focused &&
        (focused < 0 || focused >= rows ||
         info_->rows_[static_cast<std::size_t>(focused)] != cur.RecordIndex())) {
        cur.SetRowIndex(found);
    }
    // Only during a focus update is a stale previous row dropped.
    if ((info_->flags_ & tlUpdateFocus) != 0 && info_->previous_.RowIndex() >= rows) {
        info_->previous_.SetRowIndex(-1);
    }
    if (focusedRecordCheckPending_ && cur.RowIndex() < 0) {
        focusedRecordCheckPending_ = false;
        // The focus check is one-shot; nothing is focused while the provider is scrolling.
        if (!provider_->Scrolling()) FocusRow(0, true);
    }
}

void TtlCustomDbDataController::FocusRow(int rowIndex, bool moveDataset) {
    const int rows = static_cast<int>(info_->rows_.size());
    // With 3 rows, 7 becomes 2 and -5 becomes -1; with no rows every request becomes -1.
    rowIndex = std::clamp(rowIndex, -1, rows - 1);
    TtlDataFocusingInfo& cur = info_->current_;
    TtlDataFocusingInfo& prev = info_->previous_;
    const int old = cur.RowIndex();
    if (rowIndex == old) return;
    info_->BeginUpdate();
    const Finally close([this] { info_->EndUpdate(); });
    info_->focusChanging_ = true;
    // The previous focus is saved only once per update pass, so it stays the focus from before the
    // whole pass.
    if ((info_->flags_ & tlUpdateFocus) == 0) prev.Assign(cur);
    bool moved = false;
    {
        // Runs even if positioning throws. It makes row and record agree, and it flags focus and
        // selection when either changed.
        const Finally after([&] {
            const int count = static_cast<int>(info_->rows_.size());
            if (cur.RowIndex() >= count) cur.SetRowIndex(-1);
            if (prev.RowIndex() >= count) prev.SetRowIndex(-1);
            if (prev.RowIndex() >= 0 || moved) {
                if (moveDataset) {
                    cur.SetRecordIndex(cur.RowIndex() >= 0 ? CurrentRecordIndex() : -1);
                } else {
                    cur.SetRecordIndex(cur.RowIndex() >= 0
                                           ? info_->rows_[static_cast<std::size_t>(cur.RowIndex())]
                                           : -1);
                }
                const int r = cur.RowIndex();
                if (r < 0 || info_->rows_[static_cast<std::size_t>(r)] != cur.RecordIndex()) {
                    cur.SetRowIndex(GetRecordRowIndex(cur.RecordIndex()));
                }
            }
            const bool sortPending = (info_->flags_ & tlUpdateSort) != 0;
            if (cur.RecordIndex() != prev.RecordIndex() ||
                (sortPending && cur.RowIndex() != prev.RowIndex()) || cur.RowIndex() != old) {
                info_->AddFlags(tlUpdateFocus | tlUpdateSelection);
            }
            info_->focusChanging_ = false;
        });
        if (moveDataset) {
            // The dataset decides whether the move happened; when it did not, the row stays
            // unchanged and the clean-up resyncs from the dataset.
            moved = PositionDatasetOnRecord(
                rowIndex >= 0 ? info_->rows_[static_cast<std::size_t>(rowIndex)] : -1);
            if (moved) cur.SetRowIndex(rowIndex);
        } else {
            cur.SetRowIndex(rowIndex);
            moved = true;
        }
    }
    // Called before the info lock taken above is released, so changes made by the handler join the
    // same update pass.
    if (OnFocusedRecordChanged) OnFocusedRecordChanged(*this);
}

bool TtlCustomDbDataController::PositionDatasetOnRecord(int recordIndex) {
    TtlDbDataProvider& p = *provider_;
    TDataSet* ds = DataSet();
    // The record being inserted is already under the cursor, so nothing moves.
    if (ds != nullptr && ds->State() == dsInsert && recordIndex == p.PinnedRecord()) return true;
    p.BeginScroll();
    const Finally release([&p] { p.EndScroll(); });
    if (recordIndex < 0 || ds == nullptr || !ds->Active()) return false;
    // Pending edits are posted before the cursor leaves the record.
    Post();
    if (dynamic_cast<TClientDataSet*>(ds) != nullptr) {
        // Client datasets move by 1-based record number; others move by distance, so current 3 and
        // target 7 give MoveBy(4).
        p.MoveToRecNo(recordIndex + 1);
    } else {
        ds->MoveBy(recordIndex - p.CurrentRecordIndex());
    }
    return true;
}

int TtlCustomDbDataController::CurrentRecordIndex() {
    TDataSet* ds = DataSet();
    if (ds != nullptr && ds->Active()) return provider_->CurrentRecordIndex();
    // With no active dataset, the record comes from the focused row instead.
    const int row = info_->current_.RowIndex();
    return row >= 0 ? info_->rows_[static_cast<std::size_t>(row)] : -1;
}

int TtlCustomDbDataController::FocusedRecordIndex() {
    const int row = info_->current_.RowIndex();
    if (row < 0 || row >= static_cast<int>(info_->rows_.size())) return tlNoRecord;
    return info_->rows_[static_cast<std::size_t>(row)];
}

int TtlCustomDbDataController::RowCount() {
    return static_cast<int>(info_->rows_.size());
}

int TtlCustomDbDataController::GetRowRecordIndex(int rowIndex) {
    // Pending changes are delivered first, so the row list is up to date before it is indexed.
    reportChanges();
    CheckRowIndex(rowIndex);
    return info_->rows_[static_cast<std::size_t>(rowIndex)];
}

int TtlCustomDbDataController::GetRecordRowIndex(int recordIndex) {
    const auto& rows = info_->rows_;
    const auto it = std::find(rows.begin(), rows.end(), recordIndex);
    return it != rows.end() ? static_cast<int>(it - rows.begin()) : -1;
}

void TtlCustomDbDataController::FocusRecord(int recordIndex) {
    CheckRecordIndex(recordIndex);
    FocusRow(GetRecordRowIndex(recordIndex), true);
    reportChanges();
}

void TtlCustomDbDataController::CheckItemIndex(int itemIndex) const {
    if (itemIndex < 0 || itemIndex >= fields_->Count()) {
        throw EtlInvalidDataControllerOperation(SItemIndexError);
    }
}

void TtlCustomDbDataController::CheckRecordIndex(int recordIndex) {
    if ((recordIndex < 0 || recordIndex >= RecordCount()) &&
        (temporaryRecord_ == 0 || recordIndex != temporaryRecord_)) {
        throw EtlInvalidDataControllerOperation(SRecordIndexError);
    }
}

void TtlCustomDbDataController::CheckRowIndex(int rowIndex) const {
    if (rowIndex < 0 || rowIndex >= static_cast<int>(info_->rows_.size())) {
        throw EtlInvalidDataControllerOperation(SRowIndexError);
    }
}

int TtlCustomDbDataController::RecordCount() {
    return storage_->RecordCount();
}

int TtlCustomDbDataController::TemporaryRecordIndex() {
    // Allocated once and reused until reloadAll resets it.
    if (temporaryRecord_ == 0) temporaryRecord_ = storage_->AllocInternalRecord();
    return temporaryRecord_;
}

void TtlCustomDbDataController::AdjustPendingMarks(int removedRecord) {
    TtlDbDataProvider& p = *provider_;
    const int pending = p.PinnedRecord();
    if (pending == tlNoRecord) return;
    // With pending record 5, removing 3 resets the marks and removing 7 keeps them, unless 5 now
    // lies past the record count.
    if ((removedRecord >= 0 && removedRecord <= pending) || pending >= RecordCount()) {
        p.ResetPendingMarks();
    }
}

void TtlCustomDbDataController::RecordRemoved(int recordIndex) {
    if (recordIndex < 0) return;
    AdjustPendingMarks(recordIndex);
    provider_->RecordRemoved(recordIndex);
}

void TtlCustomDbDataController::DataChanged(int kind, int /*item*/, int /*record*/) {
    // Kind 4 reloads everything, and kinds 2 and 3 also flag selection; the row rebuild is always
    // flagged.
    if (kind == 4) {
        Refresh(false);
        return;
    }
    info_->BeginUpdate();
    const Finally close([this] { info_->EndUpdate(); });
    if (kind == 2 || kind == 3) info_->AddFlags(tlUpdateSelection);
    markDataChanged();
}

void TtlCustomDbDataController::RecordLoaded(int recordIndex) {
    provider_->RecordLoaded(recordIndex);
}

void TtlCustomDbDataController::RequestRefresh() {
    // The focus is checked after the rows are rebuilt, because the cancel may drop the row being
    // edited.
    checkFocusAfterDataChange_ = true;
    Cancel();
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    markDataChanged();
}

QVariant TtlCustomDbDataController::SortValue(int recordIndex, TtlDbField& field) {
    // Sort mode 2 sorts by display text rather than by value.
    if (field.SortMode() == 2) return GetItemDisplayText(recordIndex, field.ItemIndex());
    return GetValue(recordIndex, field);
}

int TtlCustomDbDataController::EditState() {
    TDataSet* ds = DataSet();
    if (ds == nullptr) return 0;
    // Insert gives 1 and edit gives 2, plus 8 when modified, so a modified insert gives 9.
    int state = ds->State() == dsInsert ? 1 : (ds->State() == dsEdit ? 2 : 0);
    if (ds->Modified()) state += 8;
    return state;
}

QString TtlCustomDbDataController::GetDisplayText(int recordIndex, TtlDbField& field) {
    if (field.ValueDef() == nullptr) return {};
    return storage_->GetDisplayText(recordIndex, *field.ValueDef());
}

QVariant TtlCustomDbDataController::GetValue(int recordIndex, TtlDbField& field) {
    if (field.ValueDef() == nullptr) return VarNull();
    return storage_->GetValue(recordIndex, *field.ValueDef());
}

QVariant TtlCustomDbDataController::GetRowValue(int rowIndex, TtlDbField& field) {
    return GetValue(GetRowRecordIndex(rowIndex), field);
}

QString TtlCustomDbDataController::GetItemDisplayText(int recordIndex, int itemIndex) {
    CheckItemIndex(itemIndex);
    CheckRecordIndex(recordIndex);
    return GetDisplayText(recordIndex, fields_->Items(itemIndex));
}

void TtlCustomDbDataController::SetItemDisplayText(int recordIndex, int itemIndex,
                                                   const QString& text) {
    CheckItemIndex(itemIndex);
    CheckRecordIndex(recordIndex);
    TtlDbField& field = fields_->Items(itemIndex);
    if (field.ValueDef() == nullptr) return;
    storage_->SetDisplayText(recordIndex, *field.ValueDef(), text);
    DataChanged(0, itemIndex, recordIndex);
}

void TtlCustomDbDataController::SetRecordCount(int count) {
    count = std::max(count, 0);
    const int old = RecordCount();
    if (count == old) return;
    storage_->SetRecordCount(count);
    // Growing passes 2 and shrinking passes 3 to DataChanged; a negative count is treated as 0.
    DataChanged(count > old ? 2 : 3, -1, -1);
}

void TtlCustomDbDataController::RefreshRows() {
    // The empty bracket runs any pending update pass and reports its changes.
    BeginUpdate();
    EndUpdate();
}

void TtlCustomDbDataController::ReReadRecord(int targetRecord) {
    // The dataset's current record, into the store's record.
    TtlValueDefDBReader reader;
    // The store's reader takes the dataset's current record; the change is flagged only for a
    // valid target.
    storage_->ReadRecord(targetRecord, reader);
    if (targetRecord >= 0) DataChanged(1, -1, targetRecord);
}

bool TtlCustomDbDataController::FilterValueListByDisplayText(TtlDbField& field) {
    return ViewSortsByDisplayText(field.ItemIndex(), true) ||
           ((options_ & dcoLocaleSort) != 0 && field.ValueDef() != nullptr &&
            field.ValueDef()->ValueType().IsString());
}

void TtlCustomDbDataController::ItemRemoved(TtlDbField& field) {
    if (searchItem_ == &field) searchItem_ = nullptr;
    // A field takes its conditions along.
    if (auto* criteria = dynamic_cast<TtlFilterCriteria*>(filterCriteria_.get())) {
        criteria->RemoveItemByItemLink(&field);
    }
    for (const auto& extra : extraFilters_) {
        if (auto* criteria = dynamic_cast<TtlFilterCriteria*>(extra.get())) {
            criteria->RemoveItemByItemLink(&field);
        }
    }
    std::erase_if(info_->summaries_, [&field](const auto& s) { return s->Field() == &field; });
    // Order 0 takes the field out of both sort lists.
    info_->sorting_.SetOrder(&field, 0);
    // The applied list is rebuilt at the next sort; it must not name a gone field.
    info_->appliedSorting_.SetOrder(&field, 0);
}

void TtlCustomDbDataController::MarkRecalculation(bool sortRelevant) {
    // Sort-relevant recalculation maps to dccSorting, and otherwise to dccSummary.
    info_->AddFlags(sortRelevant ? tlUpdateRecalc : tlUpdateSummaries);
}

void TtlCustomDbDataController::BindFields() {
    TDataSet* ds = DataSet();
    if (ds == nullptr) return;
    for (int i = 0; i < fields_->Count(); ++i) {
        TtlDbField& field = fields_->Items(i);
        field.itemIndex_ = i;
        // While unbinding, every field gets null and is unbound.
        TField* found = unbindingFields_ ? nullptr : ds->FindField(field.FieldName());
        // Bind runs only when the found field differs, or when an unbound field still has a value
        // definition.
        if (found != field.Field() || (found == nullptr && field.ValueDef() != nullptr)) {
            field.Bind(found);
        }
    }
    // The calculator rebinds after the fields, as its definitions look up the same dataset.
    if (auto* calc = dynamic_cast<TtlExpressionCalculator*>(calculator_.get())) calc->Rebind();
}

void TtlCustomDbDataController::unbindFields() {
    const TScopedOverride<bool> unbinding(unbindingFields_, true);
    BindFields();
}

void TtlCustomDbDataController::Append() {
    if (provider_->CanModify()) provider_->Append();
}

void TtlCustomDbDataController::Cancel() {
    // Guards against Cancel running again from focus moves it triggers.
    if (cancelling_) return;
    const TScopedOverride<bool> guard(cancelling_, true);
    int row = FocusedRowIndex();
    if (provider_->Editing()) provider_->Cancel();
    // Cancelling an insert can remove the last row, so the old row is limited to what remains.
    row = std::min(row, RowCount() - 1);
    if (!info_->FocusChanging()) FocusRow(row, true);
}

void TtlCustomDbDataController::Post() {
    if (!provider_->Editing()) return;
    TDataSet& ds = *DataSet();
    // Editor values go to the record first; an unchanged record is cancelled so the dataset still
    // leaves edit mode.
    ds.UpdateRecord();
    if (provider_->Modified()) {
        ds.DisableControls();
        const Finally enable([&ds] { ds.EnableControls(); });
        // Controls stay disabled during the post and are enabled again even if it throws.
        ds.Post();
    } else {
        ds.Cancel();
    }
}

void TtlCustomDbDataController::EndEdit() {
    checkFocusAfterDataChange_ = true;
    // CheckBrowseMode posts or cancels a pending edit.
    if (provider_->Editing()) DataSet()->CheckBrowseMode();
}

void TtlCustomDbDataController::DeleteFocused() {
    if (FocusedRowIndex() < 0 || !provider_->CanDelete()) return;
    const int focused = FocusedRecordIndex();
    int restore = provider_->PrepareDelete();
    // With focused record 4, a restore of 6 becomes 5, since the records after the deleted one
    // move down.
    if (restore >= 0 && restore >= focused) --restore;
    restoreFocusRecord_ = restore;
    try {
        provider_->Delete();
    } catch (...) {
        // A failed delete keeps no focus to restore.
        restoreFocusRecord_ = -1;
        throw;
    }
    provider_->AfterDelete();
}

}  // namespace yb
