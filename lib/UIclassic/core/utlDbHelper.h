#pragma once

// The data controller of the data-aware grid and what it is made of: the fields and the data
// provider over a dataset, the sorting fields, the focus, the summaries, the incremental
// search, the calculated fields (TtlExpressionCalculator) and the filter criteria over the
// controller's fields. The grid view (utlDbGridView) and through it the data-aware grid
// (lib/UIclassic/utlDbGrids) drive a TtlCustomDbDataController.

#include "lib/UIclassic/core/ugdClasses.h"
#include "lib/UIclassic/core/utlDataManager.h"
#include "lib/UIclassic/core/utlDbGridsIntf.h"
#include "lib/UIclassic/core/utlExpressionParser.h"
#include "lib/UIclassic/core/utlExpressions.h"
#include "lib/UIclassic/core/utlFilter.h"
#include "platform/data/DB.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yb {

class TtlCustomDbDataController;
class TtlCustomDataFieldList;
class TtlDbDataProvider;

// Raised for a record, row or item index outside its range.
YB_DECLARE_EXCEPTION(EtlInvalidDataControllerOperation, Exception);

// "No record": distinct from -1, which is a temporary record of the store.
inline constexpr int tlNoRecord = -2147483647;

// ---- dataset fields seen by the store

// The value type that stores the values of a dataset field (String without a field).
const TtlValueType& ValueTypeOfField(const TField* field);
// Whether the store keeps the field's display texts; `defaultValue` answers for Booleans
// and blobs.
bool FieldKeepsDisplayTexts(const TField* field, bool defaultValue);
// A number field flagged as money, with no format or text handler of its own.
bool IsCurrencyField(const TField& field);
// The value the store takes: Null, a wide-string variant for a wide string field, else the
// field's value.
QVariant DbFieldValue(const TField& field);

// ---- controller fields

// One column of data: a dataset field (found by name) and the value definition in the
// controller's store that holds its values. The field owns its definition.
class TtlDbField : public TObject {
public:
    TtlDbField(TtlCustomDbDataController& controller, bool internal);
    ~TtlDbField() override;
    TtlDbField(const TtlDbField&) = delete;
    TtlDbField& operator=(const TtlDbField&) = delete;

    // Takes over the other field's value definition and value type.
    virtual void AssignValueDef(TtlDbField& other);
    virtual void Notify() {}
    virtual bool Unbound() const { return Field() == nullptr; }

    // Binds to a dataset field (nullptr: none); rebuilds the value definition only when the
    // value type, the money flag or the kept display texts change.
    void Bind(TField* field);

    // The bound dataset field; nullptr once its dataset has let it go.
    TField* Field() const { return field_.expired() ? nullptr : rawField_; }
    IgaColumn* View() const { return view_; }
    void SetView(IgaColumn* view) { view_ = view; }
    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name) { fieldName_ = name; }
    int ItemIndex() const { return itemIndex_; }
    bool IsCurrency() const { return currency_; }
    bool Internal() const { return internal_; }
    int ItemId() const { return itemId_; }
    void SetItemId(int id) { itemId_ = id; }
    bool SortByDisplayText() const { return sortByDisplayText_; }
    void SetSortByDisplayText(bool on) { sortByDisplayText_ = on; }
    int SortMode() const { return sortMode_; }
    void SetSortMode(int mode) { sortMode_ = mode; }
    bool KeepsDisplayTexts() const { return keepsDisplayTexts_; }
    bool HasSummary() const { return hasSummary_; }
    void SetHasSummary(bool on);
    // The footer total of this field (the first of its summaries); nullptr without one.
    class TtlSummary* Summary() const;
    TtlValueDef* ValueDef() const { return valueDef_; }
    const TtlValueType* ValueTypeClass() const { return valueType_; }
    TtlCustomDbDataController& Controller() const { return *controller_; }
    // The order the controller's requested sort gives this field (0 none).
    int SortOrder() const;

