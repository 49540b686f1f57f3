#pragma once

// The data controller: every record of a dataset copied into the record store, its rows in
// an order of their own, filtered, with the focused row kept in step with the dataset's
// cursor; its info holds the rows, the focus, the sort lists and the summaries with the
// deferred update pass. The grid view (utlDbGridView) drives one for the data-aware grid.

#include "lib/UIclassic/core/utlDataManager.h"
#include "lib/UIclassic/core/utlDbCalculatedFields.h"
#include "lib/UIclassic/core/utlDbDataProvider.h"
#include "lib/UIclassic/core/utlDbFields.h"
#include "lib/UIclassic/core/utlDbFilterCriteria.h"
#include "lib/UIclassic/core/utlDbGridsIntf.h"
#include "lib/UIclassic/core/utlDbSearch.h"
#include "lib/UIclassic/core/utlDbSorting.h"
#include "lib/UIclassic/core/utlDbSummaries.h"
#include "platform/data/DB.h"

#include <QString>
#include <QVariant>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yb {

// Options (16 bits).
using TtlDataControllerOptions = std::uint16_t;
inline constexpr TtlDataControllerOptions dcoLocaleSort = 1;
inline constexpr TtlDataControllerOptions dcoCaseInsensitiveSort = 2;
inline constexpr TtlDataControllerOptions dcoDisplayTextSort = 32;
inline constexpr TtlDataControllerOptions dcoFocusFirstRowAfterSort = 64;

// Change kinds reported to OnDataChanged (16 bits).
using TtlDataControllerChanges = std::uint16_t;
inline constexpr TtlDataControllerChanges dccSorting = 1;
inline constexpr TtlDataControllerChanges dccData = 2;
inline constexpr TtlDataControllerChanges dccFocus = 4;
inline constexpr TtlDataControllerChanges dccReserved = 8;
inline constexpr TtlDataControllerChanges dccSummary = 32;
inline constexpr TtlDataControllerChanges dccSearch = 64;
inline constexpr TtlDataControllerChanges dccRecord = 2048;

class TtlCustomDbDataControllerInfo;

// The focused row and record, current or as they were before the last move.
class TtlDataFocusingInfo : public TObject {
public:
    explicit TtlDataFocusingInfo(TtlCustomDbDataControllerInfo& info) : info_(&info) {}
    void Assign(const TtlDataFocusingInfo& other) {
        prevRecordIndex_ = other.prevRecordIndex_;
        recordIndex_ = other.recordIndex_;
        rowIndex_ = other.rowIndex_;
        changed_ = flag_ = false;
    }
    void Reset() { recordIndex_ = rowIndex_ = -1; }

    int RecordIndex() const { return recordIndex_; }
    void SetRecordIndex(int index) {
        prevRecordIndex_ = recordIndex_;
        recordIndex_ = index;
    }
    int RowIndex() const { return rowIndex_; }
    void SetRowIndex(int index) { rowIndex_ = index; }

private:
    bool changed_ = false;
    TtlCustomDbDataControllerInfo* info_;
    bool flag_ = false;
    int prevRecordIndex_ = -1;
    int recordIndex_ = -1;
    int rowIndex_ = -1;
};

// Update flags of the info.
enum : std::uint16_t {
    tlUpdateRows = 1,
    tlUpdateSort = 4,
    tlUpdateFocus = 8,
    tlUpdateRecalc = 16,
    tlUpdateReserved = 32,
    tlUpdateFocusedRecord = 64,
    tlUpdateReserved2 = 128,
    tlUpdateSummaries = 256,
    tlUpdateSelection = 512,
};

// The rows, the focus and the sort lists of a controller, with the deferred update pass.
class TtlCustomDbDataControllerInfo : public TObject {
public:
    explicit TtlCustomDbDataControllerInfo(TtlCustomDbDataController& controller);

    void BeginUpdate() { ++lockCount_; }
    void EndUpdate();
    bool Locked() const { return lockCount_ > 0; }
    std::uint16_t Flags() const { return flags_; }
    void AddFlags(std::uint16_t flags) { flags_ = static_cast<std::uint16_t>(flags_ | flags); }