private:
    friend class TtlCustomDbDataController;
    void freeValueDef();
    void displayText(int recordIndex, QString& text);

    IgaColumn* view_ = nullptr;
    std::weak_ptr<TField> field_;
    TField* rawField_ = nullptr;
    TtlCustomDbDataController* controller_;
    QString fieldName_;
    int itemIndex_ = -1;
    bool currency_ = false;
    bool internal_;
    int itemId_ = -1;
    bool sortByDisplayText_ = false;
    int sortMode_ = 0;
    bool keepsDisplayTexts_ = false;
    bool hasSummary_ = false;
    TtlValueDef* valueDef_ = nullptr;
    const TtlValueType* valueType_ = nullptr;
};

// The controller's fields: the normal ones first, then the internal ones. Owns them.
class TtlCustomDataFieldList {
public:
    explicit TtlCustomDataFieldList(TtlCustomDbDataController& controller);
    virtual ~TtlCustomDataFieldList();
    TtlCustomDataFieldList(const TtlCustomDataFieldList&) = delete;
    TtlCustomDataFieldList& operator=(const TtlCustomDataFieldList&) = delete;

    // An internal field goes last, a normal one before the first internal one.
    TtlDbField& Add(std::unique_ptr<TtlDbField> field);
    // Tells the controller the item goes, then destroys it.
    void Remove(TtlDbField& field);
    // Destroys the fields from the last.
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TtlDbField& Items(int index) const;
    int NormalCount() const { return Count() - internalCount_; }
    TtlDbField* FieldByItemId(int id) const;
    int IndexOf(const TtlDbField* field) const;
    virtual void NotifyAll();

private:
    TtlCustomDbDataController* controller_;
    std::vector<std::unique_ptr<TtlDbField>> items_;
    int internalCount_ = 0;
};

// ---- readers

// Fills a store record from the dataset's current record.
class TtlValueDefDBReader : public TtlValueDefReader {
public:
    QString GetDisplayText(TtlValueDef& def) override;
    QVariant GetValue(TtlValueDef& def) override;

protected:
    TtlDbField& OwnerOf(TtlValueDef& def);

private:
    // The owners already checked (a load asks for the same few definitions every record).
    std::vector<std::pair<const TtlValueDef*, TtlDbField*>> owners_;
};

// Re-reads the dataset's current record into a given store record.
class TtlValueDefRecordReader : public TtlValueDefDBReader {
public:
    TtlValueDefRecordReader(TtlCustomDbDataController& controller, int sourceRecordIndex)
        : controller_(&controller), sourceRecordIndex_(sourceRecordIndex) {}
    int SourceRecordIndex() const { return sourceRecordIndex_; }

private:
    TtlCustomDbDataController* controller_;
    int sourceRecordIndex_;
};

// The stored values of one record of the controller, for the views.
class TtlDbDataControllerDisplayTextReader
    : public IgaDisplayTextValueReader,
      public std::enable_shared_from_this<TtlDbDataControllerDisplayTextReader> {
public:
    explicit TtlDbDataControllerDisplayTextReader(TtlCustomDbDataController& controller)
        : controller_(&controller) {}

    void GetDisplayText(TObject* item, QString& text) override;
    void GetValue(TObject* item, QVariant& value) override;
    std::shared_ptr<IgaValueField> GetValueField(IgaColumn* column) override;
    int GetRecordIndex() override { return recordIndex_; }
    void SetRecordIndex(int index) override { recordIndex_ = index; }

private:
    static TtlDbField& fieldOf(TObject* item);

    TtlCustomDbDataController* controller_;
    int recordIndex_ = 0;
};

// One item's value through a reader.
class TgaValueField : public IgaValueField {
public:
    TgaValueField(std::shared_ptr<IgaValueReader> reader, TtlDbField* item)
        : reader_(std::move(reader)), item_(item) {}

    bool AsBoolean() override;
    TDateTime AsDateTime() override;
    double AsFloat() override;
    QString AsString() override;
    int AsInteger() override;
    QVariant AsVariant() override;
    QString DisplayText() override;
    std::shared_ptr<IgaValueReader> Reader() override { return reader_; }

protected:
    TtlDbField* Item() const { return item_; }

private:
    std::shared_ptr<IgaValueReader> reader_;
    TtlDbField* item_;
};

// ---- sorting

struct TtlSortingField {
    TtlDbField* Field = nullptr;
    std::uint8_t Order = 0;  // 1 ascending, 2 descending
};

// Sort fields by priority, first entry first. Order 0 is never stored.
class TtlSortingFieldList {
public:
    TtlSortingFieldList() = default;
    TtlSortingFieldList(const TtlSortingFieldList&) = delete;
    TtlSortingFieldList& operator=(const TtlSortingFieldList&) = delete;
    virtual ~TtlSortingFieldList() = default;

    // Listed and 0: removed; listed: takes the order; not listed: appended (unless 0).
    virtual void SetOrder(TtlDbField* field, int order);
    void Add(TtlDbField* field, int order);
    void Delete(int index);
    void Clear();
    int IndexOf(const TtlDbField* field) const;
    int Count() const { return static_cast<int>(items_.size()); }
    TtlSortingField Items(int index) const;
    void SetOrderAt(int index, int order);
    int OrderOf(const TtlDbField* field) const;
    // Appends the other list's entries whose fields are not listed yet.
    void AddMissing(const TtlSortingFieldList& other);

    std::function<void()> OnChanged;

private:
    void changed() const {
        if (OnChanged) OnChanged();
    }
    std::vector<TtlSortingField> items_;
};

// ---- provider and data link

// What the provider reports to the controller's OnDatasetChange.
class TtlDatasetChange : public TObject {};
class TtlActiveChange : public TtlDatasetChange {
public:
    explicit TtlActiveChange(bool active) : Active(active) {}
    bool Active;
};
class TtlRecordChange : public TtlDatasetChange {
public:
    explicit TtlRecordChange(TField* field) : Field(field) {}
    TField* Field;
};
class TtlLayoutChange : public TtlDatasetChange {};

class TtlDbDataLink : public TDataLink {
public:
    explicit TtlDbDataLink(TtlDbDataProvider& provider) : provider_(&provider) {}

protected:
    void ActiveChanged() override;
    void DataEvent(TDataEvent event, const TDataEventInfo& info) override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void EditingChanged() override;
    void FocusControl(TField* /*field*/) override {}
    void LayoutChanged() override;
    void RecordChanged(TField* field) override;
    void UpdateData() override;

private:
    friend class TtlCustomDbDataController;
    TtlDbDataProvider* provider_;
    bool layoutPending_ = false;
    std::uint64_t events_ = 0;  // every event that reached the link
};

struct TtlDBDataSavePosInfo {
    TBookmark Bookmark;
    bool Bof = false;
    bool Eof = false;
    int ActiveRecord = 0;
};

// The dataset side of the controller: the link, the dataset calls, the cursor's store
// record and the marks that keep a record being edited at its place in the sorted rows.
class TtlDbDataProvider {
public:
    explicit TtlDbDataProvider(TtlCustomDbDataController& controller);
    virtual ~TtlDbDataProvider();
    TtlDbDataProvider(const TtlDbDataProvider&) = delete;
    TtlDbDataProvider& operator=(const TtlDbDataProvider&) = delete;

    virtual void Append();
    // The record to focus after deleting the focused one (-1 none).
    virtual int PrepareDelete();
    virtual bool BookmarkValid(const TBookmark& bookmark);
    virtual bool CanDelete();
    virtual bool CanModify();
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b);
    virtual void DataChanged(int kind, int item, int record);
    virtual void Delete();
    virtual void AfterDelete();
    virtual void EndScroll();
    virtual int CurrentRecordIndex();
    virtual void Insert();
    virtual void CreatePendingRecord(bool append);
    virtual void Cancel();
    virtual bool FieldsChanged() { return false; }
    virtual bool Modified();
    virtual bool Editing();
    virtual bool Eof();
    virtual bool IsActiveAndBidirectional();
    virtual bool CannotModify() { return !CanModify(); }
    virtual void ResetPendingMarks();
    virtual void RecordChanged(TField* field);

    TtlCustomDbDataController& Controller() const { return *controller_; }
    TtlDbDataLink& DataLink();
    TDataSet* DataSet() const;
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);

    void BeginLoad();
    void EndLoad();
    bool Loading() const { return loadLock_ > 0; }
    void SavePosition();
    void RestorePosition();
    void RecordLoaded(int recordIndex);
    void BeginScroll();
    bool Scrolling() const { return scrollLock_ > 0; }
    // Moves the dataset to a record number and the current record index with it.
    void MoveToRecNo(int recNo);
    void MoveCurrentRecord(int distance) { currentRecord_ += distance; }
    void SetCurrentRecord(int recordIndex) { currentRecord_ = recordIndex; }
    bool InOwnRecNoMove() const { return ownRecNoMove_; }
    bool CreatingPendingRecord() const { return creatingPending_; }
    bool Changed() const { return changed_; }
    void ClearChanged() { changed_ = false; }
    // Forgets the remembered records that named a removed record.
    void RecordRemoved(int recordIndex);
    // Pins the edited record at its row (the dataset entered edit state).
    void PinEditedRecord();

    int PinnedRecord() const { return pinned_; }
    int AfterRecord() const { return after_; }
    int BeforeRecord() const { return before_; }
    bool Inserted() const { return inserted_; }
    // For the controller's mark adjustment.
    void ClearPendingPlacement() { after_ = before_ = tlNoRecord; }