    TtlDataFocusingInfo& Current() { return current_; }
    bool FocusChanging() const { return focusChanging_; }
    std::vector<int>& Rows() { return rows_; }
    TtlSortingFieldList& Sorting() { return sorting_; }
    std::vector<std::unique_ptr<TtlSummary>>& Summaries() { return summaries_; }
    // Runs the pending update now (nothing while locked).
    void ApplyPending() {
        if (lockCount_ == 0 && flags_ != 0) update();
    }

private:
    friend class TtlCustomDbDataController;
    void update();

    std::uint16_t flags_ = 0;
    TtlCustomDbDataController* controller_;
    bool focusChanging_ = false;
    TtlDataFocusingInfo current_;
    int lockCount_ = 0;
    TtlDataFocusingInfo previous_;
    std::vector<int> rows_;
    TtlSortingFieldList sorting_;
    std::vector<std::unique_ptr<TtlSummary>> summaries_;
    TtlSortingFieldList appliedSorting_;
};

// Every record of a dataset copied into the record store, its rows in an order of their
// own, the focused row kept in step with the dataset's cursor.
//   controller.Fields(): CreateField() per column, SetFieldName(...);
//   controller.SetDataSource(&source);      // loads
//   controller.ChangeSorting(&name, 2);     // rows by name, descending
class TtlCustomDbDataController {
public:
    using TCompareValuesEvent = std::function<void(
        TtlCustomDbDataController& sender, int recordIndex1, int recordIndex2, int itemIndex,
        const QVariant& value1, const QVariant& value2, int& result)>;

    TtlCustomDbDataController();
    virtual ~TtlCustomDbDataController();
    TtlCustomDbDataController(const TtlCustomDbDataController&) = delete;
    TtlCustomDbDataController& operator=(const TtlCustomDbDataController&) = delete;

    // -- overridable operations
    virtual TtlDbField& CreateInternalField();
    virtual void BeforeLoad(TtlValueDefReader& /*reader*/) {}
    virtual int FocusedRecordIndex();
    virtual void AdjustPendingMarks(int removedRecord);
    // The record compare of the sort; fields compared in the store skip these and read the
    // record blocks directly, so they are not meant to be replaced.
    int CompareRecordsByField(int recordIndex1, int recordIndex2, TtlDbField& field);
    int CompareByIndex(int recordIndex1, int recordIndex2) { return recordIndex1 - recordIndex2; }
    int CompareBySortEntry(int recordIndex1, int recordIndex2, const TtlSortingField& entry);
    virtual void ReReadRecord(int targetRecord);
    virtual void RecordRemoved(int recordIndex);
    virtual void DataChanged(int kind, int item, int record);
    virtual bool FilterRecord(int recordIndex);
    virtual void RecordLoaded(int recordIndex);
    virtual void AfterLoad() {}
    virtual void RequestRefresh();
    virtual QVariant SortValue(int recordIndex, TtlDbField& field);
    virtual int EditState();
    virtual std::unique_ptr<TtlDbField> NewField(bool internal);
    virtual std::unique_ptr<TtlDbDataProvider> NewProvider();
    virtual QString GetDisplayText(int recordIndex, TtlDbField& field);
    virtual QVariant GetValue(int recordIndex, TtlDbField& field);
    virtual QVariant GetRowValue(int rowIndex, TtlDbField& field);
    // Every field has an id of its own in the controller, in creation order.
    virtual int ItemId(const TtlDbField& field) const { return field.ItemId(); }
    virtual TObject* ItemById(int id);
    virtual TObject* IdItem(int index);
    virtual int IdItemCount() { return fields_->Count(); }
    // The dataset field's label (the field name without a dataset field).
    virtual QString ItemCaption(int itemId);
    virtual QString ItemFieldName(int itemId);
    // The view's questions; the grid's controller answers them from its columns.
    virtual bool ViewSortsByDisplayText(int /*itemIndex*/, bool /*displayTextSortOption*/) {
        return false;
    }
    virtual QString ViewCaption() { return {}; }
    virtual int CurrentRecordIndex();
    virtual bool SortThroughValues(TtlDbField& field);
    virtual bool FilterValueListByDisplayText(TtlDbField& field);
    virtual bool HasFilterRecordEvent() { return static_cast<bool>(OnFilterRecord); }
    virtual bool SortByDisplayText(TtlDbField& field);
    virtual bool SortByCollation(TtlDbField& field);
    virtual void ItemRemoved(TtlDbField& field);
    virtual void MarkRecalculation(bool sortRelevant);
    virtual bool KeepDisplayTextsOverride(TtlDbField& /*field*/) { return false; }
    virtual bool PositionDatasetOnRecord(int recordIndex);
    virtual void BindFields();
    virtual void Append();
    virtual void Cancel();
    virtual void Post();
    virtual void DeleteFocused();
    virtual QString GetItemDisplayText(int recordIndex, int itemIndex);
    virtual int TemporaryRecordIndex();
    virtual int RecordCount();
    virtual void EndEdit();
    virtual void SetItemDisplayText(int recordIndex, int itemIndex, const QString& text);
    virtual void SetRecordCount(int count);
    virtual void RefreshRows();