private:
    friend class TtlDbDataLink;

    TtlCustomDbDataController* controller_;
    std::unique_ptr<TtlDbDataLink> link_;
    TtlDBDataSavePosInfo savedPos_;
    std::function<void(TDataSet&)> savedBeforeScroll_;
    std::function<void(TDataSet&)> savedAfterScroll_;
    bool handlersSaved_ = false;
    int pinned_ = tlNoRecord;
    int after_ = tlNoRecord;
    int before_ = tlNoRecord;
    bool inserted_ = false;
    int currentRecord_ = -1;
    int loadLock_ = 0;
    int scrollLock_ = 0;
    bool changed_ = false;
    bool ownRecNoMove_ = false;
    bool creatingPending_ = false;
};

// ---- the controller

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
    bool SameAs(const TtlDataFocusingInfo& other) const {
        return recordIndex_ == other.recordIndex_ && rowIndex_ == other.rowIndex_;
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

// A footer total of one controller field over the rows, with its text in one of five
// kinds: 1 the sum, 2 the minimum, 3 the maximum, 4 the count of values, 5 the average;
// 0 the sum as plain text.
class TtlSummary : public TObject {
public:
    TtlSummary(TtlCustomDbDataControllerInfo& info, TtlDbField* field)
        : info_(&info), field_(field) {}

    // Number 0, currency 1, date 2.
    int FormatClass(const QVariant& value) const;
    virtual bool IsCurrency(const QVariant& value) const;
    virtual void DefaultFormat(int formatClass, int kind, QString& format) const;
    virtual void DisplayText(const QVariant& value, QString& text);

    // Runs the controller's pending update first.
    QVariant Value();
    QString Text() {
        QString text;
        DisplayText(Value(), text);
        return text;
    }

    TtlDbField* Field() const { return field_; }
    const QString& CustomFormat() const { return format_; }
    void SetCustomFormat(const QString& format) { format_ = format; }
    std::uint8_t Kind() const { return kind_; }
    void SetKind(std::uint8_t kind) { kind_ = kind; }

    // The recalculation: reset, every non-null value, finish.
    void Reset();
    void Accumulate(const QVariant& value);
    void Finish();

    std::function<void(TtlSummary& sender, const QVariant& value, QString& text)> OnGetText;

private:
    TtlCustomDbDataControllerInfo* info_;
    TtlDbField* field_;
    QString format_;
    std::uint8_t kind_ = 1;
    QVariant value_;
    int count_ = 0;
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
    TtlDataFocusingInfo& Previous() { return previous_; }
    bool FocusChanging() const { return focusChanging_; }
    std::vector<int>& Rows() { return rows_; }
    TtlSortingFieldList& Sorting() { return sorting_; }
    TtlSortingFieldList& AppliedSorting() { return appliedSorting_; }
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

// Focuses the next row whose display text in a column starts with a typed text (letter case
// ignored). The search state (item, text, active) lives in the controller.
class TtlDataControllerSearch : public TObject, public IgaDataControllerSearch {
public:
    explicit TtlDataControllerSearch(TtlCustomDbDataController& controller)
        : controller_(&controller) {}

    bool Locate(int itemIndex, const QString& text) override;
    bool LocateNext(bool forward) override;

    TtlCustomDbDataController& Controller() const { return *controller_; }
    bool Moving() const { return moving_; }

protected:
    virtual void FocusRecordOfRow(int rowIndex);
    // The first matching row from `start` towards `end` inclusive (-1: the last row going
    // forward, row 0 going back); -1 when none.
    virtual int FindRow(int start, int end, bool forward, const QString& text);

private:
    TtlCustomDbDataController* controller_;
    bool moving_ = false;
};

// ---- calculated fields

class TtlExpressionCalculator;

// One parsed definition "[triggers :] RESULT = expression" and the dataset fields it names.
class TtlExpressionParameters : public TObject {
public:
    TtlExpressionParameters(TtlExpressionCalculator& calculator, const QString& text);

    // Splits the text again and looks its fields up anew.
    void Define(const QString& text);
    // A source field that is a trigger, or any source field when there are no triggers.
    bool DependsOn(const TField* field) const;
    // Stores the expression's value in the result field.
    void Calculate();

    const TtlExpressionParser& Parser() const { return parser_; }
    TField* ResultField() const { return resultField_; }
    const QStringList& SourceNames() const { return sourceNames_; }
    const std::vector<TField*>& SourceFields() const { return sourceFields_; }
    const std::vector<TField*>& TriggerFields() const { return triggerFields_; }

private:
    TtlExpressionCalculator* calculator_;
    TtlExpressionParser parser_;
    TField* resultField_ = nullptr;
    std::vector<TField*> sourceFields_;
    QStringList sourceNames_;
    std::vector<TField*> triggerFields_;
};

// Computes dataset fields from other fields of the record: the definitions recomputed while
// a record is edited, and the load-time ones computed for every record the controller
// loads. Owns the parsed definitions of both lists.
class TtlExpressionCalculator : public TObject {
public:
    explicit TtlExpressionCalculator(TtlCustomDbDataController& controller);
    ~TtlExpressionCalculator() override;
    TtlExpressionCalculator(const TtlExpressionCalculator&) = delete;
    TtlExpressionCalculator& operator=(const TtlExpressionCalculator&) = delete;

    TgdEventStringList& Definitions() { return definitions_; }
    TgdEventStringList& LoadTimeDefinitions() { return loadTime_; }

    bool Active() const;
    bool HasLoadTimeDefinitions() const { return loadTime_.Count() > 0; }
    // Any definition at all: an edited record then holds calculated values.
    bool HasDefinitions() const { return definitions_.Count() > 0 || loadTime_.Count() > 0; }
    // The values an edit may have changed: the definitions depending on the noted field,
    // then the load-time ones.
    void RecalculateEdited();
    void CalculateLoadTime();
    // Processes the field noted before, then notes this one.
    void NoteChangedField(TField* field);
    // Recomputes the definitions that depend on the noted field of a modified record.
    void RecalculateNoted();
    void Rebind();
    TtlExpressionPtr Resolve(const QString& identifier) const;
    TDataSet* DataSet() const;

private:
    void listChanged(TgdEventStringList& list, const TgdStringListEventObj& change);
    void parseEntry(TgdEventStringList& list, int index);
    void freeParameters(TObject* object);

    TtlCustomDbDataController* controller_;
    TgdEventStringList definitions_;
    TgdEventStringList loadTime_;
    std::vector<std::unique_ptr<TtlExpressionParameters>> owned_;
    TField* noted_ = nullptr;
};

// ---- filtering

class TtlDataFilterCriteria;

// The drop-down values of a controller field: the fixed entries, then every distinct value.
class TtlDataFilterValueList : public TtlFilterValueList {
public:
    using TtlFilterValueList::TtlFilterValueList;
    // Fills the list from the store for the field at an item index.
    virtual void Load(int itemIndex);
};

// Filter criteria whose conditions name controller fields (their item link is the
// TtlDbField); records are read from the controller's store.
class TtlDataFilterCriteria : public TtlFilterCriteria {
public:
    using TGetValueListEvent = std::function<void(TtlFilterCriteria& sender, int itemIndex,
                                                  TtlDataFilterValueList& valueList)>;

    explicit TtlDataFilterCriteria(TtlCustomDbDataController& controller);
    ~TtlDataFilterCriteria() override;

    bool Active() const { return active_; }
    void SetActive(bool active);
    TGetValueListEvent OnGetValueList;

    virtual std::unique_ptr<TtlDataFilterValueList> CreateDataValueList();
    // Whether the controller filters its rows with these criteria.
    virtual bool IsFiltering() const;
    TtlCustomDbDataController& Controller() const { return *controller_; }
    bool Destroying() const { return destroying_; }

    TtlFilterCriteriaItem* AddItem(TtlFilterCriteriaItemList* parent, TtlFilterItemLink itemLink,
                                   TtlFilterOperatorKind operatorKind, const QVariant& value,
                                   const QString& displayValue) override;
    TtlFilterCriteriaItem* FindItemByItemLink(TtlFilterItemLink itemLink) const override;
    void Assign(const TtlFilterCriteria& source) override;

    int GetIDByItemLink(TtlFilterItemLink itemLink) const override;
    TtlFilterItemLink GetItemLinkByID(int id) const override;
    QVariant GetRecordValue(const TtlFilterCriteriaItem& item, int recordIndex) const override;
    QString GetFieldCaption(const TtlFilterCriteriaItem& item) const override;
    QString GetFieldName(const TtlFilterCriteriaItem& item) const override;
    std::unique_ptr<TtlFilterValueList> CreateValueList() override;

protected:
    void DoChanged() override;
    void AssignEvents(const TtlFilterCriteria& source) override;
    void DefineProperties(std::vector<TtlFilterDefinedProperty>& properties) override;
    // The controller's own criteria, not one of its extra ones.
    bool IsOwn() const;
    // Sets Active without reporting a change.
    void ResetActive() { active_ = false; }

private:
    // A controller field given as itself or by its item id.
    TtlFilterItemLink fieldLink(TtlFilterItemLink link) const;

    TtlCustomDbDataController* controller_;
    bool active_ = false;
    bool destroying_ = false;
};

// The criteria the controller makes: a change posts a pending edit first and is announced
// with the filter text.
class TtlDBDataFilterCriteria : public TtlDataFilterCriteria {
public:
    using TBeforeChangeEvent = std::function<void(TtlDBDataFilterCriteria& sender,
                                                  TDataSet* dataSet, const QString& filterText)>;
    using TFormatFilterTextValueEvent = std::function<void(
        TtlDBDataFilterCriteria& sender, const QVariant& value, QString& displayValue)>;

    using TtlDataFilterCriteria::TtlDataFilterCriteria;

    // Hands the filter to the dataset as its Filter text instead of filtering the rows.
    bool AutoDataSetFilter() const { return autoDataSetFilter_; }
    void SetAutoDataSetFilter(bool value) { autoDataSetFilter_ = value; }
    bool IgnoreOrigin() const { return ignoreOrigin_; }
    void SetIgnoreOrigin(bool value) { ignoreOrigin_ = value; }
    TBeforeChangeEvent OnBeforeChange;
    TFormatFilterTextValueEvent OnFormatFilterTextValue;

    bool IsFiltering() const override;
    void Assign(const TtlFilterCriteria& source) override;
    void RestoreDefaults() override;
    void FormatFilterTextValue(const TtlFilterCriteriaItem& item, const QVariant& value,
                               QString& text) const override;

protected:
    void DoChanged() override;
    void AssignEvents(const TtlFilterCriteria& source) override;

private:
    void applyToDataSet(TDataSet& ds);

    bool autoDataSetFilter_ = false;
    bool ignoreOrigin_ = true;
};

// The controller's extra filter criteria. Owns them: deleting or clearing frees them.
class TtlDataFilterList {
public:
    TObject* Add(std::unique_ptr<TObject> criteria);
    int Count() const { return static_cast<int>(items_.size()); }
    TObject* Items(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    int IndexOf(const TObject* criteria) const;
    void Delete(int index);
    void Clear();
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<TObject>> items_;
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
    TtlDbField* SearchItem() const { return searchItem_; }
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