    // The extras (calculator, filter criteria, search, summaries) plug in here; each is
    // made on first use, so that a subclass's class operation is the one asked.
    virtual std::unique_ptr<TObject> NewCalculator() {
        return std::make_unique<TtlExpressionCalculator>(*this);
    }
    virtual std::unique_ptr<TObject> NewFilterCriteria() {
        return std::make_unique<TtlDBDataFilterCriteria>(*this);
    }
    virtual std::unique_ptr<TObject> NewSearch() {
        return std::make_unique<TtlDataControllerSearch>(*this);
    }
    // Whether the filter criteria let a record through (the row filter step).
    virtual bool CriteriaAccept(int recordIndex);
    // Whether load-time calculations exist, and computes them into the current record.
    virtual bool HasLoadCalculations();
    virtual void CalculateOnLoad();
    // Resets and accumulates every summary over the rows.
    virtual void CalculateSummaries();

    // New filter criteria of the criteria class, kept in the extra filter list.
    virtual TObject* CreateExtraFilterCriteria();
    TObject* Calculator();
    TtlExpressionCalculator* ExpressionCalculator() {
        return dynamic_cast<TtlExpressionCalculator*>(Calculator());
    }
    TObject* FilterCriteria();
    TObject* Search();
    // The search as the grid offers it (nullptr when the search class has none).
    IgaDataControllerSearch* SearchIntf() {
        return dynamic_cast<IgaDataControllerSearch*>(Search());
    }
    bool SearchActive() const { return searchActive_; }
    const QString& SearchText() const { return searchText_; }
    TtlDataFilterList& ExtraFilters() { return extraFilters_; }

    // -- fields
    TtlCustomDataFieldList& Fields() { return *fields_; }
    // A normal field for a view's column.
    TtlDbField& CreateField();

    // -- data source
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    TtlDbDataProvider& Provider() { return *provider_; }
    TtlDataStorage& Storage() { return *storage_; }
    TtlCustomDbDataControllerInfo& Info() { return *info_; }
    IgaDisplayTextValueReader& DisplayTextReader() { return *displayTextReader_; }

    void BeginUpdate();
    void EndUpdate();
    void Refresh(bool force);

    int RowCount();
    int GetRowRecordIndex(int rowIndex);
    int GetRecordRowIndex(int recordIndex);
    int FocusedRowIndex() const { return info_->current_.RowIndex(); }
    void SetFocusedRowIndex(int rowIndex) { FocusRow(rowIndex, true); }
    void FocusRecord(int recordIndex);

    void ChangeSorting(TtlDbField* field, int order);
    void ClearSorting();

    TtlDataControllerOptions Options() const { return options_; }
    bool Destroying() const { return destroying_; }
    void SetOptions(TtlDataControllerOptions options) { options_ = options; }

    // A load of more records than this reads only that many and leaves the rest pending
    // (0, the default: every load reads all records at once). The rows read so far are the
    // controller's rows, focused, sorted and filtered as after a full load. The owner then
    // calls LoadNextSlice until LoadPending is false, letting its window paint in between
    // while it keeps the user's input away from the view.
    void SetLoadSliceRecords(int records) { loadSlice_ = std::max(records, 0); }
    bool LoadPending() const { return !pendingLoad_.isEmpty(); }
    // Reads the next slice of a pending load. Anything the dataset reported since the last
    // slice starts the load over; a dataset that can't be read now (closed, controls
    // disabled) drops the pending rest until its next refresh.
    void LoadNextSlice();

    TCompareValuesEvent OnCompareValues;
    std::function<void(TtlCustomDbDataController& sender, TtlDataControllerChanges changes)>
        OnDataChanged;
    std::function<void(TtlCustomDbDataController& sender, TtlDatasetChange& change)>
        OnDatasetChange;
    std::function<void(TtlCustomDbDataController& sender, int recordIndex, bool& accept)>
        OnFilterRecord;
    std::function<void(TtlCustomDbDataController& sender)> OnFocusedRecordChanged;

protected:
    // The focus move of a row (-1 none), positioning the dataset when `moveDataset`.
    void FocusRow(int rowIndex, bool moveDataset);
    void CheckItemIndex(int itemIndex) const;
    void CheckRecordIndex(int recordIndex);
    void CheckRowIndex(int rowIndex) const;

private:
    friend class TtlDbDataProvider;
    friend class TtlDbDataLink;
    friend class TtlCustomDbDataControllerInfo;
    friend class TtlCustomDataFieldList;
    friend class TtlDataControllerSearch;
    friend class TtlDataFilterCriteria;

    void reloadAll();
    // Reads records into the store, from the first or from the pending one, at most
    // loadSlice_ of them when it is set (the next one is then pending).
    void loadRecords(bool fromFirst);
    // Whether the records are still those of the last full load: no dataset event and no
    // change of the record layout since (after binding the fields again).
    bool loadIsCurrent();
    void syncFocusedRecord();
    void markDataChanged();
    void reportChanges();
    void addChanges(TtlDataControllerChanges changes) {
        changes_ = static_cast<TtlDataControllerChanges>(changes_ | changes);
    }
    void sortRows();
    void filterRows();
    void focusCheck();
    int compareRows(int recordIndex1, int recordIndex2);
    bool canLoad() const;
    void unbindFields();

    std::unique_ptr<TtlDbDataProvider> provider_;
    std::unique_ptr<TtlCustomDbDataControllerInfo> info_;
    std::unique_ptr<TtlDataStorage> storage_;
    std::unique_ptr<TtlCustomDataFieldList> fields_;
    TtlDataFilterList extraFilters_;
    std::unique_ptr<TObject> calculator_;
    std::unique_ptr<TObject> filterCriteria_;
    std::unique_ptr<TObject> search_;
    std::shared_ptr<TtlDbDataControllerDisplayTextReader> displayTextReader_;

    TtlDataControllerOptions options_ = 0;
    TtlDataControllerChanges changes_ = 0;
    int lockCount_ = 0;
    bool refreshing_ = false;
    // The full loads so far, and the link's events and the store's layout after the last.
    std::uint64_t loads_ = 0;
    std::uint64_t eventsAtLoad_ = 0;
    std::uint64_t layoutAtLoad_ = 0;
    int loadSlice_ = 0;
    TBookmark pendingLoad_;  // the next record of a load read in slices
    bool refreshRequestedDuringUpdate_ = false;
    bool sortingChanged_ = false;
    bool checkFocusAfterDataChange_ = false;
    bool cancelling_ = false;
    bool unbindingFields_ = false;
    bool focusedRecordCheckPending_ = false;
    int temporaryRecord_ = 0;
    int restoreFocusRecord_ = -1;
    bool searchActive_ = false;
    QString searchText_;
    TtlDbField* searchItem_ = nullptr;
    int nextItemId_ = 0;
    bool destroying_ = false;
};

}  // namespace yb
